#pragma once

#include <QJsonObject>
#include <QList>
#include <QNetworkRequest>
#include <QString>
#include <functional>
#include <optional>

class ZadeAuthSession;

// The program's one diagnostics channel. Every record is kept in a bounded
// in-memory queue (500, oldest dropped) and uploaded to the backend's
// "app-logs" intake in batches of at most 50, one upload at a time, after
// each new record and every 30 s once started. After an upload that reached
// no intake (refused, unanswered, an error status), only the timer and
// flush() upload until one gets through. Nothing is written to a file.
//
// Every operation may be called from any thread and returns at once. Texts
// are trimmed, cut and stripped of secrets (SecretRedaction) when a record
// is made.
class AppLogService
{
public:
    // Starts the 30 s upload timer and files the start record; later calls do
    // nothing. Refused (not started, a developer trace line) before the
    // application object exists, whose event loop runs the timer.
    static void start();

    static void logEvent(const QString& source, const QString& message, const std::optional<QString>& detail);
    static void logClientError(const QString& source, const QString& message, const std::optional<QString>& detail);
    static void logInterfaceError(const QString& source, const QString& message, const std::optional<QString>& detail);
    // Message "HTTP <code>: <message>"; level "Error" from 500 on, else "Warning".
    static void logApiError(const QString& source, qint64 statusCode, const QString& message,
                            const std::optional<QString>& detail);

    // Starts one upload of the oldest records, as a new record or the timer does.
    static void flush();
    // Ends the upload thread for good, an upload in flight with it (its
    // records stay queued, unsent); later records are only queued. For the
    // end of the process, before its static destruction. Main thread.
    static void stop();

    // What an upload needs beside the record itself: the request with its
    // URL and user headers, and the device fields of a record. Making it
    // reads the user defaults and the system: not for a terminate handler.
    struct PreparedUpload
    {
        QNetworkRequest request;
        QString appVersion;
        QString metadataJson;
    };
    static PreparedUpload prepareImmediateUpload();

    // Sends one client-error record at once, bypassing the queue and its lock,
    // and waits at most `timeoutMs` for the answer. For the uncaught-exception
    // hook: the queue dies with the process, and its lock may be held by the
    // very frame that threw. Reads nothing but `prepared` and the clock.
    // True when the backend accepted the record.
    static bool sendClientErrorNow(const PreparedUpload& prepared, const QString& source, const QString& message,
                                   int timeoutMs);

    // Inspection for tests.
    struct Testing
    {
        // The queued records, oldest first, as they would be uploaded.
        static QList<QJsonObject> pendingEntries();
        static qsizetype pendingCount();
        static void clear();
        // An upload is in flight or about to start.
        static bool busy();
        // Takes the next batch as an upload does (and gives it back): whether
        // it shares storage with the queue, which the loggers keep changing.
        static bool batchSharesQueueStorage();
        // Runs `body` with the queue's lock held.
        static void runHoldingGate(const std::function<void()>& body);
        // The session whose fresh token the uploads carry in place of the
        // shared one (none: the shared one again). Main thread.
        static void useSession(ZadeAuthSession* session);
    };
};
