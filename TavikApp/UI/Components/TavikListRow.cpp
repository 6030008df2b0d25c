#include "TavikListRow.h"

#include "TavikApp/UI/Components/TavikMotion.h"

#include <QPainter>
#include <QVBoxLayout>

TavikListRow::TavikListRow(qreal cornerRadius, const AdaptiveColor& hoverTint, QWidget* parent)
    : QWidget(parent)
    , m_cornerRadius(cornerRadius)
    , m_hoverTint(hoverTint)
    , m_hover(new TavikEasedFlag(TavikMotion::hoverMs, this))
{
    connect(m_hover, &TavikEasedFlag::changed, this, qOverload<>(&QWidget::update));
}

bool TavikListRow::isHovering() const
{
    return m_hover->target();
}

qreal TavikListRow::highlight() const
{
    return m_hover->value();
}

QColor TavikListRow::highlightColor(const AdaptiveColor& tint, qreal highlight)
{
    return tint.opacity(hoverOpacity * highlight).current();
}

void TavikListRow::paintHighlight(QPainter& painter, const QRectF& rect, qreal cornerRadius, const AdaptiveColor& tint,
                                  qreal highlight)
{
    if (highlight <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(highlightColor(tint, highlight));
    painter.drawRoundedRect(rect, cornerRadius, cornerRadius);
    painter.restore();
}

void TavikListRow::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    m_hover->setTarget(true);
}

void TavikListRow::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    m_hover->setTarget(false);
}

void TavikListRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintHighlight(p, QRectF(rect()), m_cornerRadius, m_hoverTint, highlight());
}

TavikListRow* tavikListRow(QWidget* content, qreal cornerRadius, const AdaptiveColor& hoverTint)
{
    auto* row = new TavikListRow(cornerRadius, hoverTint);
    auto* layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    return row;
}
