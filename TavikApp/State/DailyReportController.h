#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <optional>

class AIService;
class AppState;
class CalendarService;
class ScheduledJob;

// The daily report of the central state: the day's report through the AI
// (generateDailySummary), the automatic run on the chosen weekdays
// (checkAndFireAutoReport), and what the report screens show. Main thread;
// every operation can be called directly. Made and owned by the AppState,
// whose record context and settings it reads.
class DailyReportController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(std::optional<QString> lastSummaryMarkdown READ lastSummaryMarkdown NOTIFY lastSummaryMarkdownChanged)
    Q_PROPERTY(std::optional<QString> lastSummaryFailure READ lastSummaryFailure NOTIFY lastSummaryFailureChanged)
    Q_PROPERTY(std::optional<QDateTime> lastAutoReportAt READ lastAutoReportAt NOTIFY lastAutoReportAtChanged)

public:
    enum class ReportOutcome { noContext, noKey, nothingToReport, failed, report };
    Q_ENUM(ReportOutcome)

    static const QString reportNoKeyText;
    static const QString reportNothingText;
    static const QString reportFailedText;

    // Not owned; without a calendar the report reads CalendarService::shared().
    DailyReportController(AppState& state, AIService& ai, CalendarService* calendar);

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
    // The repeating 60 s check ("AppState.autoReportTimer", which also checks
    // the memo targets) and one check at the next turn
    // ("AppState.autoReportNow"); stopAutoReportTimer ends the first.
    void installAutoReportTriggers();
    void stopAutoReportTimer();
    // "Sun" 1 to "Sat" 7, exact codes; none known: Monday to Friday.
    static QSet<int> autoReportWeekdays(const QString& days);

Q_SIGNALS:
    // Emitted after each assignment, also of an equal value.
    void lastSummaryMarkdownChanged();
    void lastSummaryFailureChanged();
    void lastAutoReportAtChanged();

private:
    void finishReport(const QString& text, bool isReport);
    CalendarService& calendar() const;
    static QCoro::Task<void> runAutoReport(QPointer<DailyReportController> self, QDateTime dayStart);

    AppState& m_state;
    AIService& m_ai;
    QPointer<CalendarService> m_calendar;
    QPointer<ScheduledJob> m_autoReportTimer;
    std::optional<QString> m_lastSummaryMarkdown;
    std::optional<QString> m_lastSummaryFailure;
    bool m_holdsReport = false;
    std::optional<QDateTime> m_lastAutoReportAt;
    std::optional<QDateTime> m_lastAutoReportFiredFor;
    std::optional<QDateTime> m_lastAutoReportAttemptAt;
};
