#pragma once

#include <QHash>
#include <QStyledItemDelegate>
#include <functional>

// Paints the board's task cards: the title (plain text, at most three
// lines, struck through when done), then the meta row (due date or
// "나중에", tracked time, priority badge), which puts the time and the badge
// on a line of their own below the date when the three do not fit across;
// a wider green outline for the active task. Card heights are kept per
// title and meta texts, the time given the room of the widest it shows.
class TaskCardDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    struct Card
    {
        QString title;
        bool completed = false;
        bool active = false;
        QString dateText; // the due date; empty when none
        bool someday = false;
        QString tracked;  // "1h 5m"
        QString priority; // the priority's label; empty for none
    };
    using CardOf = std::function<Card(const QModelIndex&)>;
    // One entry of the meta row as drawn: its symbol (none for the badge),
    // its text as shown and its rectangle, symbol included.
    struct MetaEntry
    {
        QString symbol;
        QString text;
        QRectF rect;
    };

    static constexpr qreal maxTitleLines = 3;

    // `shapeOf` gives a card without its tracked time (all its size needs);
    // `cardOf` the whole card, for painting.
    TaskCardDelegate(CardOf cardOf, CardOf shapeOf, QObject* parent = nullptr);

    // The width every card takes (the column's list less its spacing).
    void setCardWidth(int width);
    int cardWidth() const { return m_width; }

    static QSize cardSize(const Card& card, int width);
    // Lines of the meta row: 2 when the date (or "나중에"), the time and the
    // badge do not fit across `innerWidth` side by side.
    static int metaLines(const Card& card, qreal innerWidth);
    // The meta row of a card drawn at `rect`, in order.
    static QList<MetaEntry> metaLayout(const Card& card, const QRectF& rect);
    static void paintCard(QPainter& painter, const QRectF& rect, const Card& card);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    CardOf m_cardOf;
    CardOf m_shapeOf;
    int m_width = 228;
    mutable QHash<QString, int> m_heights;
};
