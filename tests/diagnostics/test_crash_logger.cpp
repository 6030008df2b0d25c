#include "TestConfig.h"
#include "support/LogUploads.h"
#include "support/TempHome.h"
#include "support/TestBackend.h"

#include "TavikApp/Services/Diagnostics/AppLogService.h"
#include "TavikApp/Services/Community/CommunityIdentity.h"
#include "TavikApp/Services/Diagnostics/CrashLogger.h"

#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {
struct NotAnException
{
};

void otherTerminateHandler()
{
    std::abort();
}
} // namespace

class TestCrashLogger : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void describe_data();
    void describe();
    void describeWithStack();
    void longTextIsCut();
    void installOnce();
    void uncaughtExceptionReachesBackend_data();
    void uncaughtExceptionReachesBackend();
    void unreachableBackendStillEnds_data();
    void unreachableBackendStillEnds();
    void reasonRedacted();
    void identityPrepared_data();
    void identityPrepared();

private:
    // Runs the crashing child and waits for its end.
    bool runChild(const QString& mode, QProcess& process);

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<TestBackend> m_backend;
};

void TestCrashLogger::initTestCase()
{
    m_home = std::make_unique<TempHome>();
    m_backend = std::make_unique<TestBackend>();
    qputenv("TAVIK_APP_API_BASE_URL", m_backend->baseUrl().toEncoded());
}

void TestCrashLogger::describe_data()
{
    QTest::addColumn<std::exception_ptr>("exception");
    QTest::addColumn<QString>("text");

    QTest::newRow("runtime_error") << std::make_exception_ptr(std::runtime_error("boom"))
                                   << u"name=std::runtime_error\nreason=boom"_s;
    QTest::newRow("no reason") << std::make_exception_ptr(std::runtime_error(""))
                               << u"name=std::runtime_error\nreason=(none)"_s;
    QTest::newRow("not a std::exception") << std::make_exception_ptr(NotAnException())
                                          << u"name=(anonymous namespace)::NotAnException\nreason=(none)"_s;
}

void TestCrashLogger::describe()
{
    QFETCH(std::exception_ptr, exception);
    QTEST(CrashLogger::describe(exception), "text");
}

void TestCrashLogger::describeWithStack()
{
    const auto exception = std::make_exception_ptr(std::logic_error("bad state"));
    QCOMPARE(CrashLogger::describe(exception, {u"#0 inner"_s, u"#1 outer"_s}),
             u"name=std::logic_error\nreason=bad state\nstack:\n#0 inner\n#1 outer"_s);
}

void TestCrashLogger::longTextIsCut()
{
    m_backend->setRefusing(true);
    QTRY_VERIFY(!AppLogService::Testing::busy());
    AppLogService::Testing::clear();
    const std::string reason(600, 'x');
    CrashLogger::log(u"NSException"_s, std::make_exception_ptr(std::runtime_error(reason)));
    QTRY_VERIFY(!AppLogService::Testing::busy());
    m_backend->setRefusing(false);

    const QList<QJsonObject> pending = AppLogService::Testing::pendingEntries();
    QCOMPARE(pending.size(), 1);
    const QString full = u"name=std::runtime_error\nreason="_s + QString(600, u'x');
    QCOMPARE(pending.at(0).value("message"_L1).toString(), full.left(500));
    QCOMPARE(pending.at(0).value("level"_L1).toString(), u"Error"_s);
    QCOMPARE(pending.at(0).value("category"_L1).toString(), u"ClientError"_s);
    QVERIFY(!pending.at(0).contains("detail"_L1));
    AppLogService::Testing::clear();
}

void TestCrashLogger::installOnce()
{
    const std::terminate_handler before = std::get_terminate();
    CrashLogger::install();
    const std::terminate_handler installed = std::get_terminate();
    QVERIFY(installed != before);
    std::set_terminate(&otherTerminateHandler);
    CrashLogger::install(); // already installed: registers nothing
    QVERIFY(std::get_terminate() == &otherTerminateHandler);
    std::set_terminate(before);
}

bool TestCrashLogger::runChild(const QString& mode, QProcess& process)
{
    process.start(QStringLiteral(TAVIK_TEST_PROGRAM_DIR "/crash_child"), {mode});
    if (!process.waitForStarted(TestWait::eventuallyMs))
        return false;
    // The backend answers in this thread: wait by spinning the event loop.
    return TestWait::until([&] { return process.state() == QProcess::NotRunning; });
}

void TestCrashLogger::uncaughtExceptionReachesBackend_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("byName");
    QTest::newRow("main thread") << u"main"_s << false;
    QTest::newRow("plain thread") << u"thread"_s << false;
    QTest::newRow("queue lock held") << u"locked"_s << false;
    QTest::newRow("backend by host name") << u"main"_s << true;
}

void TestCrashLogger::uncaughtExceptionReachesBackend()
{
    QFETCH(QString, mode);
    QFETCH(bool, byName);
    m_backend->clearRequests();
    if (byName) {
        QUrl url = m_backend->baseUrl();
        url.setHost(u"localhost"_s);
        qputenv("TAVIK_APP_API_BASE_URL", url.toEncoded());
    }
    const auto restore = qScopeGuard([&] { qputenv("TAVIK_APP_API_BASE_URL", m_backend->baseUrl().toEncoded()); });
    QProcess child;
    QVERIFY(runChild(mode, child));
    QVERIFY(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0);

    const QList<QJsonObject> entries = LogUploads::entries(*m_backend);
    QCOMPARE(entries.size(), 1);
    const QJsonObject entry = entries.at(0);
    QCOMPARE(entry.value("source"_L1).toString(), u"NSException"_s);
    QCOMPARE(entry.value("level"_L1).toString(), u"Error"_s);
    QCOMPARE(entry.value("category"_L1).toString(), u"ClientError"_s);
    QCOMPARE(entry.value("platform"_L1).toString(), u"mac"_s);
    const QString message = entry.value("message"_L1).toString();
    QVERIFY2(message.startsWith(u"name=std::runtime_error\nreason=boom\nstack:\n"_s), qPrintable(message));
    QVERIFY(!entry.contains("detail"_L1));
    const TestBackend::Request request = LogUploads::requests(*m_backend).first();
    QCOMPARE(request.header("Content-Type"), "application/json");
    QVERIFY(request.hasHeader("X-User-Email"));
    QCOMPARE(request.header("Host").startsWith("localhost:"), byName);
}

void TestCrashLogger::unreachableBackendStillEnds_data()
{
    QTest::addColumn<bool>("hang");
    QTest::newRow("backend never answers") << true;
    QTest::newRow("connection refused") << false;
}

void TestCrashLogger::unreachableBackendStillEnds()
{
    QFETCH(bool, hang);
    m_backend->clearRequests();
    if (hang)
        m_backend->enqueue({.hang = true});
    else
        m_backend->setRefusing(true);
    QProcess child;
    QVERIFY(runChild(u"main"_s, child));
    QVERIFY(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0);
    QCOMPARE(m_backend->requestCount(), hang ? 1 : 0);
    m_backend->setRefusing(false);
}

void TestCrashLogger::reasonRedacted()
{
    m_backend->clearRequests();
    QProcess child;
    QVERIFY(runChild(u"secrets"_s, child));
    const QList<TestBackend::Request> uploads = LogUploads::requests(*m_backend);
    QCOMPARE(uploads.size(), 1);
    for (const char* secret : {"crash-bearer-1", "crash-json-2", "crash-prose-3"})
        QVERIFY2(!uploads.first().body.contains(secret), secret);
    const QString message = LogUploads::entries(uploads.first()).first().value("message"_L1).toString();
    QVERIFY2(message.contains(u"Authorization: Bearer REDACTED"_s), qPrintable(message));
}

void TestCrashLogger::identityPrepared_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("email");
    // The handler sends what was prepared when the identity last changed,
    // never what it reads from the user defaults at the time of the crash.
    QTest::newRow("defaults changed behind the identity") << u"identity-later"_s << CommunityIdentity::fallbackEmail;
    QTest::newRow("signed in after install") << u"identity-signed-in"_s << u"later@example.com"_s;
}

void TestCrashLogger::identityPrepared()
{
    QFETCH(QString, mode);
    QFETCH(QString, email);
    TempHome home; // the child signs in here
    m_backend->clearRequests();
    QProcess child;
    QVERIFY(runChild(mode, child));
    const QList<TestBackend::Request> uploads = LogUploads::requests(*m_backend);
    QCOMPARE(uploads.size(), 1);
    QCOMPARE(uploads.first().header("X-User-Email"), email.toUtf8());
}

QTEST_GUILESS_MAIN(TestCrashLogger)
#include "test_crash_logger.moc"
