// Wallpaper placement and the cached card shadows.
#include "TavikApp/UI/Components/ShadowCache.h"
#include "TavikApp/UI/Components/TavikWallpaper.h"
#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/UI/Components/ThemeController.h"

#include <QApplication>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using Density = TavikWallpaper::Density;

class TestWallpaper : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void placement_data();
    void placement();
    void drawsBackgroundAndPassesClicks();
    void shadowIsBlurredAndCached();
    void longShadowIsStretched();
};

void TestWallpaper::placement_data()
{
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<Density>("density");
    QTest::addColumn<QList<WallpaperMotif>>("motifs");

    const auto top = [](qreal w, qreal h) { return WallpaperMotif{u"branch-top"_s, 0.15 * w, 0.10 * h, 150, -10, 0.18}; };
    const auto side = [](qreal w, qreal h) { return WallpaperMotif{u"branch-side"_s, 0.84 * w, 0.52 * h, 118, 18, 0.15}; };
    const auto bottom = [](qreal w, qreal h) { return WallpaperMotif{u"branch-bottom"_s, 0.36 * w, 0.92 * h, 138, 6, 0.13}; };

    QTest::newRow("standard 1000x600") << QSizeF(1000, 600) << Density::standard
                                       << QList<WallpaperMotif>{{u"branch-top"_s, 150, 60, 150, -10, 0.18},
                                                                {u"branch-side"_s, 840, 312, 118, 18, 0.15}};
    QTest::newRow("quiet") << QSizeF(800, 500) << Density::quiet << QList<WallpaperMotif>{top(800, 500)};
    QTest::newRow("playful") << QSizeF(1280, 800) << Density::playful
                             << QList<WallpaperMotif>{top(1280, 800), side(1280, 800), bottom(1280, 800)};
    QTest::newRow("low area: the bottom branch reaches past the edge")
        << QSizeF(900, 120) << Density::playful << QList<WallpaperMotif>{top(900, 120), side(900, 120), bottom(900, 120)};
    QTest::newRow("zero size counts as 1") << QSizeF(0, 0) << Density::standard
                                           << QList<WallpaperMotif>{top(1, 1), side(1, 1)};
}

void TestWallpaper::placement()
{
    QFETCH(QSizeF, size);
    QFETCH(Density, density);
    QFETCH(QList<WallpaperMotif>, motifs);
    QCOMPARE(TavikWallpaper::branches(size, density), motifs);
}

void TestWallpaper::drawsBackgroundAndPassesClicks()
{
    ThemeController::shared().setThemeMode(u"light"_s);
    auto* button = new QPushButton(u"확인"_s);
    QSignalSpy clicked(button, &QPushButton::clicked);
    std::unique_ptr<TavikWallpaper> wallpaper(tavikWallpaper(button));
    QCOMPARE(wallpaper->density(), Density::standard);
    wallpaper->resize(400, 300);
    wallpaper->show();
    QVERIFY(QTest::qWaitForWindowExposed(wallpaper.get()));
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);

    QWidget empty;
    TavikWallpaper bare(Density::playful, &empty);
    bare.resize(500, 400);
    const QImage image = bare.grab().toImage();
    // The background colour where no branch lies; a branch is drawn over it.
    QCOMPARE(image.pixelColor(250, 200).name().toUpper(), u"#FFF7E8"_s);
    QVERIFY(image.pixelColor(89, 34) != image.pixelColor(250, 200)); // a leaf of "branch-top"
}

void TestWallpaper::shadowIsBlurredAndCached()
{
    ShadowCache::clear();
    const QColor color = Theme::Shadow::smColor;
    qreal margin = 0;
    const QImage shadow = ShadowCache::shadowImage(QSizeF(100, 60), 12, color, 5, 1, &margin);
    QCOMPARE(margin, 8.0);
    QCOMPARE(shadow.size(), QSize(116, 76));
    // Full strength inside, fading across the edge, nothing far out; symmetric.
    QCOMPARE(qAlpha(shadow.pixel(58, 38)), color.alpha());
    const int edge = qAlpha(shadow.pixel(8, 38));
    QVERIFY(edge > color.alpha() / 4 && edge < color.alpha() * 3 / 4);
    QCOMPARE(qAlpha(shadow.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(shadow.pixel(115, 38)), qAlpha(shadow.pixel(0, 38)));
    QCOMPARE(qAlpha(shadow.pixel(58, 75)), qAlpha(shadow.pixel(58, 0)));

    // Fifty cards of one size share one picture; another size or radius makes another.
    QImage screen(800, 600, QImage::Format_ARGB32_Premultiplied);
    screen.fill(Qt::white);
    QPainter painter(&screen);
    for (int i = 0; i < 50; ++i)
        ShadowCache::paint(painter, QRectF(20 + (i % 10) * 70, 20 + (i / 10) * 100, 100, 60), 12, color, 5, 2);
    QCOMPARE(ShadowCache::cachedCount(), 1);
    ShadowCache::paint(painter, QRectF(0, 0, 100, 61), 12, color, 5, 2);
    ShadowCache::paint(painter, QRectF(0, 0, 100, 60), 16, color, 5, 2);
    QCOMPARE(ShadowCache::cachedCount(), 3);
}

void TestWallpaper::longShadowIsStretched()
{
    // A card as tall as a long list (its whole picture would outgrow the
    // cache): its shadow matches the one blurred whole, and one smaller
    // picture serves every paint.
    ShadowCache::clear();
    const QColor color = Theme::Shadow::mdColor;
    qreal margin = 0;
    const QImage whole = ShadowCache::shadowImage(QSizeF(900, 10000), 12, color, 17, 1, &margin);
    ShadowCache::clear();
    QImage screen(whole.size(), QImage::Format_ARGB32_Premultiplied);
    for (int round = 0; round < 2; ++round) {
        screen.fill(Qt::transparent);
        QPainter painter(&screen);
        ShadowCache::paint(painter, QRectF(margin, margin, 900, 10000), 12, color, 17, 0);
    }
    QCOMPARE(ShadowCache::cachedCount(), 1);
    const int m = int(margin);
    for (const QPoint at : {QPoint(2, 10), QPoint(m + 3, 5000), QPoint(m + 450, 10000 + m + 10),
                            QPoint(whole.width() - 5, whole.height() - 5), QPoint(m + 450, 2), QPoint(m + 600, 7000)})
        QVERIFY2(qAbs(qAlpha(screen.pixel(at)) - qAlpha(whole.pixel(at))) <= 1,
                 qPrintable(u"%1,%2"_s.arg(at.x()).arg(at.y())));
}

QTEST_MAIN(TestWallpaper)
#include "test_wallpaper.moc"
