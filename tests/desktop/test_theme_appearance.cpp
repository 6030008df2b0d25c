// The appearance from the theme mode and, for "system", from the desktop's
// settings portal (a fake one on the session's bus).
#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/UI/Components/ThemeController.h"

#include "support/FakeSettingsPortal.h"
#include "support/Settle.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

class Swatch : public QWidget
{
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        ++paints;
        QPainter(this).fillRect(rect(), Theme::cream.current());
    }
};

const QString kNoPortal = u"none"_s;

bool portalOnBus()
{
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(u"org.freedesktop.portal.Desktop"_s);
}

// Every read of the portal made so far has been answered and the answer
// handled, also those that the portal's arrival on the bus sets off.
bool portalAnswered()
{
    QDBusMessage read =
        QDBusMessage::createMethodCall(u"org.freedesktop.portal.Desktop"_s, u"/org/freedesktop/portal/desktop"_s,
                                       u"org.freedesktop.portal.Settings"_s, u"ReadOne"_s);
    read << u"org.freedesktop.appearance"_s << u"color-scheme"_s;
    return Settle::busAnswers(read) && Settle::busAnswers(read);
}

} // namespace

class TestThemeAppearance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void modes_data();
    void modes();
    void changeSignalRepaints();
};

void TestThemeAppearance::initTestCase()
{
    QVERIFY2(QDBusConnection::sessionBus().isConnected(), "needs the headless session's D-Bus");
    QVERIFY2(!portalOnBus(), "a settings portal already runs on this bus");
    ThemeController::shared();
}

void TestThemeAppearance::modes_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("portal"); // "none", "missing" (no such key) or the value
    QTest::addColumn<Appearance>("expected");

    QTest::newRow("light, desktop dark") << u"light"_s << u"1"_s << Appearance::light;
    QTest::newRow("dark, desktop light") << u"dark"_s << u"2"_s << Appearance::dark;
    QTest::newRow("dark, no portal") << u"dark"_s << kNoPortal << Appearance::dark;
    QTest::newRow("system, desktop dark") << u"system"_s << u"1"_s << Appearance::dark;
    QTest::newRow("system, desktop light") << u"system"_s << u"2"_s << Appearance::light;
    QTest::newRow("system, no preference") << u"system"_s << u"0"_s << Appearance::light;
    QTest::newRow("system, undefined value") << u"system"_s << u"7"_s << Appearance::light;
    QTest::newRow("system, no such key") << u"system"_s << u"missing"_s << Appearance::light;
    QTest::newRow("system, no portal") << u"system"_s << kNoPortal << Appearance::light;
    QTest::newRow("not a mode follows the system") << u"Dark"_s << u"1"_s << Appearance::dark;
}

void TestThemeAppearance::modes()
{
    QFETCH(QString, mode);
    QFETCH(QString, portal);
    QFETCH(Appearance, expected);

    std::unique_ptr<FakeSettingsPortal> fake;
    if (portal != kNoPortal) {
        fake = std::make_unique<FakeSettingsPortal>(portal == "missing"_L1 ? std::nullopt : std::optional<uint>(portal.toUInt()));
        QVERIFY(fake->isRegistered());
    }
    QTRY_COMPARE(portalOnBus(), portal != kNoPortal);

    // Start from the other appearance, so that reaching `expected` is the mode's doing.
    ThemeController& theme = ThemeController::shared();
    theme.setThemeMode(expected == Appearance::dark ? u"light"_s : u"dark"_s);
    QCOMPARE(theme.appearance(), expected == Appearance::dark ? Appearance::light : Appearance::dark);

    theme.setThemeMode(mode);
    QTRY_COMPARE(theme.appearance(), expected);
    // Settled: an answer still on its way would not turn it back.
    QVERIFY(portalAnswered());
    QCOMPARE(theme.appearance(), expected);
    QCOMPARE(QApplication::palette().color(QPalette::Window), Theme::appBackground().resolve(expected));
}

void TestThemeAppearance::changeSignalRepaints()
{
    FakeSettingsPortal fake(2u);
    QVERIFY(fake.isRegistered());
    ThemeController& theme = ThemeController::shared();
    theme.setThemeMode(u"system"_s);
    QTRY_COMPARE(theme.appearance(), Appearance::light);

    Swatch swatch;
    swatch.resize(60, 40);
    swatch.show();
    QVERIFY(QTest::qWaitForWindowExposed(&swatch, TestWait::eventuallyMs));
    QTRY_VERIFY(swatch.paints > 0);
    const int before = swatch.paints;
    // Let the read that follows the portal's arrival on the bus finish first.
    QVERIFY(portalAnswered());
    const int reads = fake.reads();

    fake.change(1);
    QTRY_COMPARE(theme.appearance(), Appearance::dark);
    QCOMPARE(fake.reads(), reads); // the signal's value, not a new read
    QTRY_VERIFY(swatch.paints > before);
    QCOMPARE(swatch.grab().toImage().pixelColor(10, 10).name().toUpper(), u"#2B3B2B"_s);

    fake.change(0);
    QTRY_COMPARE(theme.appearance(), Appearance::light);

    // With an explicit mode the desktop's changes are not followed.
    theme.setThemeMode(u"light"_s);
    auto* portal = theme.findChild<ColorSchemePortal*>();
    QVERIFY(portal);
    QSignalSpy told(portal, &ColorSchemePortal::schemeChanged);
    fake.change(1);
    QTRY_COMPARE(told.size(), 1);
    QCOMPARE(theme.appearance(), Appearance::light);
}

QTEST_MAIN(TestThemeAppearance)
#include "test_theme_appearance.moc"
