// Every log line of the speech transcriber, the Whisper transcriber and its
// runner, in one table: the scenario that writes it and the line. What is
// filed is the line as the log service keeps it (LogLines::asFiled:
// trimmed, so the chunk lines lose their two leading blanks, and stripped
// of what looks like a secret).
#include "RecordingTestSupport.h"
#include "support/AudioFixtures.h"
#include "support/FakeClock.h"
#include "support/FakeSpeechRecognizer.h"
#include "support/FakeWhisper.h"
#include "support/LogLines.h"

#include "TavikApp/Services/Recording/TranscriptionPreferences.h"

#include <QJsonObject>
#include <QHash>
#include <QTemporaryDir>
#include <algorithm>

using namespace Qt::StringLiterals;

class TestRecordingLogLines : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { m_logBackend = RecordingTest::refusingLogBackend(); }
    void lines_data();
    void lines();

private:
    void run(const QString& scenario, RecordingTest::Home& home);
    QString recording(const QString& name, double seconds);

    std::unique_ptr<TestBackend> m_logBackend;
    QTemporaryDir m_recordings;
    // What each scenario filed: rows of the same scenario read one run.
    QHash<QString, QStringList> m_filed;
};

QString TestRecordingLogLines::recording(const QString& name, double seconds)
{
    const QString path = m_recordings.filePath(name);
    if (!QFile::exists(path))
        AudioFixtures::tone(path, seconds);
    return path;
}

void TestRecordingLogLines::lines_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("written");

    // The speech transcriber.
    QTest::newRow("via Whisper") << u"whisper"_s << u"transcribe via Whisper backend=openai-whisper"_s << true;
    QTest::newRow("Whisper failed") << u"whisper fails, fallback"_s
                                    << u"whisper failed (Whisper 종료 코드 2. diagnostic_chars=5)"_s << true;
    QTest::newRow("fallback") << u"whisper fails, fallback"_s << u"falling back to Apple Speech (user opted in)"_s
                              << true;
    QTest::newRow("no fallback, no such line") << u"whisper fails"_s << u"falling back"_s << false;
    QTest::newRow("fallback without a platform recogniser")
        << u"whisper fails, no recogniser, fallback"_s << u"no platform recogniser for ko-KR: the Whisper error stands"_s
        << true;
    QTest::newRow("no recogniser, no falling back")
        << u"whisper fails, no recogniser, fallback"_s << u"falling back"_s << false;
    QTest::newRow("begin, on the device")
        << u"short"_s << u"transcribe begin locale=ko-KR onDeviceOnly=true supportsOnDevice=true duration=4s"_s << true;
    QTest::newRow("begin, on the service")
        << u"short, service"_s << u"transcribe begin locale=en-US onDeviceOnly=false supportsOnDevice=false duration=4s"_s
        << true;
    QTest::newRow("split") << u"long"_s << u"transcribe split into 2 chunks of ~60s"_s << true;
    QTest::newRow("a piece's text") << u"long"_s << u"  chunk 1/2 chars=5"_s << true;
    QTest::newRow("a piece's failure") << u"long"_s << u"  chunk 2/2 error: 전사 엔진 오류: Retry"_s << true;
    QTest::newRow("a recogniser error")
        << u"long"_s << u"recognize error locale=ko-KR domain=kAFAssistantErrorDomain code=203 msg=Retry"_s << true;
    QTest::newRow("no speech, also logged")
        << u"short, no speech"_s
        << u"recognize error locale=ko-KR domain=kAFAssistantErrorDomain code=1110 msg=No speech detected"_s << true;

    // The Whisper transcriber.
    QTest::newRow("Whisper begins") << u"whisper"_s
                                    << u"whisper begin backend=openai-whisper lang=ko file=tone-4.m4a audio=4s "
                                       "timeout=1800s"_s
                                    << true;
    QTest::newRow("a caller's time-out") << u"whisper, 1 s"_s
                                         << u"whisper begin backend=whisper.cpp lang=ja file=tone-4.m4a audio=4s "
                                            "timeout=1s"_s
                                         << true;
    QTest::newRow("Whisper done") << u"whisper"_s << u"whisper done chars=5 audio=4s"_s << true;
    QTest::newRow("no .txt") << u"whisper, no txt"_s << u"whisper: no .txt produced. stderr_chars=4"_s << true;
    QTest::newRow("short transcript: 121 characters for 61 s")
        << u"61 s, 121"_s << u"whisper warning: transcript looks short. 121 chars for 61s of audio (expected ≥ 122)"_s
        << true;
    QTest::newRow("done after the warning") << u"61 s, 121"_s << u"whisper done chars=121 audio=61s"_s << true;
    QTest::newRow("122 characters for 61 s: no warning") << u"61 s, 122"_s << u"whisper warning"_s << false;
    QTest::newRow("60 s: never a warning") << u"60 s, 10"_s << u"whisper warning"_s << false;

    // The runner.
    QTest::newRow("time-out") << u"timeout 1 s"_s << u"whisper timeout after 1s. stdout_bytes=3 stderr_bytes=5"_s << true;
    QTest::newRow("a time-out of 2.9 s in whole seconds")
        << u"timeout 2.9 s"_s << u"whisper timeout after 2s. stdout_bytes=0 stderr_bytes=0"_s << true;
    QTest::newRow("progress") << u"progress"_s << u"whisper running… stdout_bytes=6 stderr_bytes=10"_s << true;
    QTest::newRow("non-zero exit") << u"exit 1"_s << u"whisper non-zero exit code=1. stdout_bytes=7 stderr_chars=0"_s
                                   << true;
    QTest::newRow("success: the runner says nothing") << u"whisper"_s << u"whisper non-zero"_s << false;
}

void TestRecordingLogLines::run(const QString& scenario, RecordingTest::Home& home)
{
    FakeWhisper fake;
    const auto whisper = [&](const QString& name, const QJsonObject& script) {
        FakeWhisper::install(home.localBin(), name);
        fake.setScript(script);
    };
    const auto runner = [&](double timeout) {
        const QString tool = FakeWhisper::install(home.localBin(), u"whisper"_s);
        return RecordingTest::startOnPool([tool, timeout] { return WhisperService::runSyncCapturing(tool, {}, timeout); });
    };
    const QString four = recording(u"tone-4.m4a"_s, 4);

    if (scenario.startsWith(u"whisper fails"_s)) {
        whisper(u"whisper"_s, {{"exitStatus", 2}, {"stderrText", u"crash"_s}});
        TranscriptionPreferences::setFallbackToAppleSpeech(scenario.endsWith(u"fallback"_s));
        // A platform with a recogniser to fall back on, unless the scenario is this desktop's.
        if (!scenario.contains(u"no recogniser"_s))
            FakeSpeechRecognizer::install();
        RecordingTest::finish(SpeechTranscriber::transcribeDetailed(four));
        FakeSpeechRecognizer::uninstall();
    } else if (scenario == u"whisper"_s) {
        whisper(u"whisper"_s, {{"text", u"회의 내용입니다"_s.left(5)}});
        RecordingTest::finish(SpeechTranscriber::transcribeDetailed(four));
    } else if (scenario == u"whisper, 1 s"_s) {
        whisper(u"whisper-cli"_s, {});
        QFile model(home.file(u".cache/whisper/ggml-base.bin"_s));
        QDir().mkpath(QFileInfo(model).path());
        QVERIFY(model.open(QIODevice::WriteOnly));
        RecordingTest::finish(WhisperService::transcribe(four, TranscriptionLanguage::japanese, std::nullopt, 1.0));
    } else if (scenario == u"whisper, no txt"_s) {
        whisper(u"whisper"_s, {{"writeTxt", false}, {"stderrText", u"boom"_s}});
        RecordingTest::finish(WhisperService::transcribe(four));
    } else if (scenario.endsWith(u" s, 121"_s) || scenario.endsWith(u" s, 122"_s) || scenario.endsWith(u" s, 10"_s)) {
        const double seconds = scenario.section(u' ', 0, 0).toDouble();
        const int characters = scenario.section(u' ', 2).toInt();
        const QString wav = home.file(u"long.wav"_s);
        // At 16 kHz the converted length is exact, as the thresholds need.
        AudioFixtures::tone(wav, seconds, false, 16000);
        whisper(u"whisper"_s, {{"text", QString(characters, u'가')}});
        RecordingTest::finish(WhisperService::transcribe(wav));
    } else if (scenario.startsWith(u"short"_s) || scenario == u"long"_s) {
        const auto recognizer = FakeSpeechRecognizer::install();
        if (scenario == u"short, no speech"_s)
            recognizer->answer = [](const RecognitionRequest&) {
                return FakeSpeechRecognizer::Answer{{}, FakeSpeechRecognizer::noSpeech()};
            };
        if (scenario == u"long"_s) {
            int piece = 0;
            recognizer->answer = [piece](const RecognitionRequest&) mutable {
                if (piece++ == 0)
                    return FakeSpeechRecognizer::Answer{u"  첫째 문장 "_s, std::nullopt};
                return FakeSpeechRecognizer::Answer{{}, RecognitionError{u"kAFAssistantErrorDomain"_s, 203, u"Retry"_s}};
            };
        }
        const bool service = scenario == u"short, service"_s;
        recognizer->supportsOnDevice = !service;
        const QString file = scenario == u"long"_s ? recording(u"tone-90.5.m4a"_s, 90.5) : four;
        RecordingTest::finish(SpeechTranscriber::transcribeDetailed(
            file, service ? TranscriptionLanguage::english : TranscriptionLanguage::korean, !service));
        FakeSpeechRecognizer::uninstall();
    } else if (scenario == u"timeout 1 s"_s) {
        // The clock, not the machine's speed, decides when the time is up:
        // the child has written all it writes before the second passes.
        FakeClock clock;
        fake.setScript({{"waitForFile", fake.releaseFile()},
                        {"wroteFile", fake.wroteFile()},
                        {"stdoutBytes", 3},
                        {"stderrBytes", 5}});
        auto running = runner(1.0);
        QTRY_VERIFY(QFileInfo::exists(fake.wroteFile()));
        clock.advance(1500);
        QTRY_VERIFY(running->finished);
        fake.release();
    } else if (scenario == u"timeout 2.9 s"_s || scenario == u"progress"_s) {
        FakeClock clock;
        const bool progress = scenario == u"progress"_s;
        fake.setScript({{"waitForFile", fake.releaseFile()}, {"stdoutBytes", progress ? 6 : 0},
                        {"stderrBytes", progress ? 10 : 0}});
        auto running = runner(progress ? 3600 : 2.9);
        QTRY_COMPARE(fake.runs().size(), 1);
        if (progress) {
            // The child's output reaches the runner some time after it starts;
            // every 30 s of the clock logs what has come so far.
            const QString full = LogLines::asFiled(u"whisper running… stdout_bytes=6 stderr_bytes=10"_s);
            QTRY_VERIFY((clock.advance(31000), LogLines::messages().contains(full)));
        } else {
            clock.advance(3000);
            QTRY_VERIFY(running->finished);
        }
        fake.release();
        QTRY_VERIFY(running->finished);
    } else if (scenario == u"exit 1"_s) {
        fake.setScript({{"exitStatus", 1}, {"stdoutBytes", 7}, {"stderrHex", u"ff"_s}});
        auto running = runner(60);
        QTRY_VERIFY(running->finished);
    } else {
        QFAIL("unknown scenario");
    }
}

void TestRecordingLogLines::lines()
{
    QFETCH(QString, scenario);
    QFETCH(QString, line);
    QFETCH(bool, written);
    if (!m_filed.contains(scenario)) {
        RecordingTest::Home home;
        run(scenario, home);
        if (QTest::currentTestFailed())
            return;
        m_filed.insert(scenario, LogLines::messages());
    }
    const QStringList messages = m_filed.value(scenario);
    if (written)
        QVERIFY2(messages.contains(LogLines::asFiled(line)), qPrintable(messages.join(u'\n')));
    else
        QVERIFY2(!std::any_of(messages.cbegin(), messages.cend(),
                              [&](const QString& filed) { return filed.startsWith(line); }),
                 qPrintable(messages.join(u'\n')));
}

QTEST_GUILESS_MAIN(TestRecordingLogLines)
#include "test_recording_log_lines.moc"
