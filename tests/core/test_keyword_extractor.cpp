#include "TavikAppCore/Services/KeywordExtractor.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestKeywordExtractor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void extract_data();
    void extract();
    void maxLimits();
    void stopwordSets();
};

void TestKeywordExtractor::extract_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("empty") << QString() << QStringList{};
    QTest::newRow("punctuation only") << u"... !!! --- ?"_s << QStringList{};
    QTest::newRow("count beats one-off, case folded")
        << u"Deploy the server, deploy! DEPLOY"_s << QStringList{u"deploy"_s, u"server"_s};
    QTest::newRow("equal scores in code-point order") << u"bob abc"_s << QStringList{u"abc"_s, u"bob"_s};
    QTest::newRow("repetition over length") << u"pipeline qa qa"_s << QStringList{u"qa"_s, u"pipeline"_s};
    QTest::newRow("numbers") << u"2024 12.5 mp3 ½½ ٣٤ v2"_s << QStringList{u"mp3"_s, u"v2"_s};
    QTest::newRow("hyphen, apostrophe, underscore, slash separate")
        << u"e-mail don't snake_case a/b"_s << QStringList{u"snake"_s, u"case"_s, u"mail"_s, u"don"_s};
    QTest::newRow("emoji separates") << u"deploy🚀server"_s << QStringList{u"deploy"_s, u"server"_s};
    QTest::newRow("english stop words") << u"Thanks, we will deploy today"_s
                                        << QStringList{u"deploy"_s, u"today"_s};
    QTest::newRow("korean stop words") << u"오늘 회의 진짜 중요"_s << QStringList{u"중요"_s, u"회의"_s};
    QTest::newRow("stop word with a particle stays")
        << u"저는 저는요 우리는 그래서요"_s << QStringList{u"그래서요"_s, u"우리는"_s, u"저는요"_s};
    QTest::newRow("mixed korean and english")
        << u"회의를 위한 Release 노트: 회의를 준비 release"_s
        << QStringList{u"release"_s, u"회의를"_s, u"노트"_s, u"위한"_s, u"준비"_s};
    QTest::newRow("one character in any script") << u"a 네 字 𐐨 e\u0301 x"_s << QStringList{};
    QTest::newRow("accented letters") << u"café CAFÉ naïve"_s << QStringList{u"café"_s, u"naïve"_s};
    QTest::newRow("combining mark stays inside its character")
        << u"cafe\u0301 ab"_s << QStringList{u"cafe\u0301"_s, u"ab"_s};
    // Length counts characters: three supplementary letters (six UTF-16 units) are shorter than four.
    QTest::newRow("supplementary letters lower-cased and counted as characters")
        << u"𐐀𐐁𐐂 abcd"_s << QStringList{u"abcd"_s, u"𐐨𐐩𐐪"_s};
    QTest::newRow("code-point order past the BMP")
        << u"𐐨𐐩 ｂｃ ａｂ"_s << QStringList{u"ａｂ"_s, u"ｂｃ"_s, u"𐐨𐐩"_s};
    QTest::newRow("supplementary digits are numbers") << u"𝟏𝟐 𝟏x"_s << QStringList{u"𝟏x"_s};
    QTest::newRow("supplementary ideographs") << u"𠀀𠀁 𠀀𠀁"_s << QStringList{u"𠀀𠀁"_s};
    // QChar's categories get these wrong: the ICU properties decide.
    QTest::newRow("CJK numerals carry a numeric type") << u"一二 三月"_s << QStringList{u"三月"_s};
    QTest::newRow("circled letters are alphabetic") << u"ⒶⒷ"_s << QStringList{u"ⓐⓑ"_s};
    // Full lower-casing with its context: a capital sigma ending a word takes the final form.
    QTest::newRow("greek final sigma") << u"ΟΔΟΣ ΣΟΦΙΑ ΟΔΟΣ."_s << QStringList{u"οδος"_s, u"σοφια"_s};
    QTest::newRow("roman numerals are numbers") << u"ⅫⅫ Ⅻx"_s << QStringList{u"ⅻx"_s};
    // A fuzz input (UTF-16 units, little-endian: 03ffff191a1a1a1a): the spacing
    // marks belong to the symbol's character, a separator, so no word is left.
    QTest::newRow("spacing marks stay in their character") << u"\uFF03\u19FF\u1A1A\u1A1A"_s << QStringList{};
    QTest::newRow("visarga inside a word") << u"\u0915\u0903\u0916 \u0915\u0903\u0916"_s
                                           << QStringList{u"\u0915\u0903\u0916"_s};
}

void TestKeywordExtractor::extract()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QCOMPARE(KeywordExtractor::extract(text), expected);
}

void TestKeywordExtractor::maxLimits()
{
    QStringList words;
    for (char c = 'a'; c <= 'l'; ++c)
        words << QString(2, QChar::fromLatin1(c)); // aa bb ... ll, all equal
    const QString text = words.join(u' ');
    QCOMPARE(KeywordExtractor::extract(text), words.mid(0, 10));
    QCOMPARE(KeywordExtractor::extract(text, 3), words.mid(0, 3));
    QCOMPARE(KeywordExtractor::extract(text, 50), words);
    QCOMPARE(KeywordExtractor::extract(text, 0), QStringList{});
    QCOMPARE(KeywordExtractor::extract(text, -1), QStringList{});
    // The cut keeps the best, not the first seen.
    QCOMPARE(KeywordExtractor::extract(u"zz yy xx ww ww"_s, 1), QStringList{u"ww"_s});
}

void TestKeywordExtractor::stopwordSets()
{
    const auto& en = KeywordExtractor::stopwordsEN();
    const auto& ko = KeywordExtractor::stopwordsKO();
    QCOMPARE(en.size(), 78);
    QCOMPARE(ko.size(), 34);
    for (const QString& w : en)
        QCOMPARE(w, w.toLower());
    for (const QString& w : {u"through"_s, u"might"_s, u"okay"_s, u"hey"_s, u"its"_s})
        QVERIFY2(en.contains(w), qPrintable(w));
    for (const QString& w : {u"그런데"_s, u"했습니다"_s, u"아니요"_s, u"진짜"_s, u"내일"_s, u"좀"_s})
        QVERIFY2(ko.contains(w), qPrintable(w));
}

QTEST_GUILESS_MAIN(TestKeywordExtractor)
#include "test_keyword_extractor.moc"
