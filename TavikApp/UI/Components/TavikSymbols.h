#pragma once

#include "TavikApp/UI/Components/AdaptiveColor.h"

#include <QChar>
#include <QFont>
#include <QIcon>
#include <QRectF>
#include <QString>
#include <QStringView>
#include <optional>
#include <span>

class QPainter;

// The interface's icons: each symbol name the screens use ("sun.max.fill")
// stands for one glyph of the Material Icons font (Debian's
// fonts-material-design-icons-iconfont, Apache-2.0). A name missing from the
// table draws a visible placeholder and is reported once in the developer trace.
namespace TavikSymbols {

struct Entry {
    const char* name;     // the symbol name screens use
    const char* material; // the Material Icons name of the glyph
    char16_t codepoint;
};

std::span<const Entry> table();
std::optional<QChar> find(QStringView name);
QChar placeholder();
// The glyph of `name`, or the placeholder.
QChar glyph(QStringView name);

QString fontFamily();
// The icon font for a symbol shown beside text of `textPixelSize`: a glyph
// fills about five sixths of its em, so it is drawn a fifth larger to stand
// as tall as the text's capitals and ascenders.
QFont font(qreal textPixelSize);
// The icon font whose em is exactly `boxPixels` (an icon filling a box).
QFont boxFont(qreal boxPixels);

// Draws the glyph centred in `rect`, its em the height of `rect`.
void paint(QPainter& painter, const QRectF& rect, QStringView name, const QColor& color);

// An icon of any size whose colour is resolved when it is drawn, so it
// follows the appearance; disabled icons take the muted text colour.
QIcon icon(const QString& name, const AdaptiveColor& color);

} // namespace TavikSymbols
