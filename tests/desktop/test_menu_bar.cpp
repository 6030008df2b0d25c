// The tray item in the headless session's system tray (icewm).
#include "support/FakeClock.h"
#include "support/Settle.h"
#include "support/TempHome.h"

#include "TavikApp/State/AppState.h"
#include "TavikApp/State/EventIntakeController.h"
#include "TavikApp/UI/MenuBar/AppWindows.h"
#include "TavikApp/UI/MenuBar/MenuBarController.h"
#include "TavikApp/Utils/AppNotifications.h"
#include "TavikApp/Utils/SupportFolder.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

const QDateTime now(QDate(2026, 12, 15), QTime(10, 0), Qt::UTC);
const QUuid taskA = QUuid::fromString(u"6B29FC40-CA47-1067-B31D-00DD010662DA"_s);
const QUuid taskB = QUuid::fromString(u"0F8FAD5B-D9CB-469F-A165-70867728950E"_s);

struct Entry
{
    QString text;
    QString shortcut;
    bool enabled = true;
    QString toolTip;
    bool operator==(const Entry&) const = default;
};

QList<Entry> entries(const QMenu* menu)
{
    QList<Entry> out;
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator())
            out.append({u"-"_s, {}, true, {}});
        else {
            // Qt's own tooltip is the text without its "...".
            const QString tip = action->text().startsWith(action->toolTip()) ? QString() : action->toolTip();
            out.append({action->text(), action->shortcut().toString(), action->isEnabled(), tip});
        }
    }
    return out;
}

QAction* action(const QMenu* menu, const QString& text)
{
    for (QAction* a : menu->actions()) {
        if (a->text() == text)
            return a;
    }
    return nullptr;
}

QList<Entry> expected(const QString& first, bool enabled, const QString& toolTip)
{
    return {{first, {}, enabled, toolTip},
            {u"-"_s, {}, true, {}},
            {u"Open 모르반 앱..."_s, u"Ctrl+O"_s, true, {}},
            {u"일러스트 보기"_s, {}, true, {}},
            {u"Chrome 확장 재로드"_s, u"Ctrl+Shift+R"_s, true, {}},
            {u"-"_s, {}, true, {}},
            {u"Quit"_s, u"Ctrl+Q"_s, true, {}}};
}

} // namespace

class TestMenuBar : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void title_data();
    void title();
    void inTheTray();
    void followsTheActiveTask();
    void titleTimer();
    void reloadWritesTheCommandFile();
    void openAndIllustrations();

private:
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<FakeClock> m_clock;
};

void TestMenuBar::init()
{
    m_home = std::make_unique<TempHome>();
    m_clock = std::make_unique<FakeClock>(now);
}

void TestMenuBar::cleanup()
{
    m_clock.reset();
    m_home.reset();
}

void TestMenuBar::title_data()
{
    QTest::addColumn<std::optional<QUuid>>("task");
    QTest::addColumn<std::optional<QDateTime>>("startedAt");
    QTest::addColumn<double>("prior");
    QTest::addColumn<QString>("title");
    const std::optional<QUuid> task = taskA;
    QTest::newRow("no task") << std::optional<QUuid>() << std::optional<QDateTime>() << 0.0 << QString();
    QTest::newRow("59 s") << task << std::optional(now.addSecs(-59)) << 0.0 << u" 0m"_s;
    QTest::newRow("3,000 s before, 600 s now") << task << std::optional(now.addSecs(-600)) << 3000.0 << u" 1h 0m"_s;
    QTest::newRow("7,199 s") << task << std::optional(now.addSecs(-7199)) << 0.0 << u" 1h 59m"_s;
    QTest::newRow("12 h 5 m") << task << std::optional(now.addSecs(-300)) << 43200.0 << u" 12h 5m"_s;
    QTest::newRow("no start time") << task << std::optional<QDateTime>() << 3000.0 << QString();
}

void TestMenuBar::title()
{
    QFETCH(std::optional<QUuid>, task);
    QFETCH(std::optional<QDateTime>, startedAt);
    QFETCH(double, prior);
    QFETCH(QString, title);
    QCOMPARE(MenuBarController::titleFor(task, startedAt, prior, now), title);
}

void TestMenuBar::inTheTray()
{
    QTRY_VERIFY(QSystemTrayIcon::isSystemTrayAvailable());
    AppState state;
    MenuBarController controller(state);
    QVERIFY(controller.statusItem()->isVisible());
    QTRY_VERIFY(!controller.statusItem()->geometry().isEmpty()); // the tray placed it
    QVERIFY(!controller.statusItem()->icon().isNull());
    QCOMPARE(entries(controller.menu()), expected(u"No active task"_s, false, {}));
    QCOMPARE(controller.statusItem()->contextMenu(), controller.menu());
    QCOMPARE(controller.title(), QString());
    QCOMPARE(controller.toolTip(), u"모르반 앱\nNo active task"_s);
    QCOMPARE(controller.statusItem()->toolTip(), controller.toolTip());
}

void TestMenuBar::followsTheActiveTask()
{
    AppState state;
    MenuBarController controller(state);
    state.intake().setActiveTask(taskA);
    // Told on a later turn of the event loop, not at once.
    QCOMPARE(controller.title(), QString());
    QTRY_COMPARE(controller.title(), u" 0m"_s);
    QCOMPARE(entries(controller.menu()),
             expected(u"Stop active task"_s, true, u"6B29FC40-CA47-1067-B31D-00DD010662DA"_s));
    QCOMPARE(controller.statusItem()->toolTip(), u"모르반 앱\n0m"_s);

    m_clock->advance(3'600'000);
    state.intake().setActiveTask(taskB); // a new task starts its own time
    QTRY_COMPARE(action(controller.menu(), u"Stop active task"_s)->toolTip(),
                 u"0F8FAD5B-D9CB-469F-A165-70867728950E"_s);
    QCOMPARE(controller.title(), u" 0m"_s);

    QPointer<QMenu> before = controller.menu();
    action(controller.menu(), u"Stop active task"_s)->trigger();
    QCOMPARE(state.intake().activeTaskId(), std::nullopt);
    QTRY_COMPARE(entries(controller.menu()), expected(u"No active task"_s, false, {}));
    QCOMPARE(controller.title(), QString());
    QTRY_VERIFY(!before); // the replaced menu goes
}

void TestMenuBar::titleTimer()
{
    AppState state;
    MenuBarController controller(state);
    QCOMPARE(controller.titleTimer()->interval(), 30'000);
    QVERIFY(controller.titleTimer()->isActive());
    state.intake().setActiveTask(taskA);
    QTRY_COMPARE(controller.title(), u" 0m"_s);
    QPointer<QMenu> menu = controller.menu();

    m_clock->advance(25 * 60'000);
    QCOMPARE(controller.title(), u" 0m"_s); // nothing changed yet
    QVERIFY(QMetaObject::invokeMethod(controller.titleTimer(), "timeout"));
    QCOMPARE(controller.title(), u" 25m"_s);
    QCOMPARE(controller.statusItem()->toolTip(), u"모르반 앱\n25m"_s);
    // A rebuild would be queued, like the state's changes.
    QVERIFY(Settle::posted());
    QCOMPARE(controller.menu(), menu.data()); // the timer only refreshes the title
}

void TestMenuBar::reloadWritesTheCommandFile()
{
    AppState state;
    MenuBarController controller(state);
    action(controller.menu(), u"Chrome 확장 재로드"_s)->trigger();
    QFile file(SupportFolder::filePath(EventIntakeController::commandFileName));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject command = QJsonDocument::fromJson(file.readAll()).object();
    QCOMPARE(command, (QJsonObject{{"type", u"reload"_s}, {"requestedAt", u"2026-12-15T10:00:00Z"_s}}));
    QCOMPARE(state.intake().lastExtensionReloadAt(), now);
}

void TestMenuBar::openAndIllustrations()
{
    AppState state;
    MenuBarController controller(state);
    QWidget first;
    QWidget second;
    AppWindows::add(&first);
    AppWindows::add(&second);
    second.show();
    second.showMinimized();

    action(controller.menu(), u"Open 모르반 앱..."_s)->trigger();
    QVERIFY(first.isVisible());
    QTRY_VERIFY(!second.isMinimized());
    QTRY_COMPARE(QApplication::activeWindow(), &second); // the last one walked ends active

    first.hide();
    second.hide();
    int notified = 0;
    bool shownFirst = false;
    const auto connection = connect(&AppNotifications::shared(), &AppNotifications::openIllustrations, this, [&] {
        ++notified;
        shownFirst = first.isVisible() && second.isVisible();
    });
    action(controller.menu(), u"일러스트 보기"_s)->trigger();
    disconnect(connection);
    QCOMPARE(notified, 1);
    QVERIFY(shownFirst);
}

QTEST_MAIN(TestMenuBar)
#include "test_menu_bar.moc"
