// The Whisper command-line transcriber: detection, models, command lines,
// conversion and the outcomes of a run.
#include "RecordingTestSupport.h"
#include "support/AudioFixtures.h"
#include "support/FakeWhisper.h"

#include "TavikApp/Services/Recording/TranscriptionPreferences.h"

#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QtEndian>

using namespace Qt::StringLiterals;
using RecordingTest::failureText;
using WhisperService::Backend;

namespace {

bool systemHasTools()
{
    for (const char* folder : {"/opt/homebrew/bin/", "/usr/local/bin/"}) {
        for (const char* name : {"mlx_whisper", "whisper-cli", "whisper"}) {
            if (QFile::exists(QLatin1StringView(folder) + QLatin1StringView(name)))
                return true;
        }
    }
    return false;
}

void writeFile(const QString& path, const QByteArray& bytes = "x")
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray wavHeader(quint32 sampleRate, quint32 byteRate)
{
    QByteArray header(44, '\0');
    header.replace(0, 4, "RIFF");
    header.replace(8, 8, "WAVEfmt ");
    qToLittleEndian<quint32>(sampleRate, header.data() + 24);
    qToLittleEndian<quint32>(byteRate, header.data() + 28);
    header.replace(36, 4, "data");
    return header;
}

} // namespace

class TestWhisperService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void detection_data();
    void detection();
    void commandLines_data();
    void commandLines();
    void modelLocation_data();
    void modelLocation();
    void noModelForWhisperCpp();
    void timeouts_data();
    void timeouts();
    void wavLength_data();
    void wavLength();
    void conversion();
    void outcomes_data();
    void outcomes();
    void checksBeforeAnyFolder();

private:
    std::unique_ptr<TestBackend> m_logBackend;
    std::unique_ptr<RecordingTest::Home> m_home;
    std::unique_ptr<FakeWhisper> m_fake;
    QString m_wav; // 2 s of audio
};

void TestWhisperService::initTestCase()
{
    if (systemHasTools())
        QSKIP("a Whisper tool is installed in the system folders");
    m_logBackend = RecordingTest::refusingLogBackend();
}

void TestWhisperService::init()
{
    m_home = std::make_unique<RecordingTest::Home>();
    m_fake = std::make_unique<FakeWhisper>();
    qunsetenv("TAVIK_APP_WHISPER_MODEL");
    m_wav = AudioFixtures::tone(m_home->file(u"meeting.wav"_s), 2.0);
}

void TestWhisperService::cleanup()
{
    QCOMPARE(m_home->leftovers(u"tavik-app-whisper-"_s), QStringList());
    m_fake.reset();
    m_home.reset();
}

void TestWhisperService::detection_data()
{
    // Under the home; "!" first: not executable; "on-path/" is a folder put first on PATH.
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QString>("expected");      // "<label> <path under the home>" or "none"

    QTest::newRow("nothing installed") << QStringList() << u"none"_s;
    QTest::newRow("openai-whisper alone") << QStringList{u".local/bin/whisper"_s}
                                          << u"openai-whisper .local/bin/whisper"_s;
    QTest::newRow("mlx-whisper before whisper.cpp")
        << QStringList{u".local/bin/whisper-cli"_s, u".local/bin/mlx_whisper"_s}
        << u"mlx-whisper (Apple Silicon) .local/bin/mlx_whisper"_s;
    QTest::newRow("Python folders before .local/bin")
        << QStringList{u".local/bin/whisper"_s, u"Library/Python/3.12/bin/whisper"_s}
        << u"openai-whisper Library/Python/3.12/bin/whisper"_s;
    QTest::newRow("3.9 before 3.14")
        << QStringList{u"Library/Python/3.14/bin/whisper-cli"_s, u"Library/Python/3.9/bin/whisper-cli"_s}
        << u"whisper.cpp Library/Python/3.9/bin/whisper-cli"_s;
    QTest::newRow("a file that is not executable is skipped")
        << QStringList{u"!.local/bin/mlx_whisper"_s, u".local/bin/whisper"_s}
        << u"openai-whisper .local/bin/whisper"_s;
    QTest::newRow("only on PATH") << QStringList{u"on-path/whisper-cli"_s} << u"whisper.cpp on-path/whisper-cli"_s;
    QTest::newRow("the folders before PATH, whatever the tool")
        << QStringList{u"on-path/mlx_whisper"_s, u".local/bin/whisper"_s} << u"openai-whisper .local/bin/whisper"_s;
    QTest::newRow("PATH in the order of the tools")
        << QStringList{u"on-path/whisper"_s, u"on-path/whisper-cli"_s} << u"whisper.cpp on-path/whisper-cli"_s;
}

void TestWhisperService::detection()
{
    QFETCH(QStringList, installed);
    QFETCH(QString, expected);
    const QByteArray savedPath = qgetenv("PATH");
    const auto restorePath = qScopeGuard([savedPath] { qputenv("PATH", savedPath); });
    qputenv("PATH", QFile::encodeName(m_home->file(u"on-path"_s)) + ":relative-folder:" + savedPath);
    for (QString entry : installed) {
        const bool plain = entry.startsWith(u'!');
        const QString path = m_home->file(plain ? entry.mid(1) : entry);
        if (plain)
            writeFile(path);
        else
            FakeWhisper::install(QFileInfo(path).path(), QFileInfo(path).fileName());
    }
    // The engine shown ignores the preference either way.
    TranscriptionPreferences::setUseWhisperIfAvailable(expected == u"none"_s);

    const std::optional<Backend> backend = WhisperService::detect();
    const QString found = backend ? backend->label() + u' ' + QDir(m_home->path()).relativeFilePath(backend->binaryPath())
                                  : u"none"_s;
    QCOMPARE(found, expected);
    QCOMPARE(WhisperService::isAvailable(), bool(backend));
    const std::optional<SpeechEngineInfo> engine = SpeechEngineDetector::preferredEngine();
    if (backend)
        QCOMPARE(engine, (SpeechEngineInfo{u"AI 엔진"_s, backend->binaryPath()}));
    else
        QVERIFY(!engine);
}

void TestWhisperService::commandLines_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<TranscriptionLanguage>("language");
    QTest::addColumn<QString>("modelOverride");
    QTest::addColumn<QString>("expected"); // "<work>" stands for the work folder

    QTest::newRow("mlx-whisper") << u"mlx_whisper"_s << TranscriptionLanguage::korean << QString()
                                 << u"<work>/input.wav --language ko --model mlx-community/whisper-large-v3-turbo "
                                    "--output-format txt --output-dir <work> --verbose True "
                                    "--condition-on-previous-text False --temperature 0 "
                                    "--no-speech-threshold 0.4 --word-timestamps False"_s;
    QTest::newRow("openai-whisper, a model named") << u"whisper"_s << TranscriptionLanguage::english << u"large-v3"_s
                                                   << u"<work>/input.wav --language en --model large-v3 "
                                                      "--output_format txt --output_dir <work> --verbose True "
                                                      "--condition_on_previous_text False --temperature 0 "
                                                      "--no_speech_threshold 0.4 --word_timestamps False"_s;
    QTest::newRow("openai-whisper's default model") << u"whisper"_s << TranscriptionLanguage::chineseSimplified
                                                    << QString()
                                                    << u"<work>/input.wav --language zh --model small "
                                                       "--output_format txt --output_dir <work> --verbose True "
                                                       "--condition_on_previous_text False --temperature 0 "
                                                       "--no_speech_threshold 0.4 --word_timestamps False"_s;
    QTest::newRow("whisper.cpp") << u"whisper-cli"_s << TranscriptionLanguage::japanese << QString()
                                 << u"-m <models>/ggml-small.bin -l ja -f <work>/input.wav -otxt -of <work>/out -np"_s;
}

void TestWhisperService::commandLines()
{
    QFETCH(QString, tool);
    QFETCH(TranscriptionLanguage, language);
    QFETCH(QString, modelOverride);
    QFETCH(QString, expected);
    FakeWhisper::install(m_home->localBin(), tool);
    const QString models = m_home->path() + u"/.local/share/tavik-app/whisper-models"_s;
    writeFile(models + u"/ggml-small.bin"_s);

    const auto settled = RecordingTest::finish(WhisperService::transcribe(
        m_wav, language, modelOverride.isEmpty() ? std::nullopt : std::optional(modelOverride)));
    QVERIFY2(!settled.error, qPrintable(failureText(settled.error)));
    QCOMPARE(m_fake->runs().size(), 1);
    const QStringList args = m_fake->runs().at(0).value("args"_L1).toVariant().toStringList();
    const QString wav = tool == u"whisper-cli"_s ? args.value(5) : args.value(0);
    const QString work = QFileInfo(wav).path();
    QVERIFY2(QRegularExpression(u"^"_s + QRegularExpression::escape(m_home->tmp())
                                + u"/tavik-app-whisper-[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$"_s)
                 .match(work)
                 .hasMatch(),
             qPrintable(work));
    QCOMPARE(args.join(u' '), QString(expected).replace(u"<work>"_s, work).replace(u"<models>"_s, models));
    QCOMPARE(m_fake->runs().at(0).value("workFolderMode"_L1).toInt(), 0700);
    const QJsonObject wavHeader = m_fake->runs().at(0).value("wav"_L1).toObject();
    QCOMPARE(wavHeader.value("sampleRate"_L1).toInt(), 16000);
    QCOMPARE(wavHeader.value("byteRate"_L1).toInt(), 32000);
}

void TestWhisperService::modelLocation_data()
{
    QTest::addColumn<QStringList>("files"); // under the home
    QTest::addColumn<QString>("overrideModel");
    QTest::addColumn<QString>("environment");
    QTest::addColumn<QString>("expected"); // under the home, or "none"

    const QString support = u".local/share/tavik-app/whisper-models/"_s;
    QTest::newRow("the override") << QStringList{u"m/mine.bin"_s, support + u"ggml-base.bin"_s} << u"m/mine.bin"_s
                                  << QString() << u"m/mine.bin"_s;
    QTest::newRow("a missing override falls through")
        << QStringList{support + u"ggml-base.bin"_s} << u"m/gone.bin"_s << QString() << support + u"ggml-base.bin"_s;
    QTest::newRow("the environment variable")
        << QStringList{u"m/env.bin"_s, support + u"ggml-base.bin"_s} << QString() << u"m/env.bin"_s << u"m/env.bin"_s;
    QTest::newRow("the variable naming a missing file falls through")
        << QStringList{u".cache/whisper/ggml-small.bin"_s} << QString() << u"m/gone.bin"_s
        << u".cache/whisper/ggml-small.bin"_s;
    QTest::newRow("medium before base")
        << QStringList{support + u"ggml-base.bin"_s, support + u"ggml-medium.bin"_s} << QString() << QString()
        << support + u"ggml-medium.bin"_s;
    QTest::newRow("a name of its own") << QStringList{u".cache/whisper/ggml-custom.bin"_s, u".cache/whisper/x.bin"_s}
                                       << QString() << QString() << u".cache/whisper/ggml-custom.bin"_s;
    QTest::newRow("names of their own by name")
        << QStringList{u"whisper.cpp/models/ggml-b.bin"_s, u"whisper.cpp/models/ggml-a.bin"_s} << QString()
        << QString() << u"whisper.cpp/models/ggml-a.bin"_s;
    QTest::newRow("a folder's own name before the next folder's known one")
        << QStringList{u"Documents/whisper-models/ggml-mine.bin"_s, u"whisper.cpp/models/ggml-medium.bin"_s}
        << QString() << QString() << u"Documents/whisper-models/ggml-mine.bin"_s;
    QTest::newRow("none") << QStringList{u".cache/whisper/model.bin"_s} << QString() << QString() << u"none"_s;
}

void TestWhisperService::modelLocation()
{
    QFETCH(QStringList, files);
    QFETCH(QString, overrideModel);
    QFETCH(QString, environment);
    QFETCH(QString, expected);
    if (expected == u"none"_s && QDir(u"/opt/homebrew/share/whisper.cpp/models"_s).exists())
        QSKIP("the system has a model folder");
    for (const QString& file : files)
        writeFile(m_home->file(file));
    if (!environment.isEmpty())
        qputenv("TAVIK_APP_WHISPER_MODEL", QFile::encodeName(m_home->file(environment)));
    const std::optional<QString> model = WhisperService::locateWhisperCppModel(
        overrideModel.isEmpty() ? std::nullopt : std::optional(m_home->file(overrideModel)));
    qunsetenv("TAVIK_APP_WHISPER_MODEL");
    QCOMPARE(model ? QDir(m_home->path()).relativeFilePath(*model) : u"none"_s, expected);
}

void TestWhisperService::noModelForWhisperCpp()
{
    if (QDir(u"/opt/homebrew/share/whisper.cpp/models"_s).exists())
        QSKIP("the system has a model folder");
    FakeWhisper::install(m_home->localBin(), u"whisper-cli"_s);
    const auto settled = RecordingTest::finish(WhisperService::transcribe(m_wav, TranscriptionLanguage::korean));
    QCOMPARE(failureText(settled.error),
             u"WhisperError modelMissing: Whisper 모델을 찾을 수 없습니다: ggml-*.bin 파일을 "
             "~/.local/share/tavik-app/whisper-models/ 또는 ~/.cache/whisper/ 에 두거나 "
             "TAVIK_APP_WHISPER_MODEL 환경변수를 설정해주세요."_s);
    QVERIFY(m_fake->runs().isEmpty());
}

void TestWhisperService::timeouts_data()
{
    QTest::addColumn<double>("length");
    QTest::addColumn<double>("timeout");
    QTest::newRow("no audio") << 0.0 << 1800.0;
    QTest::newRow("240 s") << 240.0 << 1800.0;
    QTest::newRow("600 s") << 600.0 << 3600.0;
    QTest::newRow("1320 s") << 1320.0 << 7200.0;
    QTest::newRow("2000 s") << 2000.0 << 7200.0;
}

void TestWhisperService::timeouts()
{
    QFETCH(double, length);
    QFETCH(double, timeout);
    QCOMPARE(WhisperService::timeoutFor(length), timeout);
}

void TestWhisperService::wavLength_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<double>("seconds");
    const QByteArray header = wavHeader(16000, 32000);
    QTest::newRow("header alone") << header << 0.0;
    QTest::newRow("shorter than a header") << header.left(40) << 0.0;
    QTest::newRow("byte rate 0") << wavHeader(16000, 0) + QByteArray(64000, 'a') << 0.0;
    QTest::newRow("sample rate 0") << wavHeader(0, 32000) + QByteArray(64000, 'a') << 0.0;
    QTest::newRow("2.5 s") << header + QByteArray(80000, 'a') << 2.5;
    QTest::newRow("600 s") << header + QByteArray(19200000, 'a') << 600.0;
}

void TestWhisperService::wavLength()
{
    QFETCH(QByteArray, bytes);
    QFETCH(double, seconds);
    const QString path = m_home->file(u"crafted.wav"_s);
    writeFile(path, bytes);
    QCOMPARE(WhisperService::audioDurationSeconds(path), seconds);
    QCOMPARE(WhisperService::timeoutFor(WhisperService::audioDurationSeconds(path)), seconds == 600.0 ? 3600.0 : 1800.0);
}

void TestWhisperService::conversion()
{
    // Names that ffmpeg would read as an option or another protocol.
    const QString m4a = AudioFixtures::tone(m_home->file(u"-y pipe:1 $(id).m4a"_s), 2.5);
    const QString wav = m_home->file(u"http:out.wav"_s);
    WhisperService::convertToWav16k(m4a, wav);
    QFile file(wav);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray header = file.read(44);
    QCOMPARE(header.left(4), "RIFF");
    QCOMPARE(qFromLittleEndian<quint16>(header.constData() + 22), quint16(1));  // channels
    QCOMPARE(qFromLittleEndian<quint32>(header.constData() + 24), 16000u);      // sample rate
    QCOMPARE(qFromLittleEndian<quint32>(header.constData() + 28), 32000u);      // byte rate
    QCOMPARE(qFromLittleEndian<quint16>(header.constData() + 34), quint16(16)); // bits
    QCOMPARE(header.mid(36, 4), "data");                                        // the canonical header
    const double probed = AudioFixtures::probe(wav).duration;
    QVERIFY2(qAbs(WhisperService::audioDurationSeconds(wav) - probed) < 0.01, qPrintable(QString::number(probed)));

    // A file that is not audio: the converter's failure, "afconvert: " first.
    const QString text = m_home->file(u"notes.m4a"_s);
    writeFile(text, "이것은 오디오가 아닙니다\n");
    try {
        WhisperService::convertToWav16k(text, m_home->file(u"never.wav"_s));
        QFAIL("converted a text file");
    } catch (const WhisperService::WhisperError& e) {
        QCOMPARE(e.kind(), WhisperService::WhisperError::Kind::nonZeroExit);
        QVERIFY(e.code() != 0);
        QVERIFY2(e.standardError().startsWith(u"afconvert: "_s) && e.standardError().size() > 11,
                 qPrintable(e.standardError()));
        QCOMPARE(e.description(),
                 u"Whisper 종료 코드 %1. diagnostic_chars=%2"_s.arg(e.code()).arg(e.standardError().size()));
    }
}

void TestWhisperService::outcomes_data()
{
    QTest::addColumn<QJsonObject>("script");
    QTest::addColumn<QString>("input");   // "wav" or "text" (not audio)
    QTest::addColumn<double>("timeout");  // 0: the computed one
    QTest::addColumn<QString>("expected"); // "<text>|<engine>|<stderr>" or the failure

    QTest::newRow("success: text trimmed, error output kept")
        << QJsonObject{{"text", u"\n  회의를 시작하겠습니다.  \n"_s}, {"stderrText", u"[00:00] 회의\n"_s}} << u"wav"_s
        << 0.0 << u"회의를 시작하겠습니다.|openai-whisper|[00:00] 회의\n"_s;
    QTest::newRow("exit 1") << QJsonObject{{"exitStatus", 1}, {"stderrText", u"boom"_s}} << u"wav"_s << 0.0
                            << u"WhisperError nonZeroExit: Whisper 종료 코드 1. diagnostic_chars=4"_s;
    QTest::newRow("no .txt") << QJsonObject{{"writeTxt", false}} << u"wav"_s << 0.0
                             << u"WhisperError noOutput: Whisper 가 결과를 출력하지 않았습니다."_s;
    QTest::newRow("only line feeds") << QJsonObject{{"text", u"\n\n\n"_s}} << u"wav"_s << 0.0
                                     << u"WhisperError noOutput: Whisper 가 결과를 출력하지 않았습니다."_s;
    QTest::newRow("a caller's time-out of 1 s") << QJsonObject{{"runSeconds", 3}} << u"wav"_s << 1.0
                                                << u"WhisperError timeout: Whisper 전사 타임아웃."_s;
    QTest::newRow("the converter fails on a file that is not audio") << QJsonObject{} << u"text"_s << 0.0
                                                                     << u"WhisperError nonZeroExit: Whisper 종료 코드"_s;
}

void TestWhisperService::outcomes()
{
    QFETCH(QJsonObject, script);
    QFETCH(QString, input);
    QFETCH(double, timeout);
    QFETCH(QString, expected);
    FakeWhisper::install(m_home->localBin(), u"whisper"_s);
    m_fake->setScript(script);
    QString file = m_wav;
    if (input == u"text"_s) {
        file = m_home->file(u"notes.m4a"_s);
        writeFile(file, "hello");
    }
    QStringList progress;
    const auto settled = RecordingTest::finish(WhisperService::transcribe(
        file, TranscriptionLanguage::korean, std::nullopt, timeout > 0 ? std::optional(timeout) : std::nullopt,
        [&progress](const QString& text) { progress.append(text); }));
    QVERIFY(settled.finished);
    const QString outcome = settled.error ? failureText(settled.error)
                                            : settled.value->text + u'|' + settled.value->engine + u'|'
                                                  + settled.value->standardError;
    QVERIFY2(outcome.startsWith(expected), qPrintable(outcome));
    QCOMPARE(progress.first(), u"오디오 변환 중…"_s);
    if (input == u"wav"_s)
        QCOMPARE(progress, (QStringList{u"오디오 변환 중…"_s, u"Whisper 시작 (openai-whisper)…"_s}));
    // The recording itself is untouched.
    QVERIFY(QFile::exists(file));
}

void TestWhisperService::checksBeforeAnyFolder()
{
    const QString missing = m_home->file(u"gone.m4a"_s);
    auto settled = RecordingTest::finish(WhisperService::transcribe(missing, TranscriptionLanguage::korean));
    QCOMPARE(failureText(settled.error), u"WhisperError audioMissing: 오디오 파일을 찾을 수 없습니다: "_s + missing);

    settled = RecordingTest::finish(WhisperService::transcribe(m_wav, TranscriptionLanguage::korean));
    QCOMPARE(failureText(settled.error), u"WhisperError backendMissing: Whisper CLI 가 설치되지 않았습니다."_s);
    QCOMPARE(m_home->leftovers(u"tavik-app-"_s), QStringList());
}

QTEST_GUILESS_MAIN(TestWhisperService)
#include "test_whisper_service.moc"
