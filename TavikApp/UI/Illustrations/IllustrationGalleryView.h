#pragma once

#include "TavikApp/UI/Components/TavikIllustration.h"
#include "TavikApp/UI/Components/TavikWallpaper.h"
#include "TavikApp/UI/Components/Theme.h"

#include <QList>

class QScrollArea;
class TavikAdaptiveGrid;
class TavikCard;
class TavikHeroBanner;

// The reference sheet of the mascot pictures: a hero banner and one card per
// picture of the catalogue (picture, number, title, where it fits) in an
// adaptive grid, on the quiet wallpaper, in a content column of at most 1020
// points. Read-only: scrolling is the only thing to do.
class IllustrationGalleryView : public TavikWallpaper
{
    Q_OBJECT

public:
    static constexpr qreal maxContentWidth = 1020;
    static constexpr qreal cardPictureSize = 122;
    static constexpr qreal pictureWellHeight = 132;

    explicit IllustrationGalleryView(QWidget* parent = nullptr);

    // The navigation title.
    static QString title();
    // One adaptive column of at least 172 points, a section's spacing apart.
    const QList<Theme::GridItem>& columns() const { return m_columns; }

    QScrollArea* scrollArea() const { return m_scroll; }
    TavikHeroBanner* hero() const { return m_hero; }
    TavikAdaptiveGrid* grid() const { return m_grid; }
    // The cards in catalogue order.
    QList<TavikCard*> cards() const { return m_cards; }

private:
    QList<Theme::GridItem> m_columns;
    QScrollArea* m_scroll;
    TavikHeroBanner* m_hero;
    TavikAdaptiveGrid* m_grid;
    QList<TavikCard*> m_cards;
};
