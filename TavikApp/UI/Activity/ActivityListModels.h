#pragma once

#include <QAbstractListModel>
#include <QList>
#include <memory>

class ActivitySessionModel;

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
class UnlinkedSessionsModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role { LabelRole = Qt::UserRole + 1, DurationTextRole, TimeTextRole, DomainRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    const QList<std::shared_ptr<ActivitySessionModel>>& sessions() const { return m_rows; }
    std::shared_ptr<ActivitySessionModel> sessionAt(int row) const;
    void setSessions(const QList<std::shared_ptr<ActivitySessionModel>>& sessions);
    // Drops the row of `session`, when listed.
    void remove(const ActivitySessionModel* session);

private:
    QList<std::shared_ptr<ActivitySessionModel>> m_rows;
};
