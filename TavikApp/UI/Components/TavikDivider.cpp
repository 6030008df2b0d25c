#include "TavikDivider.h"

#include "TavikApp/UI/Components/TavikAccessibility.h"
#include "TavikApp/UI/Components/Theme.h"

#include <QPainter>

TavikDivider::TavikDivider(qreal inset, QWidget* parent)
    : QWidget(parent)
    , m_inset(inset)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    TavikAccessibility::markDecorative(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(1);
}

QRectF TavikDivider::line() const
{
    return QRectF(m_inset, 0, qMax<qreal>(0, width() - 2 * m_inset), 1);
}

QSize TavikDivider::sizeHint() const
{
    return {int(2 * m_inset), 1};
}

void TavikDivider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(line(), Theme::border.opacity(0.55).current());
}
