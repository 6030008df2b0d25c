#include "CoroTurn.h"

#include <QCoro/QCoroSignal>

QCoro::Task<void> CoroTurn::acquire()
{
    while (m_held)
        co_await qCoro(this, &CoroTurn::released);
    m_held = true;
}

void CoroTurn::release()
{
    m_held = false;
    QMetaObject::invokeMethod(
        this, [this] { Q_EMIT released(); }, Qt::QueuedConnection);
}
