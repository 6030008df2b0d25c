#pragma once

#include "TavikApp/Services/Recording/TranscriptionPreferences.h"
#include "TavikApp/Utils/DescribedError.h"

#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <optional>

class TempFolder;

// Turns one recording into text: with an installed Whisper tool when the
// user allows it (WhisperService), otherwise with the platform recogniser
// (SpeechRecognizerBackend), long audio cut into pieces of a minute. No
// state between calls.
//
// The operations are coroutines awaited on the caller's thread (the main
// thread); the blocking steps (ffprobe, ffmpeg, a Whisper run) run on
// WhisperService::pool(). The progress callback is called on the caller's
// thread.
namespace SpeechTranscriber {

inline constexpr double chunkSeconds = 60.0;

struct Result
{
    QString text;
    QString engine; // "Apple Speech" or the Whisper tool's label
    // Whisper only: the last 800 characters of the tool's error output.
    std::optional<QString> diagnostics;

    bool operator==(const Result&) const = default;
};

// (current step from 1, number of steps)
using Progress = std::function<void(int, int)>;

class TranscriberError : public DescribedError
{
public:
    enum class Kind {
        recognizerUnsupported,
        recognizerUnavailable,
        onDeviceModelMissing,
        audioMissing,
        audioTooShort,
        chunkExportFailed,
        engine,
        permissionDenied,
        noResult,
    };

    static TranscriberError recognizerUnsupported(const QString& locale);
    static TranscriberError recognizerUnavailable(const QString& locale);
    static TranscriberError onDeviceModelMissing(const QString& locale);
    static TranscriberError audioMissing(const QString& path);
    static TranscriberError audioTooShort(double seconds);
    static TranscriberError chunkExportFailed(const QString& reason);
    static TranscriberError engine(const QString& message);
    static TranscriberError permissionDenied();
    static TranscriberError noResult();

    Kind kind() const { return m_kind; }
    // The locale, path, reason or message of the case.
    QString text() const { return m_text; }
    double seconds() const { return m_seconds; }
    QString description() const override;

private:
    TranscriberError(Kind kind, QString text = {}, double seconds = 0)
        : m_kind(kind), m_text(std::move(text)), m_seconds(seconds) {}

    Kind m_kind;
    QString m_text;
    double m_seconds;
};

// Speech-recognition permission: true only when granted.
QCoro::Task<bool> requestAuthorization();

// Whether the platform has a recogniser for `language` (this desktop has
// none unless a test installs one).
bool hasPlatformRecognizer(TranscriptionLanguage language);

// Language and on-device flag default to the stored preferences, read at
// the call. Throws TranscriberError, WhisperService::WhisperError or the
// PlatformError of a media file that cannot be read. A failed Whisper run
// falls back to the platform only where it has a recogniser: elsewhere the
// Whisper error stands.
QCoro::Task<Result> transcribeDetailed(QString filePath, std::optional<TranscriptionLanguage> language = {},
                                       std::optional<bool> onDeviceOnly = {}, Progress progress = {});
QCoro::Task<QString> transcribe(QString filePath, std::optional<TranscriptionLanguage> language = {},
                                std::optional<bool> onDeviceOnly = {}, Progress progress = {});

// Pieces, open for tests and benchmarks (blocking).

struct Chunks
{
    std::shared_ptr<TempFolder> folder; // "tavik-app-chunks-<UUID>", removed when the last holder goes
    QStringList files;                  // "chunk-<n>.m4a" in time order
};

// Cuts [0, duration) into pieces of chunkSeconds, all exported before any
// is used. A failed export removes the folder and throws.
Chunks splitIntoChunks(const QString& filePath, double duration);
// One piece as AAC in M4A. Throws chunkExportFailed.
void exportAudioChunk(const QString& filePath, double start, double end, const QString& outputPath);

} // namespace SpeechTranscriber
