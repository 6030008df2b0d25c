#include "FakeSpeechRecognizer.h"

#include <QThread>
#include <thread>

class FakeRecognizer final : public SpeechRecognizer
{
public:
    explicit FakeRecognizer(std::shared_ptr<FakeSpeechRecognizer> owner) : m_owner(std::move(owner)) {}

    bool isAvailable() const override { return m_owner->available; }
    bool supportsOnDeviceRecognition() const override { return m_owner->supportsOnDevice; }

    std::shared_ptr<RecognitionTask> recognitionTask(const RecognitionRequest& request, ResultHandler handler) override
    {
        {
            QMutexLocker guard(&m_owner->m_lock);
            m_owner->m_requests.append(request);
        }
        const FakeSpeechRecognizer::Answer answer = m_owner->answer(request);
        std::thread([handler, answer] {
            QThread::msleep(5);
            handler(RecognitionResult{QStringLiteral("부분"), false}, std::nullopt);
            if (answer.error)
                handler(std::nullopt, answer.error);
            else
                handler(RecognitionResult{answer.text, true}, std::nullopt);
            handler(RecognitionResult{QStringLiteral("늦은 결과"), true}, std::nullopt);
        }).detach();
        return std::make_shared<RecognitionTask>();
    }

private:
    std::shared_ptr<FakeSpeechRecognizer> m_owner;
};

std::shared_ptr<FakeSpeechRecognizer> FakeSpeechRecognizer::install()
{
    auto fake = std::make_shared<FakeSpeechRecognizer>();
    SpeechRecognizerBackend::setInstance(fake);
    return fake;
}

void FakeSpeechRecognizer::uninstall()
{
    SpeechRecognizerBackend::setInstance(nullptr);
}

RecognitionError FakeSpeechRecognizer::noSpeech()
{
    return {QStringLiteral("kAFAssistantErrorDomain"), 1110, QStringLiteral("No speech detected")};
}

int FakeSpeechRecognizer::authorizationRequests() const
{
    QMutexLocker guard(&m_lock);
    return m_authorizationRequests;
}

QStringList FakeSpeechRecognizer::localesAsked() const
{
    QMutexLocker guard(&m_lock);
    return m_locales;
}

QList<RecognitionRequest> FakeSpeechRecognizer::requests() const
{
    QMutexLocker guard(&m_lock);
    return m_requests;
}

void FakeSpeechRecognizer::requestAuthorization(std::function<void(AuthorizationStatus)> answer)
{
    {
        QMutexLocker guard(&m_lock);
        ++m_authorizationRequests;
    }
    const AuthorizationStatus status = authorization;
    std::thread([answer, status] { answer(status); }).detach();
}

std::unique_ptr<SpeechRecognizer> FakeSpeechRecognizer::makeRecognizer(const QString& localeIdentifier)
{
    {
        QMutexLocker guard(&m_lock);
        m_locales.append(localeIdentifier);
    }
    if (!hasRecognizer)
        return nullptr;
    return std::make_unique<FakeRecognizer>(shared_from_this());
}
