#pragma once

#include "TavikApp/Services/Calendar/CalendarStore.h"
#include "TavikApp/Services/Calendar/Meeting.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <memory>

class RecordContext;

// The meetings of today, of a range or of this week, from the desktop's
// calendars (with full access only) merged with the stored web calendar rows,
// duplicates dropped, sorted by start. Reads afresh on every call; the
// store's blocking calls run off the main thread and every answer is
// applied on it. One instance for the program (shared()); tests make their
// own over a store of their choice.
class CalendarService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool authorized READ authorized NOTIFY changed)

public:
    static CalendarService& shared();
    explicit CalendarService(std::unique_ptr<CalendarStore> store, QObject* parent = nullptr);
    ~CalendarService() override;

    bool authorized() const { return m_authorized; }
    // Korean explanation of missing calendar access, or why the store could not be read.
    std::optional<QString> lastError() const { return m_lastError; }

    // Sets `authorized`, then `lastError`, from the store's status.
    void refreshAuthorizationStatus();
    // Asks the store for full access when it may; never throws.
    QCoro::Task<void> requestAccess();

    // The current work day's meetings; all-day events without a title are left out.
    QCoro::Task<QList<Meeting>> todaysEvents(RecordContext* context);
    // `meetings` without those the user hid or deleted (the marks in `context`
    // now: read after the calendar answered, marks written meanwhile apply).
    static QList<Meeting> withoutHidden(const QList<Meeting>& meetings, RecordContext& context);
    // Meetings overlapping [from, to).
    QCoro::Task<QList<Meeting>> events(QDateTime from, QDateTime to, RecordContext* context);
    // The current work week's meetings from the desktop's calendars alone.
    QCoro::Task<QList<Meeting>> currentWeekEvents();
    // Whether a stored web row overlaps the current work day.
    bool hasWebCalendarEventsToday(RecordContext* context);

    // Whether the events of a calendar are imported: not when its title and
    // its account's title hold an ignored keyword, and never a subscription
    // or the birthdays calendar.
    static bool shouldImportCalendar(const CalendarInfo& calendar);

Q_SIGNALS:
    // After every assignment to `authorized` or `lastError`, also of an equal value.
    void changed();

private:
    enum class Window { today, range };

    QCoro::Task<QList<Meeting>> read(QDateTime from, QDateTime to, RecordContext* context, Window window);
    QCoro::Task<QList<CalendarInfo>> targetCalendars();
    void setAuthorized(bool value);
    void setLastError(std::optional<QString> value);

    std::unique_ptr<CalendarStore> m_store;
    bool m_authorized = false;
    std::optional<QString> m_lastError;
};
