#include "AppState.h"
#include "AIAutomationController.h"
#include "CaptureController.h"
#include "DailyReportController.h"
#include "EventIntakeController.h"
#include "KeptChanges.h"
#include "MeetingRecordingController.h"

#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Services/Ai/AIService.h"
#include "TavikApp/Services/Bridge/SocketServer.h"
#include "TavikApp/Services/Diagnostics/VQLog.h"
#include "TavikApp/Services/Update/UpdateService.h"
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
    , m_ai(services.ai ? services.ai : new AIService(AIService::publicBaseUrl(), this))
    , m_updates(services.updates)
    , m_kept(std::make_unique<KeptChanges>(services.api, services.storeWaitAtStop))
    , m_automation(std::make_unique<AIAutomationController>(*this, *m_ai, services.api, services.workspaceSync))
    , m_captures(std::make_unique<CaptureController>(*this, services.api, services.runningApplications))
    , m_meetings(std::make_unique<MeetingRecordingController>(*this, *m_ai, services.api, services.calendar))
    , m_report(std::make_unique<DailyReportController>(*this, *m_ai, services.calendar))
    , m_intake(std::make_unique<EventIntakeController>(*this, services.api, services.intakeLimits))
{
}

AppState::~AppState() = default;

UpdateService& AppState::updates()
{
    // Made when first asked: it prunes the update cache as it is made.
    if (!m_updates)
        m_updates = new UpdateService(this);
    return *m_updates;
}

QString AppState::socketPath()
{
    return supportFile(socketFileName);
}

QString AppState::journalPath()
{
    return supportFile(journalFileName);
}

void AppState::attach(RecordStore& store)
{
    m_context = std::make_unique<RecordContext>(store);
    m_intake->watchTasks(*m_context);
}

bool AppState::isStoreInMemory() const
{
    return m_context && m_context->store().isInMemory();
}

void AppState::start()
{
    if (m_started)
        return;
    m_started = true;
    const QString socket = socketPath();
    VQLog::write(u"AppState.start() begin. socketPath="_s + socket + u" ctx="_s + (m_context ? u"OK"_s : u"NIL"_s));

    if (m_context) {
        m_kept->takeAtStart(*m_context);
        syncSettings(*currentSettingsModel(*m_context));
        runRetentionSweep(Clock::now());
    }

    // A store in memory would take the journal's lines and the hosts' with it
    // at quit: the hosts journal them (no one listens) until a start finds
    // the store file usable again.
    const bool journalOnly = isStoreInMemory();

    m_intake->restoreActiveTaskIfNeeded();

    // The server hands its lines over on this thread; it goes with this
    // object. It listens before the journal is set aside, so that a host
    // journals nothing that would wait for the next start.
    if (!socket.isEmpty() && !journalOnly) {
        m_socket = std::make_unique<SocketServer>(
            socket, [intake = m_intake.get()] { intake->scheduleIntake(); }, m_intake->limits().socket);
        m_intake->takeLinesFrom(m_socket.get());
        m_socket->start();
        VQLog::write(u"AppState.start() socket server started"_s);
    }

    if (socket.isEmpty()) {
        VQLog::write(u"AppState.start() no support folder: no socket server, journal drain skipped"_s);
    } else if (journalOnly) {
        VQLog::write(
            u"AppState.start() store in memory: journal drain and socket server skipped (pending.jsonl preserved)"_s);
    } else if (m_context) {
        m_intake->beginJournalDrain(journalPath());
    } else {
        VQLog::write(u"AppState.start() journal drain skipped: modelContext=NIL (pending.jsonl preserved)"_s);
    }

    scheduleTimers();
    qCDebug(lcState) << "started" << (m_context ? "with" : "without") << "a record context";
}

void AppState::scheduleTimers()
{
    Scheduler& scheduler = Scheduler::instance();
    // Every job is a child of this object or of a controller: none fires once it is gone.
    m_intake->installUnlinkTimer();

    // Read once: a key configured later does not bring the scans.
    m_automation->installChatAnalysisTriggers();

    m_report->installAutoReportTriggers();

    m_retentionSweepTimer = scheduler.repeating(u"AppState.retentionSweepTimer"_s, 86'400s, this,
                                                [this] { runRetentionSweep(Clock::now()); });

    m_automation->installGoogleWorkspaceSyncTriggers();

    m_captures->installOfficeScanTrigger();

    m_intake->scheduleExtensionReloadSentinel();
}

void AppState::storeHeld()
{
    if (!m_started)
        return;
    m_intake->takeHeldLines();
    m_captures->saveNow();
}

void AppState::stop()
{
    m_meetings->stopMeetingRecordingAtShutdown();
    if (m_socket)
        m_socket->stop();
    m_intake->stopUnlinkTimer();
    if (m_retentionSweepTimer)
        m_retentionSweepTimer->cancel();
    m_automation->stopAIAutomationTimers();
    m_captures->stopOfficeScanTimer();
    m_report->stopAutoReportTimer();
    // What is queued, the rest of the journal file being read and the open
    // page, in one save: the socket's lines live nowhere else, and the
    // file goes once the save holds its last line.
    const bool journalEnded = m_intake->takeRemainingLines();
    // Captures still waiting for their debounced save go with it; what the
    // store still refuses is kept for the next start.
    m_captures->cancelBatchedSave();
    m_intake->releaseJournalAtStop(m_kept->saveAtStop(m_context.get()), journalEnded);
    m_started = false;
    qCDebug(lcState) << "stopped";
}
