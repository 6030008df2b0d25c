#include "TavikAdaptiveGrid.h"

#include <QWidget>
#include <cmath>

TavikAdaptiveGrid::TavikAdaptiveGrid(const Theme::GridItem& column, qreal rowSpacing, QWidget* parent)
    : QLayout(parent)
    , m_column(column)
    , m_rowSpacing(rowSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

TavikAdaptiveGrid::~TavikAdaptiveGrid()
{
    qDeleteAll(m_items);
}

int TavikAdaptiveGrid::columnCount(qreal width, qreal minimum, qreal spacing)
{
    if (minimum + spacing <= 0)
        return 1;
    return qMax(1, int(std::floor((width + spacing) / (minimum + spacing))));
}

int TavikAdaptiveGrid::columnCountFor(int width) const
{
    const QMargins m = contentsMargins();
    return columnCount(width - m.left() - m.right(), m_column.minimum, m_column.spacing);
}

void TavikAdaptiveGrid::addItem(QLayoutItem* item)
{
    m_items.append(item);
    invalidate();
}

QLayoutItem* TavikAdaptiveGrid::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items[index] : nullptr;
}

QLayoutItem* TavikAdaptiveGrid::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem* item = m_items.takeAt(index);
    invalidate();
    return item;
}

QSize TavikAdaptiveGrid::minimumSize() const
{
    const QMargins m = contentsMargins();
    return QSize(int(std::ceil(m_column.minimum)), 0).grownBy(m);
}

QSize TavikAdaptiveGrid::sizeHint() const
{
    // One column's worth: the grid grows with whatever width it is given.
    const int width = minimumSize().width();
    return {width, heightForWidth(width)};
}

int TavikAdaptiveGrid::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

void TavikAdaptiveGrid::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int TavikAdaptiveGrid::arrange(const QRect& rect, bool apply) const
{
    const QMargins m = contentsMargins();
    const QRect inner = rect.marginsRemoved(m);
    QList<QLayoutItem*> shown;
    for (QLayoutItem* item : m_items) {
        if (!item->isEmpty())
            shown.append(item);
    }
    const int columns = columnCount(inner.width(), m_column.minimum, m_column.spacing);
    const qreal columnWidth = qMax<qreal>(0, (inner.width() - (columns - 1) * m_column.spacing) / columns);
    qreal y = inner.top();
    for (int start = 0; start < shown.size(); start += columns) {
        int rowHeight = 0;
        const int end = qMin(int(shown.size()), start + columns);
        QList<int> heights;
        for (int i = start; i < end; ++i) {
            QLayoutItem* item = shown[i];
            const int w = int(columnWidth);
            const int h = item->hasHeightForWidth() ? item->heightForWidth(w) : item->sizeHint().height();
            heights.append(h);
            rowHeight = qMax(rowHeight, h);
        }
        if (apply) {
            for (int i = start; i < end; ++i) {
                // Column edges are rounded from exact positions, so widths differ by a pixel at most.
                const qreal left = inner.left() + (i - start) * (columnWidth + m_column.spacing);
                const int x = qRound(left);
                const int right = qRound(left + columnWidth);
                shown[i]->setGeometry(QRect(x, qRound(y), right - x, heights[i - start]));
            }
        }
        y += rowHeight;
        if (end < shown.size())
            y += m_rowSpacing;
    }
    return qRound(y - inner.top()) + m.top() + m.bottom();
}
