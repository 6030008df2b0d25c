// The shared views: icon tile, panel, hero banner, sidebar label, empty
// state and metric pill; and every text handed to a component is shown as
// it is, never read as markup.
#include "TavikApp/UI/Components/LeafBranchView.h"
#include "TavikApp/UI/Components/TavikBadge.h"
#include "TavikApp/UI/Components/TavikEmptyState.h"
#include "TavikApp/UI/Components/TavikHeroBanner.h"
#include "TavikApp/UI/Components/TavikIcon.h"
#include "TavikApp/UI/Components/TavikIllustrationView.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikMetricPill.h"
#include "TavikApp/UI/Components/TavikNavLabel.h"
#include "TavikApp/UI/Components/TavikOverhang.h"
#include "TavikApp/UI/Components/TavikPanel.h"
#include "TavikApp/UI/Components/TavikPillButton.h"
#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/UI/Components/ThemeController.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <functional>

using namespace Qt::StringLiterals;
using Mascot = TavikHeroBanner::Mascot;
using Picture = TavikHeroBanner::Picture;

namespace {

const QString kLongSubtitle = u"오늘 할 일 네 개와 회의 두 건이 기다리고 있어요. 급한 일은 앞 가지에, 나중 일은 옆 "
                              u"가지에 살짝 걸어두고 천천히 하나씩 꺼내 보아요."_s;

class Backdrop : public QWidget
{
public:
    Backdrop() { setAutoFillBackground(true); }
};

} // namespace

class TestComponents : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { ThemeController::shared().setThemeMode(u"light"_s); }
    void cleanup() { ThemeController::shared().setThemeMode(u"light"_s); }

    void iconTile_data();
    void iconTile();
    void panelHeader();
    void decorationIsHiddenFromAccessibility();
    void heroPicture_data();
    void heroPicture();
    void heroArrangement_data();
    void heroArrangement();
    void heroAccessory();
    void navLabel();
    void emptyState_data();
    void emptyState();
    void emptyStateMessageWraps();
    void metricPill();
    void textValuesArePlain_data();
    void textValuesArePlain();
};

void TestComponents::iconTile_data()
{
    QTest::addColumn<qreal>("size");
    QTest::addColumn<TavikIcon::Metrics>("metrics");
    QTest::addColumn<int>("side");

    QTest::newRow("16: the lower bounds") << 16.0 << TavikIcon::Metrics{11, 7, 1.28} << 18;
    QTest::newRow("26: panel header") << 26.0 << TavikIcon::Metrics{12.48, 7, 2.08} << 29;
    QTest::newRow("28: default") << 28.0 << TavikIcon::Metrics{13.44, 7.28, 2.24} << 31;
}

void TestComponents::iconTile()
{
    QFETCH(qreal, size);
    QFETCH(TavikIcon::Metrics, metrics);
    QFETCH(int, side);

    const TavikIcon::Metrics actual = TavikIcon::metrics(size);
    QVERIFY(qFuzzyCompare(actual.symbolSize, metrics.symbolSize));
    QVERIFY(qFuzzyCompare(actual.leafSize, metrics.leafSize));
    QVERIFY(qFuzzyCompare(actual.leafShift, metrics.leafShift));
    // The widget holds the tile and the leaf's reach past its corner.
    TavikIcon icon(u"doc.text.fill"_s, size);
    QCOMPARE(icon.sizeHint(), QSize(side, side));
    QCOMPARE(icon.tint(), Theme::leafDeep);
}

void TestComponents::panelHeader()
{
    Backdrop window;
    auto* layout = new QVBoxLayout(&window);
    auto* bare = new TavikPanel(u"회의"_s, u"calendar"_s, nullptr, new QWidget);
    auto* accessory = new TavikBadge(u"1h 5m"_s, Theme::success);
    auto* withAccessory = new TavikPanel(u"오늘 한 일"_s, u"checkmark.circle.fill"_s, accessory, new QWidget);
    layout->addWidget(bare);
    layout->addWidget(withAccessory);
    window.resize(500, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QCOMPARE(bare->accessory(), nullptr);
    QCOMPARE(bare->icon()->tileSize(), 26.0);
    QCOMPARE(bare->icon()->tint(), Theme::leafDeep);
    QCOMPARE(bare->titleLabel()->font(), Theme::heading());
    QCOMPARE(bare->accessibleName(), u"회의"_s);
    // Icon, 10 points, title; the accessory at the trailing end of the header.
    const QRect icon = bare->icon()->geometry();
    QCOMPARE(bare->titleLabel()->geometry().left(), icon.right() + 1 + 10);
    QCOMPARE(accessory->geometry().right(), withAccessory->contentsRect().right());
    // The content 13 points under the header.
    const int headerBottom = qMax(withAccessory->icon()->geometry().bottom(), accessory->geometry().bottom());
    QCOMPARE(withAccessory->content()->geometry().top(), headerBottom + 1 + 13);
}

void TestComponents::decorationIsHiddenFromAccessibility()
{
    Backdrop window;
    auto* layout = new QVBoxLayout(&window);
    auto* panel = new TavikPanel(u"오늘 한 일"_s, u"checkmark.circle.fill"_s, nullptr, new QWidget);
    auto* hero = new TavikHeroBanner(u"제목"_s, u"설명"_s);
    layout->addWidget(panel);
    layout->addWidget(hero);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QAccessibleInterface* named = QAccessible::queryAccessibleInterface(panel);
    QVERIFY(named);
    QCOMPARE(named->text(QAccessible::Name), u"오늘 한 일"_s);
    const QList<QWidget*> decorations = {panel->icon(), hero->mascotBox(), hero->accessory(), panel->overhang()};
    for (QWidget* decoration : decorations) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(decoration);
        QVERIFY(iface);
        QVERIFY(iface->state().invisible);
        QVERIFY(iface->text(QAccessible::Name).isEmpty());
    }
    QVERIFY(!QAccessible::queryAccessibleInterface(hero->titleLabel())->state().invisible);
}

void TestComponents::heroPicture_data()
{
    QTest::addColumn<Mascot>("mascot");
    QTest::addColumn<std::optional<TavikIllustration>>("illustration");
    QTest::addColumn<Picture>("picture");

    QTest::newRow("peek") << Mascot::peek << std::optional<TavikIllustration>() << Picture{TavikIllustration::peek, 94};
    QTest::newRow("hanging") << Mascot::hanging << std::optional<TavikIllustration>()
                             << Picture{TavikIllustration::hangingBranch, 86};
    QTest::newRow("sleeping") << Mascot::sleeping << std::optional<TavikIllustration>()
                              << Picture{TavikIllustration::sleeping, 86};
    QTest::newRow("an illustration wins over the pose")
        << Mascot::sleeping << std::optional(TavikIllustration::storybook) << Picture{TavikIllustration::storybook, 94};
}

void TestComponents::heroPicture()
{
    QFETCH(Mascot, mascot);
    QFETCH(std::optional<TavikIllustration>, illustration);
    QFETCH(Picture, picture);
    QCOMPARE(TavikHeroBanner::picture(mascot, illustration), picture);
}

void TestComponents::heroArrangement_data()
{
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<int>("threshold"); // 0: work it out from the text

    // A subtitle wider than 520 counts as 520: 32 (card padding) + 10 + 520
    // + 16 + 8 + 16 + 100 (the mascot box).
    QTest::newRow("long subtitle") << kLongSubtitle << 702;
    QTest::newRow("short subtitle") << u"짧은 설명"_s << 0;
}

void TestComponents::heroArrangement()
{
    QFETCH(QString, subtitle);
    QFETCH(int, threshold);

    Backdrop window;
    auto* hero = new TavikHeroBanner(u"좋은 아침"_s, subtitle, Mascot::peek, std::nullopt, nullptr, &window);
    if (threshold == 0) {
        const int text = qMax(hero->titleLabel()->naturalWidth(), hero->subtitleLabel()->naturalWidth());
        threshold = 32 + 10 + qMax(text, 68) + 16 + 8 + 16 + 100;
    }
    QCOMPARE(hero->sideBySideWidth(), threshold);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const auto place = [&](int width) {
        hero->setGeometry(20, 20, width, hero->heightForWidth(width));
        QCoreApplication::processEvents();
    };

    // Wide enough: text on the left, the mascot box at the trailing end,
    // both centred on one row; the subtitle at most 520 wide.
    for (const int width : {threshold, threshold + 300}) {
        place(width);
        QVERIFY2(hero->isSideBySide(), qPrintable(QString::number(width)));
        const QRect content = hero->contentsRect();
        const QRect box = hero->mascotBox()->geometry();
        QCOMPARE(box.size(), QSize(100, 100));
        QCOMPARE(box.right(), content.right());
        QCOMPARE(hero->titleLabel()->geometry().left(), content.left() + 10);
        QVERIFY(hero->subtitleLabel()->width() <= 520);
        QVERIFY(hero->accessory()->geometry().bottom() <= content.bottom());
        QVERIFY(qAbs(box.center().y() - content.center().y()) <= 1);
    }
    // One point short: stacked, with the box centred under text and accessory.
    place(threshold - 1);
    QVERIFY(!hero->isSideBySide());
    const QRect content = hero->contentsRect();
    const QRect box = hero->mascotBox()->geometry();
    QCOMPARE(hero->titleLabel()->geometry().left(), content.left());
    QCOMPARE(box.top(), hero->accessory()->geometry().bottom() + 1 + 13);
    QVERIFY(qAbs(box.center().x() - content.center().x()) <= 1);
    QCOMPARE(box.bottom(), content.bottom());
    // Back and forth on resize.
    place(threshold);
    QVERIFY(hero->isSideBySide());
    QCOMPARE(hero->mascotBox()->geometry().right(), hero->contentsRect().right());
}

void TestComponents::heroAccessory()
{
    TavikHeroBanner bare(u"제목"_s, u"설명"_s);
    auto* branch = qobject_cast<LeafBranchView*>(bare.accessory());
    QVERIFY(branch);
    QCOMPARE(branch->branchWidth(), 68.0);
    QCOMPARE(branch->opacity(), 0.82);

    auto* pills = new QWidget;
    TavikHeroBanner given(u"제목"_s, u"설명"_s, Mascot::peek, std::nullopt, pills);
    QCOMPARE(given.accessory(), pills);
    QVERIFY(given.findChildren<LeafBranchView*>().isEmpty());
}

void TestComponents::navLabel()
{
    Backdrop window;
    window.resize(300, 200);
    auto* label = new TavikNavLabel(u"오늘"_s, u"sun.max.fill"_s, false, &window);
    label->setGeometry(20, 20, 220, label->sizeHint().height());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(label->sizeHint().height(), 24 + 12);

    const QColor background = Theme::appBackground().current();
    const TavikNavLabel::Look off = TavikNavLabel::look(false, window.palette());
    QCOMPARE(off.bar.alpha(), 0);
    QCOMPARE(off.glow.alpha(), 0);
    QCOMPARE(off.symbol, Theme::leafDeep.current()); // the palette's accent
    QCOMPARE(off.title, Theme::text.current());
    const QPoint barPoint(label->geometry().right() - 6, label->geometry().center().y());
    const QPoint below(label->geometry().center().x(), label->geometry().bottom() + 20);
    QImage image = window.grab().toImage();
    QCOMPARE(image.pixelColor(barPoint), background);
    QCOMPARE(image.pixelColor(below), background);

    // Selected: the leaf-green bar, a glow below it, and on the bar white at 0.22
    // behind the symbol; in dark the bar is 8DC471 and the text 1A120D.
    label->setSelected(true);
    image = window.grab().toImage();
    QCOMPARE(image.pixelColor(barPoint).name().toUpper(), u"#4D753F"_s);
    QVERIFY(image.pixelColor(below) != background);
    const TavikNavLabel::Look on = TavikNavLabel::look(true, window.palette());
    QCOMPARE(on.iconSquare, QColor::fromRgbF(1, 1, 1, 0.22f));
    QCOMPARE(on.glow, Theme::Shadow::leafColor);
    ThemeController::shared().setThemeMode(u"dark"_s);
    image = window.grab().toImage();
    QCOMPARE(image.pixelColor(barPoint).name().toUpper(), u"#8DC471"_s);
    QCOMPARE(TavikNavLabel::look(true, window.palette()).title.name().toUpper(), u"#1A120D"_s);
}

void TestComponents::emptyState_data()
{
    QTest::addColumn<TavikEmptyState::Options>("options");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<qreal>("size");
    QTest::addColumn<bool>("button");

    const auto act = [] {};
    QTest::newRow("text alone") << TavikEmptyState::Options{} << u"tavik-asset-01-wave"_s << 70.0 << false;
    QTest::newRow("sleeping") << TavikEmptyState::Options{.sleeping = true} << u"tavik-asset-03-sleeping"_s << 66.0
                              << false;
    QTest::newRow("a picture wins over sleeping")
        << TavikEmptyState::Options{.sleeping = true, .illustration = TavikIllustration::calendar}
        << u"tavik-asset-05-calendar"_s << 70.0 << false;
    QTest::newRow("title without action") << TavikEmptyState::Options{.actionTitle = u"추가"_s}
                                          << u"tavik-asset-01-wave"_s << 70.0 << false;
    QTest::newRow("action without title") << TavikEmptyState::Options{.action = act} << u"tavik-asset-01-wave"_s
                                          << 70.0 << false;
    QTest::newRow("both") << TavikEmptyState::Options{.actionTitle = u"추가"_s, .action = act}
                          << u"tavik-asset-01-wave"_s << 70.0 << true;
}

void TestComponents::emptyState()
{
    QFETCH(TavikEmptyState::Options, options);
    QFETCH(QString, picture);
    QFETCH(qreal, size);
    QFETCH(bool, button);

    TavikEmptyState state(u"아직 없어요."_s, options);
    QCOMPARE(state.picture()->name(), picture);
    QCOMPARE(state.picture()->pictureSize(), size);
    QCOMPARE(state.titleLabel() != nullptr, options.title.has_value());
    QCOMPARE(state.actionButton() != nullptr, button);
    if (button) {
        QCOMPARE(state.actionButton()->tone(), Theme::Tone::primary);
        QCOMPARE(state.actionButton()->text(), u"추가"_s);
    }
    QCOMPARE(state.layout()->contentsMargins(), QMargins(0, 8, 0, 8));
}

void TestComponents::emptyStateMessageWraps()
{
    int runs = 0;
    const QString message = u"첫 문단입니다. 여기에는 꽤 긴 설명이 들어갑니다.\n두 번째 문단도 잘리지 않고 "
                            u"끝까지 보여야 합니다. 마지막 낱말까지."_s;
    TavikEmptyState state(message, {.title = u"비어 있음"_s, .actionTitle = u"만들기"_s, .action = [&runs] { ++runs; }});
    state.resize(320, state.heightForWidth(320));
    state.show();
    QVERIFY(QTest::qWaitForWindowExposed(&state));
    TavikLabel* label = state.messageLabel();
    QVERIFY(label->wordWrap());
    QCOMPARE(label->shownText(), message);
    // Tall enough for every wrapped line of the message.
    const QRect needed = label->fontMetrics().boundingRect(QRect(0, 0, label->width(), 10000), Qt::TextWordWrap, message);
    QVERIFY2(label->height() >= needed.height(), qPrintable(u"%1 < %2"_s.arg(label->height()).arg(needed.height())));
    QTest::mouseClick(state.actionButton(), Qt::LeftButton, {}, state.actionButton()->rect().center());
    QCOMPARE(runs, 1);
}

void TestComponents::metricPill()
{
    TavikMetricPill plain(u"집중"_s, u"3h 20m"_s);
    QCOMPARE(plain.tint(), Theme::leafDeep);
    QCOMPARE(plain.valueLabel()->shownText(), u"3h 20m"_s);

    // Narrow: the value stays on one line and is cut at the end; the caption wraps.
    TavikMetricPill narrow(u"아주 긴 지표 이름입니다"_s, u"12시간 34분 56초 동안 집중"_s, Theme::honey);
    const int oneLine = QFontMetrics(narrow.captionLabel()->font()).height();
    narrow.setFixedWidth(90);
    narrow.resize(90, narrow.heightForWidth(90));
    narrow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&narrow));
    const QString shown = narrow.valueLabel()->shownText();
    QVERIFY2(shown.endsWith(u'…') && shown.size() < narrow.valueLabel()->text().size(), qPrintable(shown));
    QVERIFY(narrow.valueLabel()->height() < 2 * QFontMetrics(narrow.valueLabel()->font()).height());
    QVERIFY(narrow.captionLabel()->height() >= 2 * oneLine);
}

void TestComponents::textValuesArePlain_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("bold tag") << u"<b>x</b>"_s;
    QTest::newRow("image tag") << u"<img src=\"file:///etc/hostname\">"_s;
    QTest::newRow("ampersand") << u"R&D &amp; <i>QA</i>"_s;
}

void TestComponents::textValuesArePlain()
{
    QFETCH(QString, value);

    using Make = std::function<QWidget*(const QString&)>;
    const QList<std::pair<const char*, Make>> makers = {
        {"badge", [](const QString& v) { return tavikBadge(v); }},
        {"panel title", [](const QString& v) { return new TavikPanel(v, u"calendar"_s, nullptr, new QWidget); }},
        {"hero title", [](const QString& v) { return new TavikHeroBanner(v, u"설명"_s); }},
        {"hero subtitle", [](const QString& v) { return new TavikHeroBanner(u"제목"_s, v); }},
        {"empty state text", [](const QString& v) { return new TavikEmptyState(v); }},
        {"empty state title", [](const QString& v) { return new TavikEmptyState(u"본문"_s, {.title = v}); }},
        {"metric label", [](const QString& v) { return new TavikMetricPill(v, u"3"_s); }},
        {"metric value", [](const QString& v) { return new TavikMetricPill(u"개수"_s, v); }},
    };
    for (const auto& [what, make] : makers) {
        std::unique_ptr<QWidget> widget(make(value));
        widget->resize(600, 300);
        int shown = 0;
        for (const QLabel* label : widget->findChildren<QLabel*>()) {
            if (label->text() != value)
                continue;
            ++shown;
            QVERIFY2(label->textFormat() == Qt::PlainText, what);
            // Laid out as the literal characters, tags and all.
            QVERIFY2(label->sizeHint().width() >= label->fontMetrics().horizontalAdvance(value), what);
        }
        QVERIFY2(shown == 1, what);
    }

    // The painted texts: the pill's label (also the empty state's button) and the sidebar label.
    TavikEmptyState withButton(u"본문"_s, {.actionTitle = value, .action = [] {}});
    TavikPillButton* pill = withButton.actionButton();
    QCOMPARE(pill->text(), value);
    QVERIFY(pill->sizeHint().width() >= QFontMetrics(pill->font()).horizontalAdvance(value) + 24);
    TavikNavLabel nav(value, u"bell"_s);
    QCOMPARE(nav.title(), value);
    QVERIFY(nav.sizeHint().width() >= QFontMetrics(TavikNavLabel::titleFont()).horizontalAdvance(value) + 50 - 1);
}

QTEST_MAIN(TestComponents)
#include "test_components.moc"
