#pragma once

#include "TavikApp/Services/AppLogService.h"

#include <QStringList>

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
