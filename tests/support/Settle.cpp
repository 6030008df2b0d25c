#include "Settle.h"

#include "TestBackend.h"
#include "TestWait.h"

#include "TavikApp/Services/AppLogService.h"
#include "TavikApp/Services/CloudDataSyncService.h"

#include <QList>
#include <QNetworkAccessManager>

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

Replies::Replies(QNetworkAccessManager& network)
{
    connect(&network, &QNetworkAccessManager::finished, this, [this] { ++m_ended; });
}

} // namespace Settle
