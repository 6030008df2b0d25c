#pragma once

#include "TavikAppCore/Services/ActiveTaskController.h"
#include "TavikAppCore/Services/ActivityTrackerLogic.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUuid>
#include <memory>
#include <optional>

class RecordContext;
class RecordStore;

// Daily report
#include <QPointer>
#include <QSet>
#include <QCoro/QCoroTask>
class AIService;
class CalendarService;
class ScheduledJob;
class SettingsModel;
// end daily report

// The one central state of the main thread. Built idle: a tracker with the
// default tracking settings, an active-task controller with an empty
// context, no record context, no timer, no socket. The application delegate
// attaches it to the record store and starts it at launch and stops it at
// quit; the screens and the status item read it and call its actions.
//
// What stands here is what the shell needs of it: attachment, start and
// stop, the active task's published values, and the extension's reload
// command. The settings, journal, socket, timers and the focus sessions of
// the active task come with the central state's own parts.
class AppState : public QObject
{
    Q_OBJECT

public:
    explicit AppState(QObject* parent = nullptr);
    ~AppState() override;

    // A new record context of its own on `store`, replacing any earlier one.
    void attach(RecordStore& store);
    RecordContext* recordContext() const { return m_context.get(); }

    void start();
    // Saves the tracker's open session as a last activity session.
    void stop();
    bool isStarted() const { return m_started; }

    const ActivityTrackerLogic& tracker() const { return m_tracker; }
    const ActiveTaskController& activeTaskController() const { return m_activeTask; }

    // The active task, absent when none; changed only on the main thread.
    std::optional<QUuid> activeTaskId() const { return m_activeTaskId; }
    std::optional<QDateTime> activeTaskStartedAt() const { return m_activeTaskStartedAt; }
    // The time recorded today for the active task before it was started
    // (today's linked activity sessions, overlaps once); 0 when none.
    double activeTaskPriorSecondsToday() const { return m_activeTaskPriorSecondsToday; }

    // Starts `taskId` now (absent: stops the active task) and remembers it
    // in the user defaults "activeTaskId" and "activeTaskStartedAt".
    void setActiveTask(const std::optional<QUuid>& taskId);

    // Writes the host command file "command.json" in the support folder:
    // {"type": "reload", "requestedAt": <now>}, atomically. The outcome goes
    // to lastExtensionReloadAt or extensionReloadError and the log.
    void requestChromeExtensionReload();
    std::optional<QDateTime> lastExtensionReloadAt() const { return m_lastExtensionReloadAt; }
    std::optional<QString> extensionReloadError() const { return m_extensionReloadError; }

    static inline const QString activeTaskIdKey = QStringLiteral("activeTaskId");
    static inline const QString activeTaskStartedAtKey = QStringLiteral("activeTaskStartedAt");
    static inline const QString commandFileName = QStringLiteral("command.json");
    static const QString extensionReloadFailedMessage;

Q_SIGNALS:
    // Emitted after each assignment, also of an equal value.
    void activeTaskIdChanged();
    void activeTaskStartedAtChanged();
    void activeTaskPriorSecondsTodayChanged();
    void extensionReloadChanged();

private:
    double secondsToday(const QUuid& taskId, const QDateTime& now) const;
    void saveActivitySession(const ActivitySession& session);

    ActivityTrackerLogic m_tracker;
    ActiveTaskController m_activeTask;
    std::unique_ptr<RecordContext> m_context;
    bool m_started = false;

    std::optional<QUuid> m_activeTaskId;
    std::optional<QDateTime> m_activeTaskStartedAt;
    double m_activeTaskPriorSecondsToday = 0;

    std::optional<QDateTime> m_lastExtensionReloadAt;
    std::optional<QString> m_extensionReloadError;

    // Daily report: the day's report through the AI (generateDailySummary),
    // the automatic run on the chosen weekdays (checkAndFireAutoReport),
    // and what the report screen shows. Main thread; every operation can be
    // called directly.
    Q_PROPERTY(std::optional<QString> lastSummaryMarkdown READ lastSummaryMarkdown NOTIFY lastSummaryMarkdownChanged)
    Q_PROPERTY(std::optional<QString> lastSummaryFailure READ lastSummaryFailure NOTIFY lastSummaryFailureChanged)
    Q_PROPERTY(std::optional<QDateTime> lastAutoReportAt READ lastAutoReportAt NOTIFY lastAutoReportAtChanged)

public:
    enum class ReportOutcome { noContext, noKey, nothingToReport, failed, report };
    Q_ENUM(ReportOutcome)

    static const QString reportNoKeyText;
    static const QString reportNothingText;
    static const QString reportFailedText;

    // The last report as the AI wrote it, or the failure text of the last run
    // when no report is held.
    std::optional<QString> lastSummaryMarkdown() const { return m_lastSummaryMarkdown; }
    // The failure text of the last run while an earlier report is kept in
    // lastSummaryMarkdown; absent after a run that wrote one.
    std::optional<QString> lastSummaryFailure() const { return m_lastSummaryFailure; }
    // When the last automatic run brought a report.
    std::optional<QDateTime> lastAutoReportAt() const { return m_lastAutoReportAt; }

    // Reads the work day's evidence (the calendar first, then the store in
    // one go), asks the AI and publishes the report or a failure text.
    QCoro::Task<ReportOutcome> generateDailySummary();
    // One check of the automatic report: at most one run per calendar day,
    // from the set time to 90 minutes after it, on the chosen weekdays. A run
    // whose AI request failed gives the day back, tried again at most every
    // 10 minutes.
    void checkAndFireAutoReport();
    // The repeating 60 s check ("AppState.autoReportTimer") and one check at
    // the next turn ("AppState.autoReportNow"); stopAutoReportTimer ends the first.
    void installAutoReportTriggers();
    void stopAutoReportTimer();
    // "Sun" 1 to "Sat" 7, exact codes; none known: Monday to Friday.
    static QSet<int> autoReportWeekdays(const QString& days);
    // Not owned; without one the report reads CalendarService::shared().
    void setCalendarService(CalendarService* calendar);

Q_SIGNALS:
    // Emitted after each assignment, also of an equal value.
    void lastSummaryMarkdownChanged();
    void lastSummaryFailureChanged();
    void lastAutoReportAtChanged();

private:
    void finishReport(const QString& text, bool isReport);
    std::shared_ptr<SettingsModel> reportSettingsModel();
    static QCoro::Task<void> runAutoReport(QPointer<AppState> self, QDateTime dayStart);

    std::optional<QString> m_lastSummaryMarkdown;
    std::optional<QString> m_lastSummaryFailure;
    bool m_holdsReport = false;
    std::optional<QDateTime> m_lastAutoReportAt;
    std::optional<QDateTime> m_lastAutoReportFiredFor;
    std::optional<QDateTime> m_lastAutoReportAttemptAt;
    QPointer<ScheduledJob> m_autoReportTimer;
    QPointer<CalendarService> m_calendar;

    // The AI members shared with the AI automation, declared as it declares
    // them (keep one copy when both are in).
    Q_PROPERTY(bool isAIBusy READ isAIBusy NOTIFY isAIBusyChanged)

public:
    void setAIService(AIService* service);
    bool isAIBusy() const { return m_aiJobs > 0; }

Q_SIGNALS:
    void isAIBusyChanged();

private:
    friend class AIJobGuard;
    AIService& aiService();
    QPointer<AIService> m_aiService;
    int m_aiJobs = 0;
    // end daily report
};
