#include "KeywordExtractor.h"

#include "TavikAppCore/Support/CharClass.h"
#include "TavikAppCore/Support/Graphemes.h"
#include "TavikAppCore/Support/TextCase.h"

#include <QHash>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

struct Token
{
    qsizetype length = 0; // clusters
    bool allNumbers = true;
};

// Code-point order over UTF-16: at the first differing unit, surrogates
// (code points from U+10000) must sort after U+E000..U+FFFF.
bool codePointLess(const QString& a, const QString& b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a.at(i).unicode();
        char16_t y = b.at(i).unicode();
        if (x == y)
            continue;
        if (x >= 0xD800 && y >= 0xD800) {
            x = x >= 0xE000 ? char16_t(x - 0x800) : char16_t(x + 0x2000);
            y = y >= 0xE000 ? char16_t(y - 0x800) : char16_t(y + 0x2000);
        }
        return x < y;
    }
    return a.size() < b.size();
}

} // namespace

namespace KeywordExtractor {

const QSet<QString>& stopwordsEN()
{
    static const QSet<QString> words{
        u"the"_s,    u"a"_s,       u"an"_s,    u"and"_s,    u"or"_s,     u"but"_s,    u"is"_s,    u"are"_s,
        u"was"_s,    u"were"_s,    u"be"_s,    u"been"_s,   u"being"_s,  u"to"_s,     u"of"_s,    u"in"_s,
        u"on"_s,     u"at"_s,      u"by"_s,    u"for"_s,    u"with"_s,   u"about"_s,  u"as"_s,    u"into"_s,
        u"through"_s, u"i"_s,      u"you"_s,   u"he"_s,     u"she"_s,    u"it"_s,     u"we"_s,    u"they"_s,
        u"me"_s,     u"him"_s,     u"her"_s,   u"us"_s,     u"them"_s,   u"my"_s,     u"your"_s,  u"his"_s,
        u"its"_s,    u"our"_s,     u"their"_s, u"this"_s,   u"that"_s,   u"these"_s,  u"those"_s, u"have"_s,
        u"has"_s,    u"had"_s,     u"do"_s,    u"does"_s,   u"did"_s,    u"will"_s,   u"would"_s, u"could"_s,
        u"should"_s, u"can"_s,     u"may"_s,   u"might"_s,  u"just"_s,   u"not"_s,    u"no"_s,    u"yes"_s,
        u"ok"_s,     u"okay"_s,    u"also"_s,  u"then"_s,   u"so"_s,     u"too"_s,    u"very"_s,  u"really"_s,
        u"please"_s, u"thanks"_s,  u"thank"_s, u"hi"_s,     u"hello"_s,  u"hey"_s,
    };
    return words;
}

const QSet<QString>& stopwordsKO()
{
    static const QSet<QString> words{
        u"그리고"_s, u"그래서"_s, u"하지만"_s, u"근데"_s,   u"그런데"_s,                       // conjunctions
        u"저는"_s,   u"저희"_s,   u"제가"_s,   u"우리"_s,   u"너희"_s,                         // pronouns
        u"이거"_s,   u"저거"_s,   u"그거"_s,   u"이것"_s,   u"저것"_s,   u"그것"_s,            // demonstratives
        u"입니다"_s, u"합니다"_s, u"했습니다"_s, u"해요"_s,                                   // polite endings
        u"네"_s,     u"아니요"_s, u"예"_s,     u"아니"_s,                                     // answers
        u"좀"_s,     u"조금"_s,   u"그냥"_s,   u"아주"_s,   u"매우"_s,   u"정말"_s, u"진짜"_s, // degree
        u"오늘"_s,   u"어제"_s,   u"내일"_s,                                                  // days
    };
    return words;
}

QStringList extract(const QString& text, qsizetype max)
{
    if (max <= 0)
        return {};
    const QString lowered = TextCase::lower(text);
    const QSet<QString>& en = stopwordsEN();
    const QSet<QString>& ko = stopwordsKO();

    struct Tally
    {
        qsizetype count = 0;
        qsizetype length = 0;
    };
    QHash<QString, Tally> tallies;
    auto finishToken = [&](qsizetype begin, qsizetype end, const Token& token) {
        if (token.length < 2 || token.allNumbers)
            return;
        const QString word = lowered.sliced(begin, end - begin);
        if (en.contains(word) || ko.contains(word))
            return;
        Tally& tally = tallies[word];
        ++tally.count;
        tally.length = token.length;
    };

    Graphemes::Boundaries boundaries(lowered);
    qsizetype clusterStart = 0;
    qsizetype tokenStart = -1;
    Token token;
    for (qsizetype next = boundaries.next(); next != -1; next = boundaries.next()) {
        if (next == clusterStart)
            continue;
        const CharClass::Kind kind = CharClass::ofCluster(QStringView(lowered).sliced(clusterStart, next - clusterStart));
        if (kind == CharClass::Kind::separator) {
            if (tokenStart >= 0)
                finishToken(tokenStart, clusterStart, token);
            tokenStart = -1;
        } else {
            if (tokenStart < 0) {
                tokenStart = clusterStart;
                token = Token{};
            }
            ++token.length;
            token.allNumbers = token.allNumbers && kind == CharClass::Kind::number;
        }
        clusterStart = next;
    }
    if (tokenStart >= 0)
        finishToken(tokenStart, lowered.size(), token);

    struct Scored
    {
        QString word;
        double score;
    };
    QList<Scored> scored;
    scored.reserve(tallies.size());
    for (auto it = tallies.cbegin(); it != tallies.cend(); ++it) {
        const double count = static_cast<double>(it->count);
        scored.append({it.key(), count * (1.0 + std::log(static_cast<double>(it->length)))});
    }
    const auto better = [](const Scored& a, const Scored& b) {
        if (a.score != b.score)
            return a.score > b.score;
        return codePointLess(a.word, b.word);
    };
    const qsizetype n = std::min(max, scored.size());
    std::partial_sort(scored.begin(), scored.begin() + n, scored.end(), better);

    QStringList out;
    out.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        out.append(scored.at(i).word);
    return out;
}

} // namespace KeywordExtractor
