#pragma once

#include "TavikApp/Services/Calendar/CalendarStore.h"

#include <chrono>
#include <memory>

// The desktop's calendar store, Evolution Data Server, read through libecal
// on a thread of its own. EDS has no per-application permission: access is
// granted once its source registry answers, and remembered in the user
// defaults. Kinds come from the backend: "contacts" is the birthdays
// calendar, "webcal" and "weather" are subscriptions, "local" is on this
// computer, any other backend an account's calendar.
class EdsCalendarStore : public CalendarStore
{
public:
    // How long one call to the store may take before the reader gives up on it.
    static constexpr std::chrono::milliseconds defaultBound{10000};
    // The user-default key of the remembered access.
    static const QString accessGrantedKey;

    explicit EdsCalendarStore(std::chrono::milliseconds bound = defaultBound);
    ~EdsCalendarStore() override;

    CalendarAuthorizationStatus authorizationStatus() override;
    QCoro::Task<CalendarAccessAnswer> requestFullAccess() override;
    QCoro::Task<QList<CalendarInfo>> calendars() override;
    QCoro::Task<QList<CalendarEvent>> events(QDateTime start, QDateTime end, QList<CalendarInfo> calendars) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
