// The speech transcriber over a scripted platform recogniser and generated
// recordings: engine choice, the order of checks, pieces of long audio.
#include "RecordingTestSupport.h"
#include "support/AudioFixtures.h"
#include "support/FakeSpeechRecognizer.h"
#include "support/FakeWhisper.h"

#include "TavikApp/Services/Recording/SpeechTranscriber.h"
#include "TavikApp/Services/Recording/TranscriptionPreferences.h"

#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using RecordingTest::failureText;
using SpeechTranscriber::Result;

namespace {

QString progressText(const QList<std::pair<int, int>>& calls)
{
    QStringList out;
    for (const auto& [step, steps] : calls)
        out.append(u"%1/%2"_s.arg(step).arg(steps));
    return out.join(u' ');
}

} // namespace

class TestSpeechTranscriber : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void lengths_data();
    void lengths();
    void longAudioOutcomes_data();
    void longAudioOutcomes();
    void shortAudioWithoutSpeech();
    void orderOfChecks_data();
    void orderOfChecks();
    void whisperEngine_data();
    void whisperEngine();
    void whisperFailing_data();
    void whisperFailing();
    void linuxRecognizer();
    void exportFailure();

private:
    QString recording(double seconds);
    RunTask::Outcome<Result> transcribe(const QString& file, TranscriptionLanguage language = TranscriptionLanguage::korean,
                                         bool onDeviceOnly = true);

    std::unique_ptr<TestBackend> m_logBackend;
    QTemporaryDir m_recordings; // generated once for the whole run
    std::unique_ptr<RecordingTest::Home> m_home;
    std::shared_ptr<FakeSpeechRecognizer> m_recognizer;
    QList<std::pair<int, int>> m_progress;
};

void TestSpeechTranscriber::initTestCase()
{
    m_logBackend = RecordingTest::refusingLogBackend();
}

void TestSpeechTranscriber::init()
{
    m_home = std::make_unique<RecordingTest::Home>();
    m_recognizer = FakeSpeechRecognizer::install();
    m_progress.clear();
}

void TestSpeechTranscriber::cleanup()
{
    FakeSpeechRecognizer::uninstall();
    m_recognizer.reset();
    QCOMPARE(m_home->leftovers(u"tavik-app-chunks-"_s), QStringList());
    m_home.reset();
}

QString TestSpeechTranscriber::recording(double seconds)
{
    // Long ones as WAV: generating minutes of AAC would cost more than the
    // export under test, which encodes its pieces all the same.
    const QString path = m_recordings.filePath(u"tone-%1.%2"_s.arg(seconds).arg(seconds >= 60 ? u"wav"_s : u"m4a"_s));
    if (!QFile::exists(path))
        AudioFixtures::tone(path, seconds);
    return path;
}

RunTask::Outcome<Result> TestSpeechTranscriber::transcribe(const QString& file, TranscriptionLanguage language,
                                                            bool onDeviceOnly)
{
    return RecordingTest::finish(SpeechTranscriber::transcribeDetailed(
        file, language, onDeviceOnly, [this](int step, int steps) { m_progress.append({step, steps}); }));
}

void TestSpeechTranscriber::lengths_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QList<double>>("pieces"); // empty: the whole file in one request
    QTest::addColumn<QString>("progress");
    QTest::addColumn<QString>("expected");

    const QString one = u"인식된 문장"_s;
    QTest::newRow("2.9 s is too short") << 2.9 << QList<double>{} << QString()
                                        << u"TranscriberError audioTooShort: 녹음이 너무 짧습니다 (2초). 최소 3초 이상 "
                                           "발화한 뒤 정지해주세요."_s;
    QTest::newRow("3.0 s is enough") << 3.0 << QList<double>{} << u"1/1"_s << one;
    QTest::newRow("90.0 s: one request") << 90.0 << QList<double>{} << u"1/1"_s << one;
    QTest::newRow("90.5 s: 60 + 30.5") << 90.5 << QList<double>{60, 30.5} << u"1/2 2/2"_s << one + u'\n' + one;
    QTest::newRow("120 s: 60 + 60") << 120.0 << QList<double>{60, 60} << u"1/2 2/2"_s << one + u'\n' + one;
    QTest::newRow("150 s: 60 + 60 + 30") << 150.0 << QList<double>{60, 60, 30} << u"1/3 2/3 3/3"_s
                                         << one + u'\n' + one + u'\n' + one;
}

void TestSpeechTranscriber::lengths()
{
    QFETCH(double, seconds);
    QFETCH(QList<double>, pieces);
    QFETCH(QString, progress);
    QFETCH(QString, expected);
    const QString file = recording(seconds);
    QList<double> measured;
    QList<int> folderModes;
    m_recognizer->answer = [&measured, &folderModes](const RecognitionRequest& request) {
        measured.append(AudioFixtures::probe(request.filePath).duration);
        folderModes.append(int(QFileInfo(QFileInfo(request.filePath).path()).permissions()));
        return FakeSpeechRecognizer::Answer{u"인식된 문장"_s, std::nullopt};
    };

    const auto settled = transcribe(file);
    QCOMPARE(settled.error ? failureText(settled.error) : settled.value->text, expected);
    QCOMPARE(progressText(m_progress), progress);
    if (settled.error)
        return;
    QCOMPARE(settled.value->engine, u"Apple Speech"_s);
    QCOMPARE(settled.value->diagnostics, std::nullopt);
    const QList<RecognitionRequest> requests = m_recognizer->requests();
    for (const RecognitionRequest& request : requests) {
        QVERIFY(request.requiresOnDeviceRecognition);
        QVERIFY(!request.shouldReportPartialResults);
    }
    if (pieces.isEmpty()) {
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.at(0).filePath, file);
        return;
    }
    QCOMPARE(measured.size(), pieces.size());
    QCOMPARE(folderModes.first(), int(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser
                                      | QFile::WriteUser | QFile::ExeUser));
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        QVERIFY2(qAbs(measured.at(i) - pieces.at(i)) < 0.05, qPrintable(u"piece %1: %2 s"_s.arg(i).arg(measured.at(i))));
        QVERIFY(requests.at(i).filePath.endsWith(u"/chunk-%1.m4a"_s.arg(i)));
        QVERIFY(requests.at(i).filePath.contains(u"/tavik-app-chunks-"_s));
    }
}

void TestSpeechTranscriber::longAudioOutcomes_data()
{
    QTest::addColumn<QStringList>("answers"); // per piece: a text, "<no speech>" or "<error>"
    QTest::addColumn<QString>("expected");

    QTest::newRow("no speech anywhere") << QStringList{u"<no speech>"_s, u"<no speech>"_s}
                                        << u"TranscriberError noResult: 전사 결과를 얻지 못했습니다. 한국어 음성이 인식되지 "
                                           "않았거나, 모든 청크에서 빈 결과가 나왔습니다. 데스크톱 설정에서 해당 언어가 "
                                           "다운로드 완료된 상태인지 확인해주세요."_s;
    QTest::newRow("one piece fails, one speaks") << QStringList{u"<error>"_s, u"둘째"_s} << u"둘째"_s;
    QTest::newRow("a silent piece is left out") << QStringList{u"첫째"_s, u"<no speech>"_s} << u"첫째"_s;
    QTest::newRow("texts trimmed, joined by one line feed") << QStringList{u" 첫째 \n"_s, u"\n\t둘째  "_s}
                                                            << u"첫째\n둘째"_s;
}

void TestSpeechTranscriber::longAudioOutcomes()
{
    QFETCH(QStringList, answers);
    QFETCH(QString, expected);
    int piece = 0;
    m_recognizer->answer = [&piece, answers](const RecognitionRequest&) {
        const QString answer = answers.value(piece++);
        if (answer == u"<no speech>"_s)
            return FakeSpeechRecognizer::Answer{{}, FakeSpeechRecognizer::noSpeech()};
        if (answer == u"<error>"_s)
            return FakeSpeechRecognizer::Answer{{}, RecognitionError{u"kAFAssistantErrorDomain"_s, 203, u"Retry"_s}};
        return FakeSpeechRecognizer::Answer{answer, std::nullopt};
    };
    const auto settled = transcribe(recording(90.5));
    QCOMPARE(settled.error ? failureText(settled.error) : settled.value->text, expected);
    QCOMPARE(piece, 2);
}

void TestSpeechTranscriber::shortAudioWithoutSpeech()
{
    m_recognizer->answer = [](const RecognitionRequest&) {
        return FakeSpeechRecognizer::Answer{{}, FakeSpeechRecognizer::noSpeech()};
    };
    const auto settled = transcribe(recording(5));
    QCOMPARE(failureText(settled.error), u"TranscriberError engine: 전사 엔진 오류: No speech detected"_s);
}

void TestSpeechTranscriber::orderOfChecks_data()
{
    QTest::addColumn<QString>("file"); // "missing", "text" (not audio), or seconds of tone
    QTest::addColumn<bool>("authorized");
    QTest::addColumn<bool>("hasRecognizer");
    QTest::addColumn<bool>("available");
    QTest::addColumn<bool>("supportsOnDevice");
    QTest::addColumn<bool>("onDeviceOnly");
    QTest::addColumn<QString>("expected");

    QTest::newRow("a missing file before all") << u"missing"_s << false << false << false << false << true
                                               << u"TranscriberError audioMissing: 녹음 파일을 찾을 수 없습니다: "_s;
    QTest::newRow("permission") << u"text"_s << false << false << false << false << true
                                << u"TranscriberError permissionDenied: 음성 인식 권한이 거부되었습니다. 데스크톱 "
                                   "설정에서 허용해주세요."_s;
    QTest::newRow("no recogniser for the language")
        << u"text"_s << true << false << false << false << true
        << u"TranscriberError recognizerUnsupported: 이 시스템이 ja-JP 음성 인식기를 지원하지 않습니다."_s;
    QTest::newRow("recogniser unavailable")
        << u"text"_s << true << true << false << false << true
        << u"TranscriberError recognizerUnavailable: ja-JP 음성 인식기가 지금 사용 불가입니다. 데스크톱 설정에서 해당 "
           "언어를 추가/다운로드 해주세요."_s;
    QTest::newRow("on-device model missing, before the duration is read")
        << u"text"_s << true << true << true << false << true
        << u"TranscriberError onDeviceModelMissing: ja-JP 온디바이스 음성 인식 모델이 설치되지 않았습니다. 데스크톱 "
           "설정에서 ja-JP 언어를 추가하고 다운로드 완료를 기다리거나, '온디바이스만' 토글을 끄고 다시 시도해주세요."_s;
    QTest::newRow("then the media file, its error unchanged") << u"text"_s << true << true << true << false << false
                                                              << u"PlatformError: ffprobe: "_s;
    QTest::newRow("on the service when the device cannot") << u"4"_s << true << true << true << false << false
                                                           << u"ok"_s;
}

void TestSpeechTranscriber::orderOfChecks()
{
    QFETCH(QString, file);
    QFETCH(bool, authorized);
    QFETCH(bool, hasRecognizer);
    QFETCH(bool, available);
    QFETCH(bool, supportsOnDevice);
    QFETCH(bool, onDeviceOnly);
    QFETCH(QString, expected);
    // A Whisper tool is there, but the preference is off (except for the missing file).
    FakeWhisper fake;
    FakeWhisper::install(m_home->localBin(), u"whisper"_s);
    TranscriptionPreferences::setUseWhisperIfAvailable(file == u"missing"_s);
    m_recognizer->authorization = authorized ? SpeechRecognizerBackend::AuthorizationStatus::authorized
                                             : SpeechRecognizerBackend::AuthorizationStatus::denied;
    m_recognizer->hasRecognizer = hasRecognizer;
    m_recognizer->available = available;
    m_recognizer->supportsOnDevice = supportsOnDevice;
    QString path = m_home->file(u"gone.m4a"_s);
    if (file == u"text"_s) {
        path = m_home->file(u"notes.m4a"_s);
        QFile text(path);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not audio");
    } else if (file != u"missing"_s) {
        path = recording(file.toDouble());
    }

    const auto settled = transcribe(path, TranscriptionLanguage::japanese, onDeviceOnly);
    const QString outcome = settled.error ? failureText(settled.error) : u"ok"_s;
    QVERIFY2(outcome.startsWith(expected), qPrintable(outcome));
    QVERIFY(fake.runs().isEmpty());
    if (file == u"missing"_s) {
        QCOMPARE(outcome, expected + path);
        QCOMPARE(m_recognizer->authorizationRequests(), 0);
    }
    if (outcome == u"ok"_s)
        QVERIFY(!m_recognizer->requests().at(0).requiresOnDeviceRecognition);
}

void TestSpeechTranscriber::whisperEngine_data()
{
    QTest::addColumn<int>("stderrCharacters");
    QTest::addColumn<int>("diagnosticsCharacters");
    QTest::newRow("nothing on standard error: present and empty") << 0 << 0;
    QTest::newRow("a long error output: its last 800 characters") << 1000 << 800;
}

void TestSpeechTranscriber::whisperEngine()
{
    QFETCH(int, stderrCharacters);
    QFETCH(int, diagnosticsCharacters);
    FakeWhisper fake;
    FakeWhisper::install(m_home->localBin(), u"whisper"_s);
    QString errorText;
    for (int i = 0; i < stderrCharacters; ++i)
        errorText.append(i < 200 ? u'앞' : u'뒤');
    fake.setScript({{"text", u"위스퍼 전사"_s}, {"stderrText", errorText}});

    const auto settled = transcribe(recording(4));
    QVERIFY2(!settled.error, qPrintable(failureText(settled.error)));
    QCOMPARE(settled.value->text, u"위스퍼 전사"_s);
    QCOMPARE(settled.value->engine, u"openai-whisper"_s);
    QCOMPARE(settled.value->diagnostics, std::optional(errorText.right(diagnosticsCharacters)));
    QCOMPARE(m_recognizer->authorizationRequests(), 0);
    QCOMPARE(progressText(m_progress), u"1/1"_s);
    // The recogniser's language reaches the tool as its code.
    const QStringList args = fake.runs().value(0).value("args"_L1).toVariant().toStringList();
    QCOMPARE(args.value(args.indexOf(u"--language"_s) + 1), u"ko"_s);
}

void TestSpeechTranscriber::whisperFailing_data()
{
    QTest::addColumn<bool>("fallback");
    QTest::addColumn<bool>("hasRecognizer");
    QTest::addColumn<QString>("expected");
    const QString whisperError = u"WhisperError nonZeroExit: Whisper 종료 코드 2. diagnostic_chars=5"_s;
    QTest::newRow("no fallback: the Whisper error") << false << true << whisperError;
    QTest::newRow("fallback: the platform recogniser") << true << true << u"인식된 문장|Apple Speech|absent"_s;
    QTest::newRow("fallback without a platform recogniser: the Whisper error") << true << false << whisperError;
}

void TestSpeechTranscriber::whisperFailing()
{
    QFETCH(bool, fallback);
    QFETCH(bool, hasRecognizer);
    QFETCH(QString, expected);
    FakeWhisper fake;
    FakeWhisper::install(m_home->localBin(), u"whisper"_s);
    fake.setScript({{"exitStatus", 2}, {"stderrText", u"crash"_s}});
    TranscriptionPreferences::setFallbackToAppleSpeech(fallback);
    if (!hasRecognizer)
        FakeSpeechRecognizer::uninstall(); // this desktop's own backend

    const auto settled = transcribe(recording(4));
    const QString outcome = settled.error ? failureText(settled.error)
                                            : settled.value->text + u'|' + settled.value->engine + u'|'
                                                  + settled.value->diagnostics.value_or(u"absent"_s);
    QCOMPARE(outcome, expected);
    QCOMPARE(fake.runs().size(), 1);
}

void TestSpeechTranscriber::linuxRecognizer()
{
    FakeSpeechRecognizer::uninstall();
    const auto settled = transcribe(recording(4));
    QCOMPARE(failureText(settled.error),
             u"TranscriberError recognizerUnsupported: 이 시스템이 ko-KR 음성 인식기를 지원하지 않습니다."_s);
}

void TestSpeechTranscriber::exportFailure()
{
    try {
        SpeechTranscriber::exportAudioChunk(recording(4), 0, 2, m_home->file(u"no-folder/chunk-0.m4a"_s));
        QFAIL("exported into a missing folder");
    } catch (const SpeechTranscriber::TranscriberError& e) {
        QCOMPARE(e.kind(), SpeechTranscriber::TranscriberError::Kind::chunkExportFailed);
        QVERIFY2(e.text().contains(u"No such file or directory"_s), qPrintable(e.text()));
        QCOMPARE(e.description(), u"오디오 분할에 실패했습니다: "_s + e.text());
    }
}

QTEST_GUILESS_MAIN(TestSpeechTranscriber)
#include "test_speech_transcriber.moc"
