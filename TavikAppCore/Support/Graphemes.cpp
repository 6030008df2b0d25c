#include "Graphemes.h"

#include <QTextBoundaryFinder>

namespace {

// Position after the `max`-th cluster, or -1 when the text has no more than `max`.
qsizetype cutPosition(const QString& text, qsizetype max)
{
    if (text.size() <= max)
        return -1; // every cluster holds at least one UTF-16 unit
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype clusters = 0;
    qsizetype boundary = 0;
    while ((boundary = finder.toNextBoundary()) != -1) {
        ++clusters;
        if (clusters == max)
            return boundary < text.size() ? boundary : -1;
    }
    return -1;
}

} // namespace

namespace Graphemes {

qsizetype count(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype clusters = 0;
    while (finder.toNextBoundary() != -1)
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
