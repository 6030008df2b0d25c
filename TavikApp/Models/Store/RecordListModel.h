#pragma once

#include "RecordContext.h"

#include <QAbstractListModel>
#include <QSet>

// A live list of the records of one class that match a fetch, in its sort
// order, for screens. After every commit it adds, moves, changes and drops
// only the rows concerned; writes to a listed record in its own context
// redraw that row. With a limit it holds the first rows only, read again
// after each commit touching its class. Subclasses give data() for their roles.
class RecordListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    RecordListModel(RecordContext& context, const RecordClass& cls, FetchDescriptor fetch, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    const std::shared_ptr<Record>& recordAt(int row) const { return m_rows.at(row); }
    int rowOf(const Record* record) const;
    // Fetches everything again (a new filter, say).
    void setFetch(FetchDescriptor fetch);
    // Lists the first `limit` rows (-1: all), keeping the rows listed already.
    void setLimit(qsizetype limit);
    // Reads the rows again, the context's unsaved changes included, keeping
    // the rows that stay: a refused save commits nothing, so no change
    // signal brings the records it left pending.
    void reread();

private:
    void onChanged(const StoreChange& change);
    void onFieldChanged(Record* record, int field);
    int sortedPosition(const Record& record, int skipRow, const QSet<const Record*>& unsettled) const;
    void place(const std::shared_ptr<Record>& record, const QSet<const Record*>& unsettled);
    // Makes the rows `wanted` (in its order), keeping the rows that stay.
    void becomeRows(const QList<std::shared_ptr<Record>>& wanted);

    RecordContext& m_context;
    const RecordClass& m_class;
    FetchDescriptor m_fetch;
    RecordQuery::TieBreak m_tie;
    QList<std::shared_ptr<Record>> m_rows;
};

// The same, typed.
template <typename T>
class TypedRecordListModel : public RecordListModel
{
public:
    TypedRecordListModel(RecordContext& context, FetchDescriptor fetch, QObject* parent = nullptr)
        : RecordListModel(context, T::description(), std::move(fetch), parent)
    {
    }
    std::shared_ptr<T> at(int row) const { return std::static_pointer_cast<T>(recordAt(row)); }
};
