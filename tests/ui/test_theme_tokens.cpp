// Design tokens: every colour in both appearances, aliases, fonts, the
// palette built from them, and a switch of appearance reaching painted widgets.
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/UI/Components/ThemeController.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPainter>
#include <QRawFont>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A widget that fills itself with one token at paint time.
class Swatch : public QWidget
{
public:
    explicit Swatch(const AdaptiveColor& color)
        : m_color(color)
    {
        resize(20, 20);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), m_color.current()); }

private:
    AdaptiveColor m_color;
};

QString hexOf(const QColor& c)
{
    return c.name(QColor::HexRgb).mid(1).toUpper();
}

} // namespace

class TestThemeTokens : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { ThemeController::shared().setThemeMode(u"light"_s); }
    void colorTokens_data();
    void colorTokens();
    void hexColors();
    void aliasesFollowTheirSource();
    void fonts();
    void paletteFromTokens();
    void appearanceSwitchRepaints();
};

void TestThemeTokens::colorTokens_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("light");
    QTest::addColumn<QString>("dark");
    QTest::addColumn<double>("lightAlpha");
    QTest::addColumn<double>("darkAlpha");

    const auto row = [](const char* name, const char* light, const char* dark, double la = 1, double da = 1) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(light) << QString::fromLatin1(dark)
                            << la << da;
    };
    row("cream", "FFF7E8", "2B3B2B");
    row("creamDeep", "F2DDB9", "3A4A3A");
    row("caramel", "D79B63", "D79B63");
    row("tavik", "9B6A45", "C79A78");
    row("tavikDark", "4C2F1E", "F7F0E4");
    row("leaf", "A8C96F", "A8C96F");
    row("leafDeep", "4D753F", "8DC471");
    row("mint", "D9E8BD", "D9E8BD");
    row("sky", "B8DBE8", "B8DBE8");
    row("lagoon", "6FA9A7", "84C2C0");
    row("blush", "F0A7A0", "F0A7A0");
    row("berry", "A84E60", "E2899A");
    row("honey", "F2BE5C", "F6CF7E");
    row("text", "33261D", "F7F0E4");
    row("textMuted", "6E5A49", "B0A398");
    row("surface", "FFFFFF", "3A4A3A", 0.8, 0.86);
    row("surfaceSoft", "FFFDF7", "2D3B2D", 0.66, 0.66);
    row("border", "D9B990", "4D5D4D", 0.42, 0.85);
    row("onAccent", "FFFFFF", "1A120D");
    row("onBrightAccent", "1A120D", "1A120D");
    row("success", "4D753F", "8DC471");
    row("warning", "F2BE5C", "F6CF7E");
    row("danger", "A84E60", "E2899A");
    row("link", "6FA9A7", "84C2C0");
    row("appBackground", "FFF7E8", "2B3B2B");
    row("sidebarBackground", "FFF7E8", "2B3B2B", 0.86, 0.86);
}

void TestThemeTokens::colorTokens()
{
    QFETCH(QString, name);
    QFETCH(QString, light);
    QFETCH(QString, dark);
    QFETCH(double, lightAlpha);
    QFETCH(double, darkAlpha);

    const auto& tokens = Theme::colorTokens();
    const auto it = std::find_if(tokens.begin(), tokens.end(), [&](const Theme::ColorToken& t) { return t.name == name; });
    QVERIFY2(it != tokens.end(), qPrintable(name));
    const QColor l = it->color.resolve(Appearance::light);
    const QColor d = it->color.resolve(Appearance::dark);
    QCOMPARE(hexOf(l), light);
    QCOMPARE(hexOf(d), dark);
    QCOMPARE(qRound(l.alphaF() * 1000), qRound(lightAlpha * 1000));
    QCOMPARE(qRound(d.alphaF() * 1000), qRound(darkAlpha * 1000));
}

void TestThemeTokens::hexColors()
{
    // The top byte is ignored; without an alpha the colour is opaque.
    QCOMPARE(colorFromHex(0xFF4C2F1E), colorFromHex(0x004C2F1E));
    QCOMPARE(colorFromHex(0x4C2F1E).alphaF(), 1.0f);
    QCOMPARE(colorFromHex(0x123456, 0.25).rgba(), qRgba(0x12, 0x34, 0x56, 64));

    // Shadow colours do not adapt.
    QCOMPARE(hexOf(Theme::Shadow::leafColor), u"5F8B4A"_s);
    QCOMPARE(qRound(Theme::Shadow::leafColor.alphaF() * 100), 20);
    QCOMPARE(hexOf(Theme::Shadow::smColor), u"4C2F1E"_s);
    QCOMPARE(qRound(Theme::Shadow::smColor.alphaF() * 100), 8);
}

void TestThemeTokens::aliasesFollowTheirSource()
{
    QCOMPARE(Theme::success, Theme::leafDeep);
    QCOMPARE(Theme::danger, Theme::berry);
    QCOMPARE(Theme::sidebarBackground(), Theme::cream.opacity(0.86));
    QCOMPARE(Theme::text.resolve(Appearance::dark), Theme::tavikDark.resolve(Appearance::dark));

    const QList<Theme::GridItem> columns = Theme::Grid::adaptiveInfoColumns();
    QCOMPARE(columns.size(), 1);
    QCOMPARE(columns[0].kind, Theme::GridItem::Kind::adaptive);
    QCOMPARE(columns[0].minimum, 220.0);
    QVERIFY(std::isinf(columns[0].maximum));
    QCOMPARE(columns[0].spacing, 10.0);
}

void TestThemeTokens::fonts()
{
    // The faces come from the Debian font packages, not a silent fallback.
    for (const auto design : {Theme::Design::rounded, Theme::Design::monospaced, Theme::Design::standard}) {
        const QFontInfo info(Theme::font(Theme::TextStyle::body, design));
        QCOMPARE(info.family(), Theme::family(design));
        QVERIFY(QRawFont::fromFont(Theme::font(Theme::TextStyle::body, design)).supportsCharacter(u'한'));
    }
    QCOMPARE(QFontInfo(Theme::heading()).family(), u"NanumSquareRound"_s);
    QCOMPARE(QFontInfo(Theme::heading()).bold(), true);
    QCOMPARE(QFontInfo(Theme::monoTimer()).family(), u"NanumGothicCoding"_s);

    // Sizes keep the text styles' order.
    QVERIFY(Theme::monoLargeTimer().pixelSize() > Theme::hero().pixelSize());
    QVERIFY(Theme::hero().pixelSize() > Theme::monoTimer().pixelSize());
    QVERIFY(Theme::monoTimer().pixelSize() > Theme::title().pixelSize());
    QVERIFY(Theme::title().pixelSize() > Theme::body().pixelSize());
    QCOMPARE(Theme::heading().pixelSize(), Theme::body().pixelSize());
    QVERIFY(Theme::body().pixelSize() > Theme::caption().pixelSize());
    QVERIFY(Theme::caption().pixelSize() > Theme::font(Theme::TextStyle::caption2).pixelSize());
    QCOMPARE(Theme::body().weight(), QFont::Normal);
}

void TestThemeTokens::paletteFromTokens()
{
    const QPalette light = ThemeController::palette(Appearance::light);
    const QPalette dark = ThemeController::palette(Appearance::dark);
    QCOMPARE(hexOf(light.color(QPalette::Window)), u"FFF7E8"_s);
    QCOMPARE(hexOf(dark.color(QPalette::Window)), u"2B3B2B"_s);
    QCOMPARE(hexOf(dark.color(QPalette::WindowText)), u"F7F0E4"_s);
    QCOMPARE(hexOf(dark.color(QPalette::Highlight)), u"8DC471"_s);
    QCOMPARE(hexOf(dark.color(QPalette::HighlightedText)), u"1A120D"_s);
    // Translucent surfaces are flattened over the window: a palette colour is opaque.
    QCOMPARE(light.color(QPalette::Base).alpha(), 255);
    QCOMPARE(hexOf(light.color(QPalette::Base)), u"FFFDFA"_s);
}

void TestThemeTokens::appearanceSwitchRepaints()
{
    ThemeController& theme = ThemeController::shared();
    theme.setThemeMode(u"light"_s);
    Swatch swatch(Theme::text);
    TavikLabel label(u"안녕하세요"_s, Theme::body(), Theme::textMuted);
    QCOMPARE(hexOf(swatch.grab().toImage().pixelColor(5, 5)), u"33261D"_s);
    QCOMPARE(hexOf(label.palette().color(QPalette::WindowText)), u"6E5A49"_s);

    theme.setThemeMode(u"dark"_s);
    QCOMPARE(theme.appearance(), Appearance::dark);
    QCOMPARE(hexOf(swatch.grab().toImage().pixelColor(5, 5)), u"F7F0E4"_s);
    QCOMPARE(hexOf(label.palette().color(QPalette::WindowText)), u"B0A398"_s);
    QCOMPARE(hexOf(QApplication::palette().color(QPalette::Window)), u"2B3B2B"_s);

    // A colour that is the same in both appearances stays.
    QCOMPARE(Theme::caramel.current(), Theme::caramel.resolve(Appearance::light));
}

QTEST_MAIN(TestThemeTokens)
#include "test_theme_tokens.moc"
