#pragma once

#include <QCoro/QCoroTask>
#include <memory>

// Whether the program may record the microphone. Linux asks no such
// permission: the default answers "authorised". Tests stand in others.
class MicrophoneAccess
{
public:
    enum class Status { notDetermined, restricted, denied, authorized, unknown };

    virtual ~MicrophoneAccess() = default;

    // The current status, without asking.
    virtual Status authorizationStatus() = 0;
    // Asks the user once; true when granted.
    virtual QCoro::Task<bool> requestAccess() = 0;

    // The platform's: always authorised.
    static std::shared_ptr<MicrophoneAccess> platform();
};
