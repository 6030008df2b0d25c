#pragma once

#include "TavikApp/UI/Components/Theme.h"

#include <QLayout>
#include <QList>

// A vertical grid of one adaptive column description: as many columns of at
// least `column.minimum` as the width allows, `column.spacing` apart, sharing
// the width equally; items fill the rows in order, each as wide as its column
// and as high as it wants, aligned to the top of its row.
class TavikAdaptiveGrid : public QLayout
{
    Q_OBJECT

public:
    TavikAdaptiveGrid(const Theme::GridItem& column, qreal rowSpacing, QWidget* parent = nullptr);
    ~TavikAdaptiveGrid() override;

    // How many columns of at least `minimum`, `spacing` apart, fit in `width`
    // (at least one).
    static int columnCount(qreal width, qreal minimum, qreal spacing);
    int columnCountFor(int width) const;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;

private:
    // Lays the items out in `rect` (placing them when `apply`); the height used.
    int arrange(const QRect& rect, bool apply) const;

    Theme::GridItem m_column;
    qreal m_rowSpacing;
    QList<QLayoutItem*> m_items;
};
