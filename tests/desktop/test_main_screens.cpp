// The main window's content under the headless session, shot to look at:
// the window light and dark, the search overlay with hits, the manual narrow
// and wide. Set TAVIK_SCREENSHOT_DIR to keep the shots (default: a folder
// under /tmp).
#include "ScreenshotDir.h"
#include "Screenshots.h"
#include "ui/MainWindowSeeds.h"
#include "ui/WindowCalls.h"

#include "TavikApp/State/AppState.h"
#include "TavikApp/UI/Components/ThemeController.h"
#include "TavikApp/UI/MainWindow/ContentView.h"
#include "TavikApp/UI/Manual/ManualView.h"
#include "TavikApp/UI/Search/GlobalSearchView.h"
#include "TavikApp/Utils/AppNotifications.h"

#include <QDir>
#include <QScreen>
#include <QTest>

using namespace Qt::StringLiterals;

class TestMainScreens : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void window();
    void searchOverlay();
    void manual();

private:
    void shoot(QWidget& window, const QString& name, bool bothModes = true);
    QDir m_dir;
};

void TestMainScreens::initTestCase()
{
    QVERIFY(ScreenshotDir::open(m_dir, u"tavik-main-window"_s));
}

void TestMainScreens::shoot(QWidget& window, const QString& name, bool bothModes)
{
    QVERIFY(bothModes ? Screenshots::shoot(window, m_dir, name)
                      : Screenshots::shoot(window, m_dir, name, {u"light"_s}));
}

void TestMainScreens::window()
{
    seeds::Store s;
    for (int i = 0; i < 3; ++i)
        seeds::notification(s, u"메모 목표 시각 %1"_s.arg(i + 1));
    s.save();
    AppState state;
    ContentView view(state, s.context, ContentView::Environment{nullptr, windowcalls::quiet()});
    view.resize(1280, 820);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view, TestWait::eventuallyMs));
    shoot(view, u"window"_s);
}

void TestMainScreens::searchOverlay()
{
    seeds::Store s;
    seeds::task(s, u"분기 보고서 정리"_s, u"회의 후속 조치"_s, false, 10);
    seeds::task(s, u"지난주 회의록 공유"_s, std::nullopt, true, 20);
    seeds::memo(s, QString(), u"회의 때 나온 아이디어"_s, 5);
    seeds::meeting(s, std::nullopt, u"주간 회의 요약"_s, u"전사문"_s, 3);
    seeds::meeting(s, u"디자인 회의"_s, u"시안 검토"_s, std::nullopt, 30);
    seeds::notification(s, u"<b>회의</b> 30분 전"_s, u"디자인 리뷰"_s);
    s.save();
    AppState state;
    ContentView view(state, s.context, ContentView::Environment{nullptr, windowcalls::quiet()});
    view.resize(1280, 820);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view, TestWait::eventuallyMs));
    AppNotifications::post(AppNotifications::Name::openGlobalSearch);
    view.globalSearch()->field()->insert(u"회의"_s); // typed text (keyClicks knows only ASCII)
    QCOMPARE(view.globalSearch()->rows().size(), 6);
    shoot(view, u"search"_s);
}

void TestMainScreens::manual()
{
    ManualView wide;
    wide.resize(1400, 900);
    wide.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wide, TestWait::eventuallyMs));
    shoot(wide, u"manual-wide"_s);
    ManualView narrow;
    narrow.resize(400, 900);
    narrow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&narrow, TestWait::eventuallyMs));
    shoot(narrow, u"manual-narrow"_s, false);
}

QTEST_MAIN(TestMainScreens)
#include "test_main_screens.moc"
