#include "TavikSpinner.h"

#include "TavikApp/UI/Components/TavikAccessibility.h"
#include "TavikApp/UI/Components/Theme.h"

#include <QPainter>
#include <QVariantAnimation>

TavikSpinner::TavikSpinner(qreal size, QWidget* parent)
    : QWidget(parent)
    , m_size(size)
    , m_turn(new QVariantAnimation(this))
{
    TavikAccessibility::markDecorative(this);
    setFixedSize(sizeHint());
    m_turn->setStartValue(0.0);
    m_turn->setEndValue(360.0);
    m_turn->setDuration(1000);
    m_turn->setLoopCount(-1);
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_angle = v.toReal();
        update();
    });
}

QSize TavikSpinner::sizeHint() const
{
    return {int(m_size), int(m_size)};
}

void TavikSpinner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal pen = qMax<qreal>(2, m_size / 9);
    const QRectF r = QRectF(rect()).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
    QColor track = Theme::textMuted.current();
    track.setAlphaF(0.25);
    p.setPen(QPen(track, pen));
    p.drawEllipse(r);
    p.setPen(QPen(Theme::textMuted.current(), pen, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(r, int((90 - m_angle) * 16), -90 * 16);
}

void TavikSpinner::showEvent(QShowEvent*)
{
    m_turn->start();
}

void TavikSpinner::hideEvent(QHideEvent*)
{
    m_turn->stop();
}
