#pragma once

#include <QDateTime>
#include <memory>

// Every "now" of the program comes from here, so tests can set the time.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime currentDateTimeUtc() const;

    // The installed clock's time, in UTC. Any thread may ask.
    static QDateTime now();

    // Installs a clock for the whole process (tests); nullptr restores the
    // system clock. A reader takes its own reference under a lock, so a
    // clock replaced while another thread is inside now() lives until that
    // call returns.
    static void setInstance(std::shared_ptr<const Clock> clock);
    // Installs `clock` only when `expected` is the installed one (nullptr:
    // the system clock); true when it did.
    static bool replaceInstance(const std::shared_ptr<const Clock>& expected, std::shared_ptr<const Clock> clock);
    // The installed clock; nullptr while the system clock is in use.
    static std::shared_ptr<const Clock> instance();
};
