#include "TavikBadge.h"

#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikPaint.h"

#include <QHBoxLayout>
#include <QPainter>

TavikBadge::TavikBadge(const QString& text, const AdaptiveColor& color, QWidget* parent)
    : QWidget(parent)
    , m_color(color)
    , m_label(new TavikLabel(text, Theme::font(Theme::TextStyle::caption, Theme::Design::rounded, QFont::DemiBold),
                             Theme::text))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(int(horizontalPadding), int(verticalPadding), int(horizontalPadding),
                               int(verticalPadding));
    layout->addWidget(m_label);
}

QString TavikBadge::text() const
{
    return m_label->text();
}

void TavikBadge::setText(const QString& text)
{
    m_label->setText(text);
}

void TavikBadge::setColor(const AdaptiveColor& color)
{
    m_color = color;
    update();
}

void TavikBadge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    TavikPaint::roundedSurface(p, QRectF(rect()), Theme::Radius::pill, m_color.opacity(0.16).current(),
                               m_color.opacity(0.28).current());
}

TavikBadge* tavikBadge(const QString& text, const AdaptiveColor& color)
{
    return new TavikBadge(text, color);
}
