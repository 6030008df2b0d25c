#include "TavikIcon.h"

#include "TavikApp/UI/Components/TavikAccessibility.h"
#include "TavikApp/UI/Components/TavikPaint.h"
#include "TavikApp/UI/Components/TavikSymbols.h"

#include <QPainter>
#include <QtMath>

using namespace Qt::StringLiterals;

TavikIcon::TavikIcon(const QString& systemImage, qreal size, const AdaptiveColor& tint, QWidget* parent)
    : QWidget(parent)
    , m_systemImage(systemImage)
    , m_size(size)
    , m_tint(tint)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    TavikAccessibility::markDecorative(this);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TavikIcon::setSystemImage(const QString& name)
{
    m_systemImage = name;
    update();
}

void TavikIcon::setTint(const AdaptiveColor& tint)
{
    m_tint = tint;
    update();
}

TavikIcon::Metrics TavikIcon::metrics(qreal size)
{
    return {qMax<qreal>(11, size * 0.48), qMax<qreal>(7, size * 0.26), size * 0.08};
}

QSize TavikIcon::sizeHint() const
{
    const int side = qCeil(m_size + metrics(m_size).leafShift);
    return {side, side};
}

void TavikIcon::paint(QPainter& painter, const QPointF& topLeft, qreal size, const QString& systemImage,
                      const QColor& tint)
{
    const Metrics m = metrics(size);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF tile(topLeft, QSizeF(size, size));
    TavikPaint::roundedSurface(painter, tile, Theme::Radius::icon, Theme::cream.current(), Theme::border.current());

    const qreal symbolBox = TavikSymbols::font(m.symbolSize).pixelSize();
    TavikSymbols::paint(painter, QRectF(tile.center() - QPointF(symbolBox / 2, symbolBox / 2), QSizeF(symbolBox, symbolBox)),
                        systemImage, tint);
    // The leaf's box sits on the tile's lower trailing corner, then moves out.
    const qreal leafBox = TavikSymbols::font(m.leafSize).pixelSize();
    const QPointF leafCorner = tile.bottomRight() + QPointF(m.leafShift, m.leafShift);
    TavikSymbols::paint(painter, QRectF(leafCorner - QPointF(leafBox, leafBox), QSizeF(leafBox, leafBox)),
                        u"leaf.fill", Theme::leaf.current());
    painter.restore();
}

void TavikIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QPointF(0, 0), m_size, m_systemImage, m_tint.current());
}
