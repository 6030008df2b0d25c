#pragma once

#include <QPainterPath>
#include <QWidget>

class QPainter;

// The leaf outline: a lens pointed at both ends, half as thick as its frame.
// Points are measured from (0, 0); the rectangle's origin is not used.
namespace LeafShape {
QPainterPath path(const QRectF& rect);
}

// A drawn leafy branch, `width` wide and 0.36 of that high. It stands in for a
// picture that cannot be loaded and decorates cards, banners and the
// wallpaper. Decoration only: it takes no input.
class LeafBranchView : public QWidget
{
    Q_OBJECT

public:
    static constexpr qreal defaultWidth = 60;

    explicit LeafBranchView(qreal width = defaultWidth, QWidget* parent = nullptr);

    qreal branchWidth() const { return m_width; }
    void setBranchWidth(qreal width);
    qreal opacity() const { return m_opacity; }
    void setOpacity(qreal opacity);

    static QSizeF sizeFor(qreal width) { return {width, 0.36 * width}; }
    // The branch path in the coordinates of its frame.
    static QPainterPath branchPath(qreal width);
    // Paints the branch into `frame` (sizeFor(width) at its top-left corner)
    // with the current appearance's colours.
    static void paint(QPainter& painter, const QPointF& topLeft, qreal width);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_width;
    qreal m_opacity = 1;
};
