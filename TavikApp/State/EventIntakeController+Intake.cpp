// The browser-event intake: one line of the socket or the journal becomes
// the host's liveness, user input for the active task, activity sessions
// (linked, split at the work-day boundary, stored and pushed) and captures.
#include "EventIntakeController.h"
#include "AppState.h"
#include "CaptureController.h"

#include "TavikApp/Models/ActivitySessionModel.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Models/TaskModel.h"
#include "TavikApp/Utils/Scheduler.h"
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
    m_earlier.update(m_state.settings());
    if (previous.trackingEnabled && !m_state.settings().trackingEnabled)
        m_tracker.flush(Clock::now());
}

void EventIntakeController::beginJournalDrain(const QString& journalPath)
{
    // The socket listens from now on: a report journaled earlier happened
    // while nobody did.
    m_runStart = Clock::now();
    m_journal = std::make_unique<JournalDrainer>(journalPath);
    if (m_journal->open())
        scheduleIntake();
    if (!m_journalWatch)
        m_journalWatch = Scheduler::instance().repeating(u"EventIntakeController.journalWatch"_s, journalWatchInterval,
                                                         this, [this] { watchJournal(); });
}

void EventIntakeController::watchJournal()
{
    // A clock set back while no report came.
    IntakeTally tally;
    if (followClock(tally) && recordContext())
        recordContext()->save();
    if (!m_journal)
        return;
    if (m_fileEnded) {
        // A save may hold by now.
        finishJournalFile();
        if (m_fileEnded)
            return;
    } else if (m_journal->isWaitingForLock()) {
        m_journal->retry();
    } else if (m_journal->isReading() || !m_journal->takeJournal()) {
        return;
    } else {
        // A host journals only what it could not send: what it sent before
        // goes first, also what the socket has not read yet.
        m_heldAhead = qsizetype(m_intakeQueue.size());
        if (m_socket)
            m_socket->markSent();
    }
    scheduleIntake();
}

void EventIntakeController::takeLinesFrom(SocketServer* socket)
{
    m_socket = socket;
}

void EventIntakeController::handleEventData(const QByteArray& line)
{
    IntakeTally tally;
    intakeLine(line, LineFrom::handedIn, tally);
    // A failed save is ignored; the records stay pending.
    if (tally.sessions > 0 && recordContext())
        recordContext()->save();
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
    return m_journal && m_journal->isReading() && !m_journal->isWaitingForLock();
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

bool EventIntakeController::takeHeldLine(QByteArray* line, LineFrom* from)
{
    if (!m_intakeQueue.empty()) {
        *line = std::move(m_intakeQueue.front().first);
        *from = m_intakeQueue.front().second ? LineFrom::handedInJournal : LineFrom::handedIn;
        m_intakeQueue.pop_front();
        return true;
    }
    *from = LineFrom::socket;
    return m_socket && m_socket->takeLine(line);
}

EventIntakeController::NextLine EventIntakeController::takeEventLine(QByteArray* line, LineFrom* from)
{
    if (m_heldAhead > 0) {
        --m_heldAhead;
        if (takeHeldLine(line, from))
            return NextLine::line;
        m_heldAhead = 0;
    }
    // A journal of the start holds what happened before the socket's lines;
    // one taken later, what came after the lines the hosts had sent then.
    if (isDrainingJournal()) {
        if (m_socket && m_socket->holdsLinesAhead()) {
            *from = LineFrom::socket;
            return m_socket->takeLine(line) ? NextLine::line : NextLine::waiting;
        }
        *from = LineFrom::file;
        if (m_journal->next(line))
            return NextLine::line;
        if (m_journal->isWaitingForLock())
            return takeEventLine(line, from); // the socket's lines go on meanwhile
        return NextLine::journalEnded;
    }
    return takeHeldLine(line, from) ? NextLine::line : NextLine::none;
}

void EventIntakeController::takeHeldLines()
{
    qsizetype held = queuedEventLines();
    for (;;) {
        const bool journal = isDrainingJournal();
        if (!journal && (held <= 0 || queuedEventLines() == 0))
            return;
        const qsizetype taken = processQueuedEventLines();
        if (m_waitingForSocket)
            return;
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
    LineFrom from = LineFrom::socket;
    // The slice's save is part of it: the lines stop early enough to leave it its time.
    const auto timeLeft = [&] {
        return tally.lines < m_limits.maxLinesPerSlice
            && double(slice.nsecsElapsed()) / 1e6 + double(tally.sessions) * m_saveMsPerSession
            < double(m_limits.sliceMs);
    };
    m_waitingForSocket = false;
    while (timeLeft()) {
        const NextLine next = takeEventLine(&line, &from);
        if (next == NextLine::none)
            break;
        if (next == NextLine::waiting) {
            m_waitingForSocket = true;
            break;
        }
        if (next == NextLine::journalEnded) {
            journalEnded = true;
            break;
        }
        intakeLine(line, from, tally);
    }
    const qint64 saveStarted = slice.nsecsElapsed();
    if (journalEnded) {
        m_fileEnded = true;
        finishJournalFile();
        // The files of the start are read: a kept stop that no report of
        // its time came after ends its page now.
        if (m_stopEnd && !m_fileEnded && !isDrainingJournal()) {
            applyStopEnd(tally);
            if (m_state.captures().saveNow())
                releaseJournal();
        }
    } else if (tally.sessions == 0 || (recordContext() && recordContext()->save())) {
        // A failed save is ignored; the records stay pending, and so does a
        // file read to its end, until a save holds.
        releaseJournal();
        if (m_fileEnded)
            finishJournalFile();
    }
    if (tally.sessions > 0) {
        const double perSession = double(slice.nsecsElapsed() - saveStarted) / 1e6 / double(tally.sessions);
        m_saveMsPerSession = 0.7 * m_saveMsPerSession + 0.3 * perSession;
    }
    logIntake(tally);
    if (!m_waitingForSocket
        && (isDrainingJournal() || !m_intakeQueue.empty() || (m_socket && m_socket->queuedLines() > 0)))
        scheduleIntake();
    return tally.lines;
}

std::optional<QDateTime> EventIntakeController::openPageStart() const
{
    return m_tracker.current() ? std::optional(m_tracker.current()->startedAt) : std::nullopt;
}

void EventIntakeController::finishJournalFile()
{
    // Its lines leave the file only once what they made is committed: until
    // a save holds, it stays (for the next start, if none does), and so does
    // the next journal, which is read after it.
    if (!m_journal)
        return;
    IntakeTally tally;
    flushEarlier(tally);
    if (!m_state.captures().saveNow())
        return;
    m_fileEnded = false;
    // The page a file read again left open may have been stored by the run
    // that read it before, whichever line closes it now.
    if (m_journal->isResumed())
        m_resumedOpenPage = openPageStart();
    m_journal->finishFile(openPageStart());
}

void EventIntakeController::releaseJournal()
{
    if (!m_journal)
        return;
    m_journal->release(openPageStart());
}

void EventIntakeController::logIntake(const IntakeTally& tally)
{
    if (tally.lines > 0)
        VQLog::write(u"browser events taken lines="_s + QString::number(tally.lines) + u" events="_s
                     + QString::number(tally.events) + u" sessions="_s + QString::number(tally.sessions)
                     + (tally.late > 0 ? u" older than the tracked time="_s + QString::number(tally.late) : QString())
                     + (tally.ahead > 0 ? u" ahead of the clock="_s + QString::number(tally.ahead) : QString()));
}

void EventIntakeController::intakeLine(const QByteArray& line, LineFrom from, IntakeTally& tally)
{
    ++tally.lines;
    if (line.size() > SecurityPolicy::maxIPCMessageBytes) {
        VQLog::write(u"dropped oversized browser event bytes="_s + QString::number(line.size()));
        return;
    }
    QString error;
    BrowserEvent::Origin origin;
    std::optional<BrowserEvent> event = BrowserEvent::fromJsonLine(line, &error, &origin);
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

    if (origin.hostDropped > 0)
        VQLog::write(u"browser events dropped by the host before this one lines="_s + QString::number(origin.hostDropped)
                     + u": "_s + origin.hostDropReason);

    if (m_state.settings().trackingEnabled) {
        // What the browser stamped ahead of the program's clock happened
        // when it came, or earlier.
        followClock(tally);
        const QDateTime stamped = event->timestamp;
        if (stamped > *m_clockSeen) {
            event->timestamp = *m_clockSeen;
            ++tally.ahead;
        }
        // A journal's events are older than the latest input.
        if ((from == LineFrom::socket || from == LineFrom::handedIn) && shouldRegisterUserInput(event->type))
            m_activeTask.registerUserInput(event->timestamp);
        const QList<ActivitySession> closed = trackInOrder(*event, origin, from, tally);
        qCDebug(lcIntake).noquote() << u"  emitted="_s + QString::number(closed.size()) + u" sessions"_s;
        for (const ActivitySession& session : closed)
            tally.sessions += handleEmittedSession(session, from) ? 1 : 0;
        // A payload keeps the time its page gave.
        event->timestamp = stamped;
        capturePayload(*event);
    }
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

bool EventIntakeController::handleEmittedSession(const ActivitySession& session, LineFrom from, bool mayBeStored)
{
    // The page a stop ended, whose end a later report moved earlier.
    if (shortenStoppedSession(session))
        return true;
    // A journal file drained again after a drain cut short: the tracker
    // makes the same sessions again, and those stored then stay as they are.
    const bool reopened = m_resumedOpenPage == session.startTime;
    if (reopened)
        m_resumedOpenPage.reset();
    if ((mayBeStored || reopened || (isFromFile(from) && m_journal && m_journal->isResumed()))
        && storedAlready(session))
        return false;
    // What was journaled before this run listened came while nobody did:
    // the active task restored since then was not running for it. What the
    // hosts journaled while it ran links as the socket's lines do.
    const bool beforeStart = from == LineFrom::handedInJournal
        || (isFromFile(from) && (!m_runStart || session.startTime < *m_runStart));
    const ActiveTaskContext context = beforeStart ? ActiveTaskContext{} : m_activeTask.context();
    const std::optional<QUuid> recent = beforeStart ? std::nullopt : m_activeTaskId;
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
