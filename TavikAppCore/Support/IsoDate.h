#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// The one ISO 8601 reader and writer of the wire formats.
//
// Reading accepts only an internet date-time: "YYYY-MM-DDTHH:MM:SS", an
// optional fraction of 1 to 9 digits after ".", and a zone designator ("Z"
// or "+HH:MM" / "-HH:MM"). Qt::ISODate is far more lenient (no zone, a space
// for "T", a date alone), which the wire rules refuse.
namespace IsoDate {

// With fractional seconds first, then without; the result is in UTC, the
// fraction truncated to milliseconds. An instant whose UTC form falls outside
// the years 1 to 9999 is refused.
std::optional<QDateTime> parse(QStringView text);

// "2026-12-15T03:04:05.123Z": UTC with milliseconds. An invalid date has no
// text (a null QString), which no reader accepts: writers check first
// (Json::put throws Json::EncodeError).
QString format(const QDateTime& dateTime);

// "2026-12-15T03:04:05Z": UTC with whole seconds.
QString formatWholeSeconds(const QDateTime& dateTime);

} // namespace IsoDate
