#pragma once

#include <QStyledItemDelegate>

// One row of "Unlinked sessions", in two lines: the label and the duration;
// then the start time, the domain and the "Link to task" menu button. The
// button is painted; a click on it (or Return on the row) asks for the menu.
class UnlinkedRow : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static QString linkMenuText();
    // Where the menu button lies in a row drawn in `rowRect`.
    static QRectF linkMenuRect(const QRect& rowRect);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

Q_SIGNALS:
    // The menu of the row's session, to open below `rect` (in the view's viewport).
    void linkMenuRequested(const QModelIndex& index, const QRect& rect) const;

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
};
