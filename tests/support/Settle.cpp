#include "Settle.h"

#include "TestBackend.h"
#include "TestWait.h"

#include "TavikApp/Services/AppLogService.h"
#include "TavikApp/Services/CloudDataSyncService.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace Settle {

bool pushes(std::initializer_list<const TestBackend*> servers)
{
    const QList<const TestBackend*> all(servers);
    return TestWait::until([&all] {
        if (CloudDataSyncService::pushesPending() || AppLogService::Testing::busy())
            return false;
        for (const TestBackend* server : all) {
            if (server->inFlight() > 0)
                return false;
        }
        return true;
    });
}

void posted()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

namespace {

// Processes whose parent is this one, zombies included, from /proc.
int childCount()
{
    const QByteArray self = QByteArray::number(qint64(::getpid()));
    int count = 0;
    const QStringList pids = QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : pids) {
        if (!pid.front().isDigit())
            continue;
        QFile stat(u"/proc/"_s + pid + u"/stat"_s);
        if (!stat.open(QIODevice::ReadOnly))
            continue; // gone meanwhile
        // "pid (name) state ppid ...": the name may hold spaces and parentheses.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (rest.size() > 1 && rest.at(1) == self)
            ++count;
    }
    return count;
}

} // namespace

bool children()
{
    return TestWait::until([] { return childCount() == 0; });
}

bool network(const QNetworkAccessManager& network)
{
    return TestWait::until([&network] { return network.findChildren<QNetworkReply*>().isEmpty(); });
}

Replies::Replies(QNetworkAccessManager& network)
{
    connect(&network, &QNetworkAccessManager::finished, this, [this] { ++m_ended; });
}

} // namespace Settle
