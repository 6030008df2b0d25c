// The whole way in the program itself: the browser's host writes a web
// calendar event into "host.sock", and Today's meetings list it the next
// time the page shows (the program's own reader over the session's desktop
// calendar store). Screenshots to $TAVIK_SCREENSHOT_DIR (default
// /tmp/tavik-app-calendar).
#include "AppProcess.h"
#include "ScreenshotDir.h"
#include "support/LogUploads.h"
#include "support/TempHome.h"
#include "support/TestBackend.h"
#include "support/UnixSocketClient.h"

#include "TavikAppCore/Support/IsoDate.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace {

const QString windowTitle = u"모르반 앱"_s;

} // namespace

class TestAppCalendarIntake : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(ScreenshotDir::open(m_shots, u"tavik-app-calendar"_s)); }
    void cleanup() { SecretItems::clear(ZadeAuthSession::keychainService, ZadeAuthSession::keychainAccount); }
    void capturedEventIsAmongTodaysMeetings();

private:
    QDir m_shots;
};

void TestAppCalendarIntake::capturedEventIsAmongTodaysMeetings()
{
    TempHome home(TempHome::middayZone()); // the event lies in today's work day
    TestBackend backend; // the log intake and the backend
    backend.setDefaultAnswer({.body = "{}"});
    qputenv("TAVIK_APP_API_BASE_URL", backend.baseUrl().toEncoded());
    AppRuns::signInForTheNextStart(true);
    const auto logged = [&backend](const QString& startOfMessage) {
        qsizetype n = 0;
        for (const QString& m : LogUploads::values(LogUploads::entries(backend), u"message"_s))
            n += m.startsWith(startOfMessage);
        return n;
    };

    AppProcess app;
    QVERIFY(app.start());
    QVERIFY2(app.waitFor(u"tavik.app.window: gate: main content"_s), qPrintable(app.trace()));
    QVERIFY2(app.waitFor(u"tavik.app.launch: central state started"_s), qPrintable(app.trace()));
    // Today shows, and reads today's meetings: none yet.
    QTRY_VERIFY(logged(u"calendar web events=0"_s) >= 1);

    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QJsonObject event{
        {"type", u"webCalendarEvent"_s},
        {"timestamp", IsoDate::format(now)},
        {"url", u"https://calendar.google.com/calendar/u/0/r/week"_s},
        {"webCalendar",
         QJsonObject{{"sourceKey", u"gcal:app-e2e"_s},
                     {"title", u"브라우저에서 온 회의"_s},
                     {"start", IsoDate::format(now.addSecs(600))},
                     {"end", IsoDate::format(now.addSecs(2400))},
                     {"attendees", QJsonArray{}},
                     {"isAllDay", false}}},
    };
    UnixSocketClient host(home.dataHome() + u"/tavik-app/host.sock"_s);
    QVERIFY(host.write(QJsonDocument(event).toJson(QJsonDocument::Compact) + '\n'));
    QTRY_COMPARE(logged(u"webcal event captured @"_s), 1);

    // The page shows again (closed to the tray, brought back by a later start).
    QTRY_COMPARE(XWindows::shown(app.pid(), windowTitle).size(), 1);
    QVERIFY(XWindows::type(XWindows::shown(app.pid(), windowTitle).first(), u"ctrl+w"_s));
    QTRY_COMPARE(XWindows::shown(app.pid(), windowTitle), QStringList());
    AppProcess second;
    QVERIFY(second.start());
    QVERIFY(second.waitForExit());
    QTRY_COMPARE(XWindows::shown(app.pid(), windowTitle).size(), 1);
    QTRY_VERIFY2(logged(u"calendar web events=1"_s) >= 1, qPrintable(app.trace()));
    QVERIFY(XWindows::screenshot(m_shots, u"today-with-web-event"_s));

    app.terminate();
    QVERIFY(app.waitForExit());
    qunsetenv("TAVIK_APP_API_BASE_URL");
}

QTEST_MAIN(TestAppCalendarIntake)
#include "test_app_calendar_intake.moc"
