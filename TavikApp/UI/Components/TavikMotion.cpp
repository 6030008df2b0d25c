#include "TavikMotion.h"

#include <QPointF>
#include <QVariantAnimation>

QEasingCurve TavikMotion::easeOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

TavikEasedFlag::TavikEasedFlag(int durationMs, QObject* parent)
    : QObject(parent)
    , m_animation(new QVariantAnimation(this))
{
    m_animation->setDuration(durationMs);
    m_animation->setEasingCurve(TavikMotion::easeOut());
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_value = value.toReal();
        Q_EMIT changed();
    });
}

void TavikEasedFlag::setTarget(bool on)
{
    if (on == m_target)
        return;
    m_target = on;
    m_animation->stop();
    m_animation->setStartValue(m_value);
    m_animation->setEndValue(on ? 1.0 : 0.0);
    m_animation->start();
}

void TavikEasedFlag::snapTo(bool on)
{
    m_animation->stop();
    m_target = on;
    m_value = on ? 1 : 0;
    Q_EMIT changed();
}
