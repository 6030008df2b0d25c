#include "MicrophoneAccess.h"

namespace {

class OpenMicrophone final : public MicrophoneAccess
{
public:
    Status authorizationStatus() override { return Status::authorized; }
    QCoro::Task<bool> requestAccess() override { co_return true; }
};

} // namespace

std::shared_ptr<MicrophoneAccess> MicrophoneAccess::platform()
{
    static const std::shared_ptr<MicrophoneAccess> open = std::make_shared<OpenMicrophone>();
    return open;
}
