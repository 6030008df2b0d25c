#pragma once

#include "RunTask.h"

#include "TavikApp/Services/Diagnostics/AppLogService.h"
#include "TavikApp/Services/Calendar/Meeting.h"

#include <QStringList>

// Helpers of the calendar tests.
namespace CalendarTesting {

// Runs one of the reader's calls to its end; a call that does not end, or
// fails, ends the test binary (the reader never throws to its callers).
template <typename T>
RunTask::Value<T> finish(QCoro::Task<T> task)
{
    // Beyond the store's own bound: the first call may start its daemons.
    auto outcome = RunTask::run(std::move(task), 30000);
    if (!outcome.finished || !outcome.value)
        qFatal("calendar call %s", outcome.finished ? outcome.what().constData() : "did not finish");
    return *outcome.value;
}

// The free-text lines (VQLog) queued with the log service since the last clear.
inline QStringList queuedLogLines()
{
    QStringList out;
    for (const QJsonObject& entry : AppLogService::Testing::pendingEntries()) {
        if (entry.value(QStringLiteral("source")).toString() == QStringLiteral("VQLog"))
            out.append(entry.value(QStringLiteral("message")).toString());
    }
    return out;
}

} // namespace CalendarTesting
