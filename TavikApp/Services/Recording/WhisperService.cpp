#include "WhisperService.h"

#include "TavikApp/Services/Recording/MediaTools.h"
#include "TavikApp/Services/Diagnostics/VQLog.h"
#include "TavikApp/Utils/ChildProcess.h"
#include "TavikApp/Utils/PoolTask.h"
#include "TavikApp/Utils/SupportFolder.h"
#include "TavikApp/Utils/TempFolder.h"
#include "TavikAppCore/Support/Graphemes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace WhisperService {

QString Backend::label() const
{
    switch (m_kind) {
    case Kind::mlxWhisper:
        return u"mlx-whisper (Apple Silicon)"_s;
    case Kind::whisperCpp:
        return u"whisper.cpp"_s;
    case Kind::openaiWhisper:
        return u"openai-whisper"_s;
    }
    return {};
}

QString Backend::executableName(Kind kind)
{
    switch (kind) {
    case Kind::mlxWhisper:
        return u"mlx_whisper"_s;
    case Kind::whisperCpp:
        return u"whisper-cli"_s;
    case Kind::openaiWhisper:
        return u"whisper"_s;
    }
    return {};
}

WhisperError WhisperError::audioMissing(const QString& path)
{
    return WhisperError(Kind::audioMissing, path);
}

WhisperError WhisperError::modelMissing(const QString& reason)
{
    return WhisperError(Kind::modelMissing, reason);
}

WhisperError WhisperError::nonZeroExit(qint32 code, const QString& standardError)
{
    return WhisperError(Kind::nonZeroExit, standardError, code);
}

WhisperError WhisperError::backendMissing()
{
    return WhisperError(Kind::backendMissing);
}

WhisperError WhisperError::timeout()
{
    return WhisperError(Kind::timeout);
}

WhisperError WhisperError::noOutput()
{
    return WhisperError(Kind::noOutput);
}

QString WhisperError::description() const
{
    switch (m_kind) {
    case Kind::audioMissing:
        return u"오디오 파일을 찾을 수 없습니다: "_s + m_text;
    case Kind::modelMissing:
        return u"Whisper 모델을 찾을 수 없습니다: "_s + m_text;
    case Kind::nonZeroExit:
        return u"Whisper 종료 코드 %1. diagnostic_chars=%2"_s.arg(m_code).arg(Graphemes::count(m_text));
    case Kind::backendMissing:
        return u"Whisper CLI 가 설치되지 않았습니다."_s;
    case Kind::timeout:
        return u"Whisper 전사 타임아웃."_s;
    case Kind::noOutput:
        return u"Whisper 가 결과를 출력하지 않았습니다."_s;
    }
    return {};
}

QString whisperCode(TranscriptionLanguage language)
{
    switch (language) {
    case TranscriptionLanguage::korean:
        return u"ko"_s;
    case TranscriptionLanguage::english:
        return u"en"_s;
    case TranscriptionLanguage::japanese:
        return u"ja"_s;
    case TranscriptionLanguage::chineseSimplified:
        return u"zh"_s;
    }
    return u"ko"_s;
}

PoolTask::WorkerPool& pool()
{
    static PoolTask::WorkerPool* const threads = new PoolTask::WorkerPool(4);
    return *threads;
}

QStringList pythonUserBinDirs()
{
    const QString home = QDir::homePath();
    QStringList out;
    for (const char* version : {"3.9", "3.10", "3.11", "3.12", "3.13", "3.14"})
        out.append(home + u"/Library/Python/"_s + QLatin1StringView(version) + u"/bin"_s);
    out.append(home + u"/.local/bin"_s);
    return out;
}

std::optional<QString> resolve(const QString& name)
{
    QStringList candidates;
    for (const QString& folder : pythonUserBinDirs())
        candidates.append(folder + u'/' + name);
    candidates.append(u"/opt/homebrew/bin/"_s + name);
    candidates.append(u"/usr/local/bin/"_s + name);
    for (const QString& candidate : candidates) {
        const QFileInfo info(candidate);
        if (info.isFile() && info.isExecutable())
            return candidate;
    }
    return std::nullopt;
}

QStringList searchPathExtension()
{
    const QString home = QDir::homePath();
    QStringList out = {u"/opt/homebrew/bin"_s, u"/usr/local/bin"_s, home + u"/.local/bin"_s};
    for (const char* version : {"3.9", "3.10", "3.11", "3.12", "3.13", "3.14"})
        out.append(home + u"/Library/Python/"_s + QLatin1StringView(version) + u"/bin"_s);
    return out;
}

std::optional<QString> resolveOnPath(const QString& name)
{
    if (std::optional<QString> found = ChildProcess::findOnPath(name))
        return found;
    const QFileInfo info(u"/usr/bin/"_s + name);
    if (info.isFile() && info.isExecutable())
        return info.filePath();
    return std::nullopt;
}

std::optional<Backend> detect()
{
    constexpr Backend::Kind kinds[] = {Backend::Kind::mlxWhisper, Backend::Kind::whisperCpp,
                                       Backend::Kind::openaiWhisper};
    for (Backend::Kind kind : kinds) {
        if (const std::optional<QString> path = resolve(Backend::executableName(kind)))
            return Backend(kind, *path);
    }
    for (Backend::Kind kind : kinds) {
        if (const std::optional<QString> path = resolveOnPath(Backend::executableName(kind)))
            return Backend(kind, *path);
    }
    return std::nullopt;
}

bool isAvailable()
{
    return detect().has_value();
}

void convertToWav16k(const QString& input, const QString& output)
{
    // No metadata and no encoder tag: the header is the canonical 44 bytes
    // that audioDurationSeconds reads.
    const ChildProcess::Outcome outcome = MediaTools::ffmpeg({
        u"-i"_s, MediaTools::fileArgument(input), u"-vn"_s, u"-map_metadata"_s, u"-1"_s,
        u"-fflags"_s, u"+bitexact"_s, u"-flags:a"_s, u"+bitexact"_s,
        u"-ac"_s, u"1"_s, u"-ar"_s, u"16000"_s, u"-c:a"_s, u"pcm_s16le"_s, u"-f"_s, u"wav"_s,
        MediaTools::fileArgument(output),
    });
    if (outcome.status != 0) {
        const QString message = outcome.standardError.isValidUtf8() ? QString::fromUtf8(outcome.standardError) : QString();
        throw WhisperError::nonZeroExit(outcome.status, u"afconvert: "_s + message);
    }
}

double audioDurationSeconds(const QString& wavPath)
{
    QFile file(wavPath);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray header = file.read(44);
    file.close();
    if (header.size() < 44)
        return 0;
    const quint32 sampleRate = qFromLittleEndian<quint32>(header.constData() + 24);
    const quint32 byteRate = qFromLittleEndian<quint32>(header.constData() + 28);
    if (sampleRate == 0 || byteRate == 0)
        return 0;
    const qint64 size = QFileInfo(wavPath).size();
    if (size <= 44)
        return 0;
    return double(size - 44) / double(byteRate);
}

double timeoutFor(double lengthSeconds)
{
    return std::min(7200.0, std::max(1800.0, 5.0 * lengthSeconds + 600.0));
}

QString modelMissingReason()
{
    const QString folder = SupportFolder::shownLocation(u"whisper-models"_s);
    return u"ggml-*.bin 파일을 %1/ 또는 ~/.cache/whisper/ 에 두거나 TAVIK_APP_WHISPER_MODEL 환경변수를 설정해주세요."_s.arg(folder);
}

std::optional<QString> locateWhisperCppModel(const std::optional<QString>& modelOverride)
{
    const auto exists = [](const QString& path) { return !path.isEmpty() && QFileInfo::exists(path); };
    if (modelOverride && exists(*modelOverride))
        return *modelOverride;
    const QString fromEnvironment = qEnvironmentVariable("TAVIK_APP_WHISPER_MODEL");
    if (exists(fromEnvironment))
        return fromEnvironment;

    const QString home = QDir::homePath();
    const QStringList folders = {
        SupportFolder::filePath(u"whisper-models"_s),
        home + u"/.cache/whisper"_s,
        home + u"/Documents/whisper-models"_s,
        home + u"/whisper.cpp/models"_s,
        u"/opt/homebrew/share/whisper.cpp/models"_s,
    };
    const QStringList known = {u"ggml-large-v3-turbo.bin"_s, u"ggml-large-v3-q5_0.bin"_s, u"ggml-large-v3.bin"_s,
                               u"ggml-medium.bin"_s, u"ggml-small.bin"_s, u"ggml-base.bin"_s};
    for (const QString& folder : folders) {
        if (folder.isEmpty())
            continue;
        for (const QString& name : known) {
            if (exists(folder + u'/' + name))
                return folder + u'/' + name;
        }
        const QStringList listing = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                                           QDir::Name);
        for (const QString& name : listing) {
            if (name.startsWith(u"ggml-"_s) && name.endsWith(u".bin"_s))
                return folder + u'/' + name;
        }
    }
    return std::nullopt;
}

QStringList arguments(const Backend& backend, const QString& wavPath, const QString& code, const QString& workFolder,
                      const std::optional<QString>& model)
{
    if (backend.kind() == Backend::Kind::whisperCpp) {
        return {u"-m"_s, model.value_or(QString()), u"-l"_s, code, u"-f"_s, wavPath,
                u"-otxt"_s, u"-of"_s, workFolder + u"/out"_s, u"-np"_s};
    }
    // The two Python tools differ only in hyphens against underscores and in the default model.
    const bool mlx = backend.kind() == Backend::Kind::mlxWhisper;
    const auto pick = [mlx](const QString& hyphens, const QString& underscores) { return mlx ? hyphens : underscores; };
    return {wavPath,
            u"--language"_s, code,
            u"--model"_s, model.value_or(pick(u"mlx-community/whisper-large-v3-turbo"_s, u"small"_s)),
            pick(u"--output-format"_s, u"--output_format"_s), u"txt"_s,
            pick(u"--output-dir"_s, u"--output_dir"_s), workFolder,
            u"--verbose"_s, u"True"_s,
            pick(u"--condition-on-previous-text"_s, u"--condition_on_previous_text"_s), u"False"_s,
            u"--temperature"_s, u"0"_s,
            pick(u"--no-speech-threshold"_s, u"--no_speech_threshold"_s), u"0.4"_s,
            pick(u"--word-timestamps"_s, u"--word_timestamps"_s), u"False"_s};
}

TranscribeResult transcribeBlocking(const QString& filePath, TranscriptionLanguage language,
                                    const std::optional<QString>& modelOverride, const std::optional<double>& timeout,
                                    const std::function<void(const QString&)>& progress)
{
    if (!QFileInfo::exists(filePath))
        throw WhisperError::audioMissing(filePath);
    const std::optional<Backend> backend = detect();
    if (!backend)
        throw WhisperError::backendMissing();

    const TempFolder work(u"tavik-app-whisper-"_s);
    if (progress)
        progress(u"오디오 변환 중…"_s);
    const QString wav = work.filePath(u"input.wav"_s);
    convertToWav16k(filePath, wav);
    const double length = audioDurationSeconds(wav);
    const double limit = timeout.value_or(timeoutFor(length));

    const QString code = whisperCode(language);
    std::optional<QString> model = modelOverride;
    if (backend->kind() == Backend::Kind::whisperCpp) {
        model = locateWhisperCppModel(modelOverride);
        if (!model)
            throw WhisperError::modelMissing(modelMissingReason());
    }
    const QStringList args = arguments(*backend, wav, code, work.path(), model);

    VQLog::write(u"whisper begin backend=%1 lang=%2 file=%3 audio=%4s timeout=%5s"_s.arg(
        backend->label(), code, QFileInfo(filePath).fileName(), QString::number(qint64(length)),
        QString::number(qint64(limit))));
    if (progress)
        progress(u"Whisper 시작 ("_s + backend->label() + u")…"_s);

    const QString errorText = runSyncCapturing(backend->binaryPath(), args, limit);

    const QStringList texts = QDir(work.path()).entryList({u"*.txt"_s}, QDir::Files | QDir::Hidden, QDir::Name);
    const auto output = std::find_if(texts.begin(), texts.end(), [](const QString& n) { return n.endsWith(u".txt"_s); });
    if (output == texts.end()) {
        VQLog::write(u"whisper: no .txt produced. stderr_chars=%1"_s.arg(Graphemes::count(errorText)));
        throw WhisperError::noOutput();
    }
    QFile file(work.filePath(*output));
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    const QString text = (bytes.isValidUtf8() ? QString::fromUtf8(bytes) : QString()).trimmed();
    if (text.isEmpty())
        throw WhisperError::noOutput();

    const qsizetype characters = Graphemes::count(text);
    if (length > 60.0 && double(characters) < 2.0 * length) {
        VQLog::write(u"whisper warning: transcript looks short. %1 chars for %2s of audio (expected ≥ %3)"_s.arg(
            QString::number(characters), QString::number(qint64(length)), QString::number(qint64(2.0 * length))));
    }
    VQLog::write(u"whisper done chars=%1 audio=%2s"_s.arg(QString::number(characters), QString::number(qint64(length))));
    return {text, backend->label(), errorText};
}

QCoro::Task<TranscribeResult> transcribe(QString filePath, std::optional<TranscriptionLanguage> language,
                                         std::optional<QString> modelOverride, std::optional<double> timeout,
                                         std::function<void(const QString&)> progress)
{
    const TranscriptionLanguage chosen = language.value_or(TranscriptionPreferences::language());
    // Named: g++ 12 destroys a lambda made inside a co_await expression twice.
    auto work = [=] { return transcribeBlocking(filePath, chosen, modelOverride, timeout, progress); };
    co_return co_await PoolTask::run(pool(), std::move(work));
}

} // namespace WhisperService

namespace SpeechEngineDetector {

std::optional<SpeechEngineInfo> preferredEngine()
{
    if (const std::optional<WhisperService::Backend> backend = WhisperService::detect())
        return SpeechEngineInfo{u"AI 엔진"_s, backend->binaryPath()};
    return std::nullopt;
}

} // namespace SpeechEngineDetector
