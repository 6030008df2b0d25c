#pragma once

#include <QListView>

// The sidebar's list: the selected destination's leaf glow is painted
// beneath every row, so the neighbouring rows draw over it and the bar
// covers its top; a new selection repaints the whole list, since the glow
// reaches past its row.
class SidebarList : public QListView
{
    Q_OBJECT

public:
    explicit SidebarList(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
};
