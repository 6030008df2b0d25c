// The pure rules of the central state's AI work: what the AI is sent, the
// titles, buckets and notes of tasks from text, and the keys of a chat.
#include "support/TempHome.h"

#include "TavikApp/Models/ChatSnippetModel.h"
#include "TavikApp/State/AIAutomationRules.h"

#include <QTest>

using namespace Qt::StringLiterals;
namespace Rules = AIAutomationRules;

using OptText = std::optional<QString>;
Q_DECLARE_METATYPE(OptText)
Q_DECLARE_METATYPE(Rules::Recipients)
Q_DECLARE_METATYPE(std::optional<QDateTime>)

class TestAiRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void chatWho_data();
    void chatWho();
    void newestTwentySnippets();
    void emailRecipients_data();
    void emailRecipients();
    void fallbackTitle_data();
    void fallbackTitle();
    void priority();
    void planningBucket_data();
    void planningBucket();
    void notesCutAtClusters();
    void notesSections();
    void chatFallbackTitle_data();
    void chatFallbackTitle();
    void conversationKey_data();
    void conversationKey();
    void sessionOfConversation_data();
    void sessionOfConversation();
};

void TestAiRules::chatWho_data()
{
    QTest::addColumn<OptText>("room");
    QTest::addColumn<QStringList>("participants");
    QTest::addColumn<QString>("who");
    QTest::newRow("room") << OptText(u"설계"_s) << QStringList{u"A"_s} << u"설계"_s;
    QTest::newRow("nothing") << OptText() << QStringList() << u"Chat"_s;
    QTest::newRow("empty room, four people")
        << OptText(u""_s) << QStringList{u"A"_s, u"B"_s, u"C"_s, u"D"_s} << u"A, B, C"_s;
    QTest::newRow("blank room is kept") << OptText(u" "_s) << QStringList{u"A"_s} << u" "_s;
}

void TestAiRules::chatWho()
{
    QFETCH(OptText, room);
    QFETCH(QStringList, participants);
    QFETCH(QString, who);
    QCOMPARE(Rules::chatWho(room, participants), who);
}

void TestAiRules::newestTwentySnippets()
{
    QList<std::shared_ptr<ChatSnippetModel>> snippets;
    const QDateTime base(QDate(2026, 12, 15), QTime(8, 0), Qt::UTC);
    // Stored in no order: odd minutes first.
    for (int i : {1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24})
        snippets.append(ChatSnippetModel::make(u"p%1"_s.arg(i), base.addSecs(60 * i), u"m%1"_s.arg(i)));
    const QStringList lines = Rules::snippetLines(snippets, Rules::scanSnippetCount);
    QCOMPARE(lines.size(), 20);
    QCOMPARE(lines.first(), u"p24: m24"_s);
    QCOMPARE(lines.last(), u"p5: m5"_s);
}

void TestAiRules::emailRecipients_data()
{
    QTest::addColumn<QStringList>("participants");
    QTest::addColumn<Rules::Recipients>("expected");
    QTest::newRow("blanks trimmed") << QStringList{u" \tkim@x.com \t"_s, u"lee@x.com"_s}
                                    << Rules::Recipients{{u"kim@x.com"_s, u"lee@x.com"_s}, {}};
    QTest::newRow("CC: any case") << QStringList{u"  CC:  team@x.com "_s, u"Cc:boss@x.com"_s, u"a@x.com"_s}
                                  << Rules::Recipients{{u"a@x.com"_s}, {u"team@x.com"_s, u"boss@x.com"_s}};
    QTest::newRow("bare cc: and empty go nowhere")
        << QStringList{u" cc: "_s, u""_s, u"  "_s, u"b@x.com"_s} << Rules::Recipients{{u"b@x.com"_s}, {}};
}

void TestAiRules::emailRecipients()
{
    QFETCH(QStringList, participants);
    QFETCH(Rules::Recipients, expected);
    const Rules::Recipients got = Rules::emailRecipients(participants);
    QCOMPARE(got.to, expected.to);
    QCOMPARE(got.cc, expected.cc);
}

void TestAiRules::fallbackTitle_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    const QString sixty = QString(59, u'a') + u"끝"_s;
    QTest::newRow("first line") << u"   Buy milk\n\n  tomorrow  "_s << u"Buy milk"_s;
    QTest::newRow("inner whitespace") << u"\r\n\u2028 Plan\t\t  the   launch \nmore"_s << u"Plan the launch"_s;
    QTest::newRow("60 stays") << sixty + u"\nx"_s << sixty;
    QTest::newRow("61 cut") << sixty + u"z"_s << sixty;
    QTest::newRow("clusters count") << QString(60, u'가') + u"👍🏽"_s << QString(60, u'가');
    QTest::newRow("whitespace only") << u" \n\t\r\n "_s << u"붙여넣은 내용 정리"_s;
    QTest::newRow("full stop") << u"."_s << u"."_s;
}

void TestAiRules::fallbackTitle()
{
    QFETCH(QString, text);
    QFETCH(QString, title);
    QCOMPARE(Rules::fallbackTitle(text), title);
}

void TestAiRules::priority()
{
    QCOMPARE(Rules::priority(-2), VQTask::Priority::none);
    QCOMPARE(Rules::priority(0), VQTask::Priority::none);
    QCOMPARE(Rules::priority(1), VQTask::Priority::low);
    QCOMPARE(Rules::priority(2), VQTask::Priority::medium);
    QCOMPARE(Rules::priority(7), VQTask::Priority::high);
}

void TestAiRules::planningBucket_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<std::optional<QDateTime>>("due");
    QTest::addColumn<QString>("bucket");
    // 01:30 in Seoul on 16 December; that calendar day began at 15:00 UTC the day before.
    const QDateTime midnight(QDate(2026, 12, 15), QTime(15, 0), Qt::UTC);
    using Due = std::optional<QDateTime>;
    QTest::newRow("Someday with a blank") << u" Someday"_s << Due(midnight.addDays(3)) << u"someday"_s;
    QTest::newRow("SCHEDULED without a date") << u"SCHEDULED"_s << Due() << u"scheduled"_s;
    QTest::newRow("today, due tomorrow 00:00") << u"today"_s << Due(midnight.addDays(1)) << u"scheduled"_s;
    QTest::newRow("today, due today 00:00") << u"today"_s << Due(midnight) << u"today"_s;
    QTest::newRow("today, due yesterday") << u"today"_s << Due(midnight.addDays(-1)) << u"today"_s;
    QTest::newRow("other text, no date") << u"later"_s << Due() << u"today"_s;
}

void TestAiRules::planningBucket()
{
    QFETCH(QString, raw);
    QFETCH(std::optional<QDateTime>, due);
    QFETCH(QString, bucket);
    const QDateTime now(QDate(2026, 12, 15), QTime(16, 30), Qt::UTC);
    QCOMPARE(Rules::resolvePlanningBucket(raw, due, now, QTimeZone("Asia/Seoul")), bucket);
}

void TestAiRules::notesCutAtClusters()
{
    const QString cluster = u"👍🏽"_s; // four UTF-16 units, one character
    QString exact;
    for (int i = 0; i < 6000; ++i)
        exact += cluster;
    QCOMPARE(Rules::textTaskNotes({}, {}, u"입력:\n"_s, exact), u"입력:\n"_s + exact);
    QCOMPARE(Rules::textTaskNotes({}, {}, u"입력:\n"_s, exact + u"x"_s), u"입력:\n"_s + exact + u"\n\n..."_s);
}

void TestAiRules::notesSections()
{
    QCOMPARE(Rules::textTaskNotes(u"S"_s, u"D"_s, u"입력:\n"_s, u"in"_s), u"요약:\nS\n\n상세:\nD\n\n입력:\nin"_s);
    QCOMPARE(Rules::textTaskNotes({}, u"D"_s, u"붙여넣은 원문:\n"_s, u"in"_s), u"상세:\nD\n\n붙여넣은 원문:\nin"_s);
}

void TestAiRules::chatFallbackTitle_data()
{
    QTest::addColumn<OptText>("room");
    QTest::addColumn<QStringList>("participants");
    QTest::addColumn<QStringList>("keywords");
    QTest::addColumn<QString>("title");
    QTest::newRow("room and keywords") << OptText(u"배포 "_s) << QStringList{u"X"_s}
                                       << QStringList{u"A"_s, u"B"_s, u"C"_s, u"D"_s} << u"배포: A, B, C"_s;
    QTest::newRow("blank room") << OptText(u"   "_s) << QStringList{u"X"_s, u"Y"_s} << QStringList() << u"X"_s;
    QTest::newRow("nothing") << OptText() << QStringList() << QStringList() << u"Chat"_s;
}

void TestAiRules::chatFallbackTitle()
{
    QFETCH(OptText, room);
    QFETCH(QStringList, participants);
    QFETCH(QStringList, keywords);
    QFETCH(QString, title);
    QCOMPARE(Rules::chatFallbackTitle(room, participants, keywords), title);
}

void TestAiRules::conversationKey_data()
{
    QTest::addColumn<OptText>("url");
    QTest::addColumn<OptText>("key");
    QTest::newRow("whole address") << OptText(u" https://user@CHAT.Google.com:443/Room/AbC/?x=1#Msg-9 "_s)
                                   << OptText(u"chat.google.com/Room/AbC/#Msg-9"_s);
    QTest::newRow("empty fragment") << OptText(u"https://chat.google.com/room/a#"_s)
                                    << OptText(u"chat.google.com/room/a"_s);
    QTest::newRow("no host") << OptText(u"Room/AbC"_s) << OptText(u"room/abc"_s);
    QTest::newRow("not strict") << OptText(u"https://chat.google.com/a b%zz"_s)
                                << OptText(u"https://chat.google.com/a b%zz"_s);
    QTest::newRow("blank") << OptText(u"  \n"_s) << OptText();
    QTest::newRow("absent") << OptText() << OptText();
}

void TestAiRules::conversationKey()
{
    QFETCH(OptText, url);
    QFETCH(OptText, key);
    QCOMPARE(Rules::normalizedConversationURL(url), key);
}

void TestAiRules::sessionOfConversation_data()
{
    QTest::addColumn<OptText>("domain");
    QTest::addColumn<OptText>("url");
    QTest::addColumn<bool>("linked");
    const OptText chatUrl(u"https://chat.google.com/room/AAA/THREAD-Xy"_s);
    QTest::newRow("chat host, thread in other case") << OptText(u"chat.google.com"_s) << chatUrl << true;
    QTest::newRow("mail host, same key") << OptText(u"mail.google.com"_s)
                                         << OptText(u"https://mail.google.com/chat/r/#k"_s) << true;
    QTest::newRow("other host") << OptText(u"example.com"_s) << chatUrl << false;
    QTest::newRow("host in other case") << OptText(u"Chat.Google.com"_s) << chatUrl << false;
    QTest::newRow("no address") << OptText(u"chat.google.com"_s) << OptText() << false;
}

void TestAiRules::sessionOfConversation()
{
    QFETCH(OptText, domain);
    QFETCH(OptText, url);
    QFETCH(bool, linked);
    const OptText key = Rules::normalizedConversationURL(u"http://MAIL.google.com/chat/r/#k"_s);
    QCOMPARE(Rules::isChatOrMailSession(domain) && Rules::sessionMatches(url, u"thread-xY"_s, key), linked);
}

QTEST_GUILESS_MAIN(TestAiRules)
#include "test_ai_rules.moc"
