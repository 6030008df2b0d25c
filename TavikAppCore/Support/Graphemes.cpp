#include "Graphemes.h"

#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <memory>

namespace {

struct BreakIteratorCloser
{
    void operator()(UBreakIterator* it) const { ubrk_close(it); }
};

// Opening a character iterator loads its rules; a clone shares them. One per
// thread, as ICU's iterators are not shared between threads.
const UBreakIterator* prototype()
{
    thread_local const std::unique_ptr<UBreakIterator, BreakIteratorCloser> iterator([] {
        UErrorCode status = U_ZERO_ERROR;
        UBreakIterator* it = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
        if (U_FAILURE(status))
            qFatal("ICU has no character break rules: %s", u_errorName(status));
        return it;
    }());
    return iterator.get();
}

// Position after the `max`-th cluster, or -1 when the text has no more than `max`.
qsizetype cutPosition(const QString& text, qsizetype max)
{
    if (text.size() <= max)
        return -1; // every cluster holds at least one UTF-16 unit
    Graphemes::Boundaries boundaries(text);
    qsizetype clusters = 0;
    qsizetype boundary = 0;
    while ((boundary = boundaries.next()) != -1) {
        ++clusters;
        if (clusters == max)
            return boundary < text.size() ? boundary : -1;
    }
    return -1;
}

} // namespace

namespace Graphemes {

Boundaries::Boundaries(QStringView text)
    : m_text(text)
{
    UErrorCode status = U_ZERO_ERROR;
    m_iterator = ubrk_clone(prototype(), &status);
    UText ut = UTEXT_INITIALIZER;
    utext_openUChars(&ut, text.utf16(), text.size(), &status);
    ubrk_setUText(m_iterator, &ut, &status); // keeps a shallow clone of `ut`
    utext_close(&ut);
    if (U_FAILURE(status))
        qFatal("ICU cannot walk a text: %s", u_errorName(status));
}

Boundaries::~Boundaries()
{
    ubrk_close(m_iterator);
}

qsizetype Boundaries::next()
{
    for (;;) {
        const int32_t p = ubrk_next(m_iterator);
        if (p == UBRK_DONE)
            return -1;
        // ICU never splits a pair; this keeps it so whatever its rules say.
        if (p > 0 && p < m_text.size() && m_text[p].isLowSurrogate() && m_text[p - 1].isHighSurrogate())
            continue;
        return p;
    }
}

bool Boundaries::isBoundary(qsizetype position)
{
    if (position <= 0 || position >= m_text.size())
        return position == 0 || position == m_text.size();
    if (m_text[position].isLowSurrogate() && m_text[position - 1].isHighSurrogate())
        return false;
    return ubrk_isBoundary(m_iterator, int32_t(position)) != 0;
}

qsizetype count(const QString& text)
{
    Boundaries boundaries(text);
    qsizetype clusters = 0;
    while (boundaries.next() != -1)
        ++clusters;
    return clusters;
}

QString prefix(const QString& text, qsizetype max)
{
    if (max <= 0)
        return {};
    const qsizetype pos = cutPosition(text, max);
    return pos < 0 ? text : text.left(pos);
}

QString cutWithEllipsis(const QString& text, qsizetype max)
{
    if (max < 0)
        max = 0;
    const qsizetype pos = max == 0 ? (text.isEmpty() ? -1 : 0) : cutPosition(text, max);
    if (pos < 0)
        return text;
    return text.left(pos) + QChar(0x2026);
}

} // namespace Graphemes
