// The order and focus rules between a line and the tracker: a host's
// lines come in its order, a file's may come late, and the page is the one
// of the window that has the focus whichever profile's host reports it.
#include "EventIntakeController.h"

#include "TavikAppCore/Models/BrowserEvent.h"

QList<ActivitySession> EventIntakeController::trackInOrder(BrowserEvent& event, const BrowserEvent::Origin& origin,
                                                           LineFrom from, IntakeTally& tally)
{
    const bool live = !isFromFile(from) && from != LineFrom::handedInJournal;
    // A kept stop ends its page before a report of its time or later, or
    // one that came live.
    if (m_stopEnd && (live || event.timestamp >= m_stopEnd->at))
        applyStopEnd(tally);
    // Its time counts once it applies.
    if (origin.programStop)
        return track(event, origin);
    if (m_latestTaken && event.timestamp < *m_latestTaken) {
        // One host's lines come in the order it sent them, but two hosts'
        // cross on their way (a profile's focus loss and another's gain,
        // stamped a moment apart): a live one counts from the tracked time.
        if (live) {
            event.timestamp = *m_latestTaken;
        } else {
            // Read after reports of a later time: a journal of the start
            // whose lock was held, a host that journaled while another one's
            // lines came live. Before the first live line its time is free,
            // and it is tracked apart up to that line; after it, that time
            // is counted already.
            if (m_liveSince && event.timestamp < *m_liveSince)
                return clippedToEarlier(m_earlier.handle(event));
            ++tally.late;
            return {};
        }
    }
    if (live && !m_liveSince) {
        m_liveSince = event.timestamp;
        m_coveredBeforeLive = m_latestTaken;
    }
    m_latestTaken = event.timestamp;
    return track(event, origin);
}

QList<ActivitySession> EventIntakeController::clippedToEarlier(QList<ActivitySession> sessions) const
{
    QList<ActivitySession> out;
    for (ActivitySession& session : sessions) {
        const QDateTime start =
            m_coveredBeforeLive ? std::max(session.startTime, *m_coveredBeforeLive) : session.startTime;
        const QDateTime end = m_liveSince ? std::min(session.endTime, *m_liveSince) : session.endTime;
        if (start >= end)
            continue;
        if (start != session.startTime || end != session.endTime) {
            // Whole seconds, as the tracker counts them.
            const bool filtered = start.msecsTo(end) / 1000 < m_tracker.settings().minSessionSeconds;
            session = ActivitySession::make(session.appName, session.url, session.domain, session.title, start, end,
                                            filtered);
        }
        out.append(std::move(session));
    }
    return out;
}

void EventIntakeController::flushEarlier(IntakeTally& tally)
{
    // What a late journal left open ends where the live lines began.
    if (!m_earlier.current() || !m_liveSince)
        return;
    const std::optional<ActivitySession> open = m_earlier.flush(*m_liveSince);
    for (const ActivitySession& session : clippedToEarlier(open ? QList{*open} : QList<ActivitySession>{}))
        tally.sessions += handleEmittedSession(session, LineFrom::file) ? 1 : 0;
}

QList<ActivitySession> EventIntakeController::track(const BrowserEvent& event, const BrowserEvent::Origin& origin)
{
    if (origin.programStop) {
        // The stop that wrote it ended the open page there, unless a report
        // of an earlier time comes next: it ends the page when the browser did.
        if (m_tracker.current())
            m_stopEnd = StopEnd{event.timestamp, *m_tracker.current()};
        return {};
    }
    if (origin.hostEnded && !origin.host.isEmpty()) {
        const QString& owner = m_tracker.current() ? m_pageHost : m_focusHost;
        if (!owner.isEmpty() && owner != origin.host)
            return {};
    }
    // Each browser profile has its host and reports its own windows: the
    // page is the one of the window that has the focus.
    const bool focusElsewhere = !m_focusHost.isEmpty() && m_focusHost != origin.host;
    QList<ActivitySession> out;
    switch (event.type) {
    case BrowserEventType::windowFocusLost:
        // The profile left behind reports its loss late, after the other's
        // gain, or not at all.
        if (focusElsewhere && !origin.hostEnded)
            return {};
        break;
    case BrowserEventType::heartbeat:
        // Every profile names its own tab, on screen or not.
        if (focusElsewhere)
            return {};
        if (m_focusHost.isEmpty())
            break;
        [[fallthrough]];
    case BrowserEventType::windowFocusChanged:
        // Another profile's window shows another page: the open one ends.
        if (takesTheFocus(event, origin)) {
            if (const std::optional<ActivitySession> session = m_tracker.flush(event.timestamp))
                out.append(*session);
        }
        break;
    default: break;
    }
    out += m_tracker.handle(event);
    switch (event.type) {
    case BrowserEventType::tabActivated:
    case BrowserEventType::tabUpdated:
    case BrowserEventType::windowFocusChanged:
        if (m_tracker.isBrowserFocused())
            m_focusHost = origin.host;
        break;
    default: break;
    }
    // The page is the host's that opened it. Another host's report of the
    // same page takes it only from the host that gave the browser the focus
    // last: after a reload the new host's first report may come before the
    // old one's last, while another profile's heartbeat names its own tab,
    // whose address may share the page's key.
    if (const auto& open = m_tracker.current(); open && m_pageHost != origin.host) {
        const bool openedNow = open->startedAt == event.timestamp && open->url == event.url;
        const QString key = openedNow ? QString() : ActivityTrackerLogic::normalizedKey(event.url);
        if (openedNow
            || (m_focusHost == origin.host && !key.isEmpty() && key == ActivityTrackerLogic::normalizedKey(open->url)))
            m_pageHost = origin.host;
    }
    return out;
}

bool EventIntakeController::takesTheFocus(const BrowserEvent& event, const BrowserEvent::Origin& origin) const
{
    const auto& open = m_tracker.current();
    if (!open || m_pageHost == origin.host || !event.url)
        return false;
    const QString key = ActivityTrackerLogic::normalizedKey(event.url);
    return key.isEmpty() || key != ActivityTrackerLogic::normalizedKey(open->url);
}
