#include "support/Settle.h"
#include "support/TempHome.h"
#include "support/TestBackend.h"

#include "TavikApp/Services/Diagnostics/AppLogService.h"
#include "TavikApp/Services/Sync/CloudDataSyncService.h"

#include <QNetworkAccessManager>
#include <QTest>

// A program of its own: the chains it leaves behind never end.
class TestPushPlaces : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void chainsOfAGoneClientHoldNoPlace();
};

// A request whose network manager is deleted never ends, nor does its
// chain; the chains running at once are bounded, and such chains must not
// keep a later client's pushes from starting.
void TestPushPlaces::chainsOfAGoneClientHoldNoPlace()
{
    TempHome home;
    TestBackend logIntake;
    logIntake.setRefusing(true);
    qputenv("TAVIK_APP_API_BASE_URL", logIntake.baseUrl().toEncoded());
    TestBackend holding;
    holding.setDefaultAnswer({.hang = true});
    {
        QNetworkAccessManager network;
        ApiService api(&network, holding.baseUrl(), ApiService::TokenSource{});
        for (int i = 0; i < 40; ++i)
            CloudDataSyncService::deleteTask(QUuid::createUuid(), api);
        QTRY_COMPARE(CloudDataSyncService::Testing::chainsStarted(), CloudDataSyncService::maxRunningChains);
        QTRY_VERIFY(holding.requestCount() > 0);
    }

    TestBackend answering;
    answering.setDefaultAnswer({.status = 204});
    QNetworkAccessManager network;
    ApiService api(&network, answering.baseUrl(), ApiService::TokenSource{});
    CloudDataSyncService::deleteTask(QUuid::createUuid(), api);
    QTRY_COMPARE(answering.requestCount(), 1);
    QTRY_VERIFY(Settle::network(network));
    QTRY_VERIFY(!AppLogService::Testing::busy());
}

QTEST_MAIN(TestPushPlaces)
#include "test_push_places.moc"
