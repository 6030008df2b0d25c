#pragma once

#include "TavikAppCore/Models/ActivitySession.h"

#include <QList>
#include <QTimeZone>

// Cuts activity sessions so that every stored session lies within one work day.
namespace SessionSplitter {

// A session inside one work day comes back unchanged. Otherwise the pieces,
// in time order, touch and cover it exactly; each lies in one work day; only
// the first keeps the session's id. Every piece copies the filter flag and
// the task link (a short piece of a long session stays unfiltered) and
// computes its own duration.
//
// With a window whose end differs from its start, a moment between the end
// and the next start is cut at the next start only. A session whose start
// or end is not a valid time gives no pieces and one trace line.
QList<ActivitySession> splitAcrossMidnight(const ActivitySession& session,
                                           const QTimeZone& zone = QTimeZone::systemTimeZone());

} // namespace SessionSplitter
