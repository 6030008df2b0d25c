#pragma once

#include <QHash>
#include <QStyledItemDelegate>
#include <functional>

// Paints the board's task cards: the title (plain text, at most three
// lines, struck through when done), then the meta row (due date or
// "나중에", tracked time, priority badge); a wider green outline for the
// active task. Card heights are kept per title, since only the title's
// lines make them differ.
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

    static constexpr qreal maxTitleLines = 3;

    explicit TaskCardDelegate(CardOf cardOf, QObject* parent = nullptr);

    // The width every card takes (the column's list less its spacing).
    void setCardWidth(int width);
    int cardWidth() const { return m_width; }

    static QSize cardSize(const QString& title, int width);
    static void paintCard(QPainter& painter, const QRectF& rect, const Card& card);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    CardOf m_cardOf;
    int m_width = 228;
    mutable QHash<QString, int> m_heights;
};
