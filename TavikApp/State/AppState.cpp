#include "AppState.h"

#include "TavikApp/Models/ActivitySessionModel.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Services/AIService.h"
#include "TavikApp/Services/JournalDrainer.h"
#include "TavikApp/Services/SocketServer.h"
#include "TavikApp/Services/VQLog.h"
#include "TavikApp/Utils/Scheduler.h"
#include "TavikApp/Utils/SupportFolder.h"
#include "TavikApp/Utils/UserDefaults.h"
#include "TavikAppCore/Services/WorkDay.h"
#include "TavikAppCore/Support/UuidText.h"

#include <QLoggingCategory>
#include <QStandardPaths>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

Q_LOGGING_CATEGORY(lcState, "tavik.state", QtInfoMsg)

namespace {

// The folder is made (0700) on the way; when it cannot be, the path is
// still formed and whoever uses the file reports the failure.
QString supportFile(const QString& name)
{
    const QString path = SupportFolder::filePath(name);
    if (!path.isEmpty())
        return path;
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u"/tavik-app/"_s + name;
}

} // namespace

AppState::AppState(QObject* parent)
    : QObject(parent)
    , m_tracker(AppSettings::defaults())
    , m_activeTask(ActiveTaskContext{},
                   [self = QPointer<AppState>(this)] { return self ? self->m_settings : AppSettings::defaults(); })
{
}

AppState::~AppState() = default;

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

    if (m_context) {
        // Journal events reach the tracker before any live socket event.
        JournalDrainer::drain(journalPath(), [self = QPointer<AppState>(this)](const QByteArray& line) {
            if (self)
                self->handleEventData(line);
        });
    } else {
        VQLog::write(u"AppState.start() journal drain skipped: modelContext=NIL (pending.jsonl preserved)"_s);
    }

    restoreActiveTaskIfNeeded();

    // The server hands its lines over on this thread; it goes with this object.
    m_socket = std::make_unique<SocketServer>(socket, [this](const QByteArray& line) { handleEventData(line); });
    m_socket->start();
    VQLog::write(u"AppState.start() socket server started"_s);

    scheduleTimers();
    qCDebug(lcState) << "started" << (m_context ? "with" : "without") << "a record context";
}

void AppState::scheduleTimers()
{
    Scheduler& scheduler = Scheduler::instance();
    // Every job is a child of this object: none fires once it is gone.
    m_unlinkTimer = scheduler.repeating(u"AppState.unlinkTimer"_s, 60s, this, [this] { checkActiveTaskIdle(); });

    // Read once: a key configured later does not bring the scans.
    installChatAnalysisTriggers();

    installAutoReportTriggers();

    m_retentionSweepTimer = scheduler.repeating(u"AppState.retentionSweepTimer"_s, 86'400s, this,
                                                [this] { runRetentionSweep(Clock::now()); });

    installGoogleWorkspaceSyncTriggers();

    m_officeDocTimer = scheduler.repeating(u"AppState.officeDocTimer"_s, 60s, this, [this] { scanOfficeDocs(); });
    scanOfficeDocs();

    scheduler.singleShot(u"AppState.extensionReloadSentinel"_s, 5s, this, [this] { consumePendingExtensionReload(); });
}

void AppState::stop()
{
    stopMeetingRecordingAtShutdown();
    if (m_socket)
        m_socket->stop();
    for (QPointer<ScheduledJob>* timer : {&m_unlinkTimer, &m_chatAnalysisTimer, &m_autoReportTimer,
                                          &m_retentionSweepTimer, &m_googleWorkspaceSyncTimer, &m_officeDocTimer}) {
        if (*timer)
            (*timer)->cancel();
    }
    if (const std::optional<ActivitySession> open = m_tracker.flush(Clock::now()))
        saveActivitySession(*open);
    // Captures still waiting for their debounced save.
    flushBatchedSave();
    m_started = false;
    qCDebug(lcState) << "stopped";
}

void AppState::saveActivitySession(const ActivitySession& session)
{
    if (!m_context)
        return;
    m_context->insert(ActivitySessionModel::make(session));
    QString error;
    if (!m_context->save(&error))
        VQLog::write(u"AppState: saving the last activity session failed: "_s + error);
}

double AppState::secondsToday(const QUuid& taskId, const QDateTime& now) const
{
    if (!m_context)
        return 0;
    const FetchDescriptor today{
        Where::allOf({Where::eq(u"taskId"_s, taskId), Where::ge(u"startTime"_s, WorkDay::start(now))}), {}};
    return ActivitySessionModel::mergedSeconds(m_context->fetch<ActivitySessionModel>(today));
}

void AppState::setActiveTask(const std::optional<QUuid>& taskId)
{
    if (!taskId) {
        m_activeTask.stop();
        m_activeTaskId.reset();
        Q_EMIT activeTaskIdChanged();
        m_activeTaskStartedAt.reset();
        Q_EMIT activeTaskStartedAtChanged();
        m_activeTaskPriorSecondsToday = 0;
        Q_EMIT activeTaskPriorSecondsTodayChanged();
        UserDefaults::remove(activeTaskIdKey);
        UserDefaults::remove(activeTaskStartedAtKey);
        return;
    }
    const QDateTime now = Clock::now();
    m_activeTask.start(*taskId, now);
    const QDateTime startedAt = m_activeTask.context().startedAt.value_or(now);
    m_activeTaskId = taskId;
    Q_EMIT activeTaskIdChanged();
    m_activeTaskStartedAt = startedAt;
    Q_EMIT activeTaskStartedAtChanged();
    m_activeTaskPriorSecondsToday = secondsToday(*taskId, now);
    Q_EMIT activeTaskPriorSecondsTodayChanged();
    UserDefaults::setString(activeTaskIdKey, UuidText::format(*taskId));
    UserDefaults::setString(activeTaskStartedAtKey,
                            QString::number(double(startedAt.toMSecsSinceEpoch()) / 1000, 'f', 3));
}
