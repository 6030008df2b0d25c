#pragma once

#include "TavikAppCore/Models/Settings.h"
#include "TavikAppCore/Support/Clock.h"
#include "TavikApp/State/StateServices.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class RecordContext;
class RecordStore;
class ScheduledJob;
class SettingsModel;
class SocketServer;
class AIAutomationController;
class AIService;
class CaptureController;
class DailyReportController;
class EventIntakeController;
class KeptChanges;
class MeetingRecordingController;
class UpdateService;


// The one central state of the main thread. Built idle: default settings, no
// record context, no timer, no socket; its shares are the controllers below.
// The application delegate attaches it to the record store and starts it at
// launch and stops it at quit; the screens and the status item read it and
// call its actions.
//
// start() runs, in order: the take of what earlier stops kept, the settings
// sync and retention sweep, the journal drain (all only with a record
// context, the take and the drain only on a store file), the
// active task's restore, the socket server (not on a store in memory), then the
// timers and delayed jobs (all through the
// Scheduler, named "AppState.<field>"). stop() stops the socket server,
// cancels the timers and stores what the intake still holds in one save;
// what that save cannot store is kept for the next start (KeptChanges).
class AppState : public QObject
{
    Q_OBJECT

public:
    explicit AppState(const StateServices& services = {}, QObject* parent = nullptr);
    ~AppState() override;

    // A new record context of its own on `store`, replacing any earlier one.
    void attach(RecordStore& store);
    RecordContext* recordContext() const { return m_context.get(); }
    // Attached to a store in memory (the store file could not be used): then
    // start() leaves the journal and the socket to the hosts, which journal.
    bool isStoreInMemory() const;

    // While started, a second start() does nothing, so one path never gets
    // two servers nor timers that nothing cancels; stop() ends the run.
    void start();
    void stop();
    bool isStarted() const { return m_started; }
    // While started: the browser lines held in memory and the captures
    // waiting for their save are stored now; the open page stays open and
    // the socket listens on (the session may be ending, or may not).
    void storeHeld();

    // Files of the support folder; reading one creates the folder (0700).
    // Empty when the folder cannot be used (then start() runs no socket server).
    static QString socketPath();
    static QString journalPath();
    static inline const QString socketFileName = QStringLiteral("host.sock");
    static inline const QString journalFileName = QStringLiteral("pending.jsonl");

    // Null without a support folder or on a store in memory.
    const SocketServer* socketServer() const { return m_socket.get(); }

    // The program's one AI client (the given one, or the state's own).
    AIService& ai() const { return *m_ai; }

    // The controllers of the state's shares, made with it and living as long.
    AIAutomationController& automation() const { return *m_automation; }
    CaptureController& captures() const { return *m_captures; }
    MeetingRecordingController& meetings() const { return *m_meetings; }
    DailyReportController& report() const { return *m_report; }
    EventIntakeController& intake() const { return *m_intake; }
    // The program's one update service: the window's start-up check and
    // every settings screen read and write its state. The given one, else
    // the state's own, made at first use.
    UpdateService& updates();

    // --- Settings and the work-day window ---
    const AppSettings& settings() const { return m_settings; }
    // The one settings record, made from the defaults and saved when the
    // store has none; a template that is not normalised is normalised and saved.
    std::shared_ptr<SettingsModel> currentSettingsModel(RecordContext& context);
    // Copies the record's tracking settings and work-day bounds into the running state.
    void syncSettings(const SettingsModel& record);
    // Re-reads the record, then purges what is older than its retention
    // period; the number of records deleted.
    qint64 runRetentionSweep(const QDateTime& now = Clock::now());

Q_SIGNALS:
    // Emitted after each assignment, also of an equal value.
    void settingsChanged();

private:
    void setSettings(const AppSettings& settings);
    void applyWorkDayConfiguration(const QString& startTime, const QString& endTime);
    void scheduleTimers();

    // The given AI client, or one of the state's own.
    AIService* m_ai = nullptr;
    // The given update service, or the state's own once asked for (a child).
    UpdateService* m_updates = nullptr;
    AppSettings m_settings = AppSettings::defaults();
    std::unique_ptr<RecordContext> m_context;
    bool m_started = false;

    // Socket server and timers, made by start().
    std::unique_ptr<SocketServer> m_socket;
    QPointer<ScheduledJob> m_retentionSweepTimer;
    // What a stop could not store, for the next start.
    std::unique_ptr<KeptChanges> m_kept;

    // Gone before the context and the services they use.
    std::unique_ptr<AIAutomationController> m_automation;
    std::unique_ptr<CaptureController> m_captures;
    std::unique_ptr<MeetingRecordingController> m_meetings;
    std::unique_ptr<DailyReportController> m_report;
    std::unique_ptr<EventIntakeController> m_intake;
};
