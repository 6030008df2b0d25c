// Throws std::runtime_error("boom") that nothing catches, after installing
// the crash capture. Modes: "main" (from an event of the main loop),
// "thread" (from a plain std::thread), "locked" (with the log queue's lock held).
#include "TavikApp/Services/AppLogService.h"
#include "TavikApp/Services/CrashLogger.h"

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
    } else {
        QTimer::singleShot(0, [] { throw std::runtime_error("boom"); });
    }
    return app.exec();
}
