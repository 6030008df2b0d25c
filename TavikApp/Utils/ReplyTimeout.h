#pragma once

#include <QNetworkReply>
#include <QPointer>
#include <memory>

// A bound on one reply of our own: after `ms` the reply is aborted and the
// flag set, so a time-out can be told apart from a cancellation (Qt's
// transfer time-out reports both as "operation canceled").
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
