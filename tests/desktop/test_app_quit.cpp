// One quit ends the program itself, whatever its window shows: SIGTERM and
// the session manager's end of the session, with the failed-start notice up
// and the extension's install prompt of a first signed-in run waiting
// behind it; the page open in the browser is stored on the way out. The
// test runs under the program's application object, whose quit ends the
// event loop past a window that refuses to close.
#include "AppProcess.h"
#include "TavikApp/App/Application.h"
#include "support/FakeSessionManager.h"
#include "support/SqliteShell.h"
#include "support/TempHome.h"
#include "support/TestBackend.h"
#include "support/UnixSocketClient.h"
#include "support/UpdatePutBack.h"

#include <QCloseEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTimer>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

const QString started = u"tavik.app.launch: central state started"_s;
const QString stopped = u"tavik.app.launch: central state stopped"_s;
const QString startFailureTitle = u"업데이트 실패"_s;

// Refuses to close, as the window's sheets do outside the quit.
class Refusing : public QDialog
{
public:
    using QDialog::QDialog;

protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

} // namespace

class TestAppQuit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { SecretItems::clear(ZadeAuthSession::keychainService, ZadeAuthSession::keychainAccount); }
    void endsWithSheetsQueued_data();
    void endsWithSheetsQueued();
    void endsItsLoopPastARefusal_data();
    void endsItsLoopPastARefusal();
};

void TestAppQuit::endsWithSheetsQueued_data()
{
    QTest::addColumn<bool>("bySessionManager");
    QTest::newRow("SIGTERM") << false;
    QTest::newRow("session manager's Die") << true;
}

void TestAppQuit::endsWithSheetsQueued()
{
    QFETCH(bool, bySessionManager);
    TempHome home(TempHome::middayZone()); // the pages' sessions lie inside one work day
    TestBackend backend;
    backend.setDefaultAnswer({.body = "{}"});
    qputenv("TAVIK_APP_API_BASE_URL", backend.baseUrl().toEncoded());
    const auto unset = qScopeGuard([] { qunsetenv("TAVIK_APP_API_BASE_URL"); });
    AppRuns::signInForTheNextStart(false);
    // The installer put this version back after the new one failed to start.
    QVERIFY(
        UpdatePutBack::leaveMark(UpdateInfo{u"99.0.0"_s, u"https://updates.invalid/tavik-app.zip"_s, u"tavik-app.zip"_s,
                                            QString(), QString(64, u'a'), false, std::nullopt}));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    std::optional<FakeSessionManager> session;
    if (bySessionManager) {
        session.emplace();
        QVERIFY(session->isListening());
        environment.insert(u"SESSION_MANAGER"_s, session->address());
    }
    AppProcess app(environment);
    QVERIFY(app.start());
    QVERIFY2(app.waitFor(started), qPrintable(app.trace()));
    if (session)
        QTRY_COMPARE(session->registered(), 1);

    // The notice is up; the prompt is queued behind it before the start-up
    // goes on to the version check.
    QTRY_COMPARE(XWindows::shown(app.pid(), startFailureTitle).size(), 1);
    QTRY_VERIFY(!backend.requests(u"/api/version"_s).isEmpty());
    // Two pages: the first is stored once the second comes to the front,
    // which stays open.
    const QString store = home.dataHome() + u"/tavik-app/default.store"_s;
    const auto stored = [&store] {
        return SqliteShell::query(
            store, u"SELECT group_concat(url, ' ') FROM (SELECT url FROM ActivitySessionModel ORDER BY startTime)"_s);
    };
    UnixSocketClient host(home.dataHome() + u"/tavik-app/host.sock"_s);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QVERIFY(host.write(AppRuns::pageLine(now.addSecs(-60), "https://first.example/")));
    QVERIFY(host.write(AppRuns::pageLine(now.addSecs(-30), "https://open.example/")));
    QTRY_COMPARE(stored(), u"https://first.example/"_s);

    QElapsedTimer toExit;
    toExit.start();
    if (session)
        session->die();
    else
        app.terminate();
    QVERIFY2(app.waitForExit(), qPrintable(app.trace()));
    qInfo("ended %lld ms after the quit", qint64(toExit.elapsed()));
    QCOMPARE(app.exitCode(), 0);
    QCOMPARE(app.lines().count(stopped), 1);
    QCOMPARE(stored(), u"https://first.example/ https://open.example/"_s);
}

void TestAppQuit::endsItsLoopPastARefusal_data()
{
    QTest::addColumn<bool>("asSheet");
    QTest::newRow("a window that refuses to close") << false;
    QTest::newRow("a sheet that refuses over its window") << true;
}

void TestAppQuit::endsItsLoopPastARefusal()
{
    QFETCH(bool, asSheet);
    // Qt's own quit gives up on the window that stays, or on the window below the sheet.
    QWidget window;
    Refusing refusing(asSheet ? &window : nullptr);
    if (asSheet) {
        window.show();
        refusing.setWindowModality(Qt::WindowModal);
    }
    refusing.show();
    QObject marker;
    bool ranOn = false;
    QTimer::singleShot(0, &marker, [&] {
        QCoreApplication::quit();
        // Where the loop goes on after the quit, this comes and ends it.
        QTimer::singleShot(0, &marker, [&] {
            ranOn = true;
            QCoreApplication::exit(1);
        });
    });
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(!ranOn);
    QVERIFY(refusing.isVisible());
}

int main(int argc, char* argv[])
{
    Application app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestAppQuit test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_app_quit.moc"
