#include "TavikSymbolView.h"

#include "TavikApp/UI/Components/TavikSymbols.h"

#include <QPainter>

TavikSymbolView::TavikSymbolView(const QString& name, qreal textPixelSize, const AdaptiveColor& color,
                                 QWidget* parent)
    : QWidget(parent)
    , m_name(name)
    , m_textPixelSize(textPixelSize)
    , m_color(color)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TavikSymbolView::setName(const QString& name)
{
    if (name == m_name)
        return;
    m_name = name;
    update();
}

void TavikSymbolView::setColor(const AdaptiveColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

QSize TavikSymbolView::sizeHint() const
{
    const int side = TavikSymbols::font(m_textPixelSize).pixelSize();
    return {side, side};
}

void TavikSymbolView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QSize hint = sizeHint();
    const QRectF box(QPointF((width() - hint.width()) / 2.0, (height() - hint.height()) / 2.0), hint);
    TavikSymbols::paint(painter, box, m_name, m_color.current());
}
