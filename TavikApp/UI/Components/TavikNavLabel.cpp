#include "TavikNavLabel.h"

#include "TavikApp/UI/Components/ShadowCache.h"
#include "TavikApp/UI/Components/TavikOverhang.h"
#include "TavikApp/UI/Components/TavikSymbols.h"
#include "TavikApp/UI/Components/Theme.h"

#include <QPainter>
#include <cmath>

TavikNavLabel::TavikNavLabel(const QString& title, const QString& systemImage, bool isSelected, QWidget* parent)
    : QWidget(parent)
    , m_title(title)
    , m_systemImage(systemImage)
    , m_selected(isSelected)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(title);
    m_overhang = new TavikOverhang(this, &TavikNavLabel::glowReach, [this](QPainter& p, QSizeF size) {
        if (m_selected)
            paintGlow(p, QRectF(QPointF(), size));
    });
}

void TavikNavLabel::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
    if (m_overhang)
        m_overhang->update();
}

TavikNavLabel::Look TavikNavLabel::look(bool selected, const QPalette& palette)
{
    if (selected) {
        const QColor onAccent = Theme::onAccent.current();
        return {Theme::leafDeep.current(), QColor::fromRgbF(1, 1, 1, 0.22f), onAccent, onAccent,
                Theme::Shadow::leafColor};
    }
    return {Qt::transparent, Qt::transparent, palette.color(QPalette::Highlight), palette.color(QPalette::WindowText),
            Qt::transparent};
}

QFont TavikNavLabel::titleFont()
{
    return Theme::font(Theme::TextStyle::body, Theme::Design::rounded, QFont::Medium);
}

QSize TavikNavLabel::sizeFor(const QString& title)
{
    const QFontMetricsF fm(titleFont());
    const qreal content = qMax<qreal>(iconBox, fm.height());
    return QSizeF(2 * horizontalPadding + iconBox + spacing + fm.horizontalAdvance(title), content + 2 * verticalPadding)
        .toSize();
}

QSize TavikNavLabel::sizeHint() const
{
    return sizeFor(m_title);
}

QSize TavikNavLabel::minimumSizeHint() const
{
    return {int(2 * horizontalPadding + iconBox), sizeHint().height()};
}

void TavikNavLabel::paint(QPainter& painter, const QRectF& rect, const QString& title, const QString& systemImage,
                          bool selected, const QPalette& palette)
{
    const Look l = look(selected, palette);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (selected) {
        painter.setBrush(l.bar);
        painter.drawRoundedRect(rect, barRadius, barRadius);
    }
    const QRectF inner = rect.adjusted(horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding);
    const QRectF square(inner.left(), inner.center().y() - iconBox / 2, iconBox, iconBox);
    if (selected) {
        painter.setBrush(l.iconSquare);
        painter.drawRoundedRect(square, iconRadius, iconRadius);
    }
    const qreal box = TavikSymbols::font(symbolTextSize).pixelSize();
    TavikSymbols::paint(painter, QRectF(square.center() - QPointF(box / 2, box / 2), QSizeF(box, box)), systemImage,
                        l.symbol);
    painter.setPen(l.title);
    painter.setFont(titleFont());
    const QRectF text = inner.adjusted(iconBox + spacing, 0, 0, 0);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetricsF(titleFont()).elidedText(title, Qt::ElideRight, text.width()));
    painter.restore();
}

QRectF TavikNavLabel::glowReach(QSizeF size)
{
    const qreal spread = std::ceil(1.5 * Theme::Shadow::leafRadius);
    return QRectF(QPointF(0, Theme::Shadow::leafY), size).adjusted(-spread, -spread, spread, spread);
}

void TavikNavLabel::paintGlow(QPainter& painter, const QRectF& rect)
{
    ShadowCache::paint(painter, rect, barRadius, Theme::Shadow::leafColor, Theme::Shadow::leafRadius,
                       Theme::Shadow::leafY);
}

void TavikNavLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_title, m_systemImage, m_selected, palette());
}
