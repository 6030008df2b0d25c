#pragma once

#include <QListView>

// The sidebar's list: the selected destination's leaf glow is painted
// beneath every row, so the neighbouring rows draw over it and the bar
// covers its top; a new selection repaints the whole list, since the glow
// reaches past its row. Where its rows would not all show at their roomy
// heights, its delegate draws them tight.
class SidebarList : public QListView
{
    Q_OBJECT

public:
    explicit SidebarList(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

private:
    void fitRows();
};
