#pragma once

#include <QString>
#include <QStringList>
#include <memory>

// Calendars and events written straight into the session's Evolution Data
// Server through libedataserver and libecal, for tests and benchmarks. Every
// source it makes is removed when it goes. Only for the private session of
// scripts/headless-session: insideTestSession() says whether we are in one.
class EdsCalendars
{
public:
    EdsCalendars();
    ~EdsCalendars();
    EdsCalendars(const EdsCalendars&) = delete;
    EdsCalendars& operator=(const EdsCalendars&) = delete;

    static bool insideTestSession();

    // Empty when the registry answered; else why not. Every call below fails
    // (and says why here) once something went wrong.
    QString error() const;
    bool ok() const { return error().isEmpty(); }

    // A source without extensions, standing for an account that calendars belong to.
    QString addAccount(const QString& title);
    // An event calendar with this backend ("local", "contacts", "webcal", ...),
    // under `parentUid` or the backend's own stub. Returns its uid.
    QString addCalendar(const QString& title, const QString& backend = QStringLiteral("local"),
                        const QString& parentUid = {});
    QString addMailIdentity(const QString& address);
    // Each text is one VEVENT ("BEGIN:VEVENT ... END:VEVENT", lines joined by
    // "\n"); builtin zones named by TZID are added to the calendar first.
    bool addEvents(const QString& calendarUid, const QStringList& vevents);

    // Removes every removable source the session's registry holds (what an
    // earlier, interrupted run left behind).
    void removeAllRemovable();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
