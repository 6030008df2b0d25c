// What the two halves of the log service share: the record, the in-memory
// queue, and the making and encoding of records (AppLogService.cpp), which
// the upload machinery (AppLogService+Upload.cpp) sends.
#pragma once

#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QString>
#include <QUuid>
#include <optional>

namespace AppLogQueue {

struct Record
{
    QUuid id;
    QString level;
    QString category;
    QString source;
    QString message;
    std::optional<QString> detail;
    QString appVersion;
    QString metadataJson;
    QDateTime createdAt; // whole seconds, UTC
};

// The queue and its state. `gate` is held only for short list operations:
// never across a request, never while a record is being made.
struct Queue
{
    QMutex gate;
    bool started = false;
    QList<Record> pending;
    bool flushInFlight = false;
    // The last upload reached no intake that took it: new records wait for
    // the timer or flush() instead of each sending the oldest 50 again.
    bool unreachable = false;
};

// The one queue of the process.
Queue& queue();

// The record of one call: its texts trimmed, cut and redacted, stamped with
// a new id and the current whole second.
Record makeRecord(const QString& level, const QString& category, const QString& source, const QString& message,
                  const std::optional<QString>& detail, const QString& appVersion, const QString& metadataJson);
// The device fields of every record, worked out once per process.
QString currentAppVersion();
QString buildMetadataJson();
// The intake's request body for `batch`.
QByteArray encodeRequest(const QList<Record>& batch);
// A record was queued: an upload starts unless the intake was unreachable.
void recordQueued();

} // namespace AppLogQueue
