#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <memory>

class AppState;
class ApiService;
class WorkPunchModel;

// The event intake of the central state and what the user's day is clocked
// by: the work punches (EventIntakeController+Punches.cpp). Main thread;
// without a record context of the state each does nothing. Made and owned by
// the AppState.
class EventIntakeController : public QObject
{
    Q_OBJECT

public:
    // Not owned; without an API client the pushes go to ApiService::shared().
    EventIntakeController(AppState& state, ApiService* api);

    // --- Work punches ---
    // The open punch that began in the current work day, or none.
    std::shared_ptr<WorkPunchModel> openPunchToday();
    // Nothing while a punch of the current work day is open.
    void punchIn();
    // Closes the latest open punch, also one left open by an earlier work
    // day, pushes it and starts the daily summary on the next turn
    // ("AppState.dailySummaryAfterPunchOut").
    void punchOut();

    // "2026-12-15 10:00:00 +0000"
    static QString defaultDateText(const QDateTime& moment);

private:
    ApiService& backendClient() const;
    std::shared_ptr<WorkPunchModel> latestOpenPunch();

    AppState& m_state;
    ApiService* m_api = nullptr;
};
