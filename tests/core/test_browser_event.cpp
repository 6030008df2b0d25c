#include "support/FakeClock.h"
#include "TestConfig.h"
#include "TavikAppCore/Models/BrowserEvent.h"

#include <QFile>
#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;

class TestBrowserEvent : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decodeFixtureLines_data();
    void decodeFixtureLines();
    void everyFieldPresent();
    void heartbeatHasOnlyTypeAndTime();
    void nullEqualsMissingAndUnknownKeysIgnored();
    void bothPayloadsDecoded();
    void encodeMinimalRoundTrip();
    void encodePayloadsRoundTrip();
    void typeRawValues();
    void makeUsesClock();
};

void TestBrowserEvent::decodeFixtureLines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("accept");

    QFile file(QStringLiteral(TAVIK_TEST_DATA_DIR "/events/decode_cases.txt"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    int rows = 0;
    while (!file.atEnd()) {
        const QByteArray raw = file.readLine().trimmed();
        if (raw.isEmpty() || raw.startsWith('#'))
            continue;
        const qsizetype first = raw.indexOf(" | ");
        const qsizetype second = raw.indexOf(" | ", first + 3);
        QVERIFY2(first > 0 && second > first, raw.constData());
        const QByteArray name = raw.left(first);
        const QByteArray verdict = raw.mid(first + 3, second - first - 3);
        QVERIFY2(verdict == "accept" || verdict == "refuse", raw.constData());
        QTest::newRow(name.constData()) << raw.mid(second + 3) << (verdict == "accept");
        ++rows;
    }
    QVERIFY(rows > 0);
}

void TestBrowserEvent::decodeFixtureLines()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, accept);
    QString error;
    const auto event = BrowserEvent::fromJsonLine(line, &error);
    QVERIFY2(event.has_value() == accept, qPrintable(error.isEmpty() ? u"decoded"_s : error));
    if (!accept)
        QVERIFY(!error.isEmpty());
}

// Values written out here, not by the encoder, which shares each key's
// literal with the decoder: a misspelt key would read as absent.
void TestBrowserEvent::everyFieldPresent()
{
    QFile file(QStringLiteral(TAVIK_TEST_DATA_DIR "/events/every_field.jsonl"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QList<BrowserEvent> events;
    while (!file.atEnd()) {
        QString error;
        const auto e = BrowserEvent::fromJsonLine(file.readLine().trimmed(), &error);
        QVERIFY2(e, qPrintable(error));
        events.append(*e);
    }
    QCOMPARE(events.size(), 6);
    const auto utc = [](int h, int m, int s = 0, int ms = 0) {
        return QDateTime(QDate(2026, 12, 15), QTime(h, m, s, ms), Qt::UTC);
    };

    for (qsizetype i = 0; i < events.size(); ++i) {
        QCOMPARE(events[i].tabId, std::optional<qint64>(11 + i));
        QCOMPARE(events[i].windowId, std::optional<qint64>(21 + i));
        QVERIFY(events[i].url && events[i].title);
    }
    QCOMPARE(events[0].type, BrowserEventType::chatMessage);
    QCOMPARE(events[0].timestamp, utc(9, 0, 0, 250));
    QCOMPARE(events[0].url, std::optional(u"https://chat.example/room/1"_s));
    QCOMPARE(events[0].title, std::optional(u"Room one"_s));

    const ChatEventPayload& chat = events[0].chat.value();
    QCOMPARE(chat.threadId, std::optional(u"spaces/a/threads/b"_s));
    QCOMPARE(chat.roomName, std::optional(u"배포 방"_s));
    QCOMPARE(chat.participants, (QStringList{u"김민수"_s, u"Lee"_s}));
    QCOMPARE(chat.author, std::optional(u"김민수"_s));
    QCOMPARE(chat.messageText, std::optional(u"배포 준비 완료"_s));
    QCOMPARE(chat.messageTimestamp, std::optional(utc(8, 59, 30, 125)));
    QCOMPARE(chat.url, std::optional(u"https://chat.example/room/1/thread/b"_s));

    QCOMPARE(events[1].type, BrowserEventType::jiraIssue);
    const JiraIssuePayload& jira = events[1].jira.value();
    QCOMPARE(jira.key, u"OPS-7"_s);
    QCOMPARE(jira.title, std::optional(u"Fix the deploy"_s));
    QCOMPARE(jira.status, std::optional(u"In Progress"_s));
    QCOMPARE(jira.assignee, std::optional(u"Kim"_s));
    QCOMPARE(jira.issueType, std::optional(u"Bug"_s));
    QCOMPARE(jira.url, std::optional(u"https://jira.example/browse/OPS-7?focus"_s));

    QCOMPARE(events[2].type, BrowserEventType::jiraComment);
    const JiraCommentPayload& comment = events[2].jiraComment.value();
    QCOMPARE(comment.key, u"OPS-8"_s);
    QCOMPARE(comment.commentId, std::optional(u"10042"_s));
    QCOMPARE(comment.author, u"Park"_s);
    QCOMPARE(comment.text, u"Looks good"_s);
    QCOMPARE(comment.createdAt, std::optional(utc(8, 30, 0, 500)));
    QCOMPARE(comment.isMine, true);
    QCOMPARE(comment.url, std::optional(u"https://jira.example/browse/OPS-8?focusedCommentId=10042"_s));

    QCOMPARE(events[3].type, BrowserEventType::emailMessage);
    const EmailEventPayload& email = events[3].email.value();
    QCOMPARE(email.messageId, std::optional(u"m1"_s));
    QCOMPARE(email.threadId, std::optional(u"th1"_s));
    QCOMPARE(email.subject, u"주간 보고"_s);
    QCOMPARE(email.snippet, u"첨부 확인 부탁"_s);
    QCOMPARE(email.from, u"boss@example.com"_s);
    QCOMPARE(email.to, (QStringList{u"me@example.com"_s, u"team@example.com"_s}));
    QCOMPARE(email.receivedAt, std::optional(QDateTime(QDate(2026, 12, 14), QTime(22, 45), Qt::UTC)));
    QCOMPARE(email.direction, u"outbound"_s);
    QCOMPARE(email.url, std::optional(u"https://mail.example/#inbox/m1?full"_s));

    QCOMPARE(events[4].type, BrowserEventType::webCalendarEvent);
    const WebCalendarEventPayload& calendar = events[4].webCalendar.value();
    QCOMPARE(calendar.sourceKey, u"evt-9"_s);
    QCOMPARE(calendar.title, u"스탠드업"_s);
    QCOMPARE(calendar.start, utc(10, 0));
    QCOMPARE(calendar.end, utc(10, 15));
    QCOMPARE(calendar.calendarName, std::optional(u"Team"_s));
    QCOMPARE(calendar.attendees, (QStringList{u"a@example.com"_s, u"b@example.com"_s}));
    QCOMPARE(calendar.url, std::optional(u"https://calendar.example/event/evt-9"_s));
    QCOMPARE(calendar.isAllDay, true);

    QCOMPARE(events[5].type, BrowserEventType::gwsDocActivity);
    const GWSDocPayload& doc = events[5].gwsDoc.value();
    QCOMPARE(doc.docId, u"doc-3"_s);
    QCOMPARE(doc.kind, u"sheet"_s);
    QCOMPARE(doc.title, u"예산표"_s);
    QCOMPARE(doc.didEdit, true);
    QCOMPARE(doc.url, std::optional(u"https://docs.example/d/doc-3/edit#gid=0"_s));
    QCOMPARE(doc.openedAt, utc(8, 0));
    QCOMPARE(doc.lastActiveAt, utc(8, 55, 0, 999));

    // Each event carries only its own payload.
    for (const BrowserEvent& e : events) {
        const int payloads = int(e.chat.has_value()) + int(e.jira.has_value()) + int(e.jiraComment.has_value())
            + int(e.email.has_value()) + int(e.webCalendar.has_value()) + int(e.gwsDoc.has_value());
        QCOMPARE(payloads, 1);
    }
}

void TestBrowserEvent::heartbeatHasOnlyTypeAndTime()
{
    const auto e = BrowserEvent::fromJsonLine(R"({"type":"heartbeat","timestamp":"2026-12-15T09:00:00.123Z"})");
    QVERIFY(e);
    QCOMPARE(e->type, BrowserEventType::heartbeat);
    QCOMPARE(e->timestamp, QDateTime(QDate(2026, 12, 15), QTime(9, 0, 0, 123), Qt::UTC));
    QVERIFY(!e->url && !e->title && !e->tabId && !e->windowId);
    QVERIFY(!e->chat && !e->jira && !e->jiraComment && !e->email && !e->webCalendar && !e->gwsDoc);
}

void TestBrowserEvent::nullEqualsMissingAndUnknownKeysIgnored()
{
    const auto missing = BrowserEvent::fromJsonLine(R"({"type":"tabUpdated","timestamp":"2026-12-15T09:00:00Z","tabId":4})");
    const auto null = BrowserEvent::fromJsonLine(
        R"({"type":"tabUpdated","timestamp":"2026-12-15T09:00:00Z","tabId":4,"url":null,"title":null,"chat":null})");
    const auto extra = BrowserEvent::fromJsonLine(
        R"({"type":"tabUpdated","timestamp":"2026-12-15T09:00:00Z","tabId":4,"favicon":"x","TITLE":"y"})");
    QVERIFY(missing && null && extra);
    QCOMPARE(null->toJson(), missing->toJson());
    QCOMPARE(extra->toJson(), missing->toJson());
    QCOMPARE(missing->tabId, std::optional<qint64>(4));
}

void TestBrowserEvent::bothPayloadsDecoded()
{
    const auto e = BrowserEvent::fromJsonLine(
        R"({"type":"chatMessage","timestamp":"2026-12-15T09:00:00Z",)"
        R"("chat":{"participants":[]},)"
        R"("email":{"subject":"s","snippet":"n","from":"f","to":["a","b"],"direction":"sideways"}})");
    QVERIFY(e);
    QVERIFY(e->chat && e->email);
    QVERIFY(e->chat->participants.isEmpty());
    QVERIFY(!e->chat->threadId && !e->chat->roomName && !e->chat->author && !e->chat->messageText
            && !e->chat->messageTimestamp && !e->chat->url);
    QCOMPARE(e->email->to, (QStringList{u"a"_s, u"b"_s}));
    QCOMPARE(e->email->direction, u"sideways"_s);
}

void TestBrowserEvent::encodeMinimalRoundTrip()
{
    BrowserEvent e;
    e.type = BrowserEventType::userIdle;
    e.timestamp = QDateTime(QDate(2026, 12, 15), QTime(9, 30, 1, 250), Qt::UTC);
    const QJsonObject json = e.toJson();
    QCOMPARE(json.keys(), (QStringList{u"timestamp"_s, u"type"_s}));
    QCOMPARE(json.value("timestamp"_L1).toString(), u"2026-12-15T09:30:01.250Z"_s);
    const auto back = BrowserEvent::fromJson(json);
    QVERIFY(back);
    QCOMPARE(back->type, BrowserEventType::userIdle);
    QCOMPARE(back->timestamp, e.timestamp);
    QCOMPARE(back->toJson(), json);
}

void TestBrowserEvent::encodePayloadsRoundTrip()
{
    BrowserEvent e;
    e.type = BrowserEventType::webCalendarEvent;
    e.timestamp = QDateTime(QDate(2026, 12, 15), QTime(9, 0), Qt::UTC);
    WebCalendarEventPayload cal;
    cal.sourceKey = u"k"_s;
    cal.title = u"회의"_s;
    cal.start = e.timestamp;
    cal.end = e.timestamp.addSecs(1800);
    e.webCalendar = cal;
    JiraCommentPayload comment;
    comment.key = u"ABC-1"_s;
    comment.author = u"a"_s;
    comment.text = u"t"_s;
    e.jiraComment = comment;

    const QJsonObject json = e.toJson();
    const QJsonObject calJson = json.value("webCalendar"_L1).toObject();
    // Only required keys for absent optionals; an empty list is written as [].
    QCOMPARE(calJson.keys(), (QStringList{u"attendees"_s, u"end"_s, u"isAllDay"_s, u"sourceKey"_s, u"start"_s, u"title"_s}));
    QVERIFY(calJson.value("attendees"_L1).isArray());
    QCOMPARE(calJson.value("isAllDay"_L1), QJsonValue(false));
    QCOMPARE(json.value("jiraComment"_L1).toObject().value("isMine"_L1), QJsonValue(false));

    const auto back = BrowserEvent::fromJsonLine(QJsonDocument(json).toJson(QJsonDocument::Compact));
    QVERIFY(back);
    QCOMPARE(back->toJson(), json);
}

void TestBrowserEvent::typeRawValues()
{
    const QStringList names{u"tabActivated"_s, u"tabUpdated"_s, u"windowFocusChanged"_s, u"windowFocusLost"_s,
                            u"userIdle"_s, u"userActive"_s, u"chatMessage"_s, u"chatRoomOpened"_s,
                            u"jiraIssue"_s, u"jiraComment"_s, u"emailMessage"_s, u"webCalendarEvent"_s,
                            u"gwsDocActivity"_s, u"heartbeat"_s};
    for (int i = 0; i < names.size(); ++i) {
        const auto type = browserEventTypeFromRaw(names[i]);
        QVERIFY(type);
        QCOMPARE(int(*type), i);
        QCOMPARE(toRaw(*type), names[i]);
    }
    QVERIFY(!browserEventTypeFromRaw(u"Heartbeat"));
    QVERIFY(!browserEventTypeFromRaw(u"heartbeat "));
}

void TestBrowserEvent::makeUsesClock()
{
    FakeClock clock(QDateTime(QDate(2026, 3, 1), QTime(7, 0), Qt::UTC));
    const BrowserEvent e = BrowserEvent::make(BrowserEventType::tabActivated);
    QCOMPARE(e.timestamp, clock.currentDateTimeUtc());
}

QTEST_GUILESS_MAIN(TestBrowserEvent)
#include "test_browser_event.moc"
