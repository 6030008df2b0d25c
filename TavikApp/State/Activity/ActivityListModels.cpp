#include "ActivityListModels.h"

#include "ActivityReview.h"
#include "TavikApp/Models/ActivitySessionModel.h"
#include "TavikApp/Utils/LocaleFormat.h"
#include "TavikAppCore/Services/ReportBuilder.h"

#include "TavikApp/Models/Store/RecordContext.h"

#include <QHash>
#include <QSet>
#include <algorithm>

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

UnlinkedSessionsModel::UnlinkedSessionsModel(RecordContext& context, QObject* parent)
    : QAbstractListModel(parent)
    , m_context(context)
{
}

int UnlinkedSessionsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

UnlinkedSessionsModel::Key UnlinkedSessionsModel::keyOf(const Row& row)
{
    const qint64 pk = row.record && row.record->persistentId() > 0 ? row.record->persistentId() : row.pk;
    return pk > 0 ? Key{pk, nullptr} : Key{0, row.record.get()};
}

void UnlinkedSessionsModel::load(int row) const
{
    const Row& wanted = m_rows.at(row);
    if (wanted.read)
        return;
    const int first = row - row % pageSize;
    const int end = std::min(int(m_rows.size()), first + pageSize);
    QList<qint64> pks;
    for (int r = first; r < end; ++r) {
        if (!m_rows[r].read)
            pks.append(m_rows[r].pk);
    }
    QHash<qint64, std::shared_ptr<ActivitySessionModel>> byPk;
    for (auto& record : m_context.fetch<ActivitySessionModel>(FetchDescriptor{Where::pkIn(pks)}))
        byPk.insert(record->persistentId(), std::move(record));
    for (int r = first; r < end; ++r) {
        const Row& each = m_rows[r];
        if (!each.read) {
            each.record = byPk.value(each.pk);
            each.read = true;
        }
    }
}

std::shared_ptr<ActivitySessionModel> UnlinkedSessionsModel::sessionAt(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return nullptr;
    load(row);
    return m_rows.at(row).record;
}

qsizetype UnlinkedSessionsModel::loadedCount() const
{
    return std::count_if(m_rows.cbegin(), m_rows.cend(), [](const Row& r) { return r.read; });
}

QVariant UnlinkedSessionsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const auto record = sessionAt(index.row());
    if (!record)
        return {};
    const ActivitySessionModel& s = *record;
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
    QList<Row> rows;
    rows.reserve(sessions.size());
    for (const auto& s : sessions)
        rows.append(Row{s->persistentId(), s, true});
    setRows(std::move(rows));
}

void UnlinkedSessionsModel::setStoredSessions(const QList<qint64>& pks)
{
    QList<Row> rows;
    rows.reserve(pks.size());
    for (const qint64 pk : pks)
        rows.append(Row{pk, nullptr, false});
    setRows(std::move(rows));
}

void UnlinkedSessionsModel::setRows(QList<Row> rows)
{
    QHash<Key, qsizetype> oldAt;
    oldAt.reserve(m_rows.size());
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        oldAt.insert(keyOf(m_rows[i]), i);
    // What is read already stays read.
    for (Row& r : rows) {
        if (r.read)
            continue;
        if (const auto it = oldAt.constFind(keyOf(r)); it != oldAt.constEnd() && m_rows[*it].read) {
            r.record = m_rows[*it].record;
            r.read = true;
        }
    }
    QSet<Key> wanted;
    wanted.reserve(rows.size());
    for (const Row& r : std::as_const(rows))
        wanted.insert(keyOf(r));
    qsizetype kept = 0;
    for (const Row& r : std::as_const(m_rows))
        kept += wanted.contains(keyOf(r));
    const bool few = (m_rows.size() - kept) + (rows.size() - kept) <= kMaxSteps;

    // The rows that stay must already stand in the new order.
    bool inOrder = few;
    if (few) {
        qsizetype at = 0;
        for (const Row& r : std::as_const(rows)) {
            const Key key = keyOf(r);
            if (!oldAt.contains(key))
                continue;
            while (at < m_rows.size() && !wanted.contains(keyOf(m_rows[at])))
                ++at;
            if (at >= m_rows.size() || keyOf(m_rows[at]) != key) {
                inOrder = false;
                break;
            }
            ++at;
        }
    }
    if (!inOrder) {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        return;
    }

    for (int row = int(m_rows.size()) - 1; row >= 0;) {
        if (wanted.contains(keyOf(m_rows[row]))) {
            --row;
            continue;
        }
        int first = row;
        while (first > 0 && !wanted.contains(keyOf(m_rows[first - 1])))
            --first;
        beginRemoveRows({}, first, row);
        m_rows.remove(first, row - first + 1);
        endRemoveRows();
        row = first - 1;
    }
    int row = 0;
    for (qsizetype i = 0; i < rows.size();) {
        if (row < m_rows.size() && keyOf(m_rows[row]) == keyOf(rows[i])) {
            if (rows[i].read)
                m_rows[row] = rows[i];
            ++row;
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < rows.size() && (row >= m_rows.size() || keyOf(m_rows[row]) != keyOf(rows[end])))
            ++end;
        // rows[i, end) are new: every kept row lies further on.
        const int count = int(end - i);
        beginInsertRows({}, row, row + count - 1);
        m_rows.insert(row, count, Row{});
        for (int k = 0; k < count; ++k)
            m_rows[row + k] = rows[i + k];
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
    const qint64 pk = session->persistentId();
    for (int row = 0; row < m_rows.size(); ++row) {
        const Row& r = m_rows[row];
        if (r.record.get() == session || (pk > 0 && r.pk == pk)) {
            beginRemoveRows({}, row, row);
            m_rows.removeAt(row);
            endRemoveRows();
            return;
        }
    }
}
