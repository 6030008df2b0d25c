#include "TavikPaint.h"

#include <QPainter>

void TavikPaint::roundedSurface(QPainter& painter, const QRectF& rect, qreal radius, const QColor& fill,
                                const QColor& outline)
{
    const qreal r = qMin(radius, qMin(rect.width(), rect.height()) / 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (fill.alpha() > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(rect, r, r);
    }
    if (outline.alpha() > 0) {
        painter.setPen(QPen(outline, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), qMax<qreal>(0, r - 0.5), qMax<qreal>(0, r - 0.5));
    }
    painter.restore();
}
