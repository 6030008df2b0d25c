#include "MicLevelMeter.h"

#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikSymbolView.h"
#include "TavikApp/UI/Components/Theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <QVBoxLayout>
#include <cmath>

using namespace Qt::StringLiterals;

// The track with the level fill and the average marker. It is as high as the
// marker, so the marker's ends above and below the track are not clipped.
class MicLevelMeter::Bar : public QWidget
{
public:
    explicit Bar(MicLevelMeter* meter)
        : QWidget(meter)
        , m_meter(meter)
    {
        setFixedHeight(int(markerHeight));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const qreal w = width();
        const qreal top = (markerHeight - trackHeight) / 2;
        const auto capsule = [&](qreal width, const QColor& color) {
            QPainterPath path;
            path.addRoundedRect(QRectF(0, top, width, trackHeight), trackHeight / 2, trackHeight / 2);
            painter.fillPath(path, color);
        };
        capsule(w, Theme::surfaceSoft.current());
        const qreal fill = w * m_meter->shownFill();
        if (fill > 0)
            capsule(fill, tint(m_meter->average()).current());
        painter.fillRect(QRectF(markerLeft(w, m_meter->average()), 0, markerWidth, markerHeight),
                         Theme::tavikDark.opacity(0.6).current());
    }

private:
    MicLevelMeter* m_meter;
};

MicLevelMeter::MicLevelMeter(float level, float average, QWidget* parent)
    : QWidget(parent)
    , m_level(level)
    , m_average(average)
    , m_shownFill(normalized(level))
    , m_bar(new Bar(this))
    , m_symbol(new TavikSymbolView(u"mic.fill"_s, Theme::pixelSize(Theme::TextStyle::caption2), tint(average)))
    , m_verdict(new TavikLabel(label(level), Theme::font(Theme::TextStyle::caption2), Theme::textMuted))
    , m_levelText(new TavikLabel(levelText(level),
                                 Theme::font(Theme::TextStyle::caption2, Theme::Design::monospaced),
                                 Theme::textMuted))
    , m_animation(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_verdict->setWordWrap(true);
    m_animation->setDuration(100);
    m_animation->setEasingCurve(QEasingCurve::Linear);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_shownFill = value.toReal();
        m_bar->update();
    });

    auto* caption = new QHBoxLayout;
    caption->setContentsMargins(0, 0, 0, 0);
    caption->setSpacing(int(Theme::Space::sm));
    caption->addWidget(m_symbol, 0, Qt::AlignVCenter);
    caption->addWidget(m_verdict, 1);
    caption->addWidget(m_levelText, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(int(Theme::Space::xs));
    column->addWidget(m_bar);
    column->addLayout(caption);
}

void MicLevelMeter::setLevels(float level, float average)
{
    m_level = level;
    m_average = average;
    m_symbol->setColor(tint(average));
    m_verdict->setText(label(level));
    m_levelText->setText(levelText(level));

    const qreal target = normalized(level);
    m_animation->stop();
    if (target != m_shownFill) {
        m_animation->setStartValue(m_shownFill);
        m_animation->setEndValue(target);
        m_animation->start();
    }
    m_bar->update();
}

float MicLevelMeter::finite(float db)
{
    if (std::isnan(db) || db == -INFINITY)
        return floorDb;
    if (db == INFINITY)
        return topDb;
    return db;
}

qreal MicLevelMeter::normalized(float db)
{
    return (qBound(floorDb, finite(db), topDb) - floorDb) / (topDb - floorDb);
}

AdaptiveColor MicLevelMeter::tint(float average)
{
    const float db = finite(average);
    if (db < -50)
        return Theme::danger;
    if (db < -35)
        return Theme::warning;
    return Theme::success;
}

QString MicLevelMeter::label(float level)
{
    const float db = finite(level);
    if (db <= -55)
        return u"마이크 신호 거의 없음 — 회의 상대방 목소리는 헤드폰으로 가서 안 잡힙니다."_s;
    if (db <= -45)
        return u"마이크 신호 약함 — 가까이서 말해주세요."_s;
    return u"마이크 신호 정상"_s;
}

QString MicLevelMeter::levelText(float level)
{
    return QString::asprintf("%.0f dB", double(finite(level)));
}

qreal MicLevelMeter::fillWidth(qreal trackWidth, float level)
{
    return trackWidth * normalized(level);
}

qreal MicLevelMeter::markerLeft(qreal trackWidth, float average)
{
    return qMax<qreal>(0, trackWidth * normalized(average) - 1);
}
