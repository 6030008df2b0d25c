#include "DriveGridLayout.h"

#include "DriveColumn.h"

#include <QWidget>

DriveGridLayout::DriveGridLayout(QWidget* folders, QWidget* files)
{
    setContentsMargins(0, 0, 0, 0);
    addWidget(folders);
    addWidget(files);
}

DriveGridLayout::~DriveGridLayout()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void DriveGridLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

QLayoutItem* DriveGridLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem* DriveGridLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

int DriveGridLayout::sideBySideWidth() const
{
    int width = 0;
    for (QLayoutItem* item : m_items)
        width += item->sizeHint().width();
    return width + spacingBetween * int(std::max<qsizetype>(0, m_items.size() - 1));
}

QSize DriveGridLayout::sizeHint() const
{
    const int width = sideBySideWidth();
    return {width, heightForWidth(width)};
}

QSize DriveGridLayout::minimumSize() const
{
    int width = 0;
    for (QLayoutItem* item : m_items)
        width = std::max(width, item->minimumSize().width());
    return {width, 0};
}

int DriveGridLayout::itemHeight(QLayoutItem* item, int width) const
{
    return item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
}

int DriveGridLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

// The height the arrangement takes in `rect`; places the items when `apply`.
int DriveGridLayout::arrange(const QRect& rect, bool apply) const
{
    const QList<QLayoutItem*> visible = [this] {
        QList<QLayoutItem*> out;
        for (QLayoutItem* item : m_items) {
            if (!item->isEmpty())
                out.append(item);
        }
        return out;
    }();
    if (visible.isEmpty())
        return 0;
    const bool sideBySide = rect.width() >= sideBySideWidth();
    if (apply)
        const_cast<DriveGridLayout*>(this)->m_sideBySide = sideBySide;
    if (sideBySide) {
        const int columns = int(visible.size());
        const int columnWidth = (rect.width() - spacingBetween * (columns - 1)) / columns;
        int height = DriveLayout::panelMinHeight;
        for (QLayoutItem* item : visible)
            height = std::max(height, itemHeight(item, columnWidth));
        if (apply) {
            int x = rect.x();
            for (QLayoutItem* item : visible) {
                item->setGeometry(QRect(x, rect.y(), columnWidth, height));
                x += columnWidth + spacingBetween;
            }
        }
        return height;
    }
    int y = rect.y();
    for (QLayoutItem* item : visible) {
        const int height = itemHeight(item, rect.width());
        if (apply)
            item->setGeometry(QRect(rect.x(), y, rect.width(), height));
        y += height + spacingBetween;
    }
    return y - spacingBetween - rect.y();
}

void DriveGridLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}
