#include "ActivityListModels.h"

#include "ActivityReview.h"
#include "TavikApp/Models/ActivitySessionModel.h"
#include "TavikApp/Utils/LocaleFormat.h"
#include "TavikAppCore/Services/ReportBuilder.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace {

// Beyond this many rows added and dropped, a reset is cheaper than the steps.
constexpr qsizetype kMaxSteps = 512;

} // namespace

int DomainTotalsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_totals.size());
}

QVariant DomainTotalsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_totals.size())
        return {};
    const DomainTotal& total = m_totals.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case DomainRole: return total.domain;
    case TotalTextRole: return ReportBuilder::format(total.seconds);
    case Qt::AccessibleTextRole: return total.domain + u' ' + ReportBuilder::format(total.seconds);
    default: return {};
    }
}

void DomainTotalsModel::setTotals(const QList<DomainTotal>& totals)
{
    if (totals == m_totals)
        return;
    beginResetModel();
    m_totals = totals;
    endResetModel();
}

int UnlinkedSessionsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

std::shared_ptr<ActivitySessionModel> UnlinkedSessionsModel::sessionAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row) : nullptr;
}

QVariant UnlinkedSessionsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const ActivitySessionModel& s = *m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case LabelRole: return ActivityReview::label(s);
    case DurationTextRole: return ReportBuilder::format(s.duration());
    case TimeTextRole: return LocaleFormat::shortTime(s.startTime());
    case DomainRole: return s.domain().value_or(QString());
    case Qt::AccessibleTextRole:
        return ActivityReview::label(s) + u", "_s + LocaleFormat::shortTime(s.startTime()) + u", "_s
            + ReportBuilder::format(s.duration());
    default: return {};
    }
}

void UnlinkedSessionsModel::setSessions(const QList<std::shared_ptr<ActivitySessionModel>>& sessions)
{
    QSet<const ActivitySessionModel*> wanted;
    wanted.reserve(sessions.size());
    for (const auto& s : sessions)
        wanted.insert(s.get());
    qsizetype kept = 0;
    for (const auto& s : std::as_const(m_rows))
        kept += wanted.contains(s.get());
    const bool few = (m_rows.size() - kept) + (sessions.size() - kept) <= kMaxSteps;

    // The rows that stay must already stand in the new order.
    bool inOrder = few;
    if (few) {
        QSet<const ActivitySessionModel*> old;
        old.reserve(m_rows.size());
        for (const auto& s : std::as_const(m_rows))
            old.insert(s.get());
        qsizetype at = 0;
        for (const auto& s : sessions) {
            if (!old.contains(s.get()))
                continue;
            while (at < m_rows.size() && !wanted.contains(m_rows[at].get()))
                ++at;
            if (at >= m_rows.size() || m_rows[at] != s) {
                inOrder = false;
                break;
            }
            ++at;
        }
    }
    if (!inOrder) {
        beginResetModel();
        m_rows = sessions;
        endResetModel();
        return;
    }

    for (int row = int(m_rows.size()) - 1; row >= 0;) {
        if (wanted.contains(m_rows[row].get())) {
            --row;
            continue;
        }
        int first = row;
        while (first > 0 && !wanted.contains(m_rows[first - 1].get()))
            --first;
        beginRemoveRows({}, first, row);
        m_rows.remove(first, row - first + 1);
        endRemoveRows();
        row = first - 1;
    }
    int row = 0;
    for (qsizetype i = 0; i < sessions.size();) {
        if (row < m_rows.size() && m_rows[row] == sessions[i]) {
            ++row;
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < sessions.size() && (row >= m_rows.size() || m_rows[row] != sessions[end]))
            ++end;
        // sessions[i, end) are new: every kept row lies further on.
        const int count = int(end - i);
        beginInsertRows({}, row, row + count - 1);
        m_rows.insert(row, count, nullptr);
        for (int k = 0; k < count; ++k)
            m_rows[row + k] = sessions[i + k];
        endInsertRows();
        row += count;
        i = end;
    }
    // Kept records may have new values (a title, a duration).
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1));
}

void UnlinkedSessionsModel::remove(const ActivitySessionModel* session)
{
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows[row].get() == session) {
            beginRemoveRows({}, row, row);
            m_rows.removeAt(row);
            endRemoveRows();
            return;
        }
    }
}
