// Mascot pictures: the catalogue, the image cache with its size classes and
// fall-backs, the fixed poses and the drawn leaf branch.
#include "TavikApp/UI/Components/LeafBranchView.h"
#include "TavikApp/UI/Components/TavikAssetLoader.h"
#include "TavikApp/UI/Components/TavikIllustrationView.h"
#include "TavikApp/UI/Components/Theme.h"

#include "support/TempHome.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;

class TestMascot : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { TavikAssetLoader::clearCache(); }
    void catalogue();
    void sizeClasses_data();
    void sizeClasses();
    void everyPictureLoadsFromTheResource();
    void oneEntryPerSizeClass();
    void fallbacks_data();
    void fallbacks();
    void poseViews();
    void leafShape();
    void leafBranch();
};

void TestMascot::catalogue()
{
    const auto& cases = TavikIllustrations::allCases();
    QCOMPARE(cases.size(), 21);
    QSet<QString> raws;
    for (qsizetype i = 0; i < cases.size(); ++i) {
        raws << toRaw(cases[i]);
        QCOMPARE(tavikIllustrationFromRaw(toRaw(cases[i])), cases[i]);
        QCOMPARE(TavikIllustrations::number(cases[i]), QString::asprintf("%02d", int(i) + 1));
    }
    QCOMPARE(raws.size(), 21);
    QCOMPARE(tavikIllustrationFromRaw(u"tavik-mascot"), TavikIllustration::storybook);
    QCOMPARE(TavikIllustrations::number(TavikIllustration::storybook), u"21"_s);
    QCOMPARE(TavikIllustrations::number(TavikIllustration::wave), u"01"_s);
    QCOMPARE(toRaw(TavikIllustration::yawnStretch), u"tavik-asset-04-yawn-stretch"_s);
    QCOMPARE(TavikIllustrations::title(TavikIllustration::storybook), u"동화풍"_s);
    QCOMPARE(TavikIllustrations::description(TavikIllustration::hammock),
             u"휴식, 완료 후 대기, 빈 상태 대표 이미지입니다."_s);
    QCOMPARE(tavikIllustrationFromRaw(u"Tavik-Mascot"), std::nullopt);
    QCOMPARE(tavikIllustrationFromRaw(u"tavik-asset-01-wave.png"), std::nullopt);
}

void TestMascot::sizeClasses_data()
{
    QTest::addColumn<qreal>("points");
    QTest::addColumn<QString>("key");
    QTest::newRow("tiny") << 16.0 << u"tavik-asset-03-sleeping-256"_s;
    QTest::newRow("pose") << 120.0 << u"tavik-asset-03-sleeping-256"_s;
    QTest::newRow("128") << 128.0 << u"tavik-asset-03-sleeping-256"_s;
    QTest::newRow("128.5") << 128.5 << u"tavik-asset-03-sleeping-512"_s;
    QTest::newRow("large") << 900.0 << u"tavik-asset-03-sleeping-512"_s;
}

void TestMascot::sizeClasses()
{
    QFETCH(qreal, points);
    QFETCH(QString, key);
    QCOMPARE(TavikAssetLoader::cacheKey(u"tavik-asset-03-sleeping"_s, points), key);
    const QImage image = TavikAssetLoader::image(u"tavik-asset-03-sleeping"_s, points);
    QVERIFY(TavikAssetLoader::isCached(key));
    // The thumbnail is bounded by its class, whatever the point size.
    QCOMPARE(qMax(image.width(), image.height()), key.endsWith("-256"_L1) ? 256 : 512);
}

void TestMascot::everyPictureLoadsFromTheResource()
{
    for (const TavikIllustration illustration : TavikIllustrations::allCases()) {
        const QString name = toRaw(illustration);
        const QImage image = TavikAssetLoader::image(name, 122);
        QVERIFY2(!image.isNull(), qPrintable(name));
        QCOMPARE(image.size(), QSize(256, 256));
        // A picture, not an empty canvas.
        int opaque = 0;
        for (int y = 0; y < image.height(); y += 4)
            for (int x = 0; x < image.width(); x += 4)
                opaque += qAlpha(image.pixel(x, y)) > 0;
        QVERIFY2(opaque > 1000, qPrintable(name));
    }
    QCOMPARE(TavikAssetLoader::cachedCount(), 21);
}

void TestMascot::oneEntryPerSizeClass()
{
    const QString name = toRaw(TavikIllustration::peek);
    TavikAssetLoader::image(name, 100);
    TavikAssetLoader::image(name, 300);
    QCOMPARE(TavikAssetLoader::cachedCount(), 2);
    // Nearby sizes share an entry, and a hit returns the same decode.
    const QImage first = TavikAssetLoader::image(name, 94);
    QCOMPARE(TavikAssetLoader::image(name, 122).cacheKey(), first.cacheKey());
    QCOMPARE(TavikAssetLoader::cachedCount(), 2);
}

void TestMascot::fallbacks_data()
{
    QTest::addColumn<bool>("corruptPng");
    QTest::addColumn<QString>("namedFile"); // empty: no named image
    QTest::addColumn<bool>("found");

    QTest::newRow("named image under the bare name") << false << u"pic"_s << true;
    QTest::newRow("named image with .png") << false << u"pic.png"_s << true;
    QTest::newRow("neither") << false << QString() << false;
    QTest::newRow("corrupt PNG, no named image") << true << QString() << false;
    QTest::newRow("corrupt PNG, named image") << true << u"pic"_s << true;
}

void TestMascot::fallbacks()
{
    QFETCH(bool, corruptPng);
    QFETCH(QString, namedFile);
    QFETCH(bool, found);

    TempHome home;
    QTemporaryDir resources;
    const QString oldResources = TavikAssetLoader::resourceDirectory();
    TavikAssetLoader::setResourceDirectory(resources.path());
    const auto restore = qScopeGuard([&] { TavikAssetLoader::setResourceDirectory(oldResources); });

    if (corruptPng) {
        // A real PNG cut short: its header reads, its pixels do not.
        QImage picture(300, 300, QImage::Format_ARGB32);
        picture.fill(Qt::blue);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "PNG"));
        QFile bad(resources.filePath(u"pic.png"_s));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write(bytes.left(60));
    }
    if (!namedFile.isEmpty()) {
        QVERIFY(QDir().mkpath(home.dataHome() + u"/tavik-app/images"_s));
        QImage named(40, 30, QImage::Format_ARGB32);
        named.fill(Qt::red);
        QVERIFY(named.save(home.dataHome() + u"/tavik-app/images/"_s + namedFile, "PNG"));
    }

    if (corruptPng)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"cannot decode the picture"_s));
    const QImage image = TavikAssetLoader::image(u"pic"_s, 120);
    QCOMPARE(!image.isNull(), found);
    if (found)
        QCOMPARE(image.size(), QSize(40, 30)); // as it is: a named image is not downscaled
    // A fall-back is never cached, so it is looked up again next time.
    QCOMPARE(TavikAssetLoader::cachedCount(), 0);

    TavikAssetImage view(u"pic"_s, 120);
    if (corruptPng)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"cannot decode the picture"_s));
    QCOMPARE(view.hasPicture(), found);
    if (!found) {
        // The leaf branch stands in, 0.62 of the size wide and 0.36 of that high.
        QCOMPARE(LeafBranchView::sizeFor(120 * view.fallbackScale()), QSizeF(74.4, 74.4 * 0.36));
    }
}

void TestMascot::poseViews()
{
    const TavikMascotImageView mascot;
    QCOMPARE(mascot.name(), u"tavik-asset-01-wave"_s);
    QCOMPARE(mascot.pictureSize(), 120.0);
    const HangingTavikView hanging;
    QCOMPARE(hanging.name(), u"tavik-asset-10-hanging-branch"_s);
    QCOMPARE(hanging.pictureSize(), 100.0);
    QCOMPARE(SleepingTavikView().name(), u"tavik-asset-03-sleeping"_s);
    QCOMPARE(PeekTavikView(80).pictureSize(), 80.0);
    QCOMPARE(mascot.sizeHint(), QSize(120, 120));

    TavikIllustrationView view(TavikIllustration::storybook, 122);
    QCOMPARE(view.name(), u"tavik-mascot"_s);
    QCOMPARE(view.fallbackScale(), 0.62);
    // The gallery's 122-point cards decode in the 256-pixel class.
    QVERIFY(view.hasPicture());
    QVERIFY(TavikAssetLoader::isCached(u"tavik-mascot-256"_s));
    QCOMPARE(LeafBranchView::sizeFor(LeafBranchView::defaultWidth), QSizeF(60, 21.6));
}

void TestMascot::leafShape()
{
    // The rectangle's origin is not used; quadratic curves are stored as cubics.
    const QPainterPath path = LeafShape::path(QRectF(5, 7, 30, 12));
    QCOMPARE(path.elementCount(), 7);
    const QList<QPointF> expected = {{0, 6}, {10, 2}, {20, 2}, {30, 6}, {20, 10}, {10, 10}, {0, 6}};
    for (int i = 0; i < path.elementCount(); ++i)
        QCOMPARE(QPointF(path.elementAt(i)), expected[i]);
    // Half as thick as its frame: the edges reach H/4 and 3H/4.
    QCOMPARE(path.boundingRect(), QRectF(0, 3, 30, 6));

    const QPainterPath branch = LeafBranchView::branchPath(100);
    QCOMPARE(QPointF(branch.elementAt(0)), QPointF(0, 18));
    QCOMPARE(branch.currentPosition(), QPointF(100, 18));
    QVERIFY(qAbs(branch.boundingRect().top() - 11.5) < 1e-9);
}

void TestMascot::leafBranch()
{
    // Each leaf sits at its offset from the centre, turned about its own centre.
    QImage image(200, 72, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        LeafBranchView::paint(painter, QPointF(0, 0), 200);
    }
    const auto hex = [&image](int x, int y) { return image.pixelColor(x, y).name().toUpper(); };
    QCOMPARE(hex(60, 46), u"#A8C96F"_s);  // leaf 1 at (-0.2w, +0.05w)
    QCOMPARE(hex(76, 38), u"#A8C96F"_s);  // along its axis, turned counter-clockwise
    QCOMPARE(hex(76, 54), u"#000000"_s);  // and not the other way
    QCOMPARE(hex(120, 32), u"#4D753F"_s); // leaf 2 at (+0.1w, -0.02w)
    QCOMPARE(hex(156, 46), u"#A8C96F"_s); // leaf 3 at (+0.28w, +0.05w)
    QCOMPARE(qAlpha(image.pixel(2, 35)), 140); // the stem starts at (0, 0.18w), 0.55 opaque
    QCOMPARE(qAlpha(image.pixel(2, 60)), 0);
}

QTEST_MAIN(TestMascot)
#include "test_mascot.moc"
