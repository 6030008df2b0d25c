#include "SessionSplitter.h"

#include "TavikAppCore/Services/WorkDay.h"
#include "TavikAppCore/Support/CoreLogging.h"

namespace {

// The first work-day boundary after `cursor`: the end of its work day, or,
// when the cursor already lies past that end, the next work-day start.
QDateTime nextBoundary(const QDateTime& cursor, const WorkDay::Window& w, const QTimeZone& zone)
{
    const QDateTime end = WorkDay::end(cursor, w, zone);
    if (end > cursor)
        return end;
    // A work day starts once per calendar day, so the start of the work day a
    // calendar day later is the first start after the cursor.
    const QDateTime nextStart = WorkDay::start(cursor.toTimeZone(zone).addDays(1), w, zone);
    if (nextStart > cursor)
        return nextStart;
    return cursor.addSecs(86'400);
}

} // namespace

namespace SessionSplitter {

QList<ActivitySession> splitAcrossMidnight(const ActivitySession& session, const QTimeZone& givenZone)
{
    // An invalid time compares below every valid one and stays invalid
    // under arithmetic: the cursor would never reach the end.
    if (!session.startTime.isValid() || !session.endTime.isValid()) {
        qCWarning(lcCore) << "session" << session.id << "has an invalid start or end time; not stored";
        return {};
    }
    const QTimeZone zone = WorkDay::usableZone(givenZone);
    const WorkDay::Window w = WorkDay::window();
    if (WorkDay::start(session.startTime, w, zone) == WorkDay::start(session.endTime, w, zone))
        return {session};

    QList<ActivitySession> pieces;
    QDateTime cursor = session.startTime;
    while (cursor < session.endTime) {
        // A boundary that cannot be formed (far outside the calendar) ends the last piece.
        const QDateTime boundary = nextBoundary(cursor, w, zone);
        const QDateTime pieceEnd = boundary > cursor ? std::min(boundary, session.endTime) : session.endTime;
        const QUuid id = cursor == session.startTime ? session.id : QUuid::createUuid();
        pieces.append(ActivitySession::make(session.appName, session.url, session.domain, session.title, cursor,
                                            pieceEnd, session.isFiltered, session.taskId, session.linkSource, id));
        cursor = pieceEnd;
    }
    return pieces;
}

} // namespace SessionSplitter
