// The intake and the program's clock: no report counts from a time ahead
// of it, and a clock set back (a first time sync after login, a hardware
// clock that keeps local time, a manual correction) ends the open page
// where it was last seen; tracking goes on from the new time.
#include "EventIntakeController.h"

#include "TavikApp/Services/Diagnostics/VQLog.h"
#include "TavikAppCore/Models/BrowserEvent.h"
#include "TavikAppCore/Support/Clock.h"

using namespace Qt::StringLiterals;

bool EventIntakeController::followClock(IntakeTally& tally)
{
    const QDateTime now = Clock::now();
    const qsizetype sessionsBefore = tally.sessions;
    if (m_clockSeen && now.msecsTo(*m_clockSeen) > clockSetBackMs)
        clockSetBack(now, tally);
    else if (m_clockSeen && now <= *m_clockSeen)
        return false;
    m_clockSeen = now;
    m_sinceClockSeen.start();
    return tally.sessions > sessionsBefore;
}

void EventIntakeController::clockSetBack(const QDateTime& now, IntakeTally& tally)
{
    // On screen until the clock went back, as the monotonic clock tells:
    // no setting moves it, and a suspended machine's sleep does not count.
    const QDateTime seen = m_clockSeen->addMSecs(m_sinceClockSeen.isValid() ? m_sinceClockSeen.elapsed() : 0);
    VQLog::write(u"browser tracking: the clock went back by "_s + QString::number(now.secsTo(seen))
                 + u" s; the open page ends where it was last seen"_s);
    // What a late file or a kept stop left open belongs to the time before.
    flushEarlier(tally);
    applyStopEnd(tally);
    endOpenPage(seen, now, tally);
    // The marks of the time before would hold every later report back.
    if (m_latestTaken)
        m_latestTaken = now;
    if (m_liveSince) {
        m_liveSince = now;
        m_coveredBeforeLive = now;
    }
}

void EventIntakeController::endOpenPage(const QDateTime& at, const QDateTime& reopenAt, IntakeTally& tally)
{
    const std::optional<ActivityTrackerLogic::PendingTab> page = m_tracker.current();
    if (!page)
        return;
    if (const std::optional<ActivitySession> session = m_tracker.flush(std::max(at, page->startedAt)))
        tally.sessions += handleEmittedSession(*session, LineFrom::socket) ? 1 : 0;
    // Still on screen: it counts again from the new time.
    BrowserEvent reopened;
    reopened.type = BrowserEventType::tabActivated;
    reopened.timestamp = reopenAt;
    reopened.url = page->url;
    reopened.title = page->title;
    m_tracker.handle(reopened);
}
