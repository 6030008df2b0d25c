#pragma once

#include <QString>
#include <QStringView>

struct UBreakIterator;

// Lengths and cuts of user-visible text count extended grapheme clusters,
// never bytes or UTF-16 units. The clusters are ICU's: Qt 6.4's
// QTextBoundaryFinder breaks after every unit of a run that holds some
// spacing marks, even inside a surrogate pair.
namespace Graphemes {

qsizetype count(const QString& text);

// The first `max` clusters, unchanged when the text has no more than that.
QString prefix(const QString& text, qsizetype max);

// The text unchanged when it has at most `max` clusters; otherwise its first
// `max` clusters followed by "…" (U+2026).
QString cutWithEllipsis(const QString& text, qsizetype max);

// The cluster boundaries of a text in order, from the end of the first
// cluster to the end of the text. The text must outlive the walk.
class Boundaries
{
public:
    explicit Boundaries(QStringView text);
    ~Boundaries();
    Boundaries(const Boundaries&) = delete;
    Boundaries& operator=(const Boundaries&) = delete;

    // The next boundary, or -1 after the last.
    qsizetype next();
    // Whether `position` is a boundary (0 and the text's length are); moves
    // the walk there.
    bool isBoundary(qsizetype position);

private:
    QStringView m_text;
    UBreakIterator* m_iterator;
};

} // namespace Graphemes
