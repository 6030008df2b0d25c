#include "WorkDay.h"

#include "TavikAppCore/Support/Clock.h"
#include "TavikAppCore/Support/CoreLogging.h"

#include <atomic>
#include <mutex>

namespace {

using Configuration = WorkDay::Window;
constexpr Configuration defaultValue{6, 0, 6, 0};

// The lock is held only for copying the four fields; the date arithmetic runs
// outside it.
class ConfigurationStore
{
public:
    Configuration read() const
    {
        std::lock_guard guard(m_lock);
        return m_configuration;
    }

    void write(const Configuration& configuration)
    {
        std::lock_guard guard(m_lock);
        m_configuration = configuration;
    }

private:
    mutable std::mutex m_lock;
    Configuration m_configuration = defaultValue;
};

ConfigurationStore& configurationStore()
{
    // Never destroyed, so a reader on another thread is safe during exit.
    static ConfigurationStore* store = new ConfigurationStore;
    return *store;
}

bool isValid(qint64 hour, qint64 minute)
{
    return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59;
}

// The wall-clock time hour:minute on the calendar day of `moment`. A time that
// the clocks skip (a daylight-saving gap) moves forward by the gap; where
// even that cannot be formed, the start of the day.
QDateTime boundary(const QDateTime& moment, int hour, int minute, const QTimeZone& zone)
{
    const QDate day = moment.toTimeZone(zone).date();
    QDateTime result(day, QTime(hour, minute), zone);
    if (!result.isValid())
        result = day.startOfDay(zone).addSecs(hour * 3600 + minute * 60);
    if (!result.isValid())
        result = day.startOfDay(zone);
    return result;
}

} // namespace

namespace WorkDay {

Window window()
{
    return configurationStore().read();
}
int startHour()
{
    return window().startHour;
}
int startMinute()
{
    return window().startMinute;
}
int endHour()
{
    return window().endHour;
}
int endMinute()
{
    return window().endMinute;
}

void configure(qint64 startHour, qint64 startMinute, std::optional<qint64> endHour, std::optional<qint64> endMinute)
{
    const qint64 effectiveEndHour = endHour.value_or(startHour);
    const qint64 effectiveEndMinute = endMinute.value_or(startMinute);
    if (isValid(startHour, startMinute) && isValid(effectiveEndHour, effectiveEndMinute)) {
        configurationStore().write({int(startHour), int(startMinute), int(effectiveEndHour), int(effectiveEndMinute)});
    } else {
        configurationStore().write(defaultValue);
    }
}

void resetConfiguration()
{
    configurationStore().write(defaultValue);
}

QTimeZone usableZone(const QTimeZone& zone)
{
    if (zone.isValid())
        return zone;
    static std::atomic_bool told{false};
    if (!told.exchange(true))
        qCWarning(lcCore).noquote() << "time zone" << QTimeZone::systemTimeZoneId()
                                    << "is not valid: work days are computed in UTC";
    return QTimeZone::utc();
}

QDateTime start(const QDateTime& moment, const QTimeZone& zone)
{
    return start(moment, window(), zone);
}

QDateTime start(const QDateTime& moment, const Window& c, const QTimeZone& givenZone)
{
    const QTimeZone zone = usableZone(givenZone);
    const QDateTime candidate = boundary(moment, c.startHour, c.startMinute, zone);
    if (moment >= candidate)
        return candidate.toUTC();
    const QDateTime previous = candidate.addDays(-1);
    return (previous.isValid() ? previous : candidate).toUTC();
}

QDateTime end(const QDateTime& moment, const QTimeZone& zone)
{
    return end(moment, window(), zone);
}

QDateTime end(const QDateTime& moment, const Window& c, const QTimeZone& givenZone)
{
    const QTimeZone zone = usableZone(givenZone);
    const QDateTime s = start(moment, c, zone);
    const QDateTime candidate = boundary(s, c.endHour, c.endMinute, zone);
    if (candidate > s)
        return candidate.toUTC();
    const QDateTime next = candidate.addDays(1);
    return (next.isValid() ? next : s.addSecs(86'400)).toUTC();
}

QDateTime currentStart(const QTimeZone& zone)
{
    return start(Clock::now(), zone);
}

bool isToday(const QDateTime& moment, const QTimeZone& zone)
{
    const QDateTime now = Clock::now();
    const Window w = window();
    return moment >= start(now, w, zone) && moment < end(now, w, zone);
}

} // namespace WorkDay
