// The browser bridge end to end, as a user has it: Debian's Chromium with a
// fresh profile loads the extension from the checkout, the extension tab
// registers the native host for it, and the program stores the pages the
// user switches between; while the program is down the host keeps them in
// the journal. Chromium is driven through its remote-debugging port.
#include "TestConfig.h"
#include "support/InstallerFixtures.h"
#include "support/SqliteShell.h"
#include "support/TempHome.h"
#include "support/TestBackend.h"

#include "TavikApp/Services/Bridge/ChromeExtensionInstallService.h"
#include "TavikApp/State/AppState.h"
#include "TavikApp/UI/Components/TavikBadge.h"
#include "TavikApp/UI/Settings/ExtensionSettingsTab.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QTest>
#include <QWebSocket>
#include <csignal>

using namespace Qt::StringLiterals;
namespace Install = ChromeExtensionInstallService;

namespace {

// Chromium and the program start slowly on a busy machine.
constexpr int kWait = 2 * TestWait::eventuallyMs;

QString page(const QString& title)
{
    return u"<!doctype html><html><head><meta charset=\"utf-8\"><title>%1</title></head><body>%1</body></html>"_s.arg(
        title);
}

// A child process with its output kept for the failure message.
class Child
{
public:
    explicit Child(const QString& name) : m_name(name)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"QT_LOGGING_RULES"_s, u"tavik.app.*.debug=true"_s);
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&m_process, &QProcess::readyRead, [this] {
            m_output += QString::fromUtf8(m_process.readAll());
            if (m_output.size() > 200000)
                m_output = m_output.right(100000);
        });
    }
    ~Child()
    {
        if (isRunning()) {
            m_process.kill();
            m_process.waitForFinished(kWait);
        }
    }

    bool start(const QString& program, const QStringList& arguments)
    {
        m_process.start(program, arguments);
        return m_process.waitForStarted(kWait);
    }
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    bool outputContains(const QString& text)
    {
        return TestWait::until([&] { return m_output.contains(text); }, kWait);
    }
    // SIGTERM, as the session's end sends it; true once it has ended.
    bool stop()
    {
        ::kill(pid_t(m_process.processId()), SIGTERM);
        return TestWait::until([this] { return !isRunning(); }, kWait);
    }
    int exitCode() const { return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1; }
    QString tail() const { return m_name + u":\n"_s + m_output.right(4000); }

private:
    QString m_name;
    QProcess m_process;
    QString m_output;
};

// The program: started, and waited for until its central state runs.
class Program : public Child
{
public:
    Program() : Child(u"tavik-app"_s) {}
    bool run()
    {
        return start(QStringLiteral(TAVIK_APP_BINARY), {})
            && outputContains(u"tavik.app.launch: central state started"_s);
    }
};

// Chromium's remote-debugging interface: the HTTP end points for tabs and
// a WebSocket for evaluating an expression in a page.
class DevTools
{
public:
    DevTools() { m_network.setProxy(QNetworkProxy::NoProxy); }
    void setPort(const QString& port) { m_base = u"http://127.0.0.1:"_s + port; }

    QJsonObject call(const QByteArray& verb, const QString& path)
    {
        QNetworkReply* reply = m_network.sendCustomRequest(QNetworkRequest(QUrl(m_base + path)), verb);
        if (!TestWait::until([reply] { return reply->isFinished(); }, kWait))
            reply->abort();
        const QByteArray body = reply->readAll();
        reply->deleteLater();
        return QJsonDocument::fromJson(body).object();
    }
    // A new tab in front; its target.
    QJsonObject openTab(const QString& url) { return call("PUT", u"/json/new?"_s + url); }
    void activate(const QJsonObject& target) { call("GET", u"/json/activate/"_s + target.value("id"_L1).toString()); }
    void close(const QJsonObject& target) { call("GET", u"/json/close/"_s + target.value("id"_L1).toString()); }

    // The value of `expression` in the page, or an empty string.
    QString evaluate(const QJsonObject& target, const QString& expression)
    {
        QWebSocket socket;
        socket.setProxy(QNetworkProxy::NoProxy);
        QString result;
        bool answered = false;
        QObject::connect(&socket, &QWebSocket::connected, [&] {
            const QJsonObject params{{"expression"_L1, expression}, {"returnByValue"_L1, true}};
            const QJsonObject message{{"id"_L1, 1}, {"method"_L1, u"Runtime.evaluate"_s}, {"params"_L1, params}};
            socket.sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
        });
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [&](const QString& text) {
            const QJsonObject answer = QJsonDocument::fromJson(text.toUtf8()).object();
            if (answer.value("id"_L1).toInteger() != 1)
                return;
            result = answer.value("result"_L1).toObject().value("result"_L1).toObject().value("value"_L1).toString();
            answered = true;
        });
        QObject::connect(&socket, &QWebSocket::disconnected, [&] { answered = true; });
        socket.open(QUrl(target.value("webSocketDebuggerUrl"_L1).toString()));
        return TestWait::until([&] { return answered; }, kWait) ? result : QString();
    }

private:
    QString m_base;
    QNetworkAccessManager m_network;
};

QString isoNow()
{
    return QDateTime::currentDateTimeUtc().toString(u"yyyy-MM-ddTHH:mm:ss.zzzZ"_s);
}

} // namespace

class TestBrowserBridge : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pagesSwitchedInChromiumBecomeSessions();
};

void TestBrowserBridge::pagesSwitchedInChromiumBecomeSessions()
{
    TempHome home;
    TestBackend logs; // the program's backend: refused
    logs.setRefusing(true);
    qputenv("TAVIK_APP_API_BASE_URL", logs.baseUrl().toEncoded());
    TestBackend site;
    const QString firstTitle = u"첫 번째 페이지"_s;
    const QString secondTitle = u"두 번째 페이지"_s;
    site.setAnswer("GET", u"/first"_s, {.body = page(firstTitle).toUtf8(), .contentType = "text/html; charset=utf-8"});
    site.setAnswer("GET", u"/second"_s,
                   {.body = page(secondTitle).toUtf8(), .contentType = "text/html; charset=utf-8"});
    const QString firstUrl = site.originUrl().toString() + u"/first"_s;
    const QString secondUrl = site.originUrl().toString() + u"/second"_s;

    // The developer build's places: the checkout's extension, the build's host.
    Install::Places places = Install::Places::defaults();
    places.developerBuild = true;
    places.sourceFolder = QStringLiteral(TAVIK_CHECKOUT_DIR);
    places.privateFolder = QFileInfo(QStringLiteral(TAVIK_HOST_BINARY)).path();
    places.resourcesFolder.clear();
    const InstallerFixtures::ScopedPlaces scopedPlaces(places);
    const QString extensionFolder = QStringLiteral(TAVIK_CHECKOUT_DIR "/chrome_extension");
    QCOMPARE(Install::findExtensionDirectory(), extensionFolder);

    Program program;
    QVERIFY2(program.run(), qPrintable(program.tail()));

    const QString profile = home.path() + u"/.config/chromium"_s;
    Child chromium(u"chromium"_s);
    QVERIFY(
        chromium.start(u"/usr/bin/chromium"_s,
                       {u"--no-sandbox"_s, u"--disable-gpu"_s, u"--no-first-run"_s, u"--no-default-browser-check"_s,
                        u"--disable-background-networking"_s, u"--disable-component-update"_s, u"--disable-sync"_s,
                        u"--password-store=basic"_s, u"--user-data-dir="_s + profile,
                        u"--load-extension="_s + extensionFolder, u"--remote-debugging-port=0"_s, u"about:blank"_s}));
    const QString portFile = profile + u"/DevToolsActivePort"_s;
    QTRY_VERIFY2_WITH_TIMEOUT(QFileInfo(portFile).size() > 0, qPrintable(chromium.tail()), kWait);
    QFile ports(portFile);
    QVERIFY(ports.open(QIODevice::ReadOnly));
    DevTools devTools;
    devTools.setPort(QString::fromUtf8(ports.readLine().trimmed()));

    // The profile lists the extension under the identifier its key gives.
    QTRY_VERIFY2_WITH_TIMEOUT(Install::state().isInstalled, qPrintable(chromium.tail()), kWait);
    QCOMPARE(Install::state().extensionId, places.fixedExtensionId);

    // The extension tab's check registers the host for Chromium's profile.
    AppState state;
    ExtensionSettingsTab tab(&state);
    tab.checkChromeExtensionInstall();
    QTRY_COMPARE_WITH_TIMEOUT(tab.connectionBadge()->text(), u"연결됨"_s, kWait);
    QCOMPARE(tab.fields().nativeMessagingStatus, u"Native Messaging 연결됨"_s);
    QCOMPARE(tab.installBadge()->text(), u"설치됨"_s);
    QCOMPARE(tab.fields().chromeExtensionId, places.fixedExtensionId);
    QVERIFY(QFileInfo::exists(profile + u"/NativeMessagingHosts/com.tavik_app.host.json"_s));

    // The extension's own page: its host runs.
    const QJsonObject popup = devTools.openTab(u"chrome-extension://"_s + places.fixedExtensionId + u"/popup.html"_s);
    QTRY_COMPARE_WITH_TIMEOUT(devTools.evaluate(popup, u"document.getElementById('status').textContent"_s), u"연결됨"_s,
                              kWait);
    devTools.close(popup);

    // Two pages opened, then back to the first: each page that gave way is a session.
    const QString store = home.dataHome() + u"/tavik-app/default.store"_s;
    const auto sessions = [&store] {
        return SqliteShell::query(store,
                                  u"SELECT url || '|' || title FROM ActivitySessionModel "
                                  "WHERE url LIKE 'http://127.0.0.1:%' ORDER BY startTime"_s)
            .split(u'\n');
    };
    // Two pages opened and loaded, then switched between: each page that
    // gave way is a session.
    const QJsonObject first = devTools.openTab(firstUrl);
    const QJsonObject second = devTools.openTab(secondUrl);
    const QString loaded = u"document.readyState + '|' + document.title"_s;
    QTRY_COMPARE_WITH_TIMEOUT(devTools.evaluate(first, loaded), u"complete|"_s + firstTitle, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(devTools.evaluate(second, loaded), u"complete|"_s + secondTitle, kWait);
    // Each switch waits for the session the one before ended: two switches
    // reported in one millisecond leave the page between them no time, and
    // so no session.
    const auto stored = [&](const QString& url, const QString& title) { return sessions().count(url + u'|' + title); };
    devTools.activate(first);
    QTRY_VERIFY2_WITH_TIMEOUT(stored(secondUrl, secondTitle) > 0, qPrintable(program.tail()), kWait);
    const qsizetype firstBefore = stored(firstUrl, firstTitle);
    devTools.activate(second);
    QTRY_VERIFY2_WITH_TIMEOUT(stored(firstUrl, firstTitle) > firstBefore, qPrintable(program.tail()), kWait);
    const qsizetype secondBefore = stored(secondUrl, secondTitle);
    devTools.activate(first);
    QTRY_VERIFY2_WITH_TIMEOUT(stored(secondUrl, secondTitle) > secondBefore, qPrintable(program.tail()), kWait);

    // The program stops; the switch made meanwhile waits in the journal.
    QVERIFY2(program.stop(), qPrintable(program.tail()));
    QCOMPARE(program.exitCode(), 0);
    const QString stoppedAt = isoNow();
    devTools.activate(second);
    const QString journal = home.dataHome() + u"/tavik-app/pending.jsonl"_s;
    const auto journalText = [&journal] {
        QFile file(journal);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    QTRY_VERIFY_WITH_TIMEOUT(journalText().contains(u"\"url\":\""_s + secondUrl + u'"'), kWait);

    const QString restartedAt = isoNow();
    Program again;
    QVERIFY2(again.run(), qPrintable(again.tail()));
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(journal), kWait);
    // The next switch, over the socket again, ends the page the journal opened.
    devTools.activate(first);
    const auto fromJournal = [&] {
        return SqliteShell::query(store,
                                  u"SELECT title FROM ActivitySessionModel WHERE url = '%1' AND startTime > '%2' "
                                  "AND startTime < '%3'"_s.arg(secondUrl, stoppedAt, restartedAt));
    };
    QTRY_COMPARE_WITH_TIMEOUT(fromJournal(), secondTitle, kWait);

    QVERIFY2(again.stop(), qPrintable(again.tail()));
    QCOMPARE(again.exitCode(), 0);
    QVERIFY(chromium.stop());
    qunsetenv("TAVIK_APP_API_BASE_URL");
}

QTEST_MAIN(TestBrowserBridge)
#include "test_browser_bridge.moc"
