#pragma once

#include <QRectF>
#include <Qt>

class QPainter;

// The ring a control shows while it holds the keyboard focus (reached with
// Tab, not clicked): a line in the link colour just outside its shape.
namespace TavikFocusRing {

inline constexpr qreal gap = 1.5;
inline constexpr qreal lineWidth = 2;
// How far the ring reaches past the shape.
inline constexpr qreal reach = gap + lineWidth;

// A click gives focus without a ring, Tab and shortcuts with one; focus
// coming back with the window (or from a popup) keeps what it had.
inline bool showsFor(Qt::FocusReason reason, bool before)
{
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return before;
    return reason != Qt::MouseFocusReason;
}

// Paints the ring around the rounded rectangle `shape` of corner `radius`.
void paint(QPainter& painter, const QRectF& shape, qreal radius);

} // namespace TavikFocusRing
