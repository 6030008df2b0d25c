#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

// Qt clips a widget's painting to its own rectangle, and a clipped widget
// would have to be laid out larger than it looks. What a component draws
// beyond its edges (a drop shadow, a glow, a card's ornaments) is painted
// instead on this transparent sibling, kept just beneath the owner and large
// enough for everything it draws; the owner keeps its true size in layouts.
// It follows the owner's geometry, visibility, parent and stacking, takes no
// input and goes with the owner. The owner's parent must leave room for the
// reach (screens' padding does); a widget without a parent widget, or inside
// a QSplitter (which would take the sibling as a pane), gets no overhang and
// should paint itself.
class TavikOverhang : public QWidget
{
    Q_OBJECT

public:
    // The area painted, in the owner's coordinates, for an owner of `size`.
    using Reach = std::function<QRectF(QSizeF size)>;
    // Paints in the owner's coordinates (the painter is translated).
    using Paint = std::function<void(QPainter& painter, QSizeF size)>;

    TavikOverhang(QWidget* owner, Reach reach, Paint paint);

    // Whether the sibling stands in the owner's parent now.
    bool isAttached() const;
    // The owner's rectangle inside this widget.
    QRect ownerRect() const;
    // Places itself again (the reach may depend on more than the size).
    void follow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void adopt();

    QPointer<QWidget> m_owner;
    Reach m_reach;
    Paint m_paint;
};
