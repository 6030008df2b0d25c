#include "TavikIconButton.h"

#include "TavikApp/UI/Components/TavikFocusRing.h"
#include "TavikApp/UI/Components/TavikPaint.h"
#include "TavikApp/UI/Components/TavikSymbols.h"

#include <QFocusEvent>
#include <QImage>
#include <QPainter>

TavikIconButton::TavikIconButton(const QString& systemImage, const AdaptiveColor& tint, QWidget* parent)
    : QAbstractButton(parent)
    , m_systemImage(systemImage)
    , m_tint(tint)
{
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TavikIconButton::setSystemImage(const QString& name)
{
    m_systemImage = name;
    update();
}

void TavikIconButton::setTint(const AdaptiveColor& tint)
{
    m_tint = tint;
    update();
}

QRectF TavikIconButton::square()
{
    return QRectF(outerSpacing, outerSpacing, Theme::Layout::iconButton, Theme::Layout::iconButton);
}

AdaptiveColor TavikIconButton::fill(const AdaptiveColor& tint, bool pressed)
{
    return pressed ? tint.opacity(0.22) : Theme::surfaceSoft;
}

bool TavikIconButton::showsFocusRing() const
{
    return hasFocus() && m_keyboardFocus;
}

QSize TavikIconButton::sizeHint() const
{
    const int side = int(Theme::Layout::iconButton + 2 * outerSpacing);
    return {side, side};
}

void TavikIconButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = square();
    paint(p, shape, m_systemImage, m_tint, isDown(), isEnabled());
    // The ring fits in the outer spacing.
    if (showsFocusRing())
        TavikFocusRing::paint(p, shape, Theme::Radius::icon);
}

void TavikIconButton::paint(QPainter& p, const QRectF& shape, const QString& systemImage, const AdaptiveColor& tint,
                            bool pressed, bool enabled)
{
    if (!enabled) {
        // Faded as one picture, so the symbol does not show through its square.
        const QRectF area = shape.adjusted(-1, -1, 1, 1);
        const qreal ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
        QImage layer((area.size() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        layer.setDevicePixelRatio(ratio);
        layer.fill(Qt::transparent);
        {
            QPainter inner(&layer);
            inner.setRenderHints(p.renderHints());
            inner.translate(-area.topLeft());
            paint(inner, shape, systemImage, tint, false, true);
        }
        const qreal opacity = p.opacity();
        p.setOpacity(opacity * disabledOpacity);
        p.drawImage(area.topLeft(), layer);
        p.setOpacity(opacity);
        return;
    }
    TavikPaint::roundedSurface(p, shape, Theme::Radius::icon, fill(tint, pressed).current(), outline(tint).current());
    // An empty name: a busy button draws its spinner in place of the symbol.
    if (systemImage.isEmpty())
        return;
    const qreal box = TavikSymbols::font(symbolTextSize).pixelSize();
    TavikSymbols::paint(p, QRectF(shape.center() - QPointF(box / 2, box / 2), QSizeF(box, box)), systemImage,
                        tint.current());
}

void TavikIconButton::focusInEvent(QFocusEvent* event)
{
    QAbstractButton::focusInEvent(event);
    m_keyboardFocus = TavikFocusRing::showsFor(event->reason(), m_keyboardFocus);
    update();
}

TavikIconButton* tavikIconButton(const QString& systemImage, const AdaptiveColor& tint)
{
    return new TavikIconButton(systemImage, tint);
}
