#pragma once

#include "TavikApp/Services/Recording/SpeechRecognizerBackend.h"

#include <QList>
#include <QMutex>
#include <QStringList>
#include <functional>
#include <memory>

// A platform speech recogniser for tests, installed as the backend by
// install() until uninstall(). Each recognition answers from `answer`,
// asked on the main thread when the request arrives (the file still
// exists then); the answer is delivered from another thread, after a
// partial result, and followed by a late call that must be ignored.
class FakeSpeechRecognizer : public SpeechRecognizerBackend, public std::enable_shared_from_this<FakeSpeechRecognizer>
{
public:
    struct Answer
    {
        QString text;
        std::optional<RecognitionError> error;
    };

    static std::shared_ptr<FakeSpeechRecognizer> install();
    static void uninstall();
    // The no-speech error of the platform.
    static RecognitionError noSpeech();

    AuthorizationStatus authorization = AuthorizationStatus::authorized;
    bool hasRecognizer = true;
    bool available = true;
    bool supportsOnDevice = true;
    std::function<Answer(const RecognitionRequest&)> answer = [](const RecognitionRequest&) {
        return Answer{QStringLiteral("인식된 문장"), std::nullopt};
    };

    int authorizationRequests() const;
    QStringList localesAsked() const;
    QList<RecognitionRequest> requests() const;

    void requestAuthorization(std::function<void(AuthorizationStatus)> answer) override;
    std::unique_ptr<SpeechRecognizer> makeRecognizer(const QString& localeIdentifier) override;

private:
    friend class FakeRecognizer;
    mutable QMutex m_lock;
    int m_authorizationRequests = 0;
    QStringList m_locales;
    QList<RecognitionRequest> m_requests;
};
