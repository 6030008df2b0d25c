#pragma once

#include <QBoxLayout>
#include <QHash>
#include <QList>
#include <QWidget>

// The rows of one list of a dashboard panel, each kept under its item's
// identity: a row whose key is listed again keeps its widget and is updated
// in place (so its own state, such as a fold-out, lasts), new keys get new
// rows, and rows of keys no longer listed are deleted. Nothing is built
// beyond the cap.
template <typename Row, typename Key>
class TodayKeyedRows
{
public:
    explicit TodayKeyedRows(QBoxLayout* layout) : m_layout(layout) {}
    TodayKeyedRows(const TodayKeyedRows&) = delete;
    TodayKeyedRows& operator=(const TodayKeyedRows&) = delete;

    // `keyOf(item)` gives the identity, `make(item)` a new row,
    // `update(row, item)` refreshes a kept one.
    template <typename Items, typename KeyOf, typename Make, typename Update>
    void sync(const Items& items, qsizetype cap, KeyOf keyOf, Make make, Update update)
    {
        QHash<Key, Row*> kept;
        QList<Row*> order;
        const qsizetype count = qMin<qsizetype>(items.size(), cap);
        for (qsizetype i = 0; i < count; ++i) {
            const auto& item = items.at(i);
            const Key key = keyOf(item);
            if (kept.contains(key))
                continue; // a key listed twice keeps its first place
            Row* row = m_rows.take(key);
            if (row)
                update(row, item);
            else
                row = make(item);
            kept.insert(key, row);
            order.append(row);
        }
        // Later: a gone row may be the one whose event led here.
        for (Row* gone : std::as_const(m_rows)) {
            m_layout->removeWidget(gone);
            gone->hide();
            gone->deleteLater();
        }
        m_rows = std::move(kept);
        if (order != m_order) {
            while (QLayoutItem* item = m_layout->takeAt(0))
                delete item;
            for (Row* row : std::as_const(order))
                m_layout->addWidget(row);
        }
        m_order = std::move(order);
    }

    // Deletes every row now (before what the rows use goes).
    void clear()
    {
        qDeleteAll(m_order);
        m_order.clear();
        m_rows.clear();
    }

    const QList<Row*>& rows() const { return m_order; }
    Row* row(const Key& key) const { return m_rows.value(key); }

private:
    QBoxLayout* m_layout;
    QHash<Key, Row*> m_rows;
    QList<Row*> m_order;
};
