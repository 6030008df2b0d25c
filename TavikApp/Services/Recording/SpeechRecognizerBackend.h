#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

// The platform's speech recogniser as the speech transcriber uses it:
// permission, a recogniser per locale, and file recognition whose outcome
// arrives through a handler, possibly several times, on any thread. Linux
// has no such service (no Korean model is packaged): the default backend
// grants permission and makes no recogniser. Tests install their own.

struct RecognitionRequest
{
    QString filePath;
    bool shouldReportPartialResults = false;
    bool requiresOnDeviceRecognition = false;
};

struct RecognitionResult
{
    QString formattedString; // of the best transcription
    bool isFinal = false;
};

struct RecognitionError
{
    QString domain;
    qint64 code = 0;
    QString description;
};

// A running recognition; dropping it lets it go.
class RecognitionTask
{
public:
    virtual ~RecognitionTask() = default;
};

class SpeechRecognizer
{
public:
    using ResultHandler =
        std::function<void(const std::optional<RecognitionResult>&, const std::optional<RecognitionError>&)>;

    virtual ~SpeechRecognizer() = default;
    virtual bool isAvailable() const = 0;
    virtual bool supportsOnDeviceRecognition() const = 0;
    virtual std::shared_ptr<RecognitionTask> recognitionTask(const RecognitionRequest& request,
                                                             ResultHandler handler) = 0;
};

class SpeechRecognizerBackend
{
public:
    enum class AuthorizationStatus { notDetermined, denied, restricted, authorized };

    virtual ~SpeechRecognizerBackend() = default;

    // Asks for permission; `answer` is called once, on any thread.
    virtual void requestAuthorization(std::function<void(AuthorizationStatus)> answer) = 0;
    // The recogniser of a locale ("ko-KR"), nullptr when there is none.
    virtual std::unique_ptr<SpeechRecognizer> makeRecognizer(const QString& localeIdentifier) = 0;

    // The installed backend; nullptr restores the platform's.
    static std::shared_ptr<SpeechRecognizerBackend> instance();
    static void setInstance(std::shared_ptr<SpeechRecognizerBackend> backend);
};
