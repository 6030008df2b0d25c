#pragma once

#include <QLayout>

// The folder panel and the file panel: side by side (equal widths, at least
// DriveLayout::panelMinHeight high, tops aligned) whenever that arrangement's
// ideal width fits, else stacked; decided again at every layout pass.
class DriveGridLayout : public QLayout
{
    Q_OBJECT

public:
    static constexpr int spacingBetween = 16;

    DriveGridLayout(QWidget* folders, QWidget* files);
    ~DriveGridLayout() override;

    // The width the side-by-side arrangement asks for.
    int sideBySideWidth() const;
    bool isSideBySide() const { return m_sideBySide; }

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override { return int(m_items.size()); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }

private:
    int itemHeight(QLayoutItem* item, int width) const;
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> m_items;
    bool m_sideBySide = true;
};
