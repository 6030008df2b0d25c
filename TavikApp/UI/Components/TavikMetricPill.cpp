#include "TavikMetricPill.h"

#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikPaint.h"

#include <QPainter>
#include <QVBoxLayout>

TavikMetricPill::TavikMetricPill(const QString& label, const QString& value, const AdaptiveColor& tint, QWidget* parent)
    : QWidget(parent)
    , m_tint(tint)
    , m_label(new TavikLabel(label, Theme::font(Theme::TextStyle::caption2, Theme::Design::rounded, QFont::DemiBold),
                             Theme::textMuted))
    , m_value(new TavikLabel(value, Theme::font(Theme::TextStyle::caption, Theme::Design::rounded, QFont::Bold),
                             Theme::text))
{
    m_label->setWordWrap(true);
    m_value->setElideMode(Qt::ElideRight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(1);
    column->addWidget(m_label);
    column->addWidget(m_value);
}

void TavikMetricPill::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    TavikPaint::roundedSurface(p, QRectF(rect()), Theme::Radius::card, m_tint.opacity(0.13).current(),
                               m_tint.opacity(0.28).current());
}
