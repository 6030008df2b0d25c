#include "IllustrationGalleryView.h"

#include "TavikApp/UI/Components/TavikAccessibility.h"
#include "TavikApp/UI/Components/TavikAdaptiveGrid.h"
#include "TavikApp/UI/Components/TavikAssetImage.h"
#include "TavikApp/UI/Components/TavikCard.h"
#include "TavikApp/UI/Components/TavikHeroBanner.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikPaint.h"
#include "TavikApp/UI/Components/TavikScreenContent.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// The picture on a faint cream well as wide as the card. The picture is
// decoded when the well is first drawn, so cards out of view cost nothing.
class PictureWell : public QWidget
{
public:
    explicit PictureWell(TavikIllustration illustration)
        : m_name(toRaw(illustration))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        TavikAccessibility::markDecorative(this);
        setFixedHeight(int(IllustrationGalleryView::pictureWellHeight));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QRectF well(rect());
        TavikPaint::roundedSurface(p, well, Theme::Radius::control, Theme::cream.opacity(0.62).current(),
                                   Theme::border.current());
        TavikAssetImage::paint(p, well, m_name, IllustrationGalleryView::cardPictureSize);
    }

private:
    QString m_name;
};

// The picture's number on a small leaf-green tile.
class NumberBadge : public TavikLabel
{
public:
    explicit NumberBadge(const QString& number)
        : TavikLabel(number, Theme::font(Theme::TextStyle::caption, Theme::Design::rounded, QFont::Bold),
                     Theme::leafDeep)
    {
        setContentsMargins(int(Theme::Space::sm), int(Theme::Space::xxs), int(Theme::Space::sm), int(Theme::Space::xxs));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        {
            QPainter p(this);
            TavikPaint::roundedSurface(p, QRectF(rect()), Theme::Radius::control, Theme::leafDeep.opacity(0.13).current(),
                                       Theme::leafDeep.opacity(0.24).current());
        }
        TavikLabel::paintEvent(event);
    }
};

TavikCard* illustrationCard(TavikIllustration illustration)
{
    auto* card = new TavikCard(true);
    card->setObjectName(toRaw(illustration));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(int(Theme::Space::md));
    column->addWidget(new PictureWell(illustration));

    auto* heading = new QHBoxLayout;
    heading->setSpacing(int(Theme::Space::md));
    heading->addWidget(new NumberBadge(TavikIllustrations::number(illustration)), 0, Qt::AlignVCenter);
    auto* title = new TavikLabel(TavikIllustrations::title(illustration), Theme::heading(), Theme::text);
    title->setElideMode(Qt::ElideRight);
    heading->addWidget(title, 1, Qt::AlignVCenter);
    column->addLayout(heading);

    auto* description = new TavikLabel(TavikIllustrations::description(illustration), Theme::caption(), Theme::textMuted);
    description->setWordWrap(true);
    column->addWidget(description);
    return card;
}

} // namespace

QString IllustrationGalleryView::title()
{
    return u"일러스트 보기"_s;
}

IllustrationGalleryView::IllustrationGalleryView(QWidget* parent)
    : TavikWallpaper(Density::quiet, parent)
    , m_columns{Theme::GridItem{Theme::GridItem::Kind::adaptive, 172, std::numeric_limits<qreal>::infinity(),
                                Theme::Space::section, Qt::AlignTop}}
    , m_scroll(new QScrollArea)
    , m_hero(new TavikHeroBanner(title(), u"같은 크기, 같은 스타일, 같은 타비크로 구성한 20장 상황별 일러스트를 확인합니다."_s,
                                 TavikHeroBanner::Mascot::peek, TavikIllustration::storybook))
    , m_grid(new TavikAdaptiveGrid(m_columns.first(), Theme::Space::section))
{
    setWindowTitle(title());

    for (const TavikIllustration illustration : TavikIllustrations::allCases()) {
        TavikCard* card = illustrationCard(illustration);
        m_cards.append(card);
        m_grid->addWidget(card);
    }

    // Layouts, not container widgets, down to the cards: a card's shadow and
    // ornaments need the room of the screen's padding around them.
    auto* column = new QVBoxLayout;
    column->setSpacing(int(Theme::Layout::sectionSpacing));
    column->addWidget(m_hero);
    auto* section = new QVBoxLayout;
    section->setSpacing(int(Theme::Space::section));
    section->addWidget(new TavikLabel(u"상황별 일러스트"_s, Theme::heading(), Theme::text));
    section->addLayout(m_grid);
    column->addLayout(section);
    column->addStretch(1);

    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(tavikScreenContent(column, Theme::Layout::roomyScreenPadding, maxContentWidth));
    // The wallpaper shows through (setWidget turns the filling on).
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->widget()->setAutoFillBackground(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);
}
