#include "RecorderWidgets.h"

#include "MeetingsLayout.h"
#include "TavikApp/UI/Components/TavikAccessibility.h"
#include "TavikApp/UI/Components/TavikBadge.h"
#include "TavikApp/UI/Components/TavikSymbolView.h"
#include "TavikApp/UI/Components/TavikSymbols.h"
#include "TavikApp/UI/Components/Theme.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QVariantAnimation>

using namespace Qt::StringLiterals;

StopButton::StopButton(QWidget* parent) : QAbstractButton(parent), m_swing(new QVariantAnimation(this))
{
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(u"녹음 정지"_s);
    setToolTip(u"녹음 정지"_s);
    setFixedSize(sizeHint());
    m_swing->setStartValue(0.95);
    m_swing->setEndValue(1.05);
    m_swing->setDuration(1200);
    m_swing->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_swing, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_scale = v.toReal();
        update();
    });
    // Back and forth for as long as it runs.
    connect(m_swing, &QVariantAnimation::finished, this, [this] {
        if (!m_pulse)
            return;
        m_swing->setDirection(m_swing->direction() == QAbstractAnimation::Forward ? QAbstractAnimation::Backward
                                                                                  : QAbstractAnimation::Forward);
        m_swing->start();
    });
}

bool StopButton::isAnimating() const
{
    return m_swing->state() == QAbstractAnimation::Running;
}

QSize StopButton::sizeHint() const
{
    // Room for the ring at its largest and half its line.
    const int side = int(std::ceil(MeetingsLayout::stopOuterDiameter * 1.05 + 6));
    return {side, side};
}

void StopButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c = QRectF(rect()).center();
    QColor ring = Theme::danger.current();
    ring.setAlphaF(ring.alphaF() * 0.35);
    p.setPen(QPen(ring, 5));
    p.setBrush(Qt::NoBrush);
    const qreal r = MeetingsLayout::stopOuterDiameter / 2.0 * m_scale;
    p.drawEllipse(c, r, r);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::danger.current());
    const qreal inner = MeetingsLayout::stopInnerDiameter / 2.0;
    p.drawEllipse(c, inner, inner);
    const qreal symbol = Theme::heading().pixelSize() * 1.2;
    TavikSymbols::paint(p, QRectF(c.x() - symbol / 2, c.y() - symbol / 2, symbol, symbol), u"stop.fill",
                        Theme::onAccent.current());
}

void StopButton::showEvent(QShowEvent* event)
{
    QAbstractButton::showEvent(event);
    m_pulse = true;
    m_swing->setDirection(QAbstractAnimation::Forward);
    m_swing->start();
}

void StopButton::hideEvent(QHideEvent* event)
{
    QAbstractButton::hideEvent(event);
    m_pulse = false;
    m_swing->stop();
}

PipelineStepper::PipelineStepper(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    const QList<std::pair<QString, AdaptiveColor>> steps = {
        {u"전사 중"_s, Theme::honey}, {u"회의록 작성"_s, Theme::lagoon}, {u"완료"_s, Theme::success}};
    for (qsizetype i = 0; i < steps.size(); ++i) {
        if (i > 0) {
            auto* chevron = new TavikSymbolView(u"chevron.right"_s, Theme::caption().pixelSize(), Theme::textMuted);
            TavikAccessibility::markDecorative(chevron);
            row->addWidget(chevron, 0, Qt::AlignVCenter);
        }
        auto* badge = tavikBadge(steps.at(i).first, steps.at(i).second);
        badge->setGraphicsEffect(new QGraphicsOpacityEffect(badge));
        m_steps.append(badge);
        row->addWidget(badge, 0, Qt::AlignVCenter);
    }
    setActive(0);
}

void PipelineStepper::setActive(int active)
{
    m_active = active;
    for (int i = 0; i < m_steps.size(); ++i)
        static_cast<QGraphicsOpacityEffect*>(m_steps.at(i)->graphicsEffect())->setOpacity(opacity(i, active));
}

qreal PipelineStepper::stepOpacity(int step) const
{
    const TavikBadge* badge = m_steps.value(step);
    return badge ? static_cast<QGraphicsOpacityEffect*>(badge->graphicsEffect())->opacity() : 0;
}
