// The documents and meetings panels of the dashboard in the desktop session:
// a Workspace account in the session's keyring turns the meetings hint into
// the Workspace text, and screenshots of both panels, full and empty, light
// and dark, for people to look at. Set TAVIK_SCREENSHOT_DIR to keep them
// (default: /tmp/tavik-today-docs-meetings-screens).
#include "desktop/ScreenshotDir.h"
#include "TavikApp/State/MeetingRecordingController.h"
#include "desktop/Screenshots.h"
#include "state/StateFixture.h"
#include "support/SecretTool.h"
#include "ui/TodayPanelBench.h"

#include "TavikApp/Models/GoogleDocActivityModel.h"
#include "TavikApp/Models/MeetingRecordingModel.h"
#include "TavikApp/Services/Workspace/GoogleWorkspaceSyncService.h"
#include "TavikApp/State/WorkspaceSyncSource.h"
#include "TavikApp/UI/Components/TavikIconButton.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikPillButton.h"
#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/UI/Dashboard/MeetingRow.h"
#include "TavikApp/UI/Dashboard/TodayDocsPanel.h"
#include "TavikApp/UI/Dashboard/TodayMeetingsPanel.h"

#include <QMessageBox> // MeetingRow::deleteDialog() converts its QPointer inline
#include <QPainter>
#include <QSignalSpy>

using namespace TodayTest;

namespace {

using Service = GoogleWorkspaceSyncService;
const SecretTool keyring(Service::keychainService, Service::keychainAccount);

QByteArray oneAccount()
{
    return R"({"accounts":[{"accessToken":"ya29.stored","accountEmail":"a@x.example","expiresAtUtc":820000000.5}]})";
}

struct ScreenBench : TodayPanelBench
{
    explicit ScreenBench(CalendarAuthorizationStatus status = CalendarAuthorizationStatus::denied,
                         WorkspaceSyncSource* workspace = nullptr)
        : TodayPanelBench(status, workspace)
    {
    }
    void show()
    {
        open();
        view->resize(1180, 900);
        QSignalSpy assigned(&view->todayState(), &TodayState::meetingsChanged);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get(), TestWait::eventuallyMs));
        QTRY_VERIFY(assigned.size() >= 1); // the page refreshes as it appears
    }
    TodayMeetingsPanel* meetings() const { return panel<TodayMeetingsPanel>(TodayView::Slot::meetings); }
    void seedFull()
    {
        const QStringList kinds{u"word"_s, u"sheet"_s, u"slide"_s, u"form"_s, u"excel"_s, u"ppt"_s};
        for (int i = 0; i < 15; ++i) {
            const QString title = i == 1 ? u"<b>굵게</b> & 그대로 보이는 제목"_s : u"분기 계획 문서 %1"_s.arg(i + 1);
            context.insert(GoogleDocActivityModel::make(u"doc%1"_s.arg(i), kinds.at(i % kinds.size()), title,
                                                        std::nullopt, i % 3 == 0, 2400.0 - i * 150, at(14, 9),
                                                        at(14, 10 + i % 5)));
        }
        auto event = [&](const QString& key, const QString& title, const QDateTime& start, const QDateTime& end,
                         const QStringList& attendees = {}, const std::optional<QString>& meet = {}) {
            context.insert(WebCalendarEventModel::make(key, title, start, end, u"업무"_s, attendees, std::nullopt,
                                                       false, std::nullopt, std::nullopt, meet, std::nullopt));
        };
        event(u"a"_s, u"주간 회의"_s, at(14, 10), at(14, 10, 30), {u"kim@x.example"_s, u"lee@x.example"_s});
        event(u"b"_s, u"디자인 리뷰"_s, at(14, 11), at(14, 12));
        event(u"c"_s, u"<i>고객</i> & 미팅"_s, at(14, 14, 30), at(14, 15, 30), {}, u"https://meet.example.com/abc"_s);
        event(u"d"_s, u"분기 회고"_s, at(14, 16), at(14, 17));
        context.insert(MeetingRecordingModel::make(u"/tmp/m.m4a"_s, 1500, at(14, 10, 2), at(14, 10, 28), u"주간 회의"_s));
        QVERIFY(context.save());
        state.meetings().markAttended(u"b"_s, u"디자인 리뷰"_s, at(14, 11), at(14, 12));
    }
};

} // namespace

class TestTodayDocsMeetingsScreens : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        StateTest::refuseLogUploads();
        keyring.clear();
        QVERIFY(ScreenshotDir::open(m_dir, u"tavik-today-docs-meetings-screens"_s));
        ScreenshotDir::useKoreanLocale();
    }
    void cleanupTestCase()
    {
        keyring.clear();
        ScreenshotDir::resetLocale();
    }
    void workspaceAccountInTheKeyring();
    void full();
    void empty();

private:
    void shoot(TodayView& view, const QString& name);
    QDir m_dir;
};

void TestTodayDocsMeetingsScreens::workspaceAccountInTheKeyring()
{
    QVERIFY(keyring.store(oneAccount()));
    QNetworkAccessManager network;
    Service service(&network, Service::Options{});
    GoogleWorkspaceSyncSource source(service);
    ScreenBench b(CalendarAuthorizationStatus::denied, &source);
    b.show();
    TodayMeetingsPanel* p = b.meetings();
    QTRY_VERIFY(p->workspaceConnected());
    QCOMPARE(p->state(), TodayMeetingsPanel::State::hint);
    QCOMPARE(p->hintText()->text(), TodayMeetingsPanel::workspaceHint);
    QVERIFY(p->requestButton()->isHidden());
    shoot(*b.view, u"today-panels-workspace"_s);

    // The account gone: the next refresh shows the permission hint again.
    QVERIFY(keyring.clear());
    p->refreshButton()->click();
    QTRY_VERIFY(!p->workspaceConnected());
    QVERIFY(!p->requestButton()->isHidden());
}

void TestTodayDocsMeetingsScreens::full()
{
    ScreenBench b;
    b.seedFull();
    b.show();
    QTRY_COMPARE(b.meetings()->rows().size(), 4);
    QTRY_COMPARE(b.panel<TodayDocsPanel>(TodayView::Slot::documents)->rows().size(), 12);
    shoot(*b.view, u"today-panels-full"_s);
}

void TestTodayDocsMeetingsScreens::empty()
{
    {
        ScreenBench b(CalendarAuthorizationStatus::notDetermined);
        b.show();
        QTRY_COMPARE(b.meetings()->state(), TodayMeetingsPanel::State::hint);
        shoot(*b.view, u"today-panels-empty-no-access"_s);
    }
    ScreenBench b(CalendarAuthorizationStatus::fullAccess);
    b.show();
    QTRY_COMPARE(b.meetings()->state(), TodayMeetingsPanel::State::empty);
    shoot(*b.view, u"today-panels-empty"_s);
}

// The pair of panels as drawn, in light and dark, over the page's background.
void TestTodayDocsMeetingsScreens::shoot(TodayView& view, const QString& name)
{
    QWidget* docs = view.panel(TodayView::Slot::documents);
    QWidget* meetings = view.panel(TodayView::Slot::meetings);
    QWidget* page = docs->parentWidget();
    ThemeController& theme = ThemeController::shared();
    for (const QString& mode : {u"light"_s, u"dark"_s}) {
        theme.setThemeMode(mode);
        QVERIFY(Settle::painted(view));
        const QRect area = docs->geometry().united(meetings->geometry()).adjusted(-14, -14, 14, 14);
        const qreal ratio = view.devicePixelRatioF();
        QPixmap shot(area.size() * ratio);
        shot.setDevicePixelRatio(ratio);
        shot.fill(Theme::appBackground().current());
        page->render(&shot, QPoint(), QRegion(area), QWidget::DrawChildren);
        const QString path = m_dir.filePath(u"%1-%2.png"_s.arg(name, mode));
        QVERIFY2(shot.save(path), qPrintable(path));
        qInfo("%s", qPrintable(path));
    }
    theme.setThemeMode(u"light"_s);
}

QTEST_MAIN(TestTodayDocsMeetingsScreens)
#include "test_today_docs_meetings_screens.moc"
