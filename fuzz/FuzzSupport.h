#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <unicode/ubrk.h>

#include <cstdio>
#include <cstdlib>

// A property that does not hold is a finding: name it and stop as a crash would.
#define FUZZ_CHECK(condition)                                                                                  \
    do {                                                                                                       \
        if (!(condition)) {                                                                                    \
            std::fprintf(stderr, "property failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__);             \
            std::abort();                                                                                      \
        }                                                                                                      \
    } while (false)

// Text targets read their input as UTF-16 units, little-endian, so every
// unit (lone surrogates included) can be reached; an odd last byte is dropped.
inline QString utf16le(QByteArrayView bytes)
{
    QString text(bytes.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(char16_t(quint8(bytes[2 * i]) | quint8(bytes[2 * i + 1]) << 8));
    return text;
}

// Qt's parser drops a byte-order mark that opens a string or key (it decodes
// with QString::fromUtf8); ours keeps it. Values are compared only where that
// cannot be the difference.
inline bool hasStringOpeningWithByteOrderMark(QByteArrayView json)
{
    return json.contains(QByteArrayView("\"\xEF\xBB\xBF"));
}

// The cluster boundaries ICU's own character rules give, 0 and the end
// included: the reference that grapheme cuts and words must follow.
inline QList<qsizetype> icuBoundaries(const QString& text)
{
    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator* it = ubrk_open(UBRK_CHARACTER, "", QStringView(text).utf16(), int32_t(text.size()), &status);
    QList<qsizetype> out{0};
    for (int32_t b = ubrk_next(it); b != UBRK_DONE; b = ubrk_next(it))
        out.append(b);
    ubrk_close(it);
    return out;
}
