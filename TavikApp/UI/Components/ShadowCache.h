#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>

class QPainter;

// Drop shadows of rounded rectangles, painted from a blurred picture made once
// per size, corner radius, blur, colour and pixel density: after the first
// frame a card's shadow costs one image blit. The shadow colours are fixed,
// so the appearance does not enter the key.
namespace ShadowCache {

// Paints the shadow of the rounded rectangle `rect`, moved down by `offsetY`,
// blurred with `blurRadius` (a Gaussian of deviation blurRadius / 2).
void paint(QPainter& painter, const QRectF& rect, qreal cornerRadius, const QColor& color,
           qreal blurRadius, qreal offsetY);

// The blurred picture for a rectangle of `size` (device pixels at `dpr`), and
// the margin by which it extends past the rectangle on each side.
QImage shadowImage(QSizeF size, qreal cornerRadius, const QColor& color, qreal blurRadius, qreal dpr,
                   qreal* margin = nullptr);

qsizetype cachedCount();
void clear();

} // namespace ShadowCache
