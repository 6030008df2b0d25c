#include "TavikPillButton.h"

#include "TavikApp/UI/Components/ShadowCache.h"
#include "TavikApp/UI/Components/TavikFocusRing.h"
#include "TavikApp/UI/Components/TavikMotion.h"
#include "TavikApp/UI/Components/TavikOverhang.h"
#include "TavikApp/UI/Components/TavikPaint.h"
#include "TavikApp/UI/Components/TavikSymbols.h"

#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <cmath>

namespace {

QColor withOpacity(const AdaptiveColor& color, qreal opacity, Appearance appearance)
{
    return color.opacity(opacity).resolve(appearance);
}

qreal mix(qreal from, qreal to, qreal t)
{
    return from + (to - from) * t;
}

QFont labelFont()
{
    return Theme::font(Theme::TextStyle::body, Theme::Design::rounded, QFont::DemiBold);
}

// The symbol stands beside text of the body size.
constexpr qreal kSymbolText = 14;

} // namespace

QColor TavikPillButton::Look::foregroundColor(Appearance a) const
{
    return withOpacity(foreground, foregroundOpacity, a);
}

QColor TavikPillButton::Look::fillColor(Appearance a) const
{
    return withOpacity(fill, fillOpacity, a);
}

QColor TavikPillButton::Look::borderColor(Appearance a) const
{
    return withOpacity(border, borderOpacity, a);
}

QColor TavikPillButton::Look::shadowColor(Appearance a) const
{
    return withOpacity(fill, shadowOpacity, a);
}

TavikPillButton::Look TavikPillButton::Look::towards(const Look& other, qreal t) const
{
    Look l = *this;
    l.foregroundOpacity = mix(foregroundOpacity, other.foregroundOpacity, t);
    l.fillOpacity = mix(fillOpacity, other.fillOpacity, t);
    l.borderOpacity = mix(borderOpacity, other.borderOpacity, t);
    l.shadowOpacity = mix(shadowOpacity, other.shadowOpacity, t);
    l.scale = mix(scale, other.scale, t);
    return l;
}

TavikPillButton::Look TavikPillButton::look(Theme::Tone tone, State state)
{
    Look l;
    switch (tone) {
    case Theme::Tone::primary:
        l.foreground = Theme::onAccent;
        l.fill = Theme::leafDeep;
        l.border = Theme::leafDeep;
        break;
    case Theme::Tone::secondary:
        l.foreground = Theme::tavikDark;
        l.fill = Theme::cream;
        l.border = Theme::border;
        break;
    case Theme::Tone::quiet:
        l.foreground = Theme::tavikDark;
        l.fill = Theme::surfaceSoft;
        l.border = Theme::border.opacity(0.7);
        break;
    case Theme::Tone::destructive:
        l.foreground = Theme::onAccent;
        l.fill = Theme::danger;
        l.border = Theme::danger;
        break;
    }
    // Disabled wins over pressed, pressed over hover.
    if (!state.enabled) {
        l.fillOpacity = 0.45;
        l.shadowOpacity = 0;
    } else if (state.pressed) {
        l.fillOpacity = 0.72;
        l.shadowOpacity = 0.12;
    } else if (state.hovering) {
        l.fillOpacity = 0.9;
        l.shadowOpacity = 0.3;
    } else {
        l.fillOpacity = 1;
        l.shadowOpacity = 0.22;
    }
    l.borderOpacity = state.enabled ? 0.75 : 0.4;
    l.foregroundOpacity = state.enabled ? 1 : 0.7;
    l.scale = state.enabled && state.pressed ? pressedScale : 1;
    return l;
}

TavikPillButton::TavikPillButton(const QString& text, Theme::Tone tone, QWidget* parent)
    : QPushButton(parent)
    , m_tone(tone)
    , m_hover(new TavikEasedFlag(TavikMotion::hoverMs, this))
    , m_press(new TavikEasedFlag(TavikMotion::pressMs, this))
{
    setFont(labelFont());
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setText(text);
    connect(m_hover, &TavikEasedFlag::changed, this, &TavikPillButton::refresh);
    connect(m_press, &TavikEasedFlag::changed, this, &TavikPillButton::refresh);
    connect(this, &QAbstractButton::pressed, this, [this] { m_press->setTarget(true); });
    connect(this, &QAbstractButton::released, this, [this] { m_press->setTarget(false); });
    m_overhang = new TavikOverhang(
        this,
        [](QSizeF size) {
            const qreal spread = std::ceil(1.5 * shadowRadius) + 1;
            return QRectF(QPointF(), size).adjusted(-spread, -spread, spread, spread + shadowY);
        },
        [this](QPainter& p, QSizeF) { paintOverhang(p, size()); });
}

void TavikPillButton::setTone(Theme::Tone tone)
{
    m_tone = tone;
    refresh();
}

void TavikPillButton::setText(const QString& text)
{
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    refresh();
}

void TavikPillButton::setSystemImage(const QString& name)
{
    m_systemImage = name;
    updateGeometry();
    refresh();
}

TavikPillButton::Look TavikPillButton::currentLook() const
{
    if (!isEnabled())
        return look(m_tone, {.enabled = false});
    const Look rest = look(m_tone, {});
    const Look hovered = look(m_tone, {.hovering = true});
    const Look pressed = look(m_tone, {.pressed = true});
    return rest.towards(hovered, m_hover->value()).towards(pressed, m_press->value());
}

bool TavikPillButton::showsFocusRing() const
{
    return hasFocus() && m_keyboardFocus;
}

QSize TavikPillButton::sizeHint() const
{
    const QFontMetricsF fm(font());
    qreal width = fm.horizontalAdvance(m_text) + 2 * horizontalPadding;
    qreal content = fm.height();
    if (!m_systemImage.isEmpty()) {
        const int box = TavikSymbols::font(kSymbolText).pixelSize();
        width += box + (m_text.isEmpty() ? 0 : Theme::Space::sm);
        content = qMax<qreal>(content, box);
    }
    return QSize(qCeil(width), qCeil(qMax(minHeight, content + 2 * verticalPadding)));
}

QRectF TavikPillButton::capsule() const
{
    return QRectF(rect());
}

bool TavikPillButton::hitButton(const QPoint& pos) const
{
    const QRectF shape = capsule();
    const qreal r = shape.height() / 2;
    QPainterPath path;
    path.addRoundedRect(shape, r, r);
    return path.contains(QPointF(pos) + QPointF(0.5, 0.5));
}

void TavikPillButton::refresh()
{
    update();
    if (m_overhang)
        m_overhang->update();
}

void TavikPillButton::paintOverhang(QPainter& p, QSizeF) const
{
    const Look l = currentLook();
    const QRectF shape = capsule();
    const qreal r = shape.height() / 2;
    p.save();
    p.translate(shape.center());
    p.scale(l.scale, l.scale);
    p.translate(-shape.center());
    const Appearance a = AdaptiveColor::currentAppearance();
    if (l.shadowOpacity > 0) {
        // One cached picture per fill colour; the opacity is the painter's.
        p.setOpacity(l.shadowOpacity);
        ShadowCache::paint(p, shape, r, l.fill.resolve(a), shadowRadius, shadowY);
        p.setOpacity(1);
    }
    if (showsFocusRing())
        TavikFocusRing::paint(p, shape, r);
    p.restore();
}

void TavikPillButton::paintEvent(QPaintEvent*)
{
    // A press from any source (mouse, Space, setDown) eases in.
    m_press->setTarget(isDown());
    const Look l = currentLook();
    const Appearance a = AdaptiveColor::currentAppearance();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = capsule();
    p.translate(shape.center());
    p.scale(l.scale, l.scale);
    p.translate(-shape.center());
    const qreal r = shape.height() / 2;
    TavikPaint::roundedSurface(p, shape, r, l.fillColor(a), l.borderColor(a));

    const QColor fg = l.foregroundColor(a);
    const QFontMetricsF fm(font());
    const qreal textWidth = fm.horizontalAdvance(m_text);
    qreal x = shape.left() + horizontalPadding;
    const qreal inner = shape.width() - 2 * horizontalPadding;
    qreal contentWidth = textWidth;
    qreal box = 0;
    if (!m_systemImage.isEmpty()) {
        box = TavikSymbols::font(kSymbolText).pixelSize();
        contentWidth += box + (m_text.isEmpty() ? 0 : Theme::Space::sm);
    }
    x += qMax<qreal>(0, (inner - contentWidth) / 2);
    if (box > 0) {
        TavikSymbols::paint(p, QRectF(x, shape.center().y() - box / 2, box, box), m_systemImage, fg);
        x += box + Theme::Space::sm;
    }
    p.setPen(fg);
    p.setFont(font());
    const QRectF textRect(x, shape.top(), shape.right() - horizontalPadding - x, shape.height());
    // Cut only a button made narrower than it asks to be, never by rounding.
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               fm.elidedText(m_text, Qt::ElideRight, textRect.width() + 0.5));
    // Without the sibling beneath, the ring goes just inside the edge.
    if (showsFocusRing() && (!m_overhang || !m_overhang->isAttached())) {
        const qreal in = TavikFocusRing::reach + 1;
        TavikFocusRing::paint(p, shape.adjusted(in, in, -in, -in), r - in);
    }
}

void TavikPillButton::enterEvent(QEnterEvent* event)
{
    QPushButton::enterEvent(event);
    m_hover->setTarget(true);
}

void TavikPillButton::leaveEvent(QEvent* event)
{
    QPushButton::leaveEvent(event);
    m_hover->setTarget(false);
}

void TavikPillButton::focusInEvent(QFocusEvent* event)
{
    QPushButton::focusInEvent(event);
    m_keyboardFocus = TavikFocusRing::showsFor(event->reason(), m_keyboardFocus);
    refresh();
}

void TavikPillButton::focusOutEvent(QFocusEvent* event)
{
    QPushButton::focusOutEvent(event);
    refresh();
}

void TavikPillButton::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        refresh();
}
