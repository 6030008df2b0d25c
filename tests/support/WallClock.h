#pragma once

#include <QDateTime>
#include <QString>

// Wall-clock times of the process's current time zone (TZ), written
// "yyyy-MM-dd HH:mm", for tables of local-time cases.
namespace WallClock {

QDateTime at(const QString& text);
QString of(const QDateTime& moment);

} // namespace WallClock
