#include "ManualRows.h"

#include "ManualView.h"
#include "TavikApp/UI/Components/TavikBadge.h"
#include "TavikApp/UI/Components/TavikIcon.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikPaint.h"
#include "TavikApp/UI/Components/TavikSymbolView.h"
#include "TavikApp/UI/Components/TavikSymbols.h"
#include "TavikApp/UI/Components/Theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

QFont semibold(QFont font)
{
    font.setWeight(QFont::DemiBold);
    return font;
}

TavikLabel* label(const QString& text, const QFont& font, const AdaptiveColor& color)
{
    auto* l = new TavikLabel(text, font, color);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}

// The first line (body, semibold) over the second (caption, muted), both wrapping.
QVBoxLayout* textColumn(const QString& first, const QString& second, qreal* baseline)
{
    auto* column = new QVBoxLayout;
    column->setSpacing(int(Theme::Space::xxs));
    const QFont firstFont = semibold(Theme::body());
    column->addWidget(ManualRows::wrapping(label(first, firstFont, Theme::text)));
    column->addWidget(ManualRows::wrapping(label(second, Theme::caption(), Theme::textMuted)));
    *baseline = QFontMetricsF(firstFont).ascent();
    return column;
}

QWidget* rowWidget(const QString& kind, QLayout* layout)
{
    auto* w = new QWidget;
    w->setObjectName(kind);
    layout->setContentsMargins(0, 0, 0, 0);
    w->setLayout(layout);
    return w;
}

// A symbol sits on the baseline with its bottom.
qreal symbolBaseline(QWidget* symbol)
{
    return symbol->sizeHint().height();
}

qreal badgeBaseline(TavikBadge* badge)
{
    return TavikBadge::verticalPadding + QFontMetricsF(badge->label()->font()).ascent();
}

// The step number, centred on a leaf-green circle.
class StepBadge : public TavikLabel
{
public:
    explicit StepBadge(const QString& number) : TavikLabel(number, Theme::title(), Theme::onAccent)
    {
        setObjectName(u"stepNumber"_s);
        setAlignment(Qt::AlignCenter);
        setFixedSize(int(ManualLayout::stepBadgeSize), int(ManualLayout::stepBadgeSize));
    }
    // Where the centred line's baseline falls.
    qreal baseline() const
    {
        const QFontMetricsF fm(font());
        return (ManualLayout::stepBadgeSize - fm.height()) / 2 + fm.ascent();
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(Theme::leafDeep.current());
            p.drawEllipse(QRectF(rect()));
        }
        TavikLabel::paintEvent(event);
    }
};

// The keys on a cream rounded key cap.
class KeyCap : public TavikLabel
{
public:
    explicit KeyCap(const QString& keys) : TavikLabel(keys, Theme::mono(), Theme::text)
    {
        setObjectName(u"keyCap"_s);
        setContentsMargins(int(Theme::Space::md), int(Theme::Space::xxs), int(Theme::Space::md),
                           int(Theme::Space::xxs));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            TavikPaint::roundedSurface(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Theme::Radius::control,
                                       Theme::cream.current(), Theme::border.current());
        }
        TavikLabel::paintEvent(event);
    }
};

} // namespace

namespace ManualRows {

TavikLabel* wrapping(TavikLabel* l)
{
    l->setWordWrap(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    l->setSizePolicy(policy);
    return l;
}

QHBoxLayout* baselineRow(QWidget* lead, qreal leadBaseline, QLayout* column, qreal columnBaseline, qreal spacing)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(int(spacing));
    const int shift = int(std::lround(columnBaseline - leadBaseline));
    auto* leadBox = new QVBoxLayout;
    leadBox->setContentsMargins(0, qMax(shift, 0), 0, 0);
    leadBox->setSpacing(0);
    leadBox->addWidget(lead);
    leadBox->addStretch(1);
    column->setContentsMargins(0, qMax(-shift, 0), 0, 0);
    row->addLayout(leadBox);
    row->addLayout(column, 1);
    return row;
}

QWidget* bullet(const QString& title, const QString& body)
{
    auto* leaf = new TavikSymbolView(u"leaf.fill"_s, Theme::pixelSize(Theme::TextStyle::caption), Theme::leafDeep);
    qreal baseline = 0;
    QVBoxLayout* column = textColumn(title, body, &baseline);
    return rowWidget(u"bullet"_s, baselineRow(leaf, symbolBaseline(leaf), column, baseline, Theme::Space::md));
}

QWidget* step(const QString& number, const QString& title, const QString& body)
{
    auto* badge = new StepBadge(number);
    qreal baseline = 0;
    QVBoxLayout* column = textColumn(title, body, &baseline);
    return rowWidget(u"step"_s, baselineRow(badge, badge->baseline(), column, baseline, Theme::Space::lg));
}

QWidget* menu(const QString& symbol, const QString& title, const QString& description)
{
    auto* icon = new TavikIcon(symbol, 28, Theme::leafDeep);
    qreal baseline = 0;
    QVBoxLayout* column = textColumn(title, description, &baseline);
    return rowWidget(u"menu"_s, baselineRow(icon, icon->tileSize(), column, baseline, Theme::Space::md));
}

namespace {

// A badged text beside the text column; the badge is as wide as its text.
QWidget* badgedRow(const QString& kind, const QString& badgeText, const AdaptiveColor& color, const QString& first,
                   const QString& second)
{
    TavikBadge* badge = tavikBadge(badgeText, color);
    badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    qreal baseline = 0;
    QVBoxLayout* column = textColumn(first, second, &baseline);
    return rowWidget(kind, ManualRows::baselineRow(badge, badgeBaseline(badge), column, baseline, Theme::Space::md));
}

} // namespace

QWidget* timing(const QString& period, const QString& what, const QString& detail)
{
    return badgedRow(u"timing"_s, period, Theme::lagoon, what, detail);
}

QWidget* permission(const QString& name, const QString& reason, const QString& scope)
{
    return badgedRow(u"permission"_s, name, Theme::honey, reason, scope);
}

QWidget* shortcut(const QString& keys, const QString& description)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(int(Theme::Space::lg));
    row->addWidget(new KeyCap(keys), 0, Qt::AlignVCenter);
    row->addWidget(wrapping(label(description, Theme::body(), Theme::text)), 1, Qt::AlignVCenter);
    return rowWidget(u"shortcut"_s, row);
}

QWidget* question(const QString& question, const QString& answer)
{
    auto* column = new QVBoxLayout;
    column->setSpacing(int(Theme::Space::xs));
    auto* mark =
        new TavikSymbolView(u"questionmark.circle.fill"_s, Theme::pixelSize(Theme::TextStyle::body), Theme::berry);
    auto* questionColumn = new QVBoxLayout;
    const QFont questionFont = semibold(Theme::body());
    questionColumn->addWidget(wrapping(label(question, questionFont, Theme::text)));
    column->addLayout(baselineRow(mark, symbolBaseline(mark), questionColumn, QFontMetricsF(questionFont).ascent(),
                                  Theme::Space::sm));
    TavikLabel* answerLabel = wrapping(label(answer, Theme::caption(), Theme::textMuted));
    answerLabel->setContentsMargins(int(Theme::Space::section + Theme::Space::xs), 0, 0, 0);
    column->addWidget(answerLabel);
    return rowWidget(u"question"_s, column);
}

} // namespace ManualRows
