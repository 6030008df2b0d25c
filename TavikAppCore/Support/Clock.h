#pragma once

#include <QDateTime>

// Every "now" of the program comes from here, so tests can set the time.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime currentDateTimeUtc() const;

    // The installed clock's time, in UTC.
    static QDateTime now();

    // Installs a clock for the whole process (tests); nullptr restores the system clock.
    static void setInstance(const Clock* clock);
    static const Clock& instance();
};
