#pragma once

#include <QAbstractListModel>
#include <QList>
#include <memory>

class ActivitySessionModel;
class RecordContext;

// One row of "Top domains": a domain (or "(none)") and its seconds.
struct DomainTotal
{
    QString domain;
    double seconds = 0;

    bool operator==(const DomainTotal&) const = default;
};

// The domain column's rows.
class DomainTotalsModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role { DomainRole = Qt::UserRole + 1, TotalTextRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    const QList<DomainTotal>& totals() const { return m_totals; }
    void setTotals(const QList<DomainTotal>& totals);

private:
    QList<DomainTotal> m_totals;
};

// The unlinked column's rows: session records, in the order given. A new
// list keeps the rows that stay where they are (so the view keeps its
// scroll position and current row) and adds and drops only the others.
// Rows given as stored pks are read from the context a page at a time,
// when a row is first asked for, so a month of sessions costs the rows shown.
class UnlinkedSessionsModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role { LabelRole = Qt::UserRole + 1, DurationTextRole, TimeTextRole, DomainRole };
    // Rows read together when one of them is first asked for.
    static constexpr int pageSize = 100;

    explicit UnlinkedSessionsModel(RecordContext& context, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // The record of a row, read when not yet; null when it is gone from the store.
    std::shared_ptr<ActivitySessionModel> sessionAt(int row) const;
    void setSessions(const QList<std::shared_ptr<ActivitySessionModel>>& sessions);
    // The same for stored records by pk, none of them read yet.
    void setStoredSessions(const QList<qint64>& pks);
    // Drops the row of `session`, when listed.
    void remove(const ActivitySessionModel* session);
    // Rows whose record has been read (tests and benchmarks count them).
    qsizetype loadedCount() const;

private:
    struct Row
    {
        qint64 pk = 0; // 0: an unsaved record, always held
        mutable std::shared_ptr<ActivitySessionModel> record;
        mutable bool read = false;
    };
    // A row's identity: its pk, or its record while it has none.
    using Key = std::pair<qint64, const void*>;
    static Key keyOf(const Row& row);
    void setRows(QList<Row> rows);
    void load(int row) const;

    RecordContext& m_context;
    QList<Row> m_rows;
};
