#pragma once

#include "TavikAppCore/Support/Clock.h"

#include <QDateTime>
#include <QList>

// How long captured data stays: plain 86,400-second days, so a
// daylight-saving change in between does not move the cutoff.
namespace RetentionPolicy {

// now − retentionDays × 86,400 s; 0 days gives `now` itself.
QDateTime cutoffDate(qint64 retentionDays, const QDateTime& now = Clock::now());

// Strictly before the cutoff; a moment exactly at it stays.
bool shouldDelete(const QDateTime& date, qint64 retentionDays, const QDateTime& now = Clock::now());

template <typename T>
struct Partition
{
    QList<T> keep;
    QList<T> purge;
};

// Both lists keep the input order.
template <typename T, typename DateOf>
Partition<T> partition(const QList<T>& items, qint64 retentionDays, const QDateTime& now, DateOf date)
{
    const QDateTime cutoff = cutoffDate(retentionDays, now);
    Partition<T> result;
    for (const T& item : items) {
        if (date(item) < cutoff)
            result.purge.append(item);
        else
            result.keep.append(item);
    }
    return result;
}

template <typename T, typename DateOf>
Partition<T> partition(const QList<T>& items, qint64 retentionDays, DateOf date)
{
    return partition(items, retentionDays, Clock::now(), date);
}

} // namespace RetentionPolicy
