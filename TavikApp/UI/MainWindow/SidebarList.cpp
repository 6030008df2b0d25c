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

void SidebarList::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    QListView::selectionChanged(selected, deselected);
    viewport()->update();
}
