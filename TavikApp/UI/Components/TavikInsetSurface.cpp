#include "TavikInsetSurface.h"

#include "TavikApp/UI/Components/TavikPaint.h"

#include <QPainter>
#include <QVBoxLayout>

TavikInsetSurface::TavikInsetSurface(qreal padding, const AdaptiveColor& fill, QWidget* parent)
    : QWidget(parent)
    , m_padding(padding)
    , m_fill(fill)
{
    const int pad = qRound(padding);
    setContentsMargins(pad, pad, pad, pad);
}

void TavikInsetSurface::setFill(const AdaptiveColor& fill)
{
    m_fill = fill;
    update();
}

void TavikInsetSurface::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    TavikPaint::roundedSurface(p, QRectF(rect()), Theme::Radius::card, m_fill.current(), Theme::border.current());
}

TavikInsetSurface* tavikInsetSurface(QWidget* content, qreal padding, const AdaptiveColor& fill)
{
    auto* surface = new TavikInsetSurface(padding, fill);
    auto* layout = new QVBoxLayout(surface);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    return surface;
}
