// The Workspace accounts' token store in a process of its own (a process
// keeps the first session bus it meets, so a test without a Secret Service
// runs here). Modes:
//   state                 prints the connection snapshot
//   upsert EMAIL          stores a token for EMAIL
//   select EMAIL | disconnect EMAIL | disconnectAll
//   connect ORIGIN        connects an account against a stand-in for Google
//                         at ORIGIN, the browser answering with a code
// Prints one JSON line on stdout: {"ok", "error", ...}.
#include "TavikApp/Services/Workspace/GoogleWorkspaceSyncService.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrlQuery>
#include <cstdio>

namespace {

void print(const QJsonObject& object)
{
    std::printf("%s\n", QJsonDocument(object).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
}

QJsonObject describe(const GoogleWorkspaceConnectionState& state)
{
    QJsonArray accounts;
    for (const GoogleWorkspaceAccountState& account : state.accounts)
        accounts.append(account.accountEmail);
    return {{"ok", true}, {"status", state.status}, {"connected", state.isConnected}, {"accounts", accounts}};
}

QCoro::Task<QJsonObject> perform(GoogleWorkspaceSyncService* service, QStringList args)
{
    const QString mode = args.value(1);
    const QString value = args.value(2);
    if (mode == QLatin1String("state") || mode == QLatin1String("connect")) {
        GoogleWorkspaceConnectionState state;
        if (mode == QLatin1String("state"))
            state = co_await service->getConnectionState();
        else
            state = co_await service->connect();
        co_return describe(state);
    }
    if (mode == QLatin1String("upsert")) {
        GoogleStoredToken token;
        token.accessToken = QStringLiteral("ya29.child");
        token.accountEmail = value;
        token.expiresAtUtc = QDateTime::currentDateTimeUtc().addSecs(3600);
        co_await service->upsertToken(token);
    } else if (mode == QLatin1String("select")) {
        co_await service->selectAccount(value);
    } else if (mode == QLatin1String("disconnect")) {
        co_await service->disconnect(value);
    } else if (mode == QLatin1String("disconnectAll")) {
        co_await service->disconnectAll();
    }
    co_return QJsonObject{{"ok", true}};
}

QCoro::Task<void> run(QStringList args)
{
    auto* network = new QNetworkAccessManager(qApp);
    GoogleWorkspaceSyncService::Options options;
    if (args.value(1) == QLatin1String("connect")) {
        const QUrl origin(args.value(2));
        options.endpoints.authorization = origin.resolved(QUrl(QStringLiteral("/o/oauth2/v2/auth")));
        options.endpoints.token = origin.resolved(QUrl(QStringLiteral("/token")));
        options.endpoints.userInfo = origin.resolved(QUrl(QStringLiteral("/v1/userinfo")));
        options.receiverTimeoutMs = 10'000;
        options.openBrowser = [network](const QUrl& url) {
            const QUrlQuery query(url);
            QUrl redirect(query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
            redirect.setQuery(QStringLiteral("state=") + query.queryItemValue(QStringLiteral("state"))
                              + QStringLiteral("&code=child-code"));
            QNetworkReply* reply = network->get(QNetworkRequest(redirect));
            QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
            return true;
        };
    }
    GoogleWorkspaceSyncService service(network, options);
    QJsonObject outcome;
    try {
        outcome = co_await perform(&service, args);
    } catch (const GoogleWorkspaceFailure& failure) {
        outcome = {{"ok", false}, {"error", failure.description()}};
    }
    print(outcome);
    QCoreApplication::exit(0);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTimer::singleShot(0, [] { run(QCoreApplication::arguments()); });
    return app.exec();
}
