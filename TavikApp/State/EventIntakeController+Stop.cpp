// The intake's stop and the next start's end of the page it stopped: the
// lines still held are taken, the open page is stored to the stop and set
// aside, and a report journaled meanwhile may end that page earlier.
#include "EventIntakeController.h"
#include "AppState.h"

#include "TavikApp/Models/ActivitySessionModel.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Services/Bridge/JournalDrainer.h"
#include "TavikApp/Services/Diagnostics/VQLog.h"
#include "TavikApp/Services/Sync/CloudDataSyncService.h"
#include "TavikApp/Utils/Scheduler.h"
#include "TavikAppCore/Models/BrowserEvent.h"
#include "TavikAppCore/Support/IsoDate.h"
#include "TavikAppCore/Support/Json.h"
#include "TavikAppCore/Support/SecretRedaction.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <utility>

using namespace Qt::StringLiterals;

bool EventIntakeController::takeRemainingLines()
{
    if (m_journalWatch)
        m_journalWatch->cancel();
    IntakeTally tally;
    bool journalEnded = m_fileEnded;
    const auto takeAll = [&] {
        QByteArray line;
        LineFrom from = LineFrom::socket;
        // The socket has stopped: nothing it holds is still being read.
        for (NextLine next; (next = takeEventLine(&line, &from)) != NextLine::none && next != NextLine::waiting;) {
            if (next == NextLine::journalEnded)
                journalEnded = true; // the next file waits for the next start
            else
                intakeLine(line, from, tally);
        }
    };
    takeAll();
    // What the hosts journaled as the socket closed came after all they
    // sent, and belongs to this run: its pages end at this stop, not at the
    // next start's first event.
    if (m_journal && !journalEnded && !m_journal->isReading() && m_journal->takeJournal())
        takeAll();
    flushEarlier(tally);
    applyStopEnd(tally);
    followClock(tally);
    logIntake(tally);
    const QDateTime stoppedAt = Clock::now();
    const std::optional<ActivityTrackerLogic::PendingTab> page = m_tracker.current();
    if (const std::optional<ActivitySession> open = m_tracker.flush(stoppedAt)) {
        persistSession(open.value());
        m_keptAtStop = stopLines(*page, m_pageHost, stoppedAt);
    }
    return journalEnded;
}

void EventIntakeController::releaseJournalAtStop(bool saved, bool journalEnded)
{
    if (saved && m_journal) {
        if (journalEnded)
            m_journal->finishFile(std::nullopt, false);
        m_journal->release(std::nullopt);
    }
    keepForNextStart();
    m_journal.reset();
    m_fileEnded = false;
}

QByteArray EventIntakeController::stopLines(const ActivityTrackerLogic::PendingTab& page, const QString& host,
                                            const QDateTime& stoppedAt)
{
    QJsonObject opening{{u"type"_s, toRaw(BrowserEventType::tabActivated)},
                        {u"timestamp"_s, IsoDate::format(page.startedAt)}};
    Json::put(opening, "url"_L1, page.url);
    Json::put(opening, "title"_L1, page.title);
    if (!host.isEmpty())
        opening.insert(u"host"_s, host);
    const QJsonObject stop{{u"type"_s, toRaw(BrowserEventType::windowFocusLost)},
                           {u"timestamp"_s, IsoDate::format(stoppedAt)},
                           {u"programStop"_s, true}};
    return QJsonDocument(opening).toJson(QJsonDocument::Compact) + '\n'
        + QJsonDocument(stop).toJson(QJsonDocument::Compact) + '\n';
}

void EventIntakeController::keepForNextStart()
{
    // Read again at the next start as a file left by this run, ahead of the
    // journal: the page open at the stop opens again, and the stop ends it,
    // unless a report the hosts journaled meanwhile says the browser left it
    // earlier. Its session, stored by the stop or kept with what a failed
    // save left (KeptChanges), is not stored twice.
    const QByteArray lines = std::exchange(m_keptAtStop, {});
    if (lines.isEmpty())
        return;
    const QString journal = m_journal ? m_journal->journalPath() : AppState::journalPath();
    const QString failure = journal.isEmpty() ? u"no support folder"_s : JournalDrainer::keepAside(journal, lines);
    if (!failure.isEmpty())
        VQLog::write(u"the page open at the stop is not kept for the next start: "_s + failure);
}

void EventIntakeController::applyStopEnd(IntakeTally& tally)
{
    if (!m_stopEnd)
        return;
    const StopEnd end = *std::exchange(m_stopEnd, std::nullopt);
    const auto& open = m_tracker.current();
    if (open && open->startedAt == end.page.startedAt && open->url == end.page.url && open->appName == end.page.appName) {
        // As the run that stopped stored it, if its save held.
        if (const std::optional<ActivitySession> session = m_tracker.flush(end.at))
            tally.sessions += handleEmittedSession(*session, LineFrom::file, true) ? 1 : 0;
    }
    if (!m_latestTaken || *m_latestTaken < end.at)
        m_latestTaken = end.at;
}

bool EventIntakeController::shortenStoppedSession(const ActivitySession& session)
{
    if (!m_stopEnd || session.startTime != m_stopEnd->page.startedAt || session.appName != m_stopEnd->page.appName
        || session.url != m_stopEnd->page.url || session.endTime >= m_stopEnd->at)
        return false;
    const QDateTime stoppedAt = m_stopEnd->at;
    m_stopEnd.reset();
    RecordContext* context = recordContext();
    if (!context)
        return false;
    // The parts the stop stored, split at the work-day boundary.
    const Predicate parts = Where::allOf({
        Where::eq(u"appName"_s, session.appName),
        Where::eq(u"url"_s, session.url ? QVariant(SecretRedaction::redactAddress(*session.url)) : QVariant()),
        Where::ge(u"startTime"_s, session.startTime),
        Where::lt(u"startTime"_s, stoppedAt),
        Where::le(u"endTime"_s, stoppedAt),
    });
    const auto stored = context->fetch<ActivitySessionModel>(FetchDescriptor{parts, {SortBy{u"startTime"_s}}});
    if (stored.isEmpty())
        return false;
    for (const auto& part : stored) {
        if (part->startTime() >= session.endTime) {
            CloudDataSyncService::deleteActivitySession(part->id(), backendClient());
            context->remove(part);
            continue;
        }
        if (part->endTime() <= session.endTime)
            continue;
        const qint64 msecs = part->startTime().msecsTo(session.endTime);
        part->setEndTime(session.endTime);
        part->setDuration(double(msecs) / 1000.0);
        part->setIsFiltered(msecs / 1000 < m_tracker.settings().minSessionSeconds);
        CloudDataSyncService::pushActivitySession(*part, backendClient());
    }
    return true;
}
