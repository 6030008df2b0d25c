#include "MeetingTexts.h"

#include "TavikApp/Models/MeetingRecordingModel.h"

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace MeetingTexts {

qint64 wholeSeconds(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0)
        return 0;
    // 2^63 is exactly representable; anything at or past it clamps.
    if (seconds >= 9223372036854775808.0)
        return std::numeric_limits<qint64>::max();
    return qint64(std::trunc(seconds));
}

QString minutesAndSeconds(double seconds)
{
    const qint64 s = wholeSeconds(seconds);
    const qint64 m = s / 60;
    const qint64 r = s % 60;
    if (m <= 0)
        return QString::number(r) + u"초"_s;
    return QString::number(m) + u"분 "_s + QString::number(r) + u"초"_s;
}

QString hoursMinutesSeconds(double seconds)
{
    const qint64 t = wholeSeconds(seconds);
    const auto two = [](qint64 v) { return QString::number(v).rightJustified(2, u'0'); };
    return two(t / 3600) + u':' + two(t % 3600 / 60) + u':' + two(t % 60);
}

double effectiveDuration(const MeetingRecordingModel& recording)
{
    const double stored = recording.durationSeconds();
    if (stored > 0)
        return stored;
    const double span = recording.startedAt().msecsTo(recording.endedAt()) / 1000.0;
    return span > 0 ? span : 0;
}

QString dayAndTime(const QDateTime& moment)
{
    return QLocale::c().toString(moment.toLocalTime(), u"M월 d일 HH:mm"_s);
}

QString clockTime(const QDateTime& moment)
{
    return QLocale::c().toString(moment.toLocalTime(), u"HH:mm"_s);
}

QString rowTitle(const MeetingRecordingModel& recording)
{
    if (const auto title = recording.calendarMeetingTitle())
        return *title;
    return u"회의 "_s + dayAndTime(recording.startedAt());
}

} // namespace MeetingTexts
