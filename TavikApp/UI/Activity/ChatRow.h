#pragma once

#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

// One row of the conversation list: the icon tile, the title over the
// participant line, and, for a conversation with a web address, the open
// button, which hands the address to the desktop's opener.
class ChatRow : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static QString openButtonText();
    // The open button's square in a row drawn in `rowRect`.
    static QRectF openButtonRect(const QRect& rowRect);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    QPersistentModelIndex m_pressed;
};
