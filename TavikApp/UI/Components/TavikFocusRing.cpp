#include "TavikFocusRing.h"

#include "TavikApp/UI/Components/Theme.h"

#include <QPainter>

void TavikFocusRing::paint(QPainter& painter, const QRectF& shape, qreal radius)
{
    const qreal out = gap + lineWidth / 2;
    const QRectF ring = shape.adjusted(-out, -out, out, out);
    const qreal r = qMin(radius + out, qMin(ring.width(), ring.height()) / 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Theme::link.current(), lineWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(ring, r, r);
    painter.restore();
}
