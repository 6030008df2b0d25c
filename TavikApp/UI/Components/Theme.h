#pragma once

#include "TavikApp/UI/Components/AdaptiveColor.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <limits>
#include <optional>

// Every colour, font, spacing step, radius, shadow and layout size the screens
// draw with. Colours adapt: read them with `.current()` while painting (or
// `.resolve(appearance)`); sizes are device-independent pixels.
namespace Theme {

// Palette.
inline constexpr AdaptiveColor cream = AdaptiveColor::adaptive(0xFFF7E8, 0x2B3B2B);
inline constexpr AdaptiveColor creamDeep = AdaptiveColor::adaptive(0xF2DDB9, 0x3A4A3A);
inline constexpr AdaptiveColor caramel = AdaptiveColor::adaptive(0xD79B63, 0xD79B63);
inline constexpr AdaptiveColor tavik = AdaptiveColor::adaptive(0x9B6A45, 0xC79A78);
inline constexpr AdaptiveColor tavikDark = AdaptiveColor::adaptive(0x4C2F1E, 0xF7F0E4);
inline constexpr AdaptiveColor leaf = AdaptiveColor::adaptive(0xA8C96F, 0xA8C96F);
inline constexpr AdaptiveColor leafDeep = AdaptiveColor::adaptive(0x4D753F, 0x8DC471);
inline constexpr AdaptiveColor mint = AdaptiveColor::adaptive(0xD9E8BD, 0xD9E8BD);
inline constexpr AdaptiveColor sky = AdaptiveColor::adaptive(0xB8DBE8, 0xB8DBE8);
inline constexpr AdaptiveColor lagoon = AdaptiveColor::adaptive(0x6FA9A7, 0x84C2C0);
inline constexpr AdaptiveColor blush = AdaptiveColor::adaptive(0xF0A7A0, 0xF0A7A0);
inline constexpr AdaptiveColor berry = AdaptiveColor::adaptive(0xA84E60, 0xE2899A);
inline constexpr AdaptiveColor honey = AdaptiveColor::adaptive(0xF2BE5C, 0xF6CF7E);
// Text, surfaces, hairlines, colours drawn on accents.
inline constexpr AdaptiveColor text = AdaptiveColor::adaptive(0x33261D, 0xF7F0E4);
inline constexpr AdaptiveColor textMuted = AdaptiveColor::adaptive(0x6E5A49, 0xB0A398);
inline constexpr AdaptiveColor surface = AdaptiveColor::adaptive(0xFFFFFF, 0x3A4A3A, 0.8, 0.86);
inline constexpr AdaptiveColor surfaceSoft = AdaptiveColor::adaptive(0xFFFDF7, 0x2D3B2D, 0.66, 0.66);
inline constexpr AdaptiveColor border = AdaptiveColor::adaptive(0xD9B990, 0x4D5D4D, 0.42, 0.85);
inline constexpr AdaptiveColor onAccent = AdaptiveColor::adaptive(0xFFFFFF, 0x1A120D);
inline constexpr AdaptiveColor onBrightAccent = AdaptiveColor::adaptive(0x1A120D, 0x1A120D);

// Semantic aliases.
inline constexpr AdaptiveColor success = leafDeep;
inline constexpr AdaptiveColor warning = honey;
inline constexpr AdaptiveColor danger = berry;
inline constexpr AdaptiveColor link = lagoon;
constexpr AdaptiveColor appBackground() { return cream; }
constexpr AdaptiveColor sidebarBackground() { return cream.opacity(0.86); }

// Every colour token by name, in declaration order, aliases last (for tables and the sampler).
struct ColorToken {
    QString name;
    AdaptiveColor color;
};
const QList<ColorToken>& colorTokens();

// Text styles of the platform, as pixel sizes in the platform's order
// (largeTitle largest, caption2 smallest, headline as large as body but bold).
enum class TextStyle { largeTitle, title, title2, title3, headline, body, footnote, caption, caption2 };
int pixelSize(TextStyle style);
bool isBold(TextStyle style);

// The three faces: rounded (NanumSquareRound), monospaced (NanumGothicCoding)
// and the default face (Noto Sans CJK KR); each falls back to the default
// face for characters it lacks.
enum class Design { standard, rounded, monospaced };
QFont font(TextStyle style, Design design = Design::standard,
           std::optional<QFont::Weight> weight = std::nullopt);
QFont font(qreal pixelSize, Design design = Design::standard, QFont::Weight weight = QFont::Normal);
QString family(Design design);

QFont hero();
QFont title();
QFont heading();
QFont body();
QFont caption();
QFont mono();
QFont monoSmall();
QFont monoTimer();
QFont monoLargeTimer();

namespace Space {
inline constexpr qreal xxs = 2;
inline constexpr qreal xs = 4;
inline constexpr qreal sm = 6;
inline constexpr qreal md = 8;
inline constexpr qreal lg = 10;
inline constexpr qreal xl = 12;
inline constexpr qreal xxl = 14;
inline constexpr qreal section = 16;
inline constexpr qreal screen = 20;
inline constexpr qreal roomyScreen = 24;
} // namespace Space

namespace Radius {
inline constexpr qreal control = 8;
inline constexpr qreal icon = 9;
inline constexpr qreal card = 12;
inline constexpr qreal emphasis = 16;
// Finite on purpose: a corner radius is limited to half the shorter side, so
// a rounded rectangle drawn with it is a capsule.
inline constexpr qreal pill = 9999;
} // namespace Radius

// Shadow colours are fixed: they look the same in both appearances.
namespace Shadow {
inline const QColor xsColor = colorFromHex(0x4C2F1E, 0.06);
inline constexpr qreal xsRadius = 1.5;
inline constexpr qreal xsY = 1;
inline const QColor smColor = colorFromHex(0x4C2F1E, 0.08);
inline constexpr qreal smRadius = 5;
inline constexpr qreal smY = 2;
inline const QColor mdColor = colorFromHex(0x4C2F1E, 0.13);
inline constexpr qreal mdRadius = 17;
inline constexpr qreal mdY = 16;
inline const QColor leafColor = colorFromHex(0x5F8B4A, 0.2);
inline constexpr qreal leafRadius = 18;
inline constexpr qreal leafY = 16;
} // namespace Shadow

namespace Layout {
inline constexpr qreal sidebarMinWidth = 180;
inline constexpr qreal listPaneMinWidth = 360;
inline constexpr qreal detailPaneMinWidth = 340;
inline constexpr qreal heroMascotBox = 100;
inline constexpr qreal iconButton = 36;
inline constexpr qreal sectionSpacing = 16;
inline constexpr qreal panelSpacing = 13;
inline constexpr qreal rowSpacing = 10;
inline constexpr qreal screenPadding = 20;
inline constexpr qreal roomyScreenPadding = 24;
inline constexpr qreal panelHeaderGap = 13;
inline constexpr qreal cardGap = 16;
inline constexpr qreal gridGutter = 16;
inline constexpr qreal gridBottomPadding = 16;
inline constexpr qreal rowCardSpacing = 8;
inline constexpr qreal narrowCardPadding = 14;
inline constexpr qreal captionTop = 4;
} // namespace Layout

namespace Hero {
inline constexpr qreal leftInset = 28;
inline constexpr qreal subtitleMaxWidth = 520;
inline constexpr qreal badgeRadius = 12;
} // namespace Hero

// One column description of a lazily laid-out grid: an adaptive column holds
// as many columns of at least `minimum` as the width allows.
struct GridItem {
    enum class Kind { fixed, flexible, adaptive };
    Kind kind = Kind::flexible;
    qreal minimum = 0;
    qreal maximum = std::numeric_limits<qreal>::infinity();
    qreal spacing = 0;
    Qt::Alignment alignment = Qt::AlignTop;

    bool operator==(const GridItem&) const = default;
};

namespace Grid {
inline constexpr qreal minColumn = 220;
inline constexpr qreal columnSpacing = 10;
inline constexpr qreal rowSpacing = 10;
QList<GridItem> adaptiveInfoColumns();
} // namespace Grid

// The emphasis of a button.
enum class Tone { primary, secondary, quiet, destructive };

} // namespace Theme
