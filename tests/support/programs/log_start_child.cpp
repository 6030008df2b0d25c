// Calls AppLogService::start() before the application object exists, then
// again after; prints "before=<records queued> after=<records queued>".
#include "TavikApp/Services/Diagnostics/AppLogService.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char* argv[])
{
    AppLogService::start();
    const qsizetype before = AppLogService::Testing::pendingCount();
    QCoreApplication app(argc, argv);
    AppLogService::start();
    std::printf("before=%lld after=%lld\n", qlonglong(before), qlonglong(AppLogService::Testing::pendingCount()));
    return 0;
}
