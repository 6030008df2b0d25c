#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QLoggingCategory>
#include <QString>
#include <QUrl>
#include <exception>
#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcCalendar)

// The desktop's calendar store as the calendar reader sees it: the access
// status and its request, the calendars, and the events of a window with
// recurrences expanded. EdsCalendarStore is the real one; tests script the
// statuses the desktop never gives.

// Raw values as the reader's status table numbers them; a store may answer
// a value outside the named ones.
enum class CalendarAuthorizationStatus : int {
    notDetermined = 0,
    restricted = 1,
    denied = 2,
    fullAccess = 3,
    writeOnly = 4,
};

struct CalendarAccessAnswer
{
    bool granted = false;
    // The store could not ask: the reason, shown to the user.
    std::optional<QString> error;
};

struct CalendarInfo
{
    enum class Kind { local, server, subscription, birthday };

    QString identifier;
    QString title;
    // Display name of the account the calendar belongs to; absent without one.
    std::optional<QString> sourceTitle;
    Kind kind = Kind::local;

    bool operator==(const CalendarInfo&) const = default;
};

// One occurrence of an event inside the asked window.
struct CalendarEvent
{
    struct Participant
    {
        std::optional<QString> name;
        QUrl url; // "mailto:" address as the store gives it

        bool operator==(const Participant&) const = default;
    };

    std::optional<QString> identifier;
    std::optional<QString> title;
    QDateTime start;
    QDateTime end;
    std::optional<QString> location;
    std::optional<QUrl> url;
    QList<Participant> attendees;
    bool isAllDay = false;
    // Absent when the event has no organizer.
    std::optional<bool> organizerIsCurrentUser;
    std::optional<QString> notes;
    // Absent when the event belongs to no calendar.
    std::optional<QString> calendarTitle;

    bool operator==(const CalendarEvent&) const = default;
};

// The store could not be read: not running, not answering in time, refused.
class CalendarStoreError : public std::exception
{
public:
    explicit CalendarStoreError(QString message) : m_message(std::move(message)), m_bytes(m_message.toUtf8()) {}
    QString description() const { return m_message; }
    const char* what() const noexcept override { return m_bytes.constData(); }

private:
    QString m_message;
    QByteArray m_bytes;
};

// Every operation is called on the main thread; the awaited ones never block
// it and resume there.
class CalendarStore
{
public:
    virtual ~CalendarStore() = default;

    // Cheap: no call to the store itself.
    virtual CalendarAuthorizationStatus authorizationStatus() = 0;
    // Never throws.
    virtual QCoro::Task<CalendarAccessAnswer> requestFullAccess() = 0;
    // Event calendars in the store's order. Throws CalendarStoreError.
    virtual QCoro::Task<QList<CalendarInfo>> calendars() = 0;
    // Occurrences overlapping [start, end) in the given calendars, all-day and
    // floating times in the system time zone. Throws CalendarStoreError.
    virtual QCoro::Task<QList<CalendarEvent>> events(QDateTime start, QDateTime end,
                                                     QList<CalendarInfo> calendars) = 0;
};
