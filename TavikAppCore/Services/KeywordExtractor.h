#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

// Picks the most telling words of a free text in English, Korean or both.
// Pure; the word sets are built once and read-only after.
namespace KeywordExtractor {

// At most `max` distinct lower-cased words, best first: count × (1 + ln
// length), ties in code-point order. Words are runs of letters and numbers
// (Unicode Alphabetic / Numeric_Type), counted in grapheme clusters; words
// shorter than 2, stop words and all-number words are dropped. A `max` of 0
// or less gives an empty list.
QStringList extract(const QString& text, qsizetype max = 10);

const QSet<QString>& stopwordsEN();
const QSet<QString>& stopwordsKO();

} // namespace KeywordExtractor
