#pragma once

#include "TavikApp/State/RunningApplications.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <chrono>
#include <optional>

class AppState;
class ApiService;
class RecordContext;
class ScheduledJob;
struct ChatEventPayload;
struct EmailEventPayload;
struct GWSDocPayload;
struct JiraCommentPayload;
struct JiraIssuePayload;
struct OfficeDocEntry;
struct WebCalendarEventPayload;

// The captures and notices of the central state: the chat, Jira, e-mail,
// calendar and document captures of the event intake with the debounced
// save they share, the Office document scan (CaptureController.cpp), the
// in-app notifications and the memo target alarms
// (CaptureController+Notices.cpp). Main thread; without a record context of
// the state each does nothing. Made and owned by the AppState.
class CaptureController : public QObject
{
    Q_OBJECT

public:
    // Not owned; without an API client the Jira task push goes to
    // ApiService::shared(), without a provider no application runs.
    CaptureController(AppState& state, ApiService* api, RunningApplicationsProvider runningApplications);

    // Called by the intake while tracking is enabled.
    void persistChatMessage(const ChatEventPayload& payload, const QDateTime& at);
    // Saved at once; may make the issue's one task.
    void persistJiraIssue(const JiraIssuePayload& payload, const QDateTime& at);
    void persistJiraComment(const JiraCommentPayload& payload, const QDateTime& at);
    void persistEmailMessage(const EmailEventPayload& payload, const QDateTime& at);
    void persistWebCalendarEvent(const WebCalendarEventPayload& payload);
    void persistGWSDoc(const GWSDocPayload& payload);
    void persistOfficeDoc(const OfficeDocEntry& entry);

    // The captures' save ("AppState.batchedSave"): saveDebounce after the
    // last capture, and no later than saveAtLeastEvery after the first one
    // still unsaved, so a stream that never pauses is saved too.
    void scheduleBatchedSave();
    // Saves the state's context now, the debounce's captures with it; false
    // when that failed (logged).
    bool saveNow();
    // The debounce ends without a save: the caller saves (the stop).
    void cancelBatchedSave();
    static constexpr std::chrono::milliseconds saveDebounce{200};
    static constexpr std::chrono::milliseconds saveAtLeastEvery{1000};

    // Bundle identifier (exact) to document kind.
    static const QMap<QString, QString>& officeApps();
    static constexpr double officeScanSeconds = 60;
    // One scan of the Office documents in use.
    void scanOfficeDocs();
    // The scan every 60 s ("AppState.officeDocTimer") and one now;
    // stopOfficeScanTimer ends the repeating one.
    void installOfficeScanTrigger();
    void stopOfficeScanTimer();

    void markNotificationRead(const QUuid& id);
    void markAllNotificationsRead();
    void deleteNotification(const QUuid& id);
    void checkMemoTargets();
    static inline const QString memoTargetKind = QStringLiteral("memo-target");

private:
    static QCoro::Task<void> runOfficeScan(QPointer<CaptureController> self, QDateTime since,
                                           QMap<QString, QString> apps, std::optional<QString> frontmost);
    ApiService& backendClient() const;
    RecordContext* context() const;

    AppState& m_state;
    ApiService* m_api = nullptr;
    RunningApplicationsProvider m_runningApplications;
    QPointer<ScheduledJob> m_batchedSave;
    QPointer<ScheduledJob> m_officeDocTimer;
    std::optional<QDateTime> m_unsavedSince;
    bool m_officeScanInFlight = false;
};
