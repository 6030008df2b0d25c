// A second start of the program brings the running one's window back, when
// that window was closed to the tray by the window manager or by Ctrl+W,
// signed out and signed in, and says so: real starts in the headless session, the
// windows as the X server maps them, screenshots to $TAVIK_SCREENSHOT_DIR
// (default /tmp/tavik-app-reopen).
#include "AppProcess.h"
#include "ScreenshotDir.h"
#include "support/SecretItems.h"
#include "support/Settle.h"
#include "support/TempHome.h"
#include "support/TestBackend.h"

#include "TavikApp/App/TavikAppApp.h"
#include "TavikApp/Services/SignIn/ZadeAuthSession.h"

using namespace Qt::StringLiterals;

namespace {

const QString windowTitle = u"모르반 앱"_s;
const QString started = u"tavik.app.launch: central state started"_s;
const QString mainShown = u"tavik.app.window: gate: main content"_s;
const QString signInShown = u"tavik.app.window: gate: sign-in screen"_s;
const QString asked = u"tavik.app.instance: a later start asked for the windows"_s;

} // namespace

class TestAppReopen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(ScreenshotDir::open(m_shots, u"tavik-app-reopen"_s)); }
    void init();
    void cleanup();
    void secondStartBringsTheWindowBack_data();
    void secondStartBringsTheWindowBack();

private:
    QDir m_shots;
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<TestBackend> m_backend;
};

void TestAppReopen::init()
{
    m_home = std::make_unique<TempHome>();
    m_backend = std::make_unique<TestBackend>();
    m_backend->setDefaultAnswer({.status = 404, .body = "{}"});
    qputenv("TAVIK_APP_API_BASE_URL", m_backend->baseUrl().toEncoded());
    SecretItems::clear(ZadeAuthSession::keychainService, ZadeAuthSession::keychainAccount);
}

void TestAppReopen::cleanup()
{
    SecretItems::clear(ZadeAuthSession::keychainService, ZadeAuthSession::keychainAccount);
    qunsetenv("TAVIK_APP_API_BASE_URL");
    m_backend.reset();
    m_home.reset();
}

void TestAppReopen::secondStartBringsTheWindowBack_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<bool>("prompt");   // the install prompt's sheet is open over the window
    QTest::addColumn<QString>("close"); // "window manager" or "Ctrl+W"
    for (const QString& close : {u"window manager"_s, u"Ctrl+W"_s}) {
        QTest::newRow(qPrintable(u"signed out, "_s + close)) << false << false << close;
        QTest::newRow(qPrintable(u"signed in, "_s + close)) << true << false << close;
        QTest::newRow(qPrintable(u"signed in, prompt open, "_s + close)) << true << true << close;
    }
}

void TestAppReopen::secondStartBringsTheWindowBack()
{
    QFETCH(bool, signedIn);
    QFETCH(bool, prompt);
    QFETCH(QString, close);
    if (signedIn)
        AppRuns::signInForTheNextStart(!prompt);
    AppProcess first;
    QVERIFY(first.start());
    QVERIFY2(first.waitFor(started), qPrintable(first.trace()));
    QVERIFY2(first.waitFor(signedIn ? mainShown : signInShown), qPrintable(first.trace()));
    QTRY_COMPARE(XWindows::shown(first.pid(), windowTitle).size(), 1);
    const QString window = XWindows::shown(first.pid(), windowTitle).first();

    if (close == u"Ctrl+W"_s)
        QVERIFY(XWindows::type(window, u"ctrl+w"_s));
    else
        QVERIFY(XWindows::closeByWindowManager(window));
    // To the tray: the program goes on without a window.
    QTRY_COMPARE(XWindows::shown(first.pid(), windowTitle), QStringList());

    AppProcess second;
    QVERIFY(second.start());
    QVERIFY(second.waitForExit());
    QCOMPARE(second.exitCode(), 0);
    // The running one may show its window elsewhere (another display).
    QVERIFY2(second.trace().contains(QString::fromUtf8(TavikAppApp::handedOverMessage)), qPrintable(second.trace()));
    QVERIFY2(first.waitFor(asked), qPrintable(first.trace()));
    // Back, and in front: the window itself, or the sheet open over it
    // (closing left Qt free to make a new X window for it).
    QTRY_COMPARE(XWindows::shown(first.pid(), windowTitle).size(), 1);
    const QString back = XWindows::shown(first.pid(), windowTitle).first();
    if (prompt)
        QTRY_VERIFY(XWindows::shown(first.pid()).contains(XWindows::active()));
    else
        QTRY_COMPARE(XWindows::active(), back);
    const QString name = u"reopened-%1-%2"_s.arg(signedIn ? (prompt ? u"prompt"_s : u"signed-in"_s) : u"signed-out"_s,
                                                 close == u"Ctrl+W"_s ? u"ctrl-w"_s : u"window-manager"_s);
    QVERIFY(Settle::managedWindowOf(first.pid()));
    QVERIFY(XWindows::screenshot(m_shots, name));

    first.terminate();
    QVERIFY(first.waitForExit());
    QCOMPARE(first.exitCode(), 0);
}

QTEST_MAIN(TestAppReopen)
#include "test_app_reopen.moc"
