#include "SpeechRecognizerBackend.h"

#include <mutex>

namespace {

class LinuxSpeechRecognizerBackend final : public SpeechRecognizerBackend
{
public:
    void requestAuthorization(std::function<void(AuthorizationStatus)> answer) override
    {
        answer(AuthorizationStatus::authorized);
    }

    std::unique_ptr<SpeechRecognizer> makeRecognizer(const QString&) override { return nullptr; }
};

std::mutex installedLock;
std::shared_ptr<SpeechRecognizerBackend> installed;

} // namespace

std::shared_ptr<SpeechRecognizerBackend> SpeechRecognizerBackend::instance()
{
    std::lock_guard guard(installedLock);
    if (!installed)
        installed = std::make_shared<LinuxSpeechRecognizerBackend>();
    return installed;
}

void SpeechRecognizerBackend::setInstance(std::shared_ptr<SpeechRecognizerBackend> backend)
{
    std::shared_ptr<SpeechRecognizerBackend> previous;
    std::lock_guard guard(installedLock);
    previous = std::exchange(installed, std::move(backend));
}
