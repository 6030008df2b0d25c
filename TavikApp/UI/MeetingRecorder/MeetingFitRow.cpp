#include "MeetingFitRow.h"

#include <QWidget>

MeetingFitRow::MeetingFitRow(int rowSpacing, int columnSpacing, QWidget* parent)
    : QLayout(parent)
    , m_rowSpacing(rowSpacing)
    , m_columnSpacing(columnSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

MeetingFitRow::~MeetingFitRow()
{
    qDeleteAll(m_items);
}

void MeetingFitRow::addWidget(QWidget* widget, Qt::Alignment alignment)
{
    addChildWidget(widget);
    auto* item = new QWidgetItem(widget);
    item->setAlignment(alignment);
    m_items.append(item);
    invalidate();
}

void MeetingFitRow::addLayout(QLayout* layout, Qt::Alignment alignment)
{
    addChildLayout(layout);
    layout->setAlignment(alignment);
    m_items.append(layout);
    invalidate();
}

void MeetingFitRow::addItem(QLayoutItem* item)
{
    m_items.append(item);
    invalidate();
}

QLayoutItem* MeetingFitRow::itemAt(int index) const
{
    return m_items.value(index);
}

QLayoutItem* MeetingFitRow::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    invalidate();
    return m_items.takeAt(index);
}

int MeetingFitRow::rowWidth() const
{
    int width = 0;
    int shown = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        width += item->sizeHint().width();
        ++shown;
    }
    return width + qMax(0, shown - 1) * m_rowSpacing;
}

QSize MeetingFitRow::sizeHint() const
{
    int height = 0;
    for (QLayoutItem* item : m_items)
        if (!item->isEmpty())
            height = qMax(height, item->sizeHint().height());
    return {rowWidth(), height};
}

QSize MeetingFitRow::minimumSize() const
{
    int width = 0;
    int height = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        width = qMax(width, item->minimumSize().width());
        height = qMax(height, item->minimumSize().height());
    }
    return {width, height};
}

int MeetingFitRow::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

void MeetingFitRow::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int MeetingFitRow::itemHeight(QLayoutItem* item, int width) const
{
    return item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
}

int MeetingFitRow::arrange(const QRect& rect, bool apply) const
{
    QList<QLayoutItem*> shown;
    for (QLayoutItem* item : m_items)
        if (!item->isEmpty())
            shown.append(item);
    const bool side = rowWidth() <= rect.width();
    if (apply)
        m_sideBySide = side;
    if (side) {
        int height = 0;
        for (QLayoutItem* item : shown)
            height = qMax(height, itemHeight(item, item->sizeHint().width()));
        if (apply) {
            // Leading items from the left, trailing ones from the right; the
            // last leading item takes what is left between.
            int x = rect.left();
            int right = rect.right() + 1;
            for (auto it = shown.crbegin(); it != shown.crend(); ++it) {
                if (!((*it)->alignment() & Qt::AlignRight))
                    break;
                const int w = (*it)->sizeHint().width();
                right -= w;
                (*it)->setGeometry(QRect(right, rect.top() + (height - itemHeight(*it, w)) / 2, w, itemHeight(*it, w)));
                right -= m_rowSpacing;
            }
            for (QLayoutItem* item : shown) {
                if (item->alignment() & Qt::AlignRight)
                    break;
                const int w = qMin(item->sizeHint().width(), qMax(0, right - x));
                const int h = itemHeight(item, w);
                item->setGeometry(QRect(x, rect.top() + (height - h) / 2, w, h));
                x += w + m_rowSpacing;
            }
        }
        return height;
    }
    int y = rect.top();
    for (QLayoutItem* item : shown) {
        const int w = qMin(item->sizeHint().width(), rect.width());
        const int h = itemHeight(item, w);
        if (apply) {
            const int x = item->alignment() & Qt::AlignRight ? rect.right() + 1 - w : rect.left();
            item->setGeometry(QRect(x, y, w, h));
        }
        y += h + m_columnSpacing;
    }
    return qMax(0, y - m_columnSpacing - rect.top());
}
