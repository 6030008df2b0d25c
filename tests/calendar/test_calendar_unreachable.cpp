// The reader when the calendar store is out of reach: no bus at all, a bus
// without the store's daemons, a bus that never answers. Each case runs in a
// child process, since a process keeps the one session bus it first met.
#include "support/TempHome.h"
#include "support/TestBackend.h"
#include "TestConfig.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTest>

using namespace Qt::StringLiterals;

class TestCalendarUnreachable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void noBus();
    void busWithoutTheStore();
    void busThatNeverAnswers();

private:
    // Runs the reader child on `busAddress`; its JSON answer, empty on failure.
    QJsonObject read(const QString& busAddress, const QString& mode, const QString& boundMs = {});

    std::unique_ptr<TestBackend> m_backend;
    std::unique_ptr<TempHome> m_home;
};

void TestCalendarUnreachable::initTestCase()
{
    // The children's log uploads go nowhere.
    m_backend = std::make_unique<TestBackend>();
    m_backend->setRefusing(true);
}

void TestCalendarUnreachable::init()
{
    m_home = std::make_unique<TempHome>("Asia/Seoul");
}

void TestCalendarUnreachable::cleanup()
{
    m_home.reset();
}

QJsonObject TestCalendarUnreachable::read(const QString& busAddress, const QString& mode, const QString& boundMs)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, busAddress);
    env.insert(u"TAVIK_APP_API_BASE_URL"_s, QString::fromUtf8(m_backend->baseUrl().toEncoded()));
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList args = {mode};
    if (!boundMs.isEmpty())
        args.append(boundMs);
    child.start(QStringLiteral(TAVIK_TEST_PROGRAM_DIR "/calendar_reader"), args);
    // Far beyond any bound of the reader: the point is that it comes back.
    if (!TestWait::until([&] { return child.state() == QProcess::NotRunning; }, 60000)) {
        child.kill();
        child.waitForFinished();
        qWarning("calendar_reader did not finish");
        return {};
    }
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(child.readAllStandardOutput()).object();
}

void TestCalendarUnreachable::noBus()
{
    const QString nowhere = u"unix:path="_s + m_home->path() + u"/no-bus"_s;
    const QJsonObject request = read(nowhere, u"request"_s);
    QVERIFY(!request.isEmpty());
    QCOMPARE(request.value("authorized"_L1), QJsonValue(false));
    QVERIFY(!request.value("lastError"_L1).toString().isEmpty());

    // Access remembered from an earlier start: the stored rows still come, and why the desktop's did not.
    const QJsonObject today = read(nowhere, u"today"_s);
    QCOMPARE(today.value("meetings"_L1).toArray(), QJsonArray({u"web:now"_s}));
    QCOMPARE(today.value("authorized"_L1), QJsonValue(true));
    QVERIFY(!today.value("lastError"_L1).toString().isEmpty());
}

void TestCalendarUnreachable::busWithoutTheStore()
{
    // A session bus of its own that knows no services at all.
    const QString config = m_home->path() + u"/bus.conf"_s;
    QFile file(config);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><listen>unix:path=");
    file.write(QFile::encodeName(m_home->path()) + "/bus</listen>\n"
               "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
               "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
    file.close();
    QProcess bus;
    bus.start(u"dbus-daemon"_s, {u"--config-file="_s + config, u"--nofork"_s, u"--print-address=1"_s});
    QVERIFY(bus.waitForStarted());
    QTRY_VERIFY(bus.canReadLine());
    const QString address = QString::fromUtf8(bus.readLine()).trimmed();

    const QJsonObject request = read(address, u"request"_s);
    QCOMPARE(request.value("authorized"_L1), QJsonValue(false));
    QVERIFY2(request.value("lastError"_L1).toString().contains("org.gnome.evolution.dataserver"_L1),
             qPrintable(request.value("lastError"_L1).toString()));

    const QJsonObject today = read(address, u"today"_s);
    QCOMPARE(today.value("meetings"_L1).toArray(), QJsonArray({u"web:now"_s}));
    QVERIFY(today.value("lastError"_L1).toString().contains("org.gnome.evolution.dataserver"_L1));
    bus.terminate();
    QVERIFY(bus.waitForFinished());
}

void TestCalendarUnreachable::busThatNeverAnswers()
{
    // Takes connections and says nothing, as a hung daemon would.
    QLocalServer silent;
    QVERIFY(silent.listen(m_home->path() + u"/silent"_s));
    const QString address = u"unix:path="_s + silent.fullServerName();

    const QString timedOut = u"캘린더 저장소가 1.5초 안에 응답하지 않았습니다."_s;
    const QJsonObject request = read(address, u"request"_s, u"1500"_s);
    QCOMPARE(request.value("authorized"_L1), QJsonValue(false));
    QCOMPARE(request.value("lastError"_L1).toString(), timedOut);

    const QJsonObject today = read(address, u"today"_s, u"1500"_s);
    QCOMPARE(today.value("meetings"_L1).toArray(), QJsonArray({u"web:now"_s}));
    QCOMPARE(today.value("lastError"_L1).toString(), timedOut);
}

QTEST_GUILESS_MAIN(TestCalendarUnreachable)
#include "test_calendar_unreachable.moc"
