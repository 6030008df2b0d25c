// Throws std::runtime_error("boom") that nothing catches, after installing
// the crash capture. Modes: "main" (from an event of the main loop),
// "thread" (from a plain std::thread), "locked" (with the log queue's lock
// held), "secrets" (a reason full of credentials), "identity-later" (the
// user defaults change behind the identity's back after install()),
// "identity-signed-in" (a Google sign-in through CommunityIdentity).
#include "TavikApp/Services/Diagnostics/AppLogService.h"
#include "TavikApp/Services/Community/CommunityIdentity.h"
#include "TavikApp/Services/Diagnostics/CrashLogger.h"
#include "TavikApp/Utils/UserDefaults.h"

#include <QCoreApplication>
#include <QTimer>
#include <stdexcept>
#include <thread>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    CrashLogger::install();
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray("main");
    if (mode == "thread") {
        std::thread thread([] { throw std::runtime_error("boom"); });
        thread.join();
    } else if (mode == "locked") {
        AppLogService::Testing::runHoldingGate([] { throw std::runtime_error("boom"); });
    } else if (mode == "secrets") {
        QTimer::singleShot(0, [] {
            throw std::runtime_error("refresh failed: Authorization: Bearer crash-bearer-1\n"
                                     R"({"refresh_token": "crash-json-2"} password=crash-prose-3)");
        });
    } else {
        if (mode == "identity-later") {
            UserDefaults::setString(QStringLiteral("loginMode"), QStringLiteral("google"));
            UserDefaults::setString(QStringLiteral("loggedInEmail"), QStringLiteral("later@example.com"));
        } else if (mode == "identity-signed-in") {
            CommunityIdentity::startGoogle(QStringLiteral("later@example.com"), QStringLiteral("Later"));
        }
        QTimer::singleShot(0, [] { throw std::runtime_error("boom"); });
    }
    return app.exec();
}
