// The sign-in session of a process of its own. Modes:
//   restore                   prints the session it restored
//   apply TOKEN EMAIL         applies a sign-in result, prints the outcome and
//                             the messages of the log records it queued
//   crash TOKEN EMAIL         installs the crash capture, applies, then throws
// Prints one JSON line on stdout.
#include "TavikApp/Services/Diagnostics/AppLogService.h"
#include "TavikApp/Services/Diagnostics/CrashLogger.h"
#include "TavikApp/Services/SignIn/GoogleIdToken.h"
#include "TavikApp/Services/SignIn/ZadeAuthSession.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <cstdio>
#include <stdexcept>

namespace {

void print(const QJsonObject& object)
{
    std::printf("%s\n", QJsonDocument(object).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
}

QCoro::Task<void> run(QStringList args)
{
    const QString mode = args.value(1);
    ZadeAuthSession& session = ZadeAuthSession::shared();
    co_await session.restore();
    if (mode == QLatin1String("restore")) {
        const GoogleStoredAuthSession held = session.session();
        print({{"authenticated", session.isAuthenticated()},
               {"token", held.idToken},
               {"refreshToken", held.refreshToken.value_or(QString())},
               {"email", held.email.value_or(QString())}});
        QCoreApplication::exit(0);
        co_return;
    }
    const QString token = args.value(2);
    GoogleSignInResult result;
    result.idToken = token;
    result.email = args.value(3);
    result.idTokenExpiresAt = GoogleIdToken::readClaims(token).expiresAt.value_or(QDateTime());
    const bool applied = co_await session.apply(result);
    if (mode == QLatin1String("crash")) {
        // From an event, as an uncaught exception of the program would come.
        QTimer::singleShot(0, [] { throw std::runtime_error("boom"); });
        co_return;
    }
    QJsonArray records;
    for (const QJsonObject& entry : AppLogService::Testing::pendingEntries())
        records.append(entry.value(QLatin1String("message")));
    print({{"applied", applied},
           {"saveFailed", session.saveFailed()},
           {"token", session.accessToken()},
           {"records", records}});
    QCoreApplication::exit(0);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (QCoreApplication::arguments().value(1) == QLatin1String("crash"))
        CrashLogger::install();
    QTimer::singleShot(0, [] { run(QCoreApplication::arguments()); });
    return app.exec();
}
