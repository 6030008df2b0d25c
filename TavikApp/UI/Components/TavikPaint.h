#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

// Small painting steps the components share.
namespace TavikPaint {

// A rounded rectangle filled with `fill` and outlined with a one-point line
// of `outline` lying just inside its edge (either colour may be transparent).
// A radius beyond half the shorter side makes a capsule.
void roundedSurface(QPainter& painter, const QRectF& rect, qreal radius, const QColor& fill, const QColor& outline);

} // namespace TavikPaint
