// E-mails, web calendar events and document activity as the central state
// captures them: each table row is one rule of how a report finds its
// record and what it changes there.
#include "CaptureFixture.h"

#include "TavikApp/Models/EmailMessageModel.h"
#include "TavikApp/Models/GoogleDocActivityModel.h"
#include "TavikApp/Models/WebCalendarEventModel.h"

using namespace Qt::StringLiterals;
using CaptureTest::at;
using CaptureTest::Fixture;
using CaptureTest::render;

Q_DECLARE_METATYPE(QList<EmailEventPayload>)
Q_DECLARE_METATYPE(QList<WebCalendarEventPayload>)
Q_DECLARE_METATYPE(QList<GWSDocPayload>)

namespace {

EmailEventPayload mail(std::optional<QString> messageId, std::optional<QString> threadId, const QString& subject,
                       const QString& snippet, QStringList to = {u"lee@example.com"_s},
                       std::optional<QString> url = u"https://mail.google.com/#inbox/1"_s,
                       const QString& direction = u"inbound"_s)
{
    return EmailEventPayload{.messageId = messageId,
                             .threadId = threadId,
                             .subject = subject,
                             .snippet = snippet,
                             .from = u"kim@example.com"_s,
                             .to = to,
                             .receivedAt = at(15, 9),
                             .direction = direction,
                             .url = url};
}

QString render(const EmailMessageModel& e)
{
    return u"%1/%2/%3: %4 [%5] %6 %7"_s.arg(e.messageId().value_or(u"-"_s), e.threadId().value_or(u"-"_s), e.subject(),
                                            e.snippet(), e.participants().join(u','), e.url().value_or(u"-"_s),
                                            e.directionRaw());
}

WebCalendarEventPayload calendarEvent(const QString& title, std::optional<QString> calendar = u"Work"_s,
                                      QStringList attendees = {u"kim@example.com"_s, u"lee@example.com"_s},
                                      std::optional<QString> url = u"https://calendar.google.com/e/1"_s, int hour = 14)
{
    return WebCalendarEventPayload{.sourceKey = u"webcal:abc"_s,
                                   .title = title,
                                   .start = at(15, hour),
                                   .end = at(15, hour + 1),
                                   .calendarName = calendar,
                                   .attendees = attendees,
                                   .url = url,
                                   .isAllDay = false};
}

QString render(const WebCalendarEventModel& e)
{
    return u"%1 %2-%3 %4 [%5] %6 allDay=%7 location=%8"_s.arg(
        e.title(), e.startDate().toString(u"HH:mm"_s), e.endDate().toString(u"HH:mm"_s),
        e.calendarName().value_or(u"-"_s), e.attendees().join(u','), e.url().value_or(u"-"_s),
        e.isAllDay() ? u"yes"_s : u"no"_s, e.location().value_or(u"-"_s));
}

GWSDocPayload doc(const QDateTime& openedAt, const QDateTime& lastActiveAt, bool didEdit = false,
                  const QString& title = u"Plan"_s, std::optional<QString> url = u"https://docs.google.com/d/1"_s)
{
    return GWSDocPayload{.docId = u"doc-1"_s,
                         .kind = u"doc"_s,
                         .title = title,
                         .didEdit = didEdit,
                         .url = url,
                         .openedAt = openedAt,
                         .lastActiveAt = lastActiveAt};
}

template <typename T>
QStringList storedRows(Fixture& f)
{
    QStringList rows;
    RecordContext fresh(*f.store);
    for (const auto& record : fresh.fetch<T>(FetchDescriptor{Where::all(), {}}))
        rows.append(render(*record));
    return rows;
}

} // namespace

class TestMailCalendarDocCapture : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { CaptureTest::refuseLogUploads(); }
    void emailRules_data();
    void emailRules();
    void calendarRules_data();
    void calendarRules();
    void calendarKeepsWhatOthersWrote();
    void documentRules_data();
    void documentRules();
};

void TestMailCalendarDocCapture::emailRules_data()
{
    QTest::addColumn<QList<EmailEventPayload>>("reports");
    QTest::addColumn<QStringList>("expected");

    const QString link = u"https://mail.google.com/#inbox/1"_s;
    QTest::newRow("same message id: one record, longer snippet, new people and link")
        << QList{mail(u"m1"_s, u"t1"_s, u"Budget"_s, u"Short"_s),
                 mail(u"m1"_s, u"t2"_s, u"Other"_s, u"Short but longer"_s, {u"park@example.com"_s},
                      u"https://mail.google.com/#inbox/2"_s, u"outbound"_s)}
        << QStringList{u"m1/t1/Budget: Short but longer [park@example.com] https://mail.google.com/#inbox/2 inbound"_s};
    QTest::newRow("same message id: a shorter snippet, no people, no link keep the stored")
        << QList{mail(u"m1"_s, u"t1"_s, u"Budget"_s, u"The whole text"_s),
                 mail(u"m1"_s, u"t1"_s, u"Budget"_s, u"The"_s, {}, u""_s)}
        << QStringList{u"m1/t1/Budget: The whole text [lee@example.com] "_s + link + u" inbound"_s};
    QTest::newRow("an empty message id matches by that id, not by thread and subject")
        << QList{mail(std::nullopt, u"t1"_s, u"Budget"_s, u"Without id"_s),
                 mail(u""_s, u"t1"_s, u"Budget"_s, u"With the empty id"_s),
                 mail(u""_s, u"t9"_s, u"Else"_s, u"With the empty id, again"_s)}
        << QStringList{u"-/t1/Budget: Without id [lee@example.com] "_s + link + u" inbound"_s,
                       u"/t1/Budget: With the empty id, again [lee@example.com] "_s + link + u" inbound"_s};
    QTest::newRow("no id: the thread and subject record whose snippet starts alike")
        << QList{mail(std::nullopt, u"t1"_s, u"Budget"_s, u"Alpha first message"_s),
                 mail(std::nullopt, u"t2"_s, u"Budget"_s, u"Beta elsewhere"_s),
                 mail(std::nullopt, u"t1"_s, u"Budget"_s, u"Alpha first message, quoted in full"_s)}
        << QStringList{u"-/t1/Budget: Alpha first message, quoted in full [lee@example.com] "_s + link + u" inbound"_s,
                       u"-/t2/Budget: Beta elsewhere [lee@example.com] "_s + link + u" inbound"_s};
    QTest::newRow("no id: another start still folds into the thread's first record")
        << QList{mail(std::nullopt, u"t1"_s, u"Budget"_s, u"First"_s),
                 mail(std::nullopt, u"t1"_s, u"Budget"_s, u"A different reply"_s)}
        << QStringList{u"-/t1/Budget: A different reply [lee@example.com] "_s + link + u" inbound"_s};
    QTest::newRow("no id, no thread: matches records without thread only")
        << QList{mail(std::nullopt, u"t1"_s, u"Budget"_s, u"In a thread"_s),
                 mail(std::nullopt, std::nullopt, u"Budget"_s, u"Loose"_s),
                 mail(std::nullopt, std::nullopt, u"Budget"_s, u"Loose, longer"_s)}
        << QStringList{u"-/t1/Budget: In a thread [lee@example.com] "_s + link + u" inbound"_s,
                       u"-/-/Budget: Loose, longer [lee@example.com] "_s + link + u" inbound"_s};
    QTest::newRow("another subject in the same thread is a new record")
        << QList{mail(std::nullopt, u"t1"_s, u"Budget"_s, u"One"_s),
                 mail(std::nullopt, u"t1"_s, u"Re: Budget"_s, u"Two"_s)}
        << QStringList{u"-/t1/Budget: One [lee@example.com] "_s + link + u" inbound"_s,
                       u"-/t1/Re: Budget: Two [lee@example.com] "_s + link + u" inbound"_s};
    QTest::newRow("a long snippet on a new record: 600 characters and an ellipsis")
        << QList{mail(u"m1"_s, u"t1"_s, u"Long"_s, QString(700, u'가'))}
        << QStringList{u"m1/t1/Long: "_s + QString(600, u'가') + u"… [lee@example.com] "_s + link + u" inbound"_s};
    QTest::newRow("a long snippet on an update: 600 characters, no ellipsis")
        << QList{mail(u"m1"_s, u"t1"_s, u"Long"_s, u"short"_s), mail(u"m1"_s, u"t1"_s, u"Long"_s, QString(700, u'가'))}
        << QStringList{u"m1/t1/Long: "_s + QString(600, u'가') + u" [lee@example.com] "_s + link + u" inbound"_s};
    QTest::newRow("outbound") << QList{mail(u"m1"_s, u"t1"_s, u"Sent"_s, u"x"_s, {}, std::nullopt, u"outbound"_s)}
                              << QStringList{u"m1/t1/Sent: x [] - outbound"_s};
    QTest::newRow("an unknown direction is inbound")
        << QList{mail(u"m1"_s, u"t1"_s, u"Odd"_s, u"x"_s, {}, std::nullopt, u"Outbound"_s)}
        << QStringList{u"m1/t1/Odd: x [] - inbound"_s};
}

void TestMailCalendarDocCapture::emailRules()
{
    QFETCH(QList<EmailEventPayload>, reports);
    QFETCH(QStringList, expected);
    Fixture f;
    for (const EmailEventPayload& report : reports)
        f.state.captures().persistEmailMessage(report, f.now());
    f.settle();
    QCOMPARE(storedRows<EmailMessageModel>(f), expected);
}

void TestMailCalendarDocCapture::calendarRules_data()
{
    QTest::addColumn<QList<WebCalendarEventPayload>>("reports");
    QTest::addColumn<QString>("expected");

    const QString people = u"kim@example.com,lee@example.com"_s;
    const QString link = u"https://calendar.google.com/e/1"_s;
    QTest::newRow("new") << QList{calendarEvent(u"Review"_s)}
                         << u"Review 14:00-15:00 Work ["_s + people + u"] "_s + link + u" allDay=no location=-"_s;
    WebCalendarEventPayload moved =
        calendarEvent(u"Review, moved"_s, u"Work"_s, {u"park@example.com"_s}, u"https://calendar.google.com/e/2"_s, 16);
    moved.isAllDay = true;
    QTest::newRow("title, times, all-day flag, people and link follow the report")
        << QList{calendarEvent(u"Review"_s), moved}
        << u"Review, moved 16:00-17:00 Work [park@example.com] https://calendar.google.com/e/2 allDay=yes location=-"_s;
    QTest::newRow("no attendees and no link keep the stored")
        << QList{calendarEvent(u"Review"_s), calendarEvent(u"Review"_s, u"Work"_s, {}, u""_s)}
        << u"Review 14:00-15:00 Work ["_s + people + u"] "_s + link + u" allDay=no location=-"_s;
    QTest::newRow("no calendar name clears the stored one")
        << QList{calendarEvent(u"Review"_s), calendarEvent(u"Review"_s, std::nullopt)}
        << u"Review 14:00-15:00 - ["_s + people + u"] "_s + link + u" allDay=no location=-"_s;
}

void TestMailCalendarDocCapture::calendarRules()
{
    QFETCH(QList<WebCalendarEventPayload>, reports);
    QFETCH(QString, expected);
    Fixture f;
    for (const WebCalendarEventPayload& report : reports)
        f.state.captures().persistWebCalendarEvent(report);
    f.settle();
    QCOMPARE(storedRows<WebCalendarEventModel>(f), QStringList{expected});
    QCOMPARE(CaptureTest::logLines(u"webcal event captured"_s),
             QStringList{u"webcal event captured @2026-12-15 14:00:00 +0000"_s});
}

void TestMailCalendarDocCapture::calendarKeepsWhatOthersWrote()
{
    Fixture f;
    // The Workspace sync's row: its place, notes and Meet link stay.
    f.context().insert(WebCalendarEventModel::make(u"webcal:abc"_s, u"Review"_s, at(15, 14), at(15, 15), u"Work"_s, {},
                                                   std::nullopt, false, u"Room 3"_s, u"agenda"_s,
                                                   u"https://meet.google.com/x"_s, u"confirmed"_s));
    QVERIFY(f.context().save());
    f.state.captures().persistWebCalendarEvent(calendarEvent(u"Review"_s));
    f.settle();
    QCOMPARE(f.query(u"SELECT location, notes, meetLink, status, participantsBlob FROM WebCalendarEventModel"_s),
             u"Room 3|agenda|https://meet.google.com/x|confirmed|kim@example.com\nlee@example.com"_s);
    QCOMPARE(CaptureTest::logLines(u"webcal event captured"_s), QStringList{});
}

void TestMailCalendarDocCapture::documentRules_data()
{
    QTest::addColumn<QList<GWSDocPayload>>("reports");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("window"); // work day start-end

    const QString link = u"https://docs.google.com/d/1"_s;
    QTest::newRow("one work day: one record, title and last time follow, edit stays, no active time")
        << QList{doc(at(15, 9), at(15, 9, 30), true), doc(at(15, 11), at(15, 11, 5), false, u""_s)}
        << QStringList{u"doc-1 doc '' "_s + link + u" edit=yes active=0 opened=15 09:00 last=15 11:05"_s}
        << u"06:00-06:00"_s;
    QTest::newRow("an earlier last time is taken too; an empty link keeps the stored")
        << QList{doc(at(15, 9), at(15, 10)), doc(at(15, 9), at(15, 8), false, u"Plan"_s, u""_s)}
        << QStringList{u"doc-1 doc 'Plan' "_s + link + u" edit=no active=0 opened=15 09:00 last=15 08:00"_s}
        << u"06:00-06:00"_s;
    QTest::newRow("two work days: two records")
        << QList{doc(at(15, 9), at(15, 9)), doc(at(16, 9), at(16, 9), true)}
        << QStringList{u"doc-1 doc 'Plan' "_s + link + u" edit=no active=0 opened=15 09:00 last=15 09:00"_s,
                       u"doc-1 doc 'Plan' "_s + link + u" edit=yes active=0 opened=16 09:00 last=16 09:00"_s}
        << u"06:00-06:00"_s;
    QTest::newRow("05:00 belongs to the previous work day")
        << QList{doc(at(14, 20), at(14, 20)), doc(at(15, 5), at(15, 5))}
        << QStringList{u"doc-1 doc 'Plan' "_s + link + u" edit=no active=0 opened=14 20:00 last=15 05:00"_s}
        << u"06:00-06:00"_s;
    QTest::newRow("outside a short window: still one record per work day")
        << QList{doc(at(15, 20), at(15, 20)), doc(at(15, 20, 1), at(15, 20, 1)), doc(at(15, 23), at(15, 23))}
        << QStringList{u"doc-1 doc 'Plan' "_s + link + u" edit=no active=0 opened=15 20:00 last=15 23:00"_s}
        << u"09:00-18:00"_s;
}

void TestMailCalendarDocCapture::documentRules()
{
    QFETCH(QList<GWSDocPayload>, reports);
    QFETCH(QStringList, expected);
    QFETCH(QString, window);
    Fixture f;
    WorkDay::configure(window.mid(0, 2).toInt(), window.mid(3, 2).toInt(), window.mid(6, 2).toInt(),
                       window.mid(9, 2).toInt());
    for (const GWSDocPayload& report : reports)
        f.state.captures().persistGWSDoc(report);
    f.settle();
    QCOMPARE(storedRows<GoogleDocActivityModel>(f), expected);
    // One line per record made.
    QCOMPARE(CaptureTest::logLines(u"gws doc captured kind=doc edit="_s).size(), expected.size());
}

QTEST_GUILESS_MAIN(TestMailCalendarDocCapture)
#include "test_mail_calendar_doc_capture.moc"
