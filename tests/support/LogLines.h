#pragma once

#include "TavikApp/Services/Diagnostics/AppLogService.h"
#include "TavikAppCore/Support/SecretRedaction.h"

#include <QJsonObject>
#include <QStringList>

// The free-text log lines (VQLog) filed so far and not uploaded. Tests keep
// them queued by pointing the log service at a TestBackend that refuses.
// The service trims each text and strips what looks like a secret when it
// files it (asFiled).
namespace LogLines {

// A line as the log service files it.
inline QString asFiled(const QString& line)
{
    return SecretRedaction::redact(line).trimmed();
}

inline QStringList messages(const QString& startingWith = {})
{
    QStringList out;
    for (const QJsonObject& entry : AppLogService::Testing::pendingEntries()) {
        const QString message = entry.value(QStringLiteral("message")).toString();
        if (entry.value(QStringLiteral("source")).toString() == QStringLiteral("VQLog")
            && message.startsWith(startingWith))
            out.append(message);
    }
    return out;
}

} // namespace LogLines
