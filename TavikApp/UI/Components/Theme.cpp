#include "Theme.h"

using namespace Qt::StringLiterals;

namespace Theme {

const QList<ColorToken>& colorTokens()
{
    static const QList<ColorToken> tokens = {
        {u"cream"_s, cream},
        {u"creamDeep"_s, creamDeep},
        {u"caramel"_s, caramel},
        {u"tavik"_s, tavik},
        {u"tavikDark"_s, tavikDark},
        {u"leaf"_s, leaf},
        {u"leafDeep"_s, leafDeep},
        {u"mint"_s, mint},
        {u"sky"_s, sky},
        {u"lagoon"_s, lagoon},
        {u"blush"_s, blush},
        {u"berry"_s, berry},
        {u"honey"_s, honey},
        {u"text"_s, text},
        {u"textMuted"_s, textMuted},
        {u"surface"_s, surface},
        {u"surfaceSoft"_s, surfaceSoft},
        {u"border"_s, border},
        {u"onAccent"_s, onAccent},
        {u"onBrightAccent"_s, onBrightAccent},
        {u"success"_s, success},
        {u"warning"_s, warning},
        {u"danger"_s, danger},
        {u"link"_s, link},
        {u"appBackground"_s, appBackground()},
        {u"sidebarBackground"_s, sidebarBackground()},
    };
    return tokens;
}

int pixelSize(TextStyle style)
{
    switch (style) {
    case TextStyle::largeTitle: return 28;
    case TextStyle::title: return 24;
    case TextStyle::title2: return 20;
    case TextStyle::title3: return 17;
    case TextStyle::headline: return 14;
    case TextStyle::body: return 14;
    case TextStyle::footnote: return 13;
    case TextStyle::caption: return 12;
    case TextStyle::caption2: return 11;
    }
    return 14;
}

bool isBold(TextStyle style)
{
    return style == TextStyle::headline;
}

QString family(Design design)
{
    switch (design) {
    case Design::rounded: return u"NanumSquareRound"_s;
    case Design::monospaced: return u"NanumGothicCoding"_s;
    case Design::standard: break;
    }
    return u"Noto Sans CJK KR"_s;
}

QFont font(qreal pixelSize, Design design, QFont::Weight weight)
{
    QFont f;
    QStringList families{family(design)};
    if (design != Design::standard)
        families << family(Design::standard);
    f.setFamilies(families);
    if (design == Design::monospaced)
        f.setStyleHint(QFont::Monospace);
    // Fractional sizes (a tile's symbol at 0.48 of its side) round to whole pixels.
    f.setPixelSize(qMax(1, qRound(pixelSize)));
    f.setWeight(weight);
    return f;
}

QFont font(TextStyle style, Design design, std::optional<QFont::Weight> weight)
{
    const QFont::Weight own = isBold(style) ? QFont::Bold : QFont::Normal;
    return font(pixelSize(style), design, weight.value_or(own));
}

QFont hero() { return font(TextStyle::title, Design::rounded, QFont::Bold); }
QFont title() { return font(TextStyle::title3, Design::rounded, QFont::Bold); }
QFont heading() { return font(TextStyle::headline, Design::rounded, QFont::Bold); }
QFont body() { return font(TextStyle::body, Design::rounded); }
QFont caption() { return font(TextStyle::caption, Design::rounded); }
QFont mono() { return font(TextStyle::body, Design::monospaced); }
QFont monoSmall() { return font(TextStyle::caption, Design::monospaced); }
QFont monoTimer() { return font(TextStyle::title2, Design::monospaced, QFont::DemiBold); }
QFont monoLargeTimer() { return font(TextStyle::largeTitle, Design::monospaced, QFont::DemiBold); }

namespace Grid {
QList<GridItem> adaptiveInfoColumns()
{
    return {GridItem{GridItem::Kind::adaptive, minColumn, std::numeric_limits<qreal>::infinity(),
                     columnSpacing, Qt::AlignTop}};
}
} // namespace Grid

} // namespace Theme
