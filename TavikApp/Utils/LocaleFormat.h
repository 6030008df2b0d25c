#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

// Dates and times as the program shows them: in Korean whatever the
// system's locale (the program speaks Korean only), in the local time zone.
namespace LocaleFormat {

// The locale every shown date and time is written in, date edits included.
QLocale korean();

// A time of day only ("오후 3:05").
QString shortTime(const QDateTime& moment);
// The abbreviated date ("2026년 12월 15일"), no time of day; the same for a
// past and a future day.
QString abbreviatedDate(const QDateTime& moment);
// The abbreviated date with the time of day ("2026년 12월 15일 오후 3:05").
QString shortDateTime(const QDateTime& moment);
// The numeric date alone ("26. 12. 15.").
QString shortDate(const QDateTime& moment);
// `moment` in a fixed pattern ("M/d HH:mm"), Korean digits and names.
QString pattern(const QDateTime& moment, const QString& format);

// What date edits show: the abbreviated date, and with hours and minutes.
QString dateEditFormat();
QString dateTimeEditFormat();

} // namespace LocaleFormat
