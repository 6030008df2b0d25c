// KeywordExtractor::extract: at most `max` distinct words of the lower-cased
// text, each standing between ICU's cluster boundaries there, at least two
// characters of letters and numbers, not a stop word, not all numbers; a
// smaller `max` keeps the head of the list. Input: UTF-16 units.
#include "FuzzSupport.h"
#include "TavikAppCore/Services/KeywordExtractor.h"
#include "TavikAppCore/Support/Graphemes.h"

#include <QSet>

#include <unicode/uchar.h>

namespace {

char32_t firstScalar(QStringView cluster)
{
    if (cluster.size() > 1 && cluster[0].isHighSurrogate() && cluster[1].isLowSurrogate())
        return QChar::surrogateToUcs4(cluster[0], cluster[1]);
    return cluster[0].unicode();
}

bool isNumber(char32_t c)
{
    return u_getIntPropertyValue(UChar32(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = utf16le(QByteArrayView(data, qsizetype(size)));
    const QStringList words = KeywordExtractor::extract(text);
    FUZZ_CHECK(words.size() <= 10);
    FUZZ_CHECK(QSet<QString>(words.begin(), words.end()).size() == words.size());
    FUZZ_CHECK(KeywordExtractor::extract(text, 3) == words.mid(0, 3));

    const QString lowered = text.toLower();
    const QList<qsizetype> boundaries = icuBoundaries(lowered);
    for (const QString& word : words) {
        bool onBoundaries = false;
        for (qsizetype at = lowered.indexOf(word); at >= 0 && !onBoundaries; at = lowered.indexOf(word, at + 1))
            onBoundaries = boundaries.contains(at) && boundaries.contains(at + word.size());
        FUZZ_CHECK(onBoundaries);
        FUZZ_CHECK(!KeywordExtractor::stopwordsEN().contains(word) && !KeywordExtractor::stopwordsKO().contains(word));
        qsizetype clusters = 0;
        bool allNumbers = true;
        qsizetype start = 0;
        Graphemes::Boundaries walk(word);
        for (qsizetype b = walk.next(); b != -1; b = walk.next()) {
            const char32_t c = firstScalar(QStringView(word).sliced(start, b - start));
            FUZZ_CHECK(isNumber(c) || u_hasBinaryProperty(UChar32(c), UCHAR_ALPHABETIC));
            allNumbers = allNumbers && isNumber(c);
            ++clusters;
            start = b;
        }
        FUZZ_CHECK(clusters >= 2 && !allNumbers);
    }
    return 0;
}
