#include "ReplyTimeout.h"

#include "TavikAppCore/Support/Clock.h"

#include <QDateTime>
#include <QTimer>

namespace ReplyTimeout {

std::shared_ptr<bool> arm(QNetworkReply* reply, int ms)
{
    auto timedOut = std::make_shared<bool>(false);
    const auto expire = [reply, timedOut] {
        if (*timedOut || reply->isFinished())
            return;
        *timedOut = true;
        reply->abort();
    };
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, reply, expire);
    QObject::connect(reply, &QNetworkReply::finished, timer, &QTimer::stop);
    timer->start(ms);

    const QDateTime deadline = Clock::now().addMSecs(ms);
    const auto check = [reply, deadline, expire] {
        // Queued: aborting inside the reply's own signal makes it report twice.
        if (Clock::now() >= deadline)
            QMetaObject::invokeMethod(reply, expire, Qt::QueuedConnection);
    };
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, check);
    QObject::connect(reply, &QNetworkReply::uploadProgress, reply, check);
    return timedOut;
}

} // namespace ReplyTimeout
