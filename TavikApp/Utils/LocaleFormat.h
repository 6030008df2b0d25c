#pragma once

#include <QDateTime>
#include <QString>

// Times as the user's locale writes them (QLocale's short style), in the
// local time zone.
namespace LocaleFormat {

// A time of day only ("오후 3:05", "3:05 PM").
QString shortTime(const QDateTime& moment);
// The numeric date with the time of day ("2026. 12. 15. 오후 3:05").
QString shortDateTime(const QDateTime& moment);
// The numeric date alone, no time of day ("26. 12. 15.", "12/15/26"); the
// same for a past and a future day.
QString shortDate(const QDateTime& moment);

} // namespace LocaleFormat
