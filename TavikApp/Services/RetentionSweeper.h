#pragma once

#include "TavikAppCore/Support/Clock.h"

#include <QDateTime>
#include <algorithm>

class RecordContext;

// Deletes what the program captured by itself once it is older than the
// retention period: activity sessions, chat snippets and conversations,
// e-mails, document activity, web calendar events, Jira comments and meeting
// recordings with their audio. The user's own records and the keyed
// bookkeeping records are never touched. Main thread, no state.
namespace RetentionSweeper {

// The shortest period the settings screen offers. A shorter one comes only
// from a damaged or imported record, and 0 days would empty the store: the
// sweep holds to it. A longer one (an imported record) keeps more, as asked.
inline constexpr qint64 minRetentionDays = 7;

// The period the sweep applies for a stored one.
inline qint64 effectiveDays(qint64 stored)
{
    return std::max(stored, minRetentionDays);
}

// Deletes, in `context`, every record of the eight classes dated strictly
// before the cutoff (now − days × 86,400 s), then saves the context once,
// also when nothing went. A class that cannot be read is skipped; a failed
// save is ignored (the deletions stay pending). Returns the number of records
// fetched for deletion: snippets removed only with their conversation are not
// counted. A recording's audio file goes first, and only from the support
// folder's "recordings"; a file that cannot be removed gives a log line and
// the record still goes.
qint64 purge(RecordContext& context, qint64 retentionDays, const QDateTime& now = Clock::now());

} // namespace RetentionSweeper
