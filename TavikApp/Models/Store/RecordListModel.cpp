#include "RecordListModel.h"

RecordListModel::RecordListModel(RecordContext& context, const RecordClass& cls, FetchDescriptor fetch,
                                 QObject* parent)
    : QAbstractListModel(parent)
    , m_context(context)
    , m_class(cls)
    , m_fetch(std::move(fetch))
    , m_tie(RecordQuery::tieBreak(cls, m_fetch.sort))
{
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
    m_tie = RecordQuery::tieBreak(m_class, m_fetch.sort);
    m_rows = m_context.fetchRecords(m_class, m_fetch);
    endResetModel();
}

void RecordListModel::setLimit(qsizetype limit)
{
    m_fetch.limit = limit;
    reread();
}

void RecordListModel::reread()
{
    becomeRows(m_context.fetchRecords(m_class, m_fetch));
}

int RecordListModel::sortedPosition(const Record& record, int skipRow, const QSet<const Record*>& unsettled) const
{
    if (unsettled.isEmpty()) {
        // The other rows are in their order: a binary search finds the place.
        const int others = int(m_rows.size()) - (skipRow >= 0 ? 1 : 0);
        int low = 0, high = others;
        while (low < high) {
            const int middle = (low + high) / 2;
            const int row = skipRow >= 0 && middle >= skipRow ? middle + 1 : middle;
            if (RecordQuery::lessThan(m_fetch.sort, m_tie, *m_rows[row], record))
                low = middle + 1;
            else
                high = middle;
        }
        return low;
    }
    // The place among the other rows, after the last settled row that sorts
    // before it; rows of the same commit not placed yet do not count.
    int position = 0, index = 0;
    for (int i = 0; i < m_rows.size(); ++i) {
        if (i == skipRow)
            continue;
        ++index;
        if (!unsettled.contains(m_rows[i].get()) && RecordQuery::lessThan(m_fetch.sort, m_tie, *m_rows[i], record))
            position = index;
    }
    return position;
}

void RecordListModel::place(const std::shared_ptr<Record>& record, const QSet<const Record*>& unsettled)
{
    const int row = rowOf(record.get());
    const bool wanted = !record->isDeleted() && RecordQuery::matches(m_fetch.where, *record);
    if (row < 0) {
        if (!wanted)
            return;
        const int at = sortedPosition(*record, -1, unsettled);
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
    const int to = sortedPosition(*record, row, unsettled); // position among the other rows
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
    if (m_fetch.limit >= 0) {
        // A row leaving the first ones lets a row from beyond them in, which
        // only the store knows: the few rows are read again.
        becomeRows(m_context.fetchRecords(m_class, m_fetch));
        QSet<qint64> written(change.updated.cbegin(), change.updated.cend());
        for (int row = 0; row < m_rows.size(); ++row) {
            if (written.contains(m_rows[row]->persistentId()))
                Q_EMIT dataChanged(index(row), index(row));
        }
        return;
    }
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
    QList<std::shared_ptr<Record>> touched;
    for (const QList<qint64>* pks : {&change.inserted, &change.updated}) {
        for (qint64 pk : *pks) {
            if (auto r = m_context.recordWithId(m_class, pk))
                touched.append(std::move(r));
        }
    }
    // Placing one row at a time is linear; a commit that touches many rows
    // sorts the list once instead.
    if (touched.size() > 32 && touched.size() > m_rows.size() / 4) {
        beginResetModel();
        QSet<const Record*> present, unwanted;
        for (const auto& r : std::as_const(m_rows))
            present.insert(r.get());
        for (const auto& r : std::as_const(touched)) {
            const bool wanted = !r->isDeleted() && RecordQuery::matches(m_fetch.where, *r);
            if (!wanted)
                unwanted.insert(r.get());
            else if (!present.contains(r.get()))
                m_rows.append(r), present.insert(r.get());
        }
        m_rows.removeIf([&](const auto& r) { return unwanted.contains(r.get()); });
        std::stable_sort(m_rows.begin(), m_rows.end(),
                         [&](const auto& a, const auto& b) { return RecordQuery::lessThan(m_fetch.sort, m_tie, *a, *b); });
        endResetModel();
        return;
    }
    // Rows of this commit may all have moved: each is placed among the rows
    // already in their place.
    QSet<const Record*> unsettled;
    for (const auto& r : std::as_const(touched))
        unsettled.insert(r.get());
    for (const auto& r : std::as_const(touched)) {
        unsettled.remove(r.get());
        place(r, unsettled);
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

void RecordListModel::becomeRows(const QList<std::shared_ptr<Record>>& wanted)
{
    QSet<const Record*> kept;
    for (const auto& r : wanted)
        kept.insert(r.get());
    for (int row = int(m_rows.size()) - 1; row >= 0; --row) {
        if (!kept.contains(m_rows[row].get())) {
            beginRemoveRows({}, row, row);
            m_rows.removeAt(row);
            endRemoveRows();
        }
    }
    QSet<const Record*> listed;
    for (const auto& r : std::as_const(m_rows))
        listed.insert(r.get());
    for (int i = 0; i < wanted.size(); ++i) {
        if (i < m_rows.size() && m_rows[i] == wanted[i])
            continue;
        if (listed.contains(wanted[i].get())) {
            const int at = rowOf(wanted[i].get());
            beginMoveRows({}, at, at, {}, i);
            m_rows.move(at, i);
            endMoveRows();
            continue;
        }
        // New rows standing together come in together (a page more, say).
        int last = i;
        while (last + 1 < wanted.size() && !listed.contains(wanted[last + 1].get()))
            ++last;
        beginInsertRows({}, i, last);
        for (int j = i; j <= last; ++j) {
            m_rows.insert(j, wanted[j]);
            listed.insert(wanted[j].get());
        }
        endInsertRows();
        i = last;
    }
}
