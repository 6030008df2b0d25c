#include "AppState.h"
#include "AIAutomationController.h"
#include "CaptureController.h"
#include "DailyReportController.h"
#include "MeetingRecordingController.h"

#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Models/TaskModel.h"
#include "TavikApp/Services/Ai/AIService.h"
#include "TavikApp/Services/Api/ApiService.h"
#include "TavikApp/Services/Calendar/CalendarService.h"
#include "TavikApp/Services/Bridge/JournalDrainer.h"
#include "TavikApp/Services/Bridge/SocketServer.h"
#include "TavikApp/Services/Diagnostics/VQLog.h"
#include "TavikApp/Utils/Scheduler.h"
#include "TavikApp/Utils/SupportFolder.h"

#include <QLoggingCategory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

Q_LOGGING_CATEGORY(lcState, "tavik.state", QtInfoMsg)

namespace {

// The folder is made (0700) on the way. Empty when it cannot be used: a
// path formed anyway could lead through a link into another user's folder.
QString supportFile(const QString& name)
{
    return SupportFolder::filePath(name);
}

} // namespace

AppState::AppState(const StateServices& services, QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_ai(services.ai ? services.ai : new AIService(AIService::publicBaseUrl(), this))
    , m_tracker(AppSettings::defaults())
    , m_activeTask(ActiveTaskContext{},
                   [self = QPointer<AppState>(this)] { return self ? self->m_settings : AppSettings::defaults(); })
    , m_automation(std::make_unique<AIAutomationController>(*this, *m_ai, services.api, services.workspaceSync))
    , m_captures(std::make_unique<CaptureController>(*this, services.api, services.runningApplications))
    , m_meetings(std::make_unique<MeetingRecordingController>(*this, *m_ai, services.api, services.calendar))
    , m_report(std::make_unique<DailyReportController>(*this, *m_ai, services.calendar))
{
}

AppState::~AppState() = default;

ApiService& AppState::backendClient() const
{
    return m_services.api ? *m_services.api : ApiService::shared();
}

QString AppState::socketPath()
{
    return supportFile(socketFileName);
}

QString AppState::journalPath()
{
    return supportFile(journalFileName);
}

QString AppState::commandPath()
{
    return supportFile(commandFileName);
}

QString AppState::pendingExtensionReloadPath()
{
    return supportFile(pendingExtensionReloadFileName);
}

void AppState::attach(RecordStore& store)
{
    m_context = std::make_unique<RecordContext>(store);
    m_openTasks.reset();
    // The linker's open tasks are read again once tasks change.
    connect(m_context.get(), &RecordContext::changed, this, [this](const StoreChange& change) {
        if (change.recordClass == &TaskModel::description())
            m_openTasks.reset();
    });
    connect(m_context.get(), &RecordContext::fieldChanged, this, [this](Record* record, int) {
        if (&record->recordClass() == &TaskModel::description())
            m_openTasks.reset();
    });
}

void AppState::start()
{
    if (m_started)
        return;
    m_started = true;
    const QString socket = socketPath();
    VQLog::write(u"AppState.start() begin. socketPath="_s + socket + u" ctx="_s + (m_context ? u"OK"_s : u"NIL"_s));

    if (m_context) {
        syncSettings(*currentSettingsModel(*m_context));
        runRetentionSweep(Clock::now());
    }

    if (socket.isEmpty()) {
        VQLog::write(u"AppState.start() no support folder: no socket server, journal drain skipped"_s);
    } else if (m_context) {
        // Set aside now and read in the intake's slices from the next turn
        // on, ahead of every socket line.
        m_journal = std::make_unique<JournalDrainer>(journalPath());
        if (m_journal->open())
            scheduleIntake();
        else
            m_journal.reset();
    } else {
        VQLog::write(u"AppState.start() journal drain skipped: modelContext=NIL (pending.jsonl preserved)"_s);
    }

    restoreActiveTaskIfNeeded();

    // The server hands its lines over on this thread; it goes with this object.
    if (!socket.isEmpty()) {
        m_socket = std::make_unique<SocketServer>(
            socket, [this] { scheduleIntake(); }, SocketServer::Limits{});
        m_socket->start();
        VQLog::write(u"AppState.start() socket server started"_s);
    }

    scheduleTimers();
    qCDebug(lcState) << "started" << (m_context ? "with" : "without") << "a record context";
}

void AppState::scheduleTimers()
{
    Scheduler& scheduler = Scheduler::instance();
    // Every job is a child of this object: none fires once it is gone.
    m_unlinkTimer = scheduler.repeating(u"AppState.unlinkTimer"_s, 60s, this, [this] { checkActiveTaskIdle(); });

    // Read once: a key configured later does not bring the scans.
    m_automation->installChatAnalysisTriggers();

    m_report->installAutoReportTriggers();

    m_retentionSweepTimer = scheduler.repeating(u"AppState.retentionSweepTimer"_s, 86'400s, this,
                                                [this] { runRetentionSweep(Clock::now()); });

    m_automation->installGoogleWorkspaceSyncTriggers();

    m_captures->installOfficeScanTrigger();

    scheduler.singleShot(u"AppState.extensionReloadSentinel"_s, 5s, this, [this] { consumePendingExtensionReload(); });
}

void AppState::stop()
{
    m_meetings->stopMeetingRecordingAtShutdown();
    if (m_socket)
        m_socket->stop();
    for (QPointer<ScheduledJob>* timer : {&m_unlinkTimer, &m_retentionSweepTimer}) {
        if (*timer)
            (*timer)->cancel();
    }
    m_automation->stopAIAutomationTimers();
    m_captures->stopOfficeScanTimer();
    m_report->stopAutoReportTimer();
    // What is queued, the rest of the journal file being read and the open
    // page, in one save: the socket's lines live nowhere else, and the
    // file goes once the save holds its last line.
    IntakeTally tally;
    bool journalEnded = false;
    QByteArray line;
    bool fromJournal = false;
    for (NextLine next; (next = takeEventLine(&line, &fromJournal)) != NextLine::none;) {
        if (next == NextLine::journalEnded)
            journalEnded = true; // the next file waits for the next start
        else
            intakeLine(line, fromJournal, tally);
    }
    logIntake(tally);
    if (const std::optional<ActivitySession> open = m_tracker.flush(Clock::now()))
        persistSession(open.value());
    // Captures still waiting for their debounced save go with it.
    if (m_captures->saveNow() && m_journal) {
        if (journalEnded)
            m_journal->finishFile(std::nullopt, false);
        m_journal->release(std::nullopt);
    }
    m_journal.reset();
    m_started = false;
    qCDebug(lcState) << "stopped";
}
