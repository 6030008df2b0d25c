// The browser-event intake: one line of the socket or the journal becomes
// the host's liveness, user input for the active task, activity sessions
// (linked, split at the work-day boundary, stored and pushed) and captures.
#include "EventIntakeController.h"
#include "AppState.h"
#include "CaptureController.h"

#include "TavikApp/Models/ActivitySessionModel.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Models/TaskModel.h"
#include "TavikApp/Services/Sync/CloudDataSyncService.h"
#include "TavikApp/Services/Bridge/JournalDrainer.h"
#include "TavikApp/Utils/SecurityPolicy.h"
#include "TavikApp/Services/Bridge/SocketServer.h"
#include "TavikApp/Services/Diagnostics/VQLog.h"
#include "TavikAppCore/Models/BrowserEvent.h"
#include "TavikAppCore/Services/SessionSplitter.h"
#include "TavikAppCore/Services/TaskLinker.h"
#include "TavikAppCore/Support/SecretRedaction.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTimer>

using namespace Qt::StringLiterals;

// The lines each event makes: off unless asked for ("tavik.bridge.intake.debug=true").
Q_LOGGING_CATEGORY(lcIntake, "tavik.bridge.intake", QtInfoMsg)

void EventIntakeController::watchTasks(RecordContext& context)
{
    m_openTasks.reset();
    connect(&context, &RecordContext::changed, this, [this](const StoreChange& change) {
        if (change.recordClass == &TaskModel::description())
            m_openTasks.reset();
    });
    connect(&context, &RecordContext::fieldChanged, this, [this](Record* record, int) {
        if (&record->recordClass() == &TaskModel::description())
            m_openTasks.reset();
    });
}

void EventIntakeController::applySettings(const AppSettings& previous)
{
    m_tracker.update(m_state.settings());
    if (previous.trackingEnabled && !m_state.settings().trackingEnabled)
        m_tracker.flush(Clock::now());
}

void EventIntakeController::beginJournalDrain(const QString& journalPath)
{
    m_journal = std::make_unique<JournalDrainer>(journalPath);
    if (m_journal->open())
        scheduleIntake();
    else
        m_journal.reset();
}

void EventIntakeController::takeLinesFrom(SocketServer* socket)
{
    m_socket = socket;
}

bool EventIntakeController::takeRemainingLines()
{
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
    return journalEnded;
}

void EventIntakeController::releaseJournalAtStop(bool saved, bool journalEnded)
{
    if (saved && m_journal) {
        if (journalEnded)
            m_journal->finishFile(std::nullopt, false);
        m_journal->release(std::nullopt);
    }
    m_journal.reset();
}

void EventIntakeController::handleEventData(const QByteArray& line)
{
    IntakeTally tally;
    intakeLine(line, false, tally);
    if (tally.sessions > 0 && recordContext())
        recordContext()->save(); // a failed save is ignored; the records stay pending
}

void EventIntakeController::receiveEventLine(QByteArray line, bool fromJournal)
{
    m_intakeQueue.emplace_back(std::move(line), fromJournal);
    scheduleIntake();
}

qsizetype EventIntakeController::queuedEventLines() const
{
    return qsizetype(m_intakeQueue.size()) + (m_socket ? m_socket->queuedLines() : 0);
}

bool EventIntakeController::isDrainingJournal() const
{
    return m_journal && m_journal->isReading();
}

void EventIntakeController::scheduleIntake()
{
    // A timer of no delay, not a queued call: glib's dispatcher runs a
    // posted call before timers that fell due meanwhile, so two slices would
    // run back to back while the screen's timers wait.
    if (!m_intakeTimer) {
        m_intakeTimer = new QTimer(this);
        m_intakeTimer->setSingleShot(true);
        m_intakeTimer->setInterval(0);
        connect(m_intakeTimer, &QTimer::timeout, this, &EventIntakeController::processQueuedEventLines);
    }
    if (!m_intakeTimer->isActive())
        m_intakeTimer->start();
}

EventIntakeController::NextLine EventIntakeController::takeEventLine(QByteArray* line, bool* fromJournal)
{
    // Journal events happened before any that reach the socket now.
    if (m_journal && m_journal->isReading()) {
        *fromJournal = true;
        return m_journal->next(line) ? NextLine::line : NextLine::journalEnded;
    }
    if (!m_intakeQueue.empty()) {
        *line = std::move(m_intakeQueue.front().first);
        *fromJournal = m_intakeQueue.front().second;
        m_intakeQueue.pop_front();
        return NextLine::line;
    }
    *fromJournal = false;
    return m_socket && m_socket->takeLine(line) ? NextLine::line : NextLine::none;
}

void EventIntakeController::takeHeldLines()
{
    qsizetype held = queuedEventLines();
    for (;;) {
        const bool journal = isDrainingJournal();
        if (!journal && (held <= 0 || queuedEventLines() == 0))
            return;
        const qsizetype taken = processQueuedEventLines();
        if (!journal) // a slice ends where the journal file does
            held -= taken;
    }
}

qsizetype EventIntakeController::processQueuedEventLines()
{
    QElapsedTimer slice;
    slice.start();
    IntakeTally tally;
    bool journalEnded = false;
    QByteArray line;
    bool fromJournal = false;
    // The slice's save is part of it: the lines stop early enough to leave it its time.
    const auto timeLeft = [&] {
        return tally.lines < m_limits.maxLinesPerSlice
            && double(slice.nsecsElapsed()) / 1e6 + double(tally.sessions) * m_saveMsPerSession
            < double(m_limits.sliceMs);
    };
    while (timeLeft()) {
        const NextLine next = takeEventLine(&line, &fromJournal);
        if (next == NextLine::none)
            break;
        if (next == NextLine::journalEnded) {
            journalEnded = true;
            break;
        }
        intakeLine(line, fromJournal, tally);
    }
    const qint64 saveStarted = slice.nsecsElapsed();
    if (journalEnded)
        finishJournalFile();
    else if (tally.sessions == 0 || (recordContext() && recordContext()->save()))
        releaseJournal(); // a failed save is ignored; the records stay pending
    if (tally.sessions > 0) {
        const double perSession = double(slice.nsecsElapsed() - saveStarted) / 1e6 / double(tally.sessions);
        m_saveMsPerSession = 0.7 * m_saveMsPerSession + 0.3 * perSession;
    }
    logIntake(tally);
    if ((m_journal && m_journal->isReading()) || !m_intakeQueue.empty() || (m_socket && m_socket->queuedLines() > 0))
        scheduleIntake();
    return tally.lines;
}

std::optional<QDateTime> EventIntakeController::openPageStart() const
{
    return m_tracker.current() ? std::optional(m_tracker.current()->startedAt) : std::nullopt;
}

void EventIntakeController::finishJournalFile()
{
    // Its lines leave the file only once what they made is committed;
    // otherwise the next start drains it again.
    if (!m_state.captures().saveNow()) {
        m_journal.reset();
        return;
    }
    // The page a file read again left open may have been stored by the run
    // that read it before, whichever line closes it now.
    if (m_journal->isResumed())
        m_resumedOpenPage = openPageStart();
    if (!m_journal->finishFile(openPageStart()) && !m_journal->isHolding())
        m_journal.reset();
}

void EventIntakeController::releaseJournal()
{
    if (!m_journal)
        return;
    m_journal->release(openPageStart());
    if (!m_journal->isReading() && !m_journal->isHolding())
        m_journal.reset();
}

void EventIntakeController::logIntake(const IntakeTally& tally)
{
    if (tally.lines > 0)
        VQLog::write(u"browser events taken lines="_s + QString::number(tally.lines) + u" events="_s
                     + QString::number(tally.events) + u" sessions="_s + QString::number(tally.sessions));
}

void EventIntakeController::intakeLine(const QByteArray& line, bool fromJournal, IntakeTally& tally)
{
    ++tally.lines;
    if (line.size() > SecurityPolicy::maxIPCMessageBytes) {
        VQLog::write(u"dropped oversized browser event bytes="_s + QString::number(line.size()));
        return;
    }
    QString error;
    const std::optional<BrowserEvent> event = BrowserEvent::fromJsonLine(line, &error);
    if (!event) {
        VQLog::write(u"DECODE FAIL: "_s + error + u" bytes="_s + QString::number(line.size()));
        return;
    }
    ++tally.events;
    qCDebug(lcIntake).noquote() << u"event="_s + toRaw(event->type) + u" url="_s + VQLog::urlSummary(event->url);

    if (!m_lastEventAt || event->timestamp.toMSecsSinceEpoch() - m_lastEventAt->toMSecsSinceEpoch() > 1000) {
        m_lastEventAt = event->timestamp;
        Q_EMIT lastEventAtChanged();
    }
    if (!m_hostConnected) {
        m_hostConnected = true;
        Q_EMIT hostConnectedChanged();
    }

    if (m_state.settings().trackingEnabled) {
        if (!fromJournal && shouldRegisterUserInput(event->type))
            m_activeTask.registerUserInput(event->timestamp);
        const QList<ActivitySession> closed = m_tracker.handle(*event);
        qCDebug(lcIntake).noquote() << u"  emitted="_s + QString::number(closed.size()) + u" sessions"_s;
        for (const ActivitySession& session : closed)
            tally.sessions += handleEmittedSession(session, fromJournal) ? 1 : 0;
    }
    if (m_state.settings().trackingEnabled)
        capturePayload(*event);
}

bool EventIntakeController::shouldRegisterUserInput(BrowserEventType type)
{
    switch (type) {
    case BrowserEventType::tabActivated:
    case BrowserEventType::tabUpdated:
    case BrowserEventType::windowFocusChanged:
    case BrowserEventType::userActive: return true;
    default: return false;
    }
}

bool EventIntakeController::handleEmittedSession(const ActivitySession& session, bool fromJournal)
{
    // A journal file drained again after a drain cut short: the tracker
    // makes the same sessions again, and those stored then stay as they are.
    const bool reopened = m_resumedOpenPage == session.startTime;
    if (reopened)
        m_resumedOpenPage.reset();
    if ((reopened || (fromJournal && m_journal && m_journal->isResumed())) && storedAlready(session))
        return false;
    // Journal events came while nobody listened: the active task restored
    // since then was not running for them.
    const ActiveTaskContext context = fromJournal ? ActiveTaskContext{} : m_activeTask.context();
    const std::optional<QUuid> recent = fromJournal ? std::nullopt : m_activeTaskId;
    // A session the active task takes outright needs no candidates; one
    // that no task can take needs no scoring.
    const bool takenByActiveTask =
        context.currentTaskId && context.startedAt && session.startTime >= *context.startedAt;
    static const QList<VQTask> none;
    const QList<VQTask>& candidates = takenByActiveTask ? none : loadIncompleteTasks();
    const TaskLinker::Result result = takenByActiveTask || !candidates.isEmpty()
        ? TaskLinker::link(session, context, candidates, recent)
        : TaskLinker::Result{session, std::nullopt};

    qCDebug(lcIntake).noquote() << u"  persist session domain="_s + result.linked.domain.value_or(u"-"_s) + u" dur="_s
            + QString::number(qint64(result.linked.duration)) + u"s ctx="_s + (recordContext() ? u"OK"_s : u"NIL"_s);
    const bool stored = persistSession(result.linked);
    if (result.suggestion) {
        // Nothing takes them up yet: the newest are kept, so months of
        // browsing do not pile up in memory.
        if (m_pendingSuggestions.size() >= maxPendingSuggestions)
            m_pendingSuggestions.removeFirst();
        m_pendingSuggestions.append(
            PendingSuggestion::make(result.linked.id, result.suggestion->taskId, result.suggestion->score));
        Q_EMIT pendingSuggestionsChanged();
    }
    return stored;
}

bool EventIntakeController::storedAlready(const ActivitySession& session)
{
    RecordContext* context = recordContext();
    if (!context)
        return false;
    const Predicate same = Where::allOf({
        Where::eq(u"startTime"_s, session.startTime),
        Where::eq(u"appName"_s, session.appName),
        Where::eq(u"url"_s, session.url ? QVariant(SecretRedaction::redactAddress(*session.url)) : QVariant()),
    });
    return context->fetchCount(ActivitySessionModel::description(), same) > 0;
}

const QList<VQTask>& EventIntakeController::loadIncompleteTasks()
{
    static const QList<VQTask> none;
    RecordContext* context = recordContext();
    if (!context)
        return none;
    if (!m_openTasks) {
        // A failed fetch gives no candidates.
        QList<VQTask> tasks;
        for (const auto& task : context->fetch<TaskModel>(FetchDescriptor{Where::eq(u"isCompleted"_s, false)}))
            tasks.append(task->toCore());
        m_openTasks = std::move(tasks);
    }
    return *m_openTasks;
}

bool EventIntakeController::persistSession(const ActivitySession& session)
{
    RecordContext* context = recordContext();
    if (!context)
        return false;
    const QList<ActivitySession> parts = SessionSplitter::splitAcrossMidnight(session);
    for (const ActivitySession& part : parts) {
        const std::shared_ptr<ActivitySessionModel> record = ActivitySessionModel::make(part);
        context->insert(record);
        CloudDataSyncService::createActivitySession(*record, backendClient());
    }
    return !parts.isEmpty();
}

void EventIntakeController::capturePayload(const BrowserEvent& event)
{
    switch (event.type) {
    case BrowserEventType::chatMessage:
        if (event.chat && m_state.settings().chatCollectionEnabled)
            m_state.captures().persistChatMessage(*event.chat, event.timestamp);
        break;
    case BrowserEventType::jiraIssue:
        if (event.jira)
            m_state.captures().persistJiraIssue(*event.jira, event.timestamp);
        break;
    case BrowserEventType::jiraComment:
        if (event.jiraComment)
            m_state.captures().persistJiraComment(*event.jiraComment, event.timestamp);
        break;
    case BrowserEventType::emailMessage:
        if (event.email)
            m_state.captures().persistEmailMessage(*event.email, event.timestamp);
        break;
    case BrowserEventType::webCalendarEvent:
        if (event.webCalendar)
            m_state.captures().persistWebCalendarEvent(*event.webCalendar);
        break;
    case BrowserEventType::gwsDocActivity:
        if (event.gwsDoc)
            m_state.captures().persistGWSDoc(*event.gwsDoc);
        break;
    default: break;
    }
}
