#pragma once

#include "TavikApp/UI/Components/TavikWallpaper.h"

#include <QList>

class QLabel;
class QScrollArea;
class TavikHeroBanner;
class TavikPanel;
class TavikScreenContent;

namespace ManualLayout {
inline constexpr qreal contentMaxWidth = 920;
inline constexpr qreal stepBadgeSize = 28;
} // namespace ManualLayout

// The built-in manual: a hero banner and thirteen panels of fixed texts
// (ManualTexts) on the quiet wallpaper, in a column of at most 920 points.
// Nothing in it takes a click or a selection; scrolling is all there is.
class ManualView : public TavikWallpaper
{
    Q_OBJECT

public:
    explicit ManualView(QWidget* parent = nullptr);

    static QString title();

    QScrollArea* scrollArea() const { return m_scroll; }
    TavikScreenContent* content() const { return m_content; }
    TavikHeroBanner* hero() const { return m_hero; }
    QList<TavikPanel*> panels() const { return m_panels; }
    // The permissions panel's footnote, the one Markdown text.
    QLabel* footnote() const { return m_footnote; }

private:
    QScrollArea* m_scroll;
    TavikScreenContent* m_content = nullptr;
    TavikHeroBanner* m_hero;
    QList<TavikPanel*> m_panels;
    QLabel* m_footnote = nullptr;
};
