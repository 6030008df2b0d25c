// The surfaces screens draw on: the card (padding, ornaments, what reaches
// past its edges), the list row's hover tint, the divider, the inset surface,
// the screen frame and the badge.
#include "TavikApp/UI/Components/TavikBadge.h"
#include "TavikApp/UI/Components/TavikCard.h"
#include "TavikApp/UI/Components/TavikDivider.h"
#include "TavikApp/UI/Components/TavikInsetSurface.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikListRow.h"
#include "TavikApp/UI/Components/TavikOverhang.h"
#include "TavikApp/UI/Components/TavikScreenContent.h"
#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/UI/Components/ThemeController.h"

#include <QApplication>
#include <QEnterEvent>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The colour `top` makes over an opaque `under`.
QColor over(const QColor& top, const QColor& under)
{
    const qreal a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + under.redF() * (1 - a)),
                            float(top.greenF() * a + under.greenF() * (1 - a)),
                            float(top.blueF() * a + under.blueF() * (1 - a)));
}

bool close(const QColor& a, const QColor& b, int tolerance = 2)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
           && qAbs(a.blue() - b.blue()) <= tolerance;
}

// A plain window in the background colour that paints itself.
class Backdrop : public QWidget
{
public:
    Backdrop() { setAutoFillBackground(true); }
};

} // namespace

class TestSurfaces : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { ThemeController::shared().setThemeMode(u"light"_s); }

    void cardGeometry_data();
    void cardGeometry();
    void cardSurfaceFollowsTheCard();
    void surfaceOfACardHiddenBeforeShowing();
    void cardOrnamentsShowPastItsEdges();
    void cardSurfaceIsReusedOnlyWhereItFits();
    void tallCardIsAShortCardLengthened();
    void listRowHoverTint();
    void divider();
    void insetSurface();
    void screenContent_data();
    void screenContent();
    void badge();
};

void TestSurfaces::cardGeometry_data()
{
    QTest::addColumn<bool>("narrow");
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<int>("padding");
    QTest::addColumn<TavikCard::Ornaments>("ornaments");
    QTest::addColumn<QRectF>("reach");

    // Branches of 42 and 54 points (0.36 as high) 10 from the trailing edge,
    // 8 from the top and the bottom; the 34-point circle 12 past the leading
    // and 13 past the bottom edge; the shadow 8 around, 2 down.
    const TavikCard::Ornaments wide{QRectF(248, 8, 42, 15.12), QRectF(-12, 99, 34, 34),
                                    QRectF(236, 120 - 8 - 19.44, 54, 19.44)};
    QTest::newRow("card") << false << QSizeF(300, 120) << 16 << wide << QRectF(-12, -6, 320, 139);
    QTest::newRow("narrow card: same ornaments") << true << QSizeF(300, 120) << 14 << wide << QRectF(-12, -6, 320, 139);
    // A card a few points high keeps the sizes: the bottom branch and the
    // circle then reach above its top edge.
    const TavikCard::Ornaments low{QRectF(248, 8, 42, 15.12), QRectF(-12, -11, 34, 34),
                                   QRectF(236, 10 - 8 - 19.44, 54, 19.44)};
    QTest::newRow("low card") << true << QSizeF(300, 10) << 14 << low << QRectF(-12, -17.44, 320, 23.12 + 17.44);
}

void TestSurfaces::cardGeometry()
{
    QFETCH(bool, narrow);
    QFETCH(QSizeF, size);
    QFETCH(int, padding);
    QFETCH(TavikCard::Ornaments, ornaments);
    QFETCH(QRectF, reach);

    TavikCard card(narrow);
    QCOMPARE(card.contentsMargins(), QMargins(padding, padding, padding, padding));
    const TavikCard::Ornaments actual = TavikCard::ornaments(size);
    const auto same = [](const QRectF& a, const QRectF& b) {
        return qAbs(a.x() - b.x()) < 1e-9 && qAbs(a.y() - b.y()) < 1e-9 && qAbs(a.width() - b.width()) < 1e-9
               && qAbs(a.height() - b.height()) < 1e-9;
    };
    QVERIFY(same(actual.topBranch, ornaments.topBranch));
    QVERIFY(same(actual.blushCircle, ornaments.blushCircle));
    QVERIFY(same(actual.bottomBranch, ornaments.bottomBranch));
    QVERIFY2(same(TavikCard::reach(size), reach), qPrintable(u"%1 %2 %3 %4"_s.arg(TavikCard::reach(size).x())
                                                                 .arg(TavikCard::reach(size).y())
                                                                 .arg(TavikCard::reach(size).width())
                                                                 .arg(TavikCard::reach(size).height())));
}

void TestSurfaces::cardSurfaceFollowsTheCard()
{
    Backdrop window;
    window.resize(500, 400);
    auto* card = new TavikCard(false, &window);
    card->setGeometry(40, 50, 300, 120);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    TavikOverhang* surface = card->overhang();
    QVERIFY(surface && surface->isAttached());
    QCOMPARE(surface->parentWidget(), &window);
    QCOMPARE(surface->geometry(), QRect(40 - 12, 50 - 6, 320, 139));
    QVERIFY(surface->isVisible());
    // Directly beneath the card.
    const QObjectList order = window.children();
    QCOMPARE(order.indexOf(surface) + 1, order.indexOf(card));

    card->setGeometry(60, 70, 200, 80);
    QCOMPARE(surface->geometry(), QRect(60 - 12, 70 - 6, 220, 99));
    card->hide();
    QVERIFY(!surface->isVisible());
    card->show();
    QVERIFY(surface->isVisible());
    auto* later = new QWidget(&window);
    later->show();
    card->raise();
    QCOMPARE(window.children().indexOf(surface) + 1, window.children().indexOf(card));

    // Into another parent, then out of every parent: a card of its own paints itself.
    QWidget other;
    card->setParent(&other);
    QCOMPARE(surface->parentWidget(), &other);
    card->setParent(nullptr);
    QVERIFY(!surface->isAttached());
    QVERIFY(!surface->isVisible());
    card->resize(200, 80);
    const QColor windowColor = QGuiApplication::palette().color(QPalette::Window);
    QVERIFY(close(card->grab().toImage().pixelColor(100, 40),
                  over(Theme::surface.current(), over(Theme::Shadow::smColor, windowColor))));

    // It goes with the card.
    QPointer<TavikOverhang> watch(surface);
    delete card;
    QVERIFY(watch.isNull());
}

// A card hidden before its window is first shown leaves no shadow behind:
// no glow without its owner (a pill hidden at once drew one, unlabeled).
void TestSurfaces::surfaceOfACardHiddenBeforeShowing()
{
    Backdrop window;
    window.resize(500, 400);
    auto* card = new TavikCard(false, &window);
    card->setGeometry(40, 50, 300, 120);
    TavikOverhang* surface = card->overhang();
    card->hide();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(!card->isVisible());
    QVERIFY(!surface->isVisible());
    card->show();
    QVERIFY(surface->isVisible());
}

void TestSurfaces::cardOrnamentsShowPastItsEdges()
{
    Backdrop window;
    window.resize(400, 300);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(30, 30, 30, 30);
    auto* card = tavikCard(new TavikLabel(u"카드"_s, Theme::body(), Theme::text));
    layout->addWidget(card);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(card->geometry().left(), 30); // laid out at its true size
    const QColor background = Theme::appBackground().current();
    const QImage image = window.grab().toImage();
    const QRect c = card->geometry();
    // Inside the card the surface; past its lower leading corner the blush circle,
    // past its bottom edge the shadow; far out nothing.
    QVERIFY(close(image.pixelColor(c.center()), over(Theme::surface.current(), background), 3));
    const QColor circle = image.pixelColor(c.left() - 9, c.bottom() + 2);
    QVERIFY(close(circle, over(Theme::blush.opacity(0.1).current(), background), 3));
    QVERIFY(circle != background);
    QVERIFY(image.pixelColor(c.center().x(), c.bottom() + 3) != background);
    QCOMPARE(image.pixelColor(c.right() + 20, c.bottom() + 20), background);
}

void TestSurfaces::cardSurfaceIsReusedOnlyWhereItFits()
{
    // One picture per size and appearance: drawn again elsewhere it is the
    // same pixels moved, and a new appearance makes a new one.
    const auto draw = [](QPoint at) {
        QImage image(420, 260, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.translate(at);
        TavikCard::paintSurface(painter, QRectF(20, 20, 300, 140));
        return image;
    };
    const QImage first = draw(QPoint(0, 0));
    const QImage moved = draw(QPoint(37, 21));
    QCOMPARE(moved.copy(37, 21, 383, 239), first.copy(0, 0, 383, 239));
    QVERIFY(close(first.pixelColor(170, 90), over(Theme::surface.current(), over(Theme::Shadow::smColor, Qt::white))));

    ThemeController::shared().setThemeMode(u"dark"_s);
    const QColor darkSurface = Theme::surface.current();
    QVERIFY(darkSurface != Theme::surface.resolve(Appearance::light));
    QVERIFY(close(draw(QPoint(0, 0)).pixelColor(170, 90), over(darkSurface, over(Theme::Shadow::smColor, Qt::white))));
}

void TestSurfaces::tallCardIsAShortCardLengthened()
{
    // A card too tall to keep whole is drawn from a short card of its width:
    // its ends are that card's ends and every row between is its middle row,
    // with no seam where the pieces meet.
    constexpr int kWidth = 600;
    constexpr int kMargin = 40;
    const auto draw = [](int height) {
        QImage image(kWidth + 2 * kMargin, height + 2 * kMargin, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        TavikCard::paintSurface(painter, QRectF(kMargin, kMargin, kWidth, height));
        return image;
    };
    constexpr int kShort = 400;
    constexpr int kTall = 1811; // a middle that is no whole number of pieces
    const QImage shortCard = draw(kShort);
    const QImage tallCard = draw(kTall);
    constexpr int kEnds = 120; // ornaments and corners lie within this of either end
    QCOMPARE(tallCard.copy(0, 0, tallCard.width(), kMargin + kEnds),
             shortCard.copy(0, 0, shortCard.width(), kMargin + kEnds));
    QCOMPARE(tallCard.copy(0, kMargin + kTall - kEnds, tallCard.width(), kEnds + kMargin),
             shortCard.copy(0, kMargin + kShort - kEnds, shortCard.width(), kEnds + kMargin));
    const QImage middle = shortCard.copy(0, kMargin + kShort / 2, shortCard.width(), 1);
    for (int y = kMargin + kEnds; y < kMargin + kTall - kEnds; ++y)
        QVERIFY2(tallCard.copy(0, y, tallCard.width(), 1) == middle, qPrintable(u"row %1"_s.arg(y)));
}

void TestSurfaces::listRowHoverTint()
{
    Backdrop window;
    window.resize(300, 100);
    auto* label = new TavikLabel(u"보고서 초안"_s, Theme::body(), Theme::text);
    label->setContentsMargins(8, 6, 8, 6);
    TavikListRow* row = tavikListRow(label);
    row->setParent(&window);
    row->setGeometry(10, 10, 280, 40);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(row->hoverTint(), Theme::leafDeep);
    QCOMPARE(row->cornerRadius(), 8.0);

    const QColor background = Theme::appBackground().current();
    const QPoint blank(270, 20); // right of the text, inside the row
    QCOMPARE(row->grab().toImage().pixelColor(blank), background);

    QEnterEvent enter(QPointF(5, 5), QPointF(15, 15), QPointF(15, 15));
    QApplication::sendEvent(row, &enter);
    QVERIFY(row->isHovering());
    QTRY_COMPARE(row->highlight(), 1.0);
    const QImage lit = row->grab().toImage();
    QVERIFY(close(lit.pixelColor(blank), over(Theme::leafDeep.opacity(0.1).current(), background)));
    QCOMPARE(lit.pixelColor(0, 0), background); // outside the rounded corner

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(row, &leave);
    QTRY_COMPARE(row->highlight(), 0.0);
    QCOMPARE(row->grab().toImage().pixelColor(blank), background);
}

void TestSurfaces::divider()
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* full = new TavikDivider;
    auto* inset = new TavikDivider(16);
    layout->addWidget(full);
    layout->addWidget(inset);
    window.resize(200, 40);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(full->height(), 1);
    QCOMPARE(full->line(), QRectF(0, 0, 200, 1));
    QCOMPARE(inset->line(), QRectF(16, 0, 168, 1));
}

void TestSurfaces::insetSurface()
{
    TavikInsetSurface* surface = tavikInsetSurface(new QWidget);
    std::unique_ptr<TavikInsetSurface> owner(surface);
    QCOMPARE(surface->contentsMargins(), QMargins(12, 12, 12, 12));
    QCOMPARE(surface->fill(), Theme::surfaceSoft);
    surface->resize(200, 80);
    const QImage image = surface->grab().toImage();
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    QVERIFY(close(image.pixelColor(100, 40), over(Theme::surfaceSoft.current(), window)));
    // The outline is the border colour at its own alpha, nothing taken off.
    QVERIFY(close(image.pixelColor(100, 0), over(Theme::border.current(), over(Theme::surfaceSoft.current(), window)), 3));
}

void TestSurfaces::screenContent_data()
{
    QTest::addColumn<std::optional<qreal>>("maxWidth");
    QTest::addColumn<int>("width");
    QTest::addColumn<QRect>("content");

    QTest::newRow("no cap fills") << std::optional<qreal>() << 1200 << QRect(24, 24, 1152, 552);
    QTest::newRow("capped at 920, leading") << std::optional<qreal>(920) << 1200 << QRect(24, 24, 920, 552);
    QTest::newRow("exactly cap plus padding") << std::optional<qreal>(920) << 968 << QRect(24, 24, 920, 552);
    QTest::newRow("narrower than the cap") << std::optional<qreal>(920) << 500 << QRect(24, 24, 452, 552);
}

void TestSurfaces::screenContent()
{
    QFETCH(std::optional<qreal>, maxWidth);
    QFETCH(int, width);
    QFETCH(QRect, content);

    auto* inner = new QWidget;
    std::unique_ptr<TavikScreenContent> screen(tavikScreenContent(inner, 24, maxWidth));
    screen->resize(width, 600);
    screen->show();
    QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
    QCOMPARE(inner->geometry(), content);

    // The same with a layout as the content: its widgets sit in the frame itself.
    auto* column = new QVBoxLayout;
    auto* child = new QWidget;
    column->addWidget(child);
    std::unique_ptr<TavikScreenContent> framed(tavikScreenContent(column, 24, maxWidth));
    framed->resize(width, 600);
    framed->show();
    QVERIFY(QTest::qWaitForWindowExposed(framed.get()));
    QCOMPARE(child->parentWidget(), framed.get());
    QCOMPARE(framed->contentRect(), content);
}

void TestSurfaces::badge()
{
    std::unique_ptr<TavikBadge> plain(tavikBadge(u"3건"_s));
    QCOMPARE(plain->color(), Theme::tavik);
    QCOMPARE(plain->layout()->contentsMargins(), QMargins(8, 4, 8, 4));
    // The text keeps the text colour whatever the tint.
    std::unique_ptr<TavikBadge> tinted(tavikBadge(u"높음"_s, Theme::warning));
    QCOMPARE(tinted->label()->color(), Theme::text);
    QCOMPARE(plain->label()->color(), Theme::text);
    QCOMPARE(tinted->label()->font().weight(), QFont::DemiBold);
    QCOMPARE(tinted->label()->font().pixelSize(), Theme::pixelSize(Theme::TextStyle::caption));
}

QTEST_MAIN(TestSurfaces)
#include "test_surfaces.moc"
