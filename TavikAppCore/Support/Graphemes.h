#pragma once

#include <QString>

// Lengths and cuts of user-visible text count extended grapheme clusters,
// never bytes or UTF-16 units.
namespace Graphemes {

qsizetype count(const QString& text);

// The first `max` clusters, unchanged when the text has no more than that.
QString prefix(const QString& text, qsizetype max);

// The text unchanged when it has at most `max` clusters; otherwise its first
// `max` clusters followed by "…" (U+2026).
QString cutWithEllipsis(const QString& text, qsizetype max);

} // namespace Graphemes
