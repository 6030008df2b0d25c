#include "RecordListModel.h"

RecordListModel::RecordListModel(RecordContext& context, const RecordClass& cls, FetchDescriptor fetch,
                                 QObject* parent)
    : QAbstractListModel(parent)
    , m_context(context)
    , m_class(cls)
    , m_fetch(std::move(fetch))
{
    m_fetch.limit = -1;
    m_rows = m_context.fetchRecords(m_class, m_fetch);
    connect(&m_context, &RecordContext::changed, this, &RecordListModel::onChanged);
    connect(&m_context, &RecordContext::fieldChanged, this, &RecordListModel::onFieldChanged);
}

int RecordListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant RecordListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || role != Qt::DisplayRole)
        return {};
    return m_rows.at(index.row())->persistentId();
}

int RecordListModel::rowOf(const Record* record) const
{
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].get() == record)
            return i;
    }
    return -1;
}

void RecordListModel::setFetch(FetchDescriptor fetch)
{
    beginResetModel();
    m_fetch = std::move(fetch);
    m_fetch.limit = -1;
    m_rows = m_context.fetchRecords(m_class, m_fetch);
    endResetModel();
}

int RecordListModel::sortedPosition(const Record& record, int skipRow) const
{
    int lo = 0, hi = int(m_rows.size());
    auto at = [&](int i) { return i >= skipRow && skipRow >= 0 ? i + 1 : i; };
    if (skipRow >= 0)
        --hi;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (RecordQuery::lessThan(m_fetch.sort, *m_rows[at(mid)], record))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

void RecordListModel::place(const std::shared_ptr<Record>& record)
{
    const int row = rowOf(record.get());
    const bool wanted = !record->isDeleted() && RecordQuery::matches(m_fetch.where, *record);
    if (row < 0) {
        if (!wanted)
            return;
        const int at = sortedPosition(*record, -1);
        beginInsertRows({}, at, at);
        m_rows.insert(at, record);
        endInsertRows();
        return;
    }
    if (!wanted) {
        beginRemoveRows({}, row, row);
        m_rows.removeAt(row);
        endRemoveRows();
        return;
    }
    const int to = sortedPosition(*record, row); // position among the other rows
    if (to != row) {
        beginMoveRows({}, row, row, {}, to > row ? to + 1 : to);
        m_rows.move(row, to);
        endMoveRows();
    }
    const QModelIndex i = index(to);
    Q_EMIT dataChanged(i, i);
}

void RecordListModel::onChanged(const StoreChange& change)
{
    if (change.recordClass != &m_class)
        return;
    for (qint64 pk : change.deleted) {
        for (int row = 0; row < m_rows.size(); ++row) {
            if (m_rows[row]->persistentId() == pk) {
                beginRemoveRows({}, row, row);
                m_rows.removeAt(row);
                endRemoveRows();
                break;
            }
        }
    }
    for (const QList<qint64>* pks : {&change.inserted, &change.updated}) {
        for (qint64 pk : *pks) {
            if (const auto r = m_context.recordWithId(m_class, pk))
                place(r);
        }
    }
}

void RecordListModel::onFieldChanged(Record* record, int)
{
    if (&record->recordClass() != &m_class)
        return;
    const int row = rowOf(record);
    if (row >= 0) {
        const QModelIndex i = index(row);
        Q_EMIT dataChanged(i, i);
    }
}
