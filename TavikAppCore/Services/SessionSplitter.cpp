#include "SessionSplitter.h"

#include "TavikAppCore/Services/WorkDay.h"

namespace {

// The first work-day boundary after `cursor`: the end of its work day, or,
// when the cursor already lies past that end, the next work-day start.
QDateTime nextBoundary(const QDateTime& cursor, const QTimeZone& zone)
{
    const QDateTime end = WorkDay::end(cursor, zone);
    if (end > cursor)
        return end;
    // A work day starts once per calendar day, so the start of the work day a
    // calendar day later is the first start after the cursor.
    const QDateTime nextStart = WorkDay::start(cursor.toTimeZone(zone).addDays(1), zone);
    if (nextStart > cursor)
        return nextStart;
    return cursor.addSecs(86'400);
}

} // namespace

namespace SessionSplitter {

QList<ActivitySession> splitAcrossMidnight(const ActivitySession& session, const QTimeZone& zone)
{
    if (WorkDay::start(session.startTime, zone) == WorkDay::start(session.endTime, zone))
        return {session};

    QList<ActivitySession> pieces;
    QDateTime cursor = session.startTime;
    while (cursor < session.endTime) {
        const QDateTime pieceEnd = std::min(nextBoundary(cursor, zone), session.endTime);
        const QUuid id = cursor == session.startTime ? session.id : QUuid::createUuid();
        pieces.append(ActivitySession::make(session.appName, session.url, session.domain, session.title, cursor,
                                            pieceEnd, session.isFiltered, session.taskId, session.linkSource, id));
        cursor = pieceEnd;
    }
    return pieces;
}

} // namespace SessionSplitter
