#include "ReportBuilder.h"

#include "TavikAppCore/Services/WorkDay.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

double clippedSeconds(const QDateTime& start, const QDateTime& end, const QDateTime& day, const QDateTime& nextDay)
{
    const QDateTime from = std::max(start, day);
    const QDateTime to = std::min(end, nextDay);
    return std::max(0.0, double(from.msecsTo(to)) / 1000.0);
}

// Totals by key in order of first appearance, so a stable sort leaves equal
// totals in that order.
template <typename Key>
class Totals
{
public:
    void add(const Key& key, double seconds)
    {
        const auto found = m_index.constFind(key);
        if (found == m_index.constEnd()) {
            m_index.insert(key, m_entries.size());
            m_entries.append({key, seconds});
        } else {
            m_entries[*found].second += seconds;
        }
    }

    QList<std::pair<Key, double>> sortedByTime() const
    {
        QList<std::pair<Key, double>> sorted = m_entries;
        std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
        return sorted;
    }

private:
    QHash<Key, qsizetype> m_index;
    QList<std::pair<Key, double>> m_entries;
};

} // namespace

namespace ReportBuilder {

DailyReport dailyReport(const QDateTime& date, const QList<ActivitySession>& sessions,
                        const QList<TimeEntry>& manualEntries, const QList<ChatConversation>& chats,
                        const QList<VQTask>& tasks, const QTimeZone& zone)
{
    const WorkDay::Window window = WorkDay::window();
    const QDateTime dayStart = WorkDay::start(date, window, zone);
    const QDateTime dayEnd = WorkDay::end(date, window, zone);

    DailyReport report;
    report.date = dayStart;

    Totals<QString> domains;
    Totals<QUuid> taskTotals;
    for (const ActivitySession& session : sessions) {
        if (session.isFiltered)
            continue;
        const double seconds = clippedSeconds(session.startTime, session.endTime, dayStart, dayEnd);
        if (seconds <= 0)
            continue;
        report.totalActiveSeconds += seconds;
        if (session.taskId) {
            report.totalLinkedSeconds += seconds;
            taskTotals.add(*session.taskId, seconds);
        }
        if (session.domain && !session.domain->isEmpty())
            domains.add(*session.domain, seconds);
    }
    report.totalUnlinkedSeconds = std::max(0.0, report.totalActiveSeconds - report.totalLinkedSeconds);

    for (const auto& [domain, seconds] : domains.sortedByTime()) {
        if (report.topDomains.size() == 10)
            break;
        report.topDomains.append({domain, seconds});
    }

    for (const TimeEntry& entry : manualEntries) {
        if (entry.endTime > dayStart && entry.startTime < dayEnd)
            taskTotals.add(entry.taskId, clippedSeconds(entry.startTime, entry.endTime, dayStart, dayEnd));
    }
    for (const auto& [taskId, seconds] : taskTotals.sortedByTime())
        report.taskBreakdown.append({taskId, seconds});

    QSet<QString> partners;
    for (const ChatConversation& chat : chats) {
        if (chat.lastMessageAt > dayStart && chat.firstMessageAt < dayEnd)
            partners.unite(QSet<QString>(chat.participants.cbegin(), chat.participants.cend()));
    }
    report.chatPartners = QStringList(partners.cbegin(), partners.cend());
    std::sort(report.chatPartners.begin(), report.chatPartners.end());

    for (const VQTask& task : tasks) {
        if (task.completedAt && *task.completedAt >= dayStart && *task.completedAt < dayEnd)
            report.completedTaskIds.append(task.id);
    }
    return report;
}

QString format(double seconds)
{
    qint64 s = 0;
    if (std::isfinite(seconds)) {
        // 2^63 is exact in double; anything at or beyond it saturates.
        constexpr double bound = 9223372036854775808.0;
        if (seconds >= bound)
            s = std::numeric_limits<qint64>::max();
        else if (seconds < -bound)
            s = std::numeric_limits<qint64>::min();
        else
            s = qint64(seconds); // truncates toward zero
    }
    const qint64 h = s / 3600;
    const qint64 m = (s % 3600) / 60;
    if (h > 0)
        return QStringLiteral("%1h %2m").arg(h).arg(m);
    return QStringLiteral("%1m").arg(m);
}

} // namespace ReportBuilder
