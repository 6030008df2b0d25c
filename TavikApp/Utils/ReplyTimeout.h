#pragma once

#include <QNetworkReply>
#include <QPointer>
#include <memory>

// A bound on the whole of one reply of our own, however slowly its bytes
// come: once `ms` have passed since arm() the reply is aborted and the flag
// set, so a time-out can be told apart from a cancellation (Qt's transfer
// time-out reports both as "operation canceled", and only bounds silence).
// The time is kept by a timer and also read from Clock::now() at every step
// of bytes either way, so a test's FakeClock moves it too.
namespace ReplyTimeout {

std::shared_ptr<bool> arm(QNetworkReply* reply, int ms);

// Deletes the reply once the call is over, unless its manager took it first.
struct LaterDeletion
{
    QPointer<QNetworkReply> reply;
    ~LaterDeletion()
    {
        if (reply)
            reply->deleteLater();
    }
};

} // namespace ReplyTimeout
