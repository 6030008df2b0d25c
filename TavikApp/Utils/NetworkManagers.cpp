#include "NetworkManagers.h"

#include <QCoreApplication>
#include <QList>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QThread>

namespace {

QList<QPointer<QNetworkAccessManager>>& made()
{
    static auto* managers = new QList<QPointer<QNetworkAccessManager>>; // read at the very end
    return *managers;
}

} // namespace

namespace NetworkManagers {

QNetworkAccessManager* make(QObject* parent)
{
    Q_ASSERT(QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread());
    auto* manager = new QNetworkAccessManager(parent);
    made().removeAll(nullptr);
    made().append(manager);
    return manager;
}

void endAll()
{
    const QList<QPointer<QNetworkAccessManager>> managers = std::exchange(made(), {});
    for (const QPointer<QNetworkAccessManager>& manager : managers)
        delete manager.data();
}

} // namespace NetworkManagers
