#pragma once

#include "TavikAppCore/Models/ActivitySession.h"
#include "TavikAppCore/Models/ChatConversation.h"
#include "TavikAppCore/Models/DailyReport.h"
#include "TavikAppCore/Models/Task.h"

#include <QList>
#include <QTimeZone>

// The totals of one work day, and the one duration text of the interface.
namespace ReportBuilder {

// Totals the work day that contains `date` from what the caller loaded.
// Filtered sessions count nowhere; time entries count only per task. Equal
// totals keep the order in which their domain or task first appeared.
DailyReport dailyReport(const QDateTime& date, const QList<ActivitySession>& sessions,
                        const QList<TimeEntry>& manualEntries, const QList<ChatConversation>& chats,
                        const QList<VQTask>& tasks, const QTimeZone& zone = QTimeZone::systemTimeZone());

// "1h 1m", "59m"; seconds are truncated, never rounded, and hours are not
// folded into days. A negative duration shows only its minutes ("-6m" for
// -4000). NaN and infinities show as "0m"; numbers beyond 64 bits saturate.
QString format(double seconds);

} // namespace ReportBuilder
