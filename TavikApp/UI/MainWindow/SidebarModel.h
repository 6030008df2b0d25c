#pragma once

#include "ContentView.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>

// The sidebar's rows: the header (the app's name; no destination, not
// selectable), then four groups, each an unselectable header row followed by
// its destinations in display order. The notifications row carries the
// unread count.
class SidebarModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum class Kind { header, group, destination };
    enum Role { KindRole = Qt::UserRole + 1, DestinationRole, SymbolRole, BadgeRole };

    struct Destination
    {
        ContentView::SidebarItem item;
        QString group;
        QString label;
        QString symbol;
    };
    // The twelve destinations in display order (not declaration order).
    static const QList<Destination>& destinations();
    static QString label(ContentView::SidebarItem item);
    static inline const QString title = QStringLiteral("모르반 앱");
    static inline const QString tagline = QStringLiteral("느긋하지만 놓치지 않기");

    explicit SidebarModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    int rowOf(ContentView::SidebarItem item) const;
    std::optional<ContentView::SidebarItem> itemAt(int row) const;

    int unreadCount() const { return m_unread; }
    void setUnreadCount(int count);

private:
    struct Row
    {
        Kind kind;
        QString text;
        std::optional<ContentView::SidebarItem> item;
        QString symbol;
    };
    QList<Row> m_rows;
    int m_unread = 0;
};

// Paints the rows: the header with the mascot, plain group headers, and
// each destination as a navigation label (lit when selected), the
// notifications row with its count on a capsule. Tight, the rows keep their
// labels and give up the space around them, so that a short window still
// shows every row (the list chooses, SidebarList::fitRows).
class SidebarDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static constexpr qreal mascotSize = 54;
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // A row's height, roomy or tight.
    static int rowHeight(const QModelIndex& index, bool tight);
    bool isTight() const { return m_tight; }
    // Tells the view when the rows' heights change.
    void setTight(bool tight);

    // Where a destination's label stands in its row, centred across its height.
    static QRectF labelRect(const QRect& row);
    // The badge's text and capsule for `count` at the trailing end of `row`.
    static QRectF badgeRect(const QRectF& row, int count);
    static QFont badgeFont();

private:
    bool m_tight = false;
};
