#include "SidebarList.h"

#include "SidebarModel.h"

#include "TavikApp/UI/Components/TavikNavLabel.h"

#include <QPaintEvent>
#include <QPainter>

SidebarList::SidebarList(QWidget* parent) : QListView(parent) {}

void SidebarList::paintEvent(QPaintEvent* event)
{
    const QModelIndexList selected = selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
    if (!selected.isEmpty()) {
        QPainter painter(viewport());
        painter.setClipRegion(event->region());
        painter.setRenderHint(QPainter::Antialiasing);
        TavikNavLabel::paintGlow(painter, SidebarDelegate::labelRect(visualRect(selected.first())));
    }
    QListView::paintEvent(event);
}

void SidebarList::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    fitRows();
}

void SidebarList::rowsInserted(const QModelIndex& parent, int start, int end)
{
    QListView::rowsInserted(parent, start, end);
    fitRows();
}

void SidebarList::fitRows()
{
    auto* rows = qobject_cast<SidebarDelegate*>(itemDelegate());
    if (!rows || !model())
        return;
    int roomy = 0;
    for (int row = 0; row < model()->rowCount(); ++row)
        roomy += SidebarDelegate::rowHeight(model()->index(row, 0), false);
    rows->setTight(roomy > viewport()->height());
}

void SidebarList::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    QListView::selectionChanged(selected, deselected);
    viewport()->update();
}
