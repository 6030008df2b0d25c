#include "LeafBranchView.h"

#include "TavikApp/UI/Components/TavikAccessibility.h"
#include "TavikApp/UI/Components/Theme.h"

#include <QPainter>
#include <QtMath>

namespace LeafShape {

QPainterPath path(const QRectF& rect)
{
    const qreal w = rect.width();
    const qreal h = rect.height();
    QPainterPath p;
    p.moveTo(0, h / 2);
    p.quadTo(w / 2, 0, w, h / 2);
    p.quadTo(w / 2, h, 0, h / 2);
    return p;
}

} // namespace LeafShape

namespace {

struct Leaf {
    qreal width; // fractions of the branch's width
    qreal height;
    qreal degrees;
    qreal dx;
    qreal dy;
    const AdaptiveColor* color;
};

const Leaf kLeaves[] = {
    {0.22, 0.14, -25, -0.2, 0.05, &Theme::leaf},
    {0.2, 0.12, 15, 0.1, -0.02, &Theme::leafDeep},
    {0.18, 0.1, 40, 0.28, 0.05, &Theme::leaf},
};

} // namespace

LeafBranchView::LeafBranchView(qreal width, QWidget* parent)
    : QWidget(parent)
    , m_width(width)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    TavikAccessibility::markDecorative(this);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void LeafBranchView::setBranchWidth(qreal width)
{
    m_width = width;
    updateGeometry();
    update();
}

void LeafBranchView::setOpacity(qreal opacity)
{
    m_opacity = opacity;
    update();
}

QSize LeafBranchView::sizeHint() const
{
    return sizeFor(m_width).toSize();
}

QPainterPath LeafBranchView::branchPath(qreal width)
{
    QPainterPath p;
    p.moveTo(0, 0.18 * width);
    p.quadTo(0.5 * width, 0.05 * width, width, 0.18 * width);
    return p;
}

void LeafBranchView::paint(QPainter& painter, const QPointF& topLeft, qreal width)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(topLeft);

    QPen pen(Theme::tavikDark.opacity(0.55).current(), 1.4);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(branchPath(width));

    const QSizeF frame = sizeFor(width);
    painter.setPen(Qt::NoPen);
    for (const Leaf& leaf : kLeaves) {
        const QSizeF size(leaf.width * width, leaf.height * width);
        painter.save();
        // Each leaf sits at the frame's centre, turns about its own centre, then moves.
        painter.translate(frame.width() / 2 + leaf.dx * width, frame.height() / 2 + leaf.dy * width);
        painter.rotate(leaf.degrees);
        painter.translate(-size.width() / 2, -size.height() / 2);
        painter.setBrush(leaf.color->current());
        painter.drawPath(LeafShape::path(QRectF(QPointF(), size)));
        painter.restore();
    }
    painter.restore();
}

void LeafBranchView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setOpacity(m_opacity);
    const QSizeF frame = sizeFor(m_width);
    paint(painter, QPointF((width() - frame.width()) / 2, (height() - frame.height()) / 2), m_width);
}
