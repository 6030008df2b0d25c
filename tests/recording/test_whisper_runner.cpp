// The child-process runner of the Whisper tools (and ChildProcess beneath it).
#include "RecordingTestSupport.h"
#include "support/FakeClock.h"
#include "support/FakeWhisper.h"
#include "support/LogLines.h"

#include <QFile>
#include <QJsonArray>
#include <csignal>

using namespace Qt::StringLiterals;
using RecordingTest::failureText;

namespace {

bool processExists(qint64 pid)
{
    return QFile::exists(u"/proc/%1"_s.arg(pid));
}

// The state letter of /proc/<pid>/stat ("S" sleeping, "Z" zombie, ...).
QString processState(qint64 pid)
{
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = stat.readAll();
    return QString::fromLatin1(text.mid(text.lastIndexOf(')') + 2, 1));
}

} // namespace

class TestWhisperRunner : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { m_logBackend = RecordingTest::refusingLogBackend(); }
    void init();
    void cleanup();
    void childEnvironment_data();
    void childEnvironment();
    void outcomes_data();
    void outcomes();
    void launchFailures_data();
    void launchFailures();
    void timeoutEndsTheCallAtOnce();
    void childIgnoringSigtermIsKilledLater();
    void progressWhileRunning();

private:
    std::unique_ptr<TestBackend> m_logBackend;
    std::unique_ptr<RecordingTest::Home> m_home;
    std::unique_ptr<FakeWhisper> m_fake;
    QString m_tool;
};

void TestWhisperRunner::init()
{
    m_home = std::make_unique<RecordingTest::Home>();
    m_fake = std::make_unique<FakeWhisper>();
    m_tool = FakeWhisper::install(m_home->localBin(), u"whisper"_s);
}

void TestWhisperRunner::cleanup()
{
    m_fake.reset();
    m_home.reset();
}

void TestWhisperRunner::childEnvironment_data()
{
    QTest::addColumn<QByteArray>("parentPath"); // null: no PATH at all
    QTest::addColumn<QString>("childPathStart");

    QTest::newRow("parent's PATH first") << QByteArray("/usr/bin:/bin") << u"/usr/bin:/bin:"_s;
    QTest::newRow("empty entries dropped") << QByteArray("::/usr/bin:") << u"/usr/bin:"_s;
    QTest::newRow("no PATH: no empty first entry") << QByteArray() << QString();
}

void TestWhisperRunner::childEnvironment()
{
    QFETCH(QByteArray, parentPath);
    QFETCH(QString, childPathStart);
    const QByteArray savedPath = qgetenv("PATH");
    if (parentPath.isNull())
        qunsetenv("PATH");
    else
        qputenv("PATH", parentPath);
    qputenv("TAVIK_APP_API_KEY", "backend-key");
    qputenv("TAVIK_APP_WHISPER_MODEL", "/models/x.bin");
    qputenv("GEMINI_API_KEY", "ai-key");
    qputenv("GOOGLE_API_KEY", "google-key");
    qputenv("SOME_SETTING", "kept");

    const auto settled = RecordingTest::settle([this] { return WhisperService::runSyncCapturing(m_tool, {}, 60); });

    qputenv("PATH", savedPath);
    for (const char* name : {"TAVIK_APP_API_KEY", "TAVIK_APP_WHISPER_MODEL", "GEMINI_API_KEY", "GOOGLE_API_KEY",
                             "SOME_SETTING"})
        qunsetenv(name);
    QVERIFY2(!settled.error, qPrintable(failureText(settled.error)));

    const QString home = m_home->path();
    const QString extension = QStringList{u"/opt/homebrew/bin"_s, u"/usr/local/bin"_s, home + u"/.local/bin"_s,
                                          home + u"/Library/Python/3.9/bin"_s, home + u"/Library/Python/3.10/bin"_s,
                                          home + u"/Library/Python/3.11/bin"_s, home + u"/Library/Python/3.12/bin"_s,
                                          home + u"/Library/Python/3.13/bin"_s, home + u"/Library/Python/3.14/bin"_s}
                                  .join(u':');
    const QJsonObject run = m_fake->runs().value(0);
    QCOMPARE(run.value("path"_L1).toString(), childPathStart + extension);
    const QJsonObject environment = run.value("environment"_L1).toObject();
    for (const QString& key : environment.keys()) {
        QVERIFY2(!key.startsWith(u"TAVIK_APP_"_s), qPrintable(key));
        QVERIFY2(key != u"GEMINI_API_KEY"_s && key != u"GOOGLE_API_KEY"_s, qPrintable(key));
    }
    QCOMPARE(environment.value("SOME_SETTING"_L1).toString(), u"kept"_s);
    QCOMPARE(environment.value("HOME"_L1).toString(), home);
    QCOMPARE(run.value("argv0"_L1).toString(), m_tool);
}

void TestWhisperRunner::outcomes_data()
{
    QTest::addColumn<QJsonObject>("script");
    QTest::addColumn<QString>("expected"); // the returned text, or the failure

    QTest::newRow("ends at once, writes nothing") << QJsonObject{} << QString();
    QTest::newRow("standard error returned, standard output only counted")
        << QJsonObject{{"stderrText", u"진행 중\nprogress 100%\n"_s}, {"stdoutBytes", 4096}}
        << u"진행 중\nprogress 100%\n"_s;
    QTest::newRow("exit 1, invalid UTF-8: no characters")
        << QJsonObject{{"exitStatus", 1}, {"stderrHex", u"c328ff"_s}}
        << u"WhisperError nonZeroExit: Whisper 종료 코드 1. diagnostic_chars=0"_s;
    QTest::newRow("exit 3: the length of the text, not the text")
        << QJsonObject{{"exitStatus", 3}, {"stderrText", u"모델 없음 👩‍💻"_s}}
        << u"WhisperError nonZeroExit: Whisper 종료 코드 3. diagnostic_chars=7"_s;
}

void TestWhisperRunner::outcomes()
{
    QFETCH(QJsonObject, script);
    QFETCH(QString, expected);
    m_fake->setScript(script);
    const auto settled = RecordingTest::settle([this] { return WhisperService::runSyncCapturing(m_tool, {}, 60); });
    QVERIFY(settled.finished);
    QCOMPARE(settled.error ? failureText(settled.error) : settled.value.value(), expected);
    if (const auto e = settled.failure<WhisperService::WhisperError>())
        QCOMPARE(e->standardError(), script.contains("stderrText"_L1) ? script.value("stderrText"_L1).toString() : QString());
}

void TestWhisperRunner::launchFailures_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("missing") << u"missing"_s;
    QTest::newRow("not executable") << u"plain"_s;
}

void TestWhisperRunner::launchFailures()
{
    QFETCH(QString, what);
    QString path = m_home->file(u"no-such-tool"_s);
    if (what == u"plain"_s) {
        path = m_home->file(u"plain-file"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
    }
    const auto settled = RecordingTest::settle([path] { return WhisperService::runSyncCapturing(path, {}, 60); });
    QVERIFY(failureText(settled.error).startsWith(u"PlatformError: cannot start "_s + path));
    QVERIFY(LogLines::messages().isEmpty());
}

void TestWhisperRunner::timeoutEndsTheCallAtOnce()
{
    // The clock decides: the child would run until released, the call ends
    // when its time is up.
    FakeClock clock;
    m_fake->setScript({{"waitForFile", m_fake->releaseFile()}});
    const QString tool = m_tool;
    auto running = RecordingTest::startOnPool([tool] { return WhisperService::runSyncCapturing(tool, {}, 1.0); });
    QTRY_COMPARE(m_fake->runs().size(), 1);
    clock.advance(1500);
    QTRY_VERIFY(running->finished);
    QCOMPARE(failureText(running->error), u"WhisperError timeout: Whisper 전사 타임아웃."_s);
    // The child listens to SIGTERM and is collected.
    const qint64 pid = qint64(m_fake->runs().value(0).value("pid"_L1).toDouble());
    QTRY_VERIFY(!processExists(pid));
}

void TestWhisperRunner::childIgnoringSigtermIsKilledLater()
{
    FakeClock clock;
    m_fake->setScript({{"ignoreSigterm", true}, {"waitForFile", m_fake->releaseFile()}});
    const QString tool = m_tool;
    auto running = RecordingTest::startOnPool([tool] { return WhisperService::runSyncCapturing(tool, {}, 2.9); });

    QTRY_COMPARE(m_fake->runs().size(), 1);
    const qint64 pid = qint64(m_fake->runs().at(0).value("pid"_L1).toDouble());
    clock.advance(3000);
    QTRY_VERIFY(running->finished);
    QCOMPARE(failureText(running->error), u"WhisperError timeout: Whisper 전사 타임아웃."_s);

    // It ignored SIGTERM and runs on, until SIGKILL 5 s of the clock after the time-out.
    QVERIFY(processExists(pid));
    // Alive, sleeping or on a processor, not a zombie.
    const QString state = processState(pid);
    QVERIFY2(state == u"S"_s || state == u"R"_s, qPrintable(state));
    clock.advance(4800);
    QVERIFY(processExists(pid));
    clock.advance(300);
    QTRY_VERIFY(!processExists(pid)); // killed and collected: no zombie left
}

void TestWhisperRunner::progressWhileRunning()
{
    FakeClock clock;
    m_fake->setScript({{"waitForFile", m_fake->releaseFile()}, {"stderrBytes", 10}});
    const QString tool = m_tool;
    auto running = RecordingTest::startOnPool([tool] { return WhisperService::runSyncCapturing(tool, {}, 3600); });
    QTRY_COMPARE(m_fake->runs().size(), 1);

    const QString line = u"whisper running"_s;
    for (int minute = 1; minute <= 3; ++minute) {
        clock.advance(31000);
        QTRY_COMPARE(LogLines::messages(line).size(), minute);
    }
    clock.advance(2000); // 95 s in all
    m_fake->release();
    QTRY_VERIFY(running->finished);
    QVERIFY2(!running->error, qPrintable(failureText(running->error)));
    QCOMPARE(LogLines::messages(line).size(), 3);
}

QTEST_GUILESS_MAIN(TestWhisperRunner)
#include "test_whisper_runner.moc"
