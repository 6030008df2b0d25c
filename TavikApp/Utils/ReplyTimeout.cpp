#include "ReplyTimeout.h"

#include <QTimer>

namespace ReplyTimeout {

std::shared_ptr<bool> arm(QNetworkReply* reply, int ms)
{
    auto timedOut = std::make_shared<bool>(false);
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, reply, [reply, timedOut] {
        *timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, timer, &QTimer::stop);
    timer->start(ms);
    return timedOut;
}

} // namespace ReplyTimeout
