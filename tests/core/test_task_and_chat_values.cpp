#include "support/FakeClock.h"
#include "TavikAppCore/Models/ChatConversation.h"
#include "TavikAppCore/Models/Task.h"
#include "TavikAppCore/Support/Graphemes.h"

#include <QJsonDocument>
#include <QSet>
#include <QTest>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Each change names one field; a hash that leaves a field out gives that
// variant the base's hash.
template <typename T>
void checkHashCoversEveryField(const T& base, const QList<std::function<void(T&)>>& changes)
{
    QCOMPARE(qHash(T(base)), qHash(base));
    QSet<T> all{base};
    for (qsizetype i = 0; i < changes.size(); ++i) {
        T changed = base;
        changes[i](changed);
        QVERIFY2(changed != base, qPrintable(QString::number(i)));
        QVERIFY2(qHash(changed) != qHash(base), qPrintable(u"change %1 keeps the hash"_s.arg(i)));
        all.insert(changed);
    }
    QCOMPARE(all.size(), changes.size() + 1);
}

} // namespace

class TestTaskAndChatValues : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void priority();
    void taskDefaultsAndEquality();
    void taskJson();
    void projectAndTimeEntry();
    void snippetCut_data();
    void snippetCut();
    void snippetFromJsonKeepsText();
    void conversationJson();
    void valuesHashEveryField();
};

void TestTaskAndChatValues::priority()
{
    QCOMPARE(allPriorities().size(), 4);
    const QStringList labels{u"없음"_s, u"낮음"_s, u"보통"_s, u"높음"_s};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(toRaw(allPriorities()[i]), i);
        QCOMPARE(priorityFromRaw(i), std::optional(allPriorities()[i]));
        QCOMPARE(label(allPriorities()[i]), labels[i]);
    }
    QVERIFY(!priorityFromRaw(4));
    QVERIFY(!priorityFromRaw(-1));
}

void TestTaskAndChatValues::taskDefaultsAndEquality()
{
    FakeClock clock;
    const VQTask a = VQTask::make(u"보고서"_s);
    const VQTask b = VQTask::make(u"보고서"_s);
    QVERIFY(a.id != b.id);
    QVERIFY(!a.isCompleted);
    QCOMPARE(a.priority, VQTask::Priority::none);
    QVERIFY(a.keywords.isEmpty() && a.relatedDomains.isEmpty());
    QVERIFY(!a.notes && !a.dueDate && !a.projectId && !a.estimatedDuration && !a.completedAt);
    QCOMPARE(a.createdAt, clock.currentDateTimeUtc());

    VQTask c = a;
    QCOMPARE(c, a);
    QCOMPARE(qHash(c), qHash(a));
    c.completedAt = clock.currentDateTimeUtc();
    QVERIFY(c != a);
}

void TestTaskAndChatValues::taskJson()
{
    FakeClock clock;
    VQTask t = VQTask::make(u"t"_s);
    t.keywords = {u"alpha"_s};
    t.priority = VQTask::Priority::high;
    t.estimatedDuration = 5400;
    const QJsonObject json = t.toJson();
    QVERIFY(!json.contains("dueDate"_L1));
    QCOMPARE(json.value("priority"_L1), QJsonValue(3));
    QCOMPARE(VQTask::fromJson(json), std::optional(t));

    QJsonObject nullNotes = json;
    nullNotes.insert("notes"_L1, QJsonValue::Null);
    QCOMPARE(VQTask::fromJson(nullNotes)->notes, std::nullopt);

    QJsonObject badPriority = json;
    badPriority.insert("priority"_L1, 4);
    QVERIFY(!VQTask::fromJson(badPriority));
    QJsonObject noKeywords = json;
    noKeywords.remove("keywords"_L1);
    QVERIFY(!VQTask::fromJson(noKeywords));
}

void TestTaskAndChatValues::projectAndTimeEntry()
{
    FakeClock clock;
    const VQProject p = VQProject::make(u"p"_s);
    QCOMPARE(p.colorHex, u"#4A90E2"_s);
    QCOMPARE(p.sortOrder, 0);
    QCOMPARE(VQProject::fromJson(p.toJson()), std::optional(p));

    TimeEntry e;
    e.taskId = QUuid::createUuid();
    e.startTime = QDateTime(QDate(2026, 12, 15), QTime(10, 0), Qt::UTC);
    e.endTime = QDateTime(QDate(2026, 12, 15), QTime(9, 30), Qt::UTC);
    QVERIFY(e.isManual);
    QCOMPARE(e.duration(), -1800.0);
    const QJsonObject json = e.toJson();
    QVERIFY(!json.contains("duration"_L1) && !json.contains("note"_L1));
    QCOMPARE(TimeEntry::fromJson(json), std::optional(e));
}

void TestTaskAndChatValues::snippetCut_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored");

    // Woman technologist with a skin-tone modifier: one cluster of five UTF-16 units.
    const QString emoji = u"\U0001F469\U0001F3FD\u200D\U0001F4BB"_s;
    const QString accented = u"e\u0301"_s; // e + combining acute
    const QChar ellipsis(0x2026);
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("500 letters stay") << u"a"_s.repeated(500) << u"a"_s.repeated(500);
    QTest::newRow("501 letters cut") << u"a"_s.repeated(501) << u"a"_s.repeated(500) + ellipsis;
    QTest::newRow("500 emoji stay") << emoji.repeated(500) << emoji.repeated(500);
    QTest::newRow("501 emoji cut") << emoji.repeated(501) << emoji.repeated(500) + ellipsis;
    QTest::newRow("500 combining stay") << accented.repeated(500) << accented.repeated(500);
    QTest::newRow("Hangul 501 cut") << u"가"_s.repeated(501) << u"가"_s.repeated(500) + ellipsis;
}

void TestTaskAndChatValues::snippetCut()
{
    QFETCH(QString, text);
    QFETCH(QString, stored);
    const ChatSnippet s = ChatSnippet::make(u"a"_s, QDateTime::currentDateTimeUtc(), text);
    QCOMPARE(s.text, stored);
    QVERIFY(Graphemes::count(s.text) <= ChatSnippet::maxTextLength + 1);
}

void TestTaskAndChatValues::snippetFromJsonKeepsText()
{
    ChatSnippet s = ChatSnippet::make(u"a"_s, QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC), u"x"_s);
    s.text = u"y"_s.repeated(700); // assignment is not cut
    const auto back = ChatSnippet::fromJson(s.toJson());
    QVERIFY(back);
    QCOMPARE(back->text.size(), 700);
}

void TestTaskAndChatValues::conversationJson()
{
    ChatConversation c;
    c.firstMessageAt = QDateTime(QDate(2026, 12, 15), QTime(9, 0), Qt::UTC);
    c.lastMessageAt = c.firstMessageAt.addSecs(600);
    QCOMPARE(c.source, u"google_chat"_s);
    QCOMPARE(c.messageCount, 0);
    const QJsonObject bare = c.toJson();
    for (const auto key : {"threadId"_L1, "roomName"_L1, "summary"_L1, "taskId"_L1})
        QVERIFY(!bare.contains(key));
    QCOMPARE(ChatConversation::fromJson(bare), std::optional(c));

    c.snippets.append(ChatSnippet::make(u"b"_s, c.firstMessageAt, u"안녕"_s));
    c.threadId = u"spaces/x/threads/y"_s;
    QCOMPARE(ChatConversation::fromJson(c.toJson()), std::optional(c));

    QJsonObject noParticipants = bare;
    noParticipants.remove("participants"_L1);
    QVERIFY(!ChatConversation::fromJson(noParticipants));
}

void TestTaskAndChatValues::valuesHashEveryField()
{
    const QDateTime t0(QDate(2026, 12, 15), QTime(9, 0), Qt::UTC);

    VQProject project = VQProject::make(u"p"_s);
    const QList<std::function<void(VQProject&)>> projectChanges{
        [](VQProject& p) { p.id = QUuid::createUuid(); },
        [](VQProject& p) { p.name = u"q"_s; },
        [](VQProject& p) { p.colorHex = u"#000000"_s; },
        [](VQProject& p) { p.sortOrder = 3; },
        [](VQProject& p) { p.createdAt = p.createdAt.addSecs(1); },
    };
    checkHashCoversEveryField(project, projectChanges);

    TimeEntry entry{QUuid::createUuid(), QUuid::createUuid(), t0, t0.addSecs(60), std::nullopt, true};
    const QList<std::function<void(TimeEntry&)>> entryChanges{
        [](TimeEntry& e) { e.id = QUuid::createUuid(); },
        [](TimeEntry& e) { e.taskId = QUuid::createUuid(); },
        [](TimeEntry& e) { e.startTime = e.startTime.addSecs(1); },
        [](TimeEntry& e) { e.endTime = e.endTime.addSecs(1); },
        [](TimeEntry& e) { e.note = u"n"_s; },
        [](TimeEntry& e) { e.isManual = false; },
    };
    checkHashCoversEveryField(entry, entryChanges);

    const ChatSnippet snippet = ChatSnippet::make(u"a"_s, t0, u"x"_s);
    const QList<std::function<void(ChatSnippet&)>> snippetChanges{
        [](ChatSnippet& s) { s.id = QUuid::createUuid(); },
        [](ChatSnippet& s) { s.author = u"b"_s; },
        [](ChatSnippet& s) { s.timestamp = s.timestamp.addSecs(1); },
        [](ChatSnippet& s) { s.text = u"y"_s; },
    };
    checkHashCoversEveryField(snippet, snippetChanges);

    ChatConversation chat;
    chat.firstMessageAt = t0;
    chat.lastMessageAt = t0.addSecs(60);
    chat.snippets = {snippet};
    const QList<std::function<void(ChatConversation&)>> chatChanges{
        [](ChatConversation& c) { c.id = QUuid::createUuid(); },
        [](ChatConversation& c) { c.source = u"slack"_s; },
        [](ChatConversation& c) { c.threadId = u"t"_s; },
        [](ChatConversation& c) { c.roomName = u"r"_s; },
        [](ChatConversation& c) { c.participants = {u"a"_s}; },
        [](ChatConversation& c) { c.messageCount = 1; },
        [](ChatConversation& c) { c.firstMessageAt = c.firstMessageAt.addSecs(-1); },
        [](ChatConversation& c) { c.lastMessageAt = c.lastMessageAt.addSecs(1); },
        [](ChatConversation& c) { c.keywords = {u"k"_s}; },
        [](ChatConversation& c) { c.summary = u"s"_s; },
        [](ChatConversation& c) { c.snippets[0].text = u"z"_s; },
        [](ChatConversation& c) { c.taskId = QUuid::createUuid(); },
    };
    checkHashCoversEveryField(chat, chatChanges);
}

QTEST_GUILESS_MAIN(TestTaskAndChatValues)
#include "test_task_and_chat_values.moc"
