#pragma once

#include <QColor>
#include <QRectF>
#include <QStaticText>

class QFont;
class QPainter;

// Small painting steps the components share.
namespace TavikPaint {

// A rounded rectangle filled with `fill` and outlined with a one-point line
// of `outline` lying just inside its edge (either colour may be transparent).
// A radius beyond half the shorter side makes a capsule.
void roundedSurface(QPainter& painter, const QRectF& rect, qreal radius, const QColor& fill, const QColor& outline);

// `text` as one line in `font`, laid out once and kept (a bounded number
// of them): rows of a list draw the same texts on every repaint, and
// shaping them is most of a row's cost. Draw it with
// `QPainter::drawStaticText` at the line's top left, the painter's font set
// to `font`; `size()` is its extent. Valid until the next call.
const QStaticText& line(const QString& text, const QFont& font);
// `text` cut with "…" to at most `width` in `font`, kept the same way.
const QStaticText& elidedLine(const QString& text, const QFont& font, qreal width);
// Draws `text` in `font` where `painter.drawText(rect, alignment |
// Qt::TextSingleLine, text)` would, from the kept line: a label or a row
// painted again shapes nothing again (text with a colour emoji had each
// glyph's bitmap decoded to measure it). Sets the painter's font.
void drawLine(QPainter& painter, const QRectF& rect, Qt::Alignment alignment, const QString& text, const QFont& font);

} // namespace TavikPaint
