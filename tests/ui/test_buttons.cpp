// The pill and icon buttons: the pill's look per tone and state, their sizes,
// hit areas and feedback, and the keyboard (Tab, Space, a visible focus);
// the segmented control's selection, light and dark.
#include "TavikApp/UI/Components/TavikEmptyState.h"
#include "TavikApp/UI/Components/TavikIconButton.h"
#include "TavikApp/UI/Components/TavikPillButton.h"
#include "TavikApp/UI/Components/TavikSegmentedControl.h"
#include "TavikApp/UI/Components/TavikSymbols.h"
#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/UI/Components/ThemeController.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QEnterEvent>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using Tone = Theme::Tone;
using State = TavikPillButton::State;

namespace {

QColor hex(quint32 value, double alpha = 1)
{
    return colorFromHex(value, alpha);
}

bool near(const QColor& a, const QColor& b)
{
    const auto close = [](float x, float y) { return qAbs(x - y) < 1e-4f; };
    return close(a.redF(), b.redF()) && close(a.greenF(), b.greenF()) && close(a.blueF(), b.blueF())
           && close(a.alphaF(), b.alphaF());
}

QString describe(const QColor& c)
{
    return u"%1 @ %2"_s.arg(c.name().toUpper()).arg(c.alphaF(), 0, 'f', 4);
}

void hover(QWidget* widget, bool in)
{
    if (in) {
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
        QApplication::sendEvent(widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(widget, &leave);
    }
}

} // namespace

class TestButtons : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { ThemeController::shared().setThemeMode(u"light"_s); }
    void cleanup() { ThemeController::shared().setThemeMode(u"light"_s); }

    void pillLook_data();
    void pillLook();
    void pillSizeAndHitArea();
    void pillFollowsPointerAndPress();
    void pillTextIsVerbatim();
    void iconButton();
    void keyboard();
    void segmentedSelectionShows_data();
    void segmentedSelectionShows();
};

void TestButtons::pillLook_data()
{
    QTest::addColumn<Tone>("tone");
    QTest::addColumn<State>("state");
    QTest::addColumn<Appearance>("appearance");
    QTest::addColumn<QColor>("fill");
    QTest::addColumn<QColor>("foreground");
    QTest::addColumn<QColor>("border");
    QTest::addColumn<QColor>("shadow");
    QTest::addColumn<qreal>("scale");

    const State rest{};
    const State hovering{.hovering = true};
    const State pressed{.pressed = true};
    const State pressedHovering{.pressed = true, .hovering = true};
    const State disabled{.enabled = false};
    const State disabledEverything{.enabled = false, .pressed = true, .hovering = true};
    const Appearance light = Appearance::light;
    const Appearance dark = Appearance::dark;

    // primary: leafDeep fill and border, onAccent text.
    QTest::newRow("primary rest") << Tone::primary << rest << light << hex(0x4D753F) << hex(0xFFFFFF)
                                  << hex(0x4D753F, 0.75) << hex(0x4D753F, 0.22) << 1.0;
    QTest::newRow("primary hover") << Tone::primary << hovering << light << hex(0x4D753F, 0.9) << hex(0xFFFFFF)
                                   << hex(0x4D753F, 0.75) << hex(0x4D753F, 0.3) << 1.0;
    QTest::newRow("primary pressed") << Tone::primary << pressed << light << hex(0x4D753F, 0.72) << hex(0xFFFFFF)
                                     << hex(0x4D753F, 0.75) << hex(0x4D753F, 0.12) << 0.97;
    QTest::newRow("primary pressed wins over hover") << Tone::primary << pressedHovering << light << hex(0x4D753F, 0.72)
                                                     << hex(0xFFFFFF) << hex(0x4D753F, 0.75) << hex(0x4D753F, 0.12)
                                                     << 0.97;
    QTest::newRow("primary disabled") << Tone::primary << disabled << light << hex(0x4D753F, 0.45)
                                      << hex(0xFFFFFF, 0.7) << hex(0x4D753F, 0.4) << hex(0x4D753F, 0) << 1.0;
    QTest::newRow("disabled ignores press and hover") << Tone::primary << disabledEverything << light
                                                      << hex(0x4D753F, 0.45) << hex(0xFFFFFF, 0.7)
                                                      << hex(0x4D753F, 0.4) << hex(0x4D753F, 0) << 1.0;
    QTest::newRow("primary disabled, dark") << Tone::primary << disabled << dark << hex(0x8DC471, 0.45)
                                            << hex(0x1A120D, 0.7) << hex(0x8DC471, 0.4) << hex(0x8DC471, 0) << 1.0;
    // secondary: cream fill, border token (alpha 0.42 in light, 0.85 in dark).
    QTest::newRow("secondary rest") << Tone::secondary << rest << light << hex(0xFFF7E8) << hex(0x4C2F1E)
                                    << hex(0xD9B990, 0.42 * 0.75) << hex(0xFFF7E8, 0.22) << 1.0;
    QTest::newRow("secondary pressed, dark") << Tone::secondary << pressed << dark << hex(0x2B3B2B, 0.72)
                                             << hex(0xF7F0E4) << hex(0x4D5D4D, 0.85 * 0.75) << hex(0x2B3B2B, 0.12)
                                             << 0.97;
    // quiet: the soft surface (alpha 0.66), border at 0.7 on top of the border opacity.
    QTest::newRow("quiet hover") << Tone::quiet << hovering << light << hex(0xFFFDF7, 0.66 * 0.9) << hex(0x4C2F1E)
                                 << hex(0xD9B990, 0.42 * 0.7 * 0.75) << hex(0xFFFDF7, 0.66 * 0.3) << 1.0;
    QTest::newRow("quiet disabled") << Tone::quiet << disabled << light << hex(0xFFFDF7, 0.66 * 0.45)
                                    << hex(0x4C2F1E, 0.7) << hex(0xD9B990, 0.42 * 0.7 * 0.4) << hex(0xFFFDF7, 0)
                                    << 1.0;
    // destructive: danger (berry) throughout.
    QTest::newRow("destructive rest") << Tone::destructive << rest << light << hex(0xA84E60) << hex(0xFFFFFF)
                                      << hex(0xA84E60, 0.75) << hex(0xA84E60, 0.22) << 1.0;
    QTest::newRow("destructive hover, dark") << Tone::destructive << hovering << dark << hex(0xE2899A, 0.9)
                                             << hex(0x1A120D) << hex(0xE2899A, 0.75) << hex(0xE2899A, 0.3) << 1.0;
}

void TestButtons::pillLook()
{
    QFETCH(Tone, tone);
    QFETCH(State, state);
    QFETCH(Appearance, appearance);
    QFETCH(QColor, fill);
    QFETCH(QColor, foreground);
    QFETCH(QColor, border);
    QFETCH(QColor, shadow);
    QFETCH(qreal, scale);

    const TavikPillButton::Look look = TavikPillButton::look(tone, state);
    const auto check = [](const QColor& actual, const QColor& expected, const char* what) {
        QVERIFY2(near(actual, expected),
                 qPrintable(u"%1: %2, expected %3"_s.arg(QLatin1StringView(what), describe(actual), describe(expected))));
    };
    check(look.fillColor(appearance), fill, "fill");
    check(look.foregroundColor(appearance), foreground, "foreground");
    check(look.borderColor(appearance), border, "border");
    check(look.shadowColor(appearance), shadow, "shadow");
    QCOMPARE(look.scale, scale);
}

void TestButtons::pillSizeAndHitArea()
{
    TavikPillButton one(u"A"_s, Tone::primary);
    QCOMPARE(one.sizeHint().height(), 44);
    TavikPillButton longer(u"할 일 추가하기"_s, Tone::primary);
    QCOMPARE(longer.sizeHint().height(), 44);
    // As wide as the label and 12 points either side; no width of its own.
    const QFontMetricsF fm(longer.font());
    QCOMPARE(longer.sizeHint().width(), qCeil(fm.horizontalAdvance(u"할 일 추가하기"_s) + 24));

    QWidget window;
    auto* button = new TavikPillButton(u"저장하기"_s, Tone::secondary, &window);
    button->resize(button->sizeHint());
    QSignalSpy clicked(button, &QAbstractButton::clicked);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The capsule takes clicks; its rounded-off corners do not.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(1, 1));
    QCOMPARE(clicked.count(), 0);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    QCOMPARE(clicked.count(), 1);
}

void TestButtons::pillFollowsPointerAndPress()
{
    QWidget window;
    auto* button = new TavikPillButton(u"저장하기"_s, Tone::primary, &window);
    button->resize(button->sizeHint());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(button->currentLook().fillOpacity, 1.0);

    hover(button, true);
    QTRY_COMPARE(button->currentLook().fillOpacity, 0.9);
    QCOMPARE(button->currentLook().shadowOpacity, 0.3);

    QTest::mousePress(button, Qt::LeftButton, {}, button->rect().center());
    QTRY_COMPARE(button->currentLook().scale, 0.97);
    QCOMPARE(button->currentLook().fillOpacity, 0.72);
    QCOMPARE(button->currentLook().shadowOpacity, 0.12);
    // Released with the pointer still over it: back to the hover look.
    QTest::mouseRelease(button, Qt::LeftButton, {}, button->rect().center());
    QTRY_COMPARE(button->currentLook().scale, 1.0);
    QCOMPARE(button->currentLook().fillOpacity, 0.9);
    QCOMPARE(button->currentLook().shadowOpacity, 0.3);

    // Disabled: neither the pointer nor a press changes anything.
    button->setEnabled(false);
    const auto disabled = [button] {
        const TavikPillButton::Look l = button->currentLook();
        return l.fillOpacity == 0.45 && l.shadowOpacity == 0 && l.borderOpacity == 0.4 && l.foregroundOpacity == 0.7
               && l.scale == 1;
    };
    QVERIFY(disabled());
    hover(button, false);
    hover(button, true);
    QTest::mousePress(button, Qt::LeftButton, {}, button->rect().center());
    // The press does not take, so the press look has nothing to ease towards.
    QVERIFY(!button->isDown());
    QVERIFY(disabled());
    QTest::mouseRelease(button, Qt::LeftButton, {}, button->rect().center());

    // Enabled again under the pointer, it shows the hover look at once.
    button->setEnabled(true);
    QCOMPARE(button->currentLook().fillOpacity, 0.9);
}

void TestButtons::pillTextIsVerbatim()
{
    // "&" makes no mnemonic: no shortcut, and the ampersand stays in the text.
    QWidget window;
    auto* button = new TavikPillButton(u"R&D"_s, Tone::primary, &window);
    QSignalSpy clicked(button, &QAbstractButton::clicked);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::keyClick(&window, Qt::Key_D, Qt::AltModifier);
    QCOMPARE(clicked.count(), 0);
    QCOMPARE(button->text(), u"R&D"_s);
    const QFontMetricsF fm(button->font());
    QCOMPARE(button->sizeHint().width(), qCeil(fm.horizontalAdvance(u"R&D"_s) + 24));
}

void TestButtons::iconButton()
{
    TavikIconButton* plain = tavikIconButton(u"arrow.clockwise"_s);
    std::unique_ptr<TavikIconButton> owner(plain);
    QCOMPARE(plain->tint(), Theme::leafDeep);
    // The 36-point square inside 4 points of outer spacing, all of it clickable.
    QCOMPARE(plain->sizeHint(), QSize(44, 44));
    QCOMPARE(TavikIconButton::square(), QRectF(4, 4, 36, 36));
    QCOMPARE(TavikIconButton::fill(Theme::link, true), Theme::link.opacity(0.22));
    QCOMPARE(TavikIconButton::fill(Theme::link, false), Theme::surfaceSoft);
    QCOMPARE(TavikIconButton::outline(Theme::link), Theme::link.opacity(0.24));

    QWidget window;
    auto* button = new TavikIconButton(u"circle.fill"_s, Theme::berry, &window);
    button->resize(button->sizeHint());
    QSignalSpy clicked(button, &QAbstractButton::clicked);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(1, 1)); // the outer spacing
    QCOMPARE(clicked.count(), 1);

    // The fill changes the moment it is pressed; the symbol stays in the tint.
    const QPoint inFill(8, 22);
    const QPoint inSymbol(22, 22);
    const QImage rest = button->grab().toImage();
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(22, 22));
    const QImage down = button->grab().toImage();
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(22, 22));
    QVERIFY(rest.pixelColor(inFill) != down.pixelColor(inFill));
    QCOMPARE(rest.pixelColor(inSymbol).name(), Theme::berry.current().name());
    QCOMPARE(down.pixelColor(inSymbol).name(), Theme::berry.current().name());

    // Disabled, by itself or by an ancestor: square and symbol faded to
    // 0.35 (drawn over nothing), and a press changes nothing.
    const auto alone = [&] {
        QImage image(button->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        button->render(&image, {}, {}, QWidget::DrawChildren);
        return image;
    };
    const QImage opaque = alone();
    const qsizetype clicks = clicked.count();
    for (QWidget* off : {static_cast<QWidget*>(button), &window}) {
        off->setEnabled(false);
        QVERIFY(!button->isEnabled());
        QTest::mousePress(button, Qt::LeftButton, {}, QPoint(22, 22));
        const QImage faded = alone();
        QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(22, 22));
        for (const QPoint at : {inFill, inSymbol}) {
            const qreal expected = opaque.pixelColor(at).alphaF() * TavikIconButton::disabledOpacity;
            QVERIFY2(qAbs(faded.pixelColor(at).alphaF() - expected) < 0.02,
                     qPrintable(QString::number(faded.pixelColor(at).alphaF())));
        }
        off->setEnabled(true);
    }
    QCOMPARE(clicked.count(), clicks);
}

void TestButtons::segmentedSelectionShows_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("light") << u"light"_s;
    QTest::newRow("dark") << u"dark"_s;
}

void TestButtons::segmentedSelectionShows()
{
    QFETCH(QString, mode);
    ThemeController::shared().setThemeMode(mode);
    TavikSegmentedControl control({u"시스템"_s, u"라이트"_s, u"다크"_s});
    control.resize(260, TavikSegmentedControl::barHeight);
    control.segment(2)->setChecked(true);
    control.show();
    QVERIFY(QTest::qWaitForWindowExposed(&control));
    QCOMPARE(control.group()->checkedId(), 2);
    // Above the text, inside each segment: the checked one stands out from
    // the others (the first may be under the pointer).
    const QImage shot = control.grab().toImage();
    const auto inside = [&](int index) {
        const QRect r = control.segment(index)->geometry();
        return shot.pixelColor(r.center().x(), r.top() + 4);
    };
    QVERIFY2(inside(2) != inside(1), qPrintable(describe(inside(2))));
    QVERIFY2(inside(2) != inside(0), qPrintable(describe(inside(2))));
    control.segment(0)->click();
    QCOMPARE(control.group()->checkedId(), 0); // one at a time
}

void TestButtons::keyboard()
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    QList<QAbstractButton*> buttons;
    for (const Tone tone : {Tone::primary, Tone::secondary, Tone::quiet, Tone::destructive})
        buttons << new TavikPillButton(u"버튼"_s, tone);
    buttons << tavikIconButton(u"plus"_s);
    int actions = 0;
    auto* empty = new TavikEmptyState(u"비어 있어요."_s, {.actionTitle = u"추가"_s, .action = [&actions] { ++actions; }});
    buttons << empty->actionButton();
    auto* off = new TavikPillButton(u"꺼짐"_s, Tone::primary);
    off->setEnabled(false);
    for (QAbstractButton* b : buttons) {
        if (b != empty->actionButton())
            layout->addWidget(b);
    }
    layout->addWidget(empty);
    layout->addWidget(off);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    // Tab visits every enabled button once, in order.
    buttons.first()->setFocus(Qt::TabFocusReason);
    QList<QWidget*> visited{QApplication::focusWidget()};
    for (int i = 1; i < buttons.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget();
    }
    QCOMPARE(visited, QList<QWidget*>(buttons.begin(), buttons.end()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), buttons.first()); // round again, past the disabled one

    // Space presses each; the focused one shows its ring.
    for (QAbstractButton* b : buttons) {
        b->setFocus(Qt::TabFocusReason);
        QSignalSpy clicked(b, &QAbstractButton::clicked);
        QTest::keyClick(b, Qt::Key_Space);
        QCOMPARE(clicked.count(), 1);
        if (auto* pill = qobject_cast<TavikPillButton*>(b))
            QVERIFY(pill->showsFocusRing());
        else
            QVERIFY(static_cast<TavikIconButton*>(b)->showsFocusRing());
    }
    QCOMPARE(actions, 1);

    // The ring is drawn: around the icon button inside its outer spacing, and
    // beneath the pill, where the window shows it. A click gives focus without one.
    auto* icon = static_cast<TavikIconButton*>(buttons[4]);
    icon->setFocus(Qt::TabFocusReason);
    const QImage ringed = icon->grab().toImage();
    buttons[0]->setFocus(Qt::TabFocusReason);
    const QImage plain = icon->grab().toImage();
    QVERIFY(ringed.pixelColor(2, 22) != plain.pixelColor(2, 22));

    auto* pill = static_cast<TavikPillButton*>(buttons[0]);
    const QRect around = pill->geometry().adjusted(-3, -3, 3, 3);
    const QImage pillRinged = window.grab(around).toImage();
    QTest::mouseClick(buttons[1], Qt::LeftButton, {}, buttons[1]->rect().center());
    QTest::mouseClick(pill, Qt::LeftButton, {}, pill->rect().center());
    QCOMPARE(QApplication::focusWidget(), pill);
    QVERIFY(!pill->showsFocusRing());
    const QImage pillPlain = window.grab(around).toImage();
    QVERIFY(pillRinged.pixelColor(1, around.height() / 2) != pillPlain.pixelColor(1, around.height() / 2));
}

QTEST_MAIN(TestButtons)
#include "test_buttons.moc"
