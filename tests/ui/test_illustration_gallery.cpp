// The illustration gallery: its texts, its 21 cards and the adaptive grid's
// column rule at widths around it and at the content cap.
#include "TavikApp/UI/Components/TavikAdaptiveGrid.h"
#include "TavikApp/UI/Components/TavikAssetLoader.h"
#include "TavikApp/UI/Components/TavikCard.h"
#include "TavikApp/UI/Components/TavikHeroBanner.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/ThemeController.h"
#include "TavikApp/UI/Illustrations/IllustrationGalleryView.h"

#include <QScrollArea>
#include <QSet>
#include <QTest>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// The card's texts in reading order: badge number, title, description.
QStringList cardTexts(const TavikCard* card)
{
    QStringList texts;
    for (const TavikLabel* label : card->findChildren<TavikLabel*>())
        texts << label->text();
    return texts;
}

} // namespace

class TestIllustrationGallery : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { ThemeController::shared().setThemeMode(u"light"_s); }
    void texts();
    void picturesDecodeWhenShownAt256();
    void columnCount_data();
    void columnCount();
    void columnsAtWidths_data();
    void columnsAtWidths();
};

void TestIllustrationGallery::texts()
{
    IllustrationGalleryView view;
    QCOMPARE(view.windowTitle(), u"일러스트 보기"_s);
    QCOMPARE(view.density(), TavikWallpaper::Density::quiet);
    QCOMPARE(view.hero()->titleLabel()->text(), u"일러스트 보기"_s);
    QCOMPARE(view.hero()->subtitleLabel()->text(),
             u"같은 크기, 같은 스타일, 같은 타비크로 구성한 20장 상황별 일러스트를 확인합니다."_s);
    QCOMPARE(TavikHeroBanner::picture(TavikHeroBanner::Mascot::peek, TavikIllustration::storybook).size, 94.0);
    bool section = false;
    for (const TavikLabel* label : view.findChildren<TavikLabel*>())
        section = section || label->text() == u"상황별 일러스트"_s;
    QVERIFY(section);

    const QList<Theme::GridItem> columns{{Theme::GridItem::Kind::adaptive, 172, std::numeric_limits<qreal>::infinity(),
                                          16, Qt::AlignTop}};
    QCOMPARE(view.columns(), columns);

    // 21 cards in catalogue order, the storybook mascot last, with the catalogue's texts.
    const QList<TavikCard*> cards = view.cards();
    QCOMPARE(cards.size(), 21);
    QCOMPARE(cardTexts(cards.first()),
             (QStringList{u"01"_s, u"인사"_s, u"환영 화면과 첫 실행 안내에 쓰는 기본 마스코트입니다."_s}));
    QCOMPARE(cardTexts(cards[9]), (QStringList{u"10"_s, u"나뭇가지"_s, u"아무 항목이 없는 상태나 사이드 장식에 씁니다."_s}));
    QCOMPARE(cardTexts(cards.last()),
             (QStringList{u"21"_s, u"동화풍"_s, u"부드러운 동화풍 마스코트입니다. 콘텐츠 헤더 등 큰 영역에 어울립니다."_s}));
    for (int i = 0; i < cards.size(); ++i) {
        const TavikIllustration illustration = TavikIllustrations::allCases()[i];
        QCOMPARE(cardTexts(cards[i]), (QStringList{TavikIllustrations::number(illustration),
                                                   TavikIllustrations::title(illustration),
                                                   TavikIllustrations::description(illustration)}));
        QVERIFY(cards[i]->isNarrow());
    }
}

void TestIllustrationGallery::picturesDecodeWhenShownAt256()
{
    TavikAssetLoader::clearCache();
    IllustrationGalleryView view;
    view.resize(1100, 700);
    QCOMPARE(TavikAssetLoader::cachedCount(), 0); // nothing decoded before it is drawn
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.grab();
    // Only the cards in view, each at 122 points: the 256-pixel class.
    const qsizetype decoded = TavikAssetLoader::cachedCount();
    QVERIFY(decoded > 0 && decoded < 21);
    for (const TavikIllustration illustration : TavikIllustrations::allCases())
        QVERIFY(!TavikAssetLoader::isCached(TavikAssetLoader::cacheKey(toRaw(illustration), 129)));
    QVERIFY(TavikAssetLoader::isCached(toRaw(TavikIllustration::wave) + u"-256"_s));
}

void TestIllustrationGallery::columnCount_data()
{
    QTest::addColumn<qreal>("width");
    QTest::addColumn<int>("columns");

    // n columns of 172 with n - 1 gaps of 16 need 188 n - 16.
    QTest::newRow("narrower than one column") << 100.0 << 1;
    QTest::newRow("171") << 171.0 << 1;
    QTest::newRow("359") << 359.0 << 1;
    QTest::newRow("360") << 360.0 << 2;
    QTest::newRow("547") << 547.0 << 2;
    QTest::newRow("548") << 548.0 << 3;
    QTest::newRow("923") << 923.0 << 4;
    QTest::newRow("924") << 924.0 << 5;
    QTest::newRow("the cap, 1020") << 1020.0 << 5;
    QTest::newRow("1111") << 1111.0 << 5;
    QTest::newRow("1112") << 1112.0 << 6;
}

void TestIllustrationGallery::columnCount()
{
    QFETCH(qreal, width);
    QFETCH(int, columns);
    QCOMPARE(TavikAdaptiveGrid::columnCount(width, 172, 16), columns);
}

void TestIllustrationGallery::columnsAtWidths_data()
{
    QTest::addColumn<int>("gridWidth"); // 0: as wide as a window of 1900
    QTest::addColumn<int>("columns");

    QTest::newRow("547: two") << 547 << 2;
    QTest::newRow("548: three") << 548 << 3;
    QTest::newRow("923: four") << 923 << 4;
    QTest::newRow("924: five") << 924 << 5;
    QTest::newRow("the cap: five") << 1020 << 5;
    QTest::newRow("far past the cap: still five") << 0 << 5;
}

void TestIllustrationGallery::columnsAtWidths()
{
    QFETCH(int, gridWidth);
    QFETCH(int, columns);

    IllustrationGalleryView view;
    view.resize(1900, 800);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // The content column: the viewport less 24 on each side, at most 1020.
    const int scrollBar = view.width() - view.scrollArea()->viewport()->width();
    if (gridWidth > 0) {
        view.resize(gridWidth + 48 + scrollBar, 800);
        QTRY_COMPARE(view.scrollArea()->viewport()->width(), gridWidth + 48);
    }
    QTRY_COMPARE(view.grid()->geometry().width(), gridWidth > 0 ? gridWidth : 1020);
    const QRect grid = view.grid()->geometry();
    QCOMPARE(grid.left(), 24);

    QSet<int> lefts;
    for (const TavikCard* card : view.cards()) {
        lefts.insert(card->geometry().left());
        QVERIFY(card->width() >= 172);
    }
    QCOMPARE(lefts.size(), columns);
    // Rows fill in order: the first row holds the first `columns` cards, side by side 16 apart.
    const QList<TavikCard*> cards = view.cards();
    for (int i = 1; i < columns; ++i) {
        QCOMPARE(cards[i]->geometry().top(), cards[0]->geometry().top());
        QVERIFY(qAbs(cards[i]->geometry().left() - cards[i - 1]->geometry().right() - 1 - 16) <= 1);
    }
    QVERIFY(cards[columns]->geometry().top() > cards[0]->geometry().bottom());
    // The last card ends at the grid's trailing edge when the row is full.
    if (cards.size() % columns == 0)
        QVERIFY(qAbs(cards.last()->geometry().right() - grid.right()) <= 1);
}

QTEST_MAIN(TestIllustrationGallery)
#include "test_illustration_gallery.moc"
