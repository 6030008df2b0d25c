#pragma once

#include "TavikApp/Services/Recording/TranscriptionPreferences.h"
#include "TavikApp/Utils/DescribedError.h"

#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

namespace PoolTask {
class WorkerPool;
}

// Transcription with a Whisper command-line tool the user installed:
// mlx-whisper ("mlx_whisper"), whisper.cpp ("whisper-cli") or openai-whisper
// ("whisper"), the first found. The recording is converted to 16 kHz mono
// WAV (ffmpeg), the tool runs as a child process in a private work folder,
// and the text file it leaves there is the transcript. No state of its own.
namespace WhisperService {

class Backend
{
public:
    enum class Kind { mlxWhisper, whisperCpp, openaiWhisper };

    Backend(Kind kind, QString path) : m_kind(kind), m_path(std::move(path)) {}

    Kind kind() const { return m_kind; }
    // "mlx-whisper (Apple Silicon)", "whisper.cpp", "openai-whisper"
    QString label() const;
    // The absolute path of the executable found.
    QString binaryPath() const { return m_path; }
    // The name searched for: "mlx_whisper", "whisper-cli", "whisper".
    static QString executableName(Kind kind);

    bool operator==(const Backend&) const = default;

private:
    Kind m_kind;
    QString m_path;
};

struct TranscribeResult
{
    QString text;          // trimmed, never empty
    QString engine;        // the back-end's label
    QString standardError; // all the tool wrote there, as UTF-8 ("" when not valid)
};

class WhisperError : public DescribedError
{
public:
    enum class Kind { audioMissing, modelMissing, nonZeroExit, backendMissing, timeout, noOutput };

    static WhisperError audioMissing(const QString& path);
    static WhisperError modelMissing(const QString& reason);
    static WhisperError nonZeroExit(qint32 code, const QString& standardError);
    static WhisperError backendMissing();
    static WhisperError timeout();
    static WhisperError noOutput();

    Kind kind() const { return m_kind; }
    QString path() const { return m_kind == Kind::audioMissing ? m_text : QString(); }
    QString reason() const { return m_kind == Kind::modelMissing ? m_text : QString(); }
    qint32 code() const { return m_code; }
    QString standardError() const { return m_kind == Kind::nonZeroExit ? m_text : QString(); }
    // Korean; nonZeroExit gives only the length of the error text.
    QString description() const override;

private:
    WhisperError(Kind kind, QString text = {}, qint32 code = 0) : m_kind(kind), m_text(std::move(text)), m_code(code) {}

    Kind m_kind;
    QString m_text;
    qint32 m_code;
};

// The code handed to the tools: "ko", "en", "ja", "zh".
QString whisperCode(TranscriptionLanguage language);

// The first back-end installed, looked up afresh at every call: each tool in
// the folders of `resolve`, then each on PATH and in /usr/bin.
std::optional<Backend> detect();
bool isAvailable();

// Transcribes one recording. `language` defaults to the stored preference,
// read at the call; `modelOverride` is the model name (mlx-whisper,
// openai-whisper) or a model file tried first (whisper.cpp); `timeout`
// (finite seconds) replaces the computed one; `progress` receives short
// Korean status texts on the worker thread. Throws WhisperError, or
// PlatformError when the work folder, the converter or the tool cannot be
// made or started. Runs on the transcription pool; the caller's thread only
// waits.
QCoro::Task<TranscribeResult> transcribe(QString filePath, std::optional<TranscriptionLanguage> language = {},
                                         std::optional<QString> modelOverride = {},
                                         std::optional<double> timeout = {},
                                         std::function<void(const QString&)> progress = {});
// The same, blocking the calling thread.
TranscribeResult transcribeBlocking(const QString& filePath, TranscriptionLanguage language,
                                    const std::optional<QString>& modelOverride, const std::optional<double>& timeout,
                                    const std::function<void(const QString&)>& progress);

// The pool that transcription work blocks: each Whisper run holds one of its
// threads for the whole run. Never destroyed, so quitting never waits for a run.
PoolTask::WorkerPool& pool();

// Pieces, open for tests.

// "<home>/Library/Python/3.9/bin" ... "3.14/bin", then "<home>/.local/bin".
QStringList pythonUserBinDirs();
// The executable search for one name: the Python folders, "/opt/homebrew/bin",
// "/usr/local/bin"; not PATH.
std::optional<QString> resolve(const QString& name);
// The same name in the absolute folders of PATH, then in "/usr/bin".
std::optional<QString> resolveOnPath(const QString& name);
// The folders added to a tool's PATH, "/opt/homebrew/bin" first.
QStringList searchPathExtension();

// ffmpeg to a 16 kHz mono 16-bit WAV with the canonical 44-byte header.
// Throws nonZeroExit ("afconvert: " and ffmpeg's error output) when ffmpeg
// fails, PlatformError when it cannot start.
void convertToWav16k(const QString& input, const QString& output);
// Seconds of audio of a canonical WAV file; 0 for anything it cannot read.
double audioDurationSeconds(const QString& wavPath);
// min(7200, max(1800, 5 × length + 600)) seconds.
double timeoutFor(double lengthSeconds);
// The whisper.cpp model: the override, "TAVIK_APP_WHISPER_MODEL", then the
// model folders, "whisper-models" in the support folder first.
std::optional<QString> locateWhisperCppModel(const std::optional<QString>& modelOverride);
// The reason of modelMissing.
QString modelMissingReason();
// The tool's command line. whisper.cpp needs `model` (a file); the others
// take it as a name and default it.
QStringList arguments(const Backend& backend, const QString& wavPath, const QString& code, const QString& workFolder,
                      const std::optional<QString>& model);

// Runs a tool: PATH extended, both streams drained, polled every 0.5 s, a
// progress line every 30 s. Returns its standard error as UTF-8 ("" when not
// valid). Throws timeout (the child is sent SIGTERM, then SIGKILL 5 s later,
// and collected), nonZeroExit, or the PlatformError of a failed start.
QString runSyncCapturing(const QString& path, const QStringList& args, double timeout);
// The same without log lines, polled every 0.2 s.
void runSync(const QString& path, const QStringList& args, double timeout);

} // namespace WhisperService

// What the settings screen shows as the engine that would be used.
struct SpeechEngineInfo
{
    QString displayName; // "AI 엔진"
    QString binaryPath;

    bool operator==(const SpeechEngineInfo&) const = default;
};

namespace SpeechEngineDetector {

// The detected Whisper tool, whatever the preferences say.
std::optional<SpeechEngineInfo> preferredEngine();

} // namespace SpeechEngineDetector
