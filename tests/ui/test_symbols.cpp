// Icons: every symbol name maps to a real glyph of the Material Icons font;
// an unknown name draws the placeholder and is reported.
#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/UI/Components/TavikSymbols.h"
#include "TavikApp/UI/Components/ThemeController.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The codepoints the font package publishes for its glyph names.
QHash<QString, char16_t> publishedCodepoints()
{
    QFile file(u"/usr/share/fonts-material-design-icons-iconfont/scss/_variables.scss"_s);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QHash<QString, char16_t> codepoints;
    static const QRegularExpression line(uR"re("([a-z0-9_]+)": ([0-9a-f]{4}),)re"_s);
    for (const QString& text : QString::fromUtf8(file.readAll()).split(u'\n')) {
        const auto m = line.match(text);
        if (m.hasMatch())
            codepoints.insert(m.captured(1), char16_t(m.captured(2).toUShort(nullptr, 16)));
    }
    return codepoints;
}

int inkedPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 128;
    return count;
}

QImage drawn(const QString& name, const QColor& color = Qt::black)
{
    QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    TavikSymbols::paint(painter, QRectF(0, 0, 48, 48), name, color);
    return image;
}

} // namespace

class TestSymbols : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyEntryIsAGlyphOfTheFont();
    void unknownNameDrawsThePlaceholder();
    void iconFollowsTheAppearance();
};

void TestSymbols::everyEntryIsAGlyphOfTheFont()
{
    const QRawFont font = QRawFont::fromFont(TavikSymbols::boxFont(24));
    QCOMPARE(font.familyName(), TavikSymbols::fontFamily());
    const QHash<QString, char16_t> published = publishedCodepoints();
    QVERIFY2(!published.isEmpty(), "the font package's codepoint list is missing");

    for (const TavikSymbols::Entry& entry : TavikSymbols::table()) {
        const QString name = QString::fromLatin1(entry.name);
        const QString material = QString::fromLatin1(entry.material);
        QVERIFY2(published.value(material) == entry.codepoint, qPrintable(name + u" -> "_s + material));
        QVERIFY2(font.supportsCharacter(QChar(entry.codepoint)), qPrintable(name));
        QCOMPARE(TavikSymbols::find(name), std::optional<QChar>(QChar(entry.codepoint)));
    }
    QVERIFY(font.supportsCharacter(TavikSymbols::placeholder()));
    // Drawn, a glyph is ink, not an empty box outline of a missing character.
    QVERIFY(inkedPixels(drawn(u"sun.max.fill"_s)) > 100);
}

void TestSymbols::unknownNameDrawsThePlaceholder()
{
    QCOMPARE(TavikSymbols::find(u"sun.max.Fill"), std::nullopt);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"no glyph for the symbol.*no\\.such\\.symbol"_s));
    QCOMPARE(TavikSymbols::glyph(u"no.such.symbol"), TavikSymbols::placeholder());
    // Reported once, then drawn quietly.
    const QImage image = drawn(u"no.such.symbol"_s);
    QVERIFY(inkedPixels(image) > 100);
    QImage placeholder(48, 48, QImage::Format_ARGB32_Premultiplied);
    placeholder.fill(Qt::transparent);
    {
        QPainter painter(&placeholder);
        painter.setFont(TavikSymbols::boxFont(48));
        painter.drawText(QRectF(0, 0, 48, 48), Qt::AlignCenter, QString(TavikSymbols::placeholder()));
    }
    QCOMPARE(image, placeholder);
    QVERIFY(drawn(u"sun.max.fill"_s) != placeholder);
}

void TestSymbols::iconFollowsTheAppearance()
{
    ThemeController& theme = ThemeController::shared();
    theme.setThemeMode(u"light"_s);
    const QIcon icon = TavikSymbols::icon(u"leaf.fill"_s, Theme::leafDeep);
    const auto inkColour = [&icon] {
        const QImage image = icon.pixmap(QSize(40, 40)).toImage();
        QHash<QRgb, int> counts;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) == 255)
                    ++counts[image.pixel(x, y) & 0xFFFFFF];
        QRgb best = 0;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (it.value() > counts.value(best))
                best = it.key();
        return best;
    };
    QCOMPARE(inkColour(), QRgb(0x4D753F));
    theme.setThemeMode(u"dark"_s);
    QCOMPARE(inkColour(), QRgb(0x8DC471));
    theme.setThemeMode(u"light"_s);
}

QTEST_MAIN(TestSymbols)
#include "test_symbols.moc"
