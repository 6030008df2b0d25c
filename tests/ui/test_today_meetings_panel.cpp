// The meetings panel of the dashboard over a real store file and a scripted
// calendar reader: the hint, empty and list states with their header, the
// row actions through the central state, the permission request, and the
// Workspace connection read once per refresh of the meetings.
#include "TodayPanelBench.h"
#include "TavikApp/State/MeetingRecordingController.h"

#include "support/DeleteQuestion.h"
#include "support/PlatformTexts.h"
#include "support/SqliteShell.h"
#include "support/UnixSocketClient.h"

#include "TavikApp/Models/HiddenMeetingModel.h"
#include "TavikApp/Models/MeetingRecordingModel.h"
#include "TavikApp/Services/Bridge/SocketServer.h"
#include "TavikApp/State/WorkspaceSyncSource.h"
#include "TavikApp/UI/Components/TavikBadge.h"
#include "TavikApp/UI/Components/TavikEmptyState.h"
#include "TavikApp/UI/Components/TavikIconButton.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikMetricPill.h"
#include "TavikApp/UI/Components/TavikPillButton.h"
#include "TavikApp/UI/Dashboard/MeetingRow.h"
#include "TavikApp/UI/Dashboard/TodayMeetingsPanel.h"

#include "TavikAppCore/Support/IsoDate.h"

#include <QCoro/QCoroTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>

using namespace TodayTest;
using State = TodayMeetingsPanel::State;

Q_DECLARE_METATYPE(CalendarAuthorizationStatus)
Q_DECLARE_METATYPE(TodayMeetingsPanel::State)

namespace {

// A Workspace connection that answers after `delayMs`, counting the asks.
struct ScriptedWorkspace : WorkspaceSyncSource
{
    bool connected = false;
    int delayMs = 0;
    int asks = 0;
    int answers = 0; // the caller runs on from each at once
    QCoro::Task<GoogleWorkspaceConnectionState> getConnectionState() override
    {
        ++asks;
        const bool answer = connected;
        if (delayMs > 0) {
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(delayMs);
            co_await timer;
        }
        GoogleWorkspaceConnectionState state;
        state.isConnected = answer;
        ++answers;
        co_return state;
    }
    QCoro::Task<QList<GoogleWorkspaceSyncResult>> syncAll(RecordContext*) override
    {
        co_return QList<GoogleWorkspaceSyncResult>{};
    }
};

struct MeetingsBench : TodayPanelBench
{
    TodayMeetingsPanel* meetings = nullptr;
    explicit MeetingsBench(CalendarAuthorizationStatus status = CalendarAuthorizationStatus::denied,
                           WorkspaceSyncSource* workspace = nullptr)
        : TodayPanelBench(status, workspace)
    {
        open();
        meetings = panel<TodayMeetingsPanel>(TodayView::Slot::meetings);
    }
    void refresh()
    {
        QSignalSpy assigned(&view->todayState(), &TodayState::meetingsChanged);
        view->todayState().refreshMeetings();
        QTRY_COMPARE(assigned.size(), 1);
    }
    QStringList rowIds() const
    {
        QStringList out;
        for (MeetingRow* row : meetings->rows())
            out.append(row->meeting().id);
        return out;
    }
    MeetingRow* row(const QString& id) const
    {
        for (MeetingRow* row : meetings->rows())
            if (row->meeting().id == id)
                return row;
        return nullptr;
    }
    QString count(const QString& sql) const { return SqliteShell::query(storePath, sql).trimmed(); }
};

void trigger(MeetingRow* row, const QString& startOfText)
{
    std::unique_ptr<QMenu> menu(row->makeContextMenu(nullptr));
    for (QAction* action : menu->actions()) {
        if (action->text().startsWith(startOfText)) {
            action->trigger();
            return;
        }
    }
    QFAIL("no such menu item");
}

} // namespace

class TestTodayMeetingsPanel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void states_data();
    void states();
    void workspaceConnected();
    void workspaceReadAtEachRefreshOnly();
    void recordingLocksAttendance();
    void toggleAddsAndRemovesTheMark();
    void hideAndDeleteLeaveAtOnce();
    void refusedRequestStillRefreshes();
    void failedRequestTextIsPlain();
    void pageGoneBeforeAnswers();
    void eventFromTheBrowserIsListed();
    void countsFollowTheStore();
};

void TestTodayMeetingsPanel::states_data()
{
    QTest::addColumn<CalendarAuthorizationStatus>("status");
    QTest::addColumn<int>("stored"); // web events of today
    QTest::addColumn<int>("hidden"); // of those, hidden
    QTest::addColumn<State>("state");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<bool>("noEvents");
    QTest::addColumn<bool>("caption");
    QTest::addColumn<QString>("count");
    using S = CalendarAuthorizationStatus;
    const QString denied = u"Calendar 접근이 거부되어 있습니다. 데스크톱 설정에서 허용해주세요."_s;
    const QString fallback = TodayMeetingsPanel::defaultHint;
    QTest::newRow("access, no meeting") << S::fullAccess << 0 << 0 << State::empty << QString() << false << false
                                        << u"0건"_s;
    QTest::newRow("no access, nothing stored")
        << S::notDetermined << 0 << 0 << State::hint << fallback << true << true << u"0건"_s;
    QTest::newRow("no access, only hidden events")
        << S::notDetermined << 2 << 2 << State::hint << fallback << false << true << u"0건"_s;
    QTest::newRow("denied: its text replaces the hint")
        << S::denied << 0 << 0 << State::hint << denied << true << true << u"0건"_s;
    QTest::newRow("no access, listed") << S::denied << 3 << 1 << State::list << QString() << false << true << u"2건"_s;
    QTest::newRow("access, listed") << S::fullAccess << 2 << 0 << State::list << QString() << false << false
                                    << u"2건"_s;
}

void TestTodayMeetingsPanel::states()
{
    QFETCH(CalendarAuthorizationStatus, status);
    QFETCH(int, stored);
    QFETCH(int, hidden);
    QFETCH(State, state);
    QFETCH(QString, hint);
    QFETCH(bool, noEvents);
    QFETCH(bool, caption);
    QFETCH(QString, count);
    MeetingsBench b(status);
    for (int i = 0; i < stored; ++i)
        b.webEvent(u"e%1"_s.arg(i), u"회의 %1"_s.arg(i), at(14, 9 + i), at(14, 9 + i, 30));
    b.commit();
    for (int i = 0; i < hidden; ++i)
        b.state.meetings().hideMeeting(u"e%1"_s.arg(i), std::nullopt);
    b.refresh();
    TodayMeetingsPanel* p = b.meetings;
    QCOMPARE(b.view->panel(TodayView::Slot::meetings)->titleLabel()->text(), u"오늘 회의"_s);
    QCOMPARE(p->state(), state);
    QCOMPARE(!p->hint()->isHidden(), state == State::hint);
    QCOMPARE(!p->emptyState()->isHidden(), state == State::empty);
    QCOMPARE(!p->list()->isHidden(), state == State::list);
    if (state == State::hint) {
        QCOMPARE(p->hintText()->text(), hint);
        QVERIFY(!p->requestButton()->isHidden());
        QCOMPARE(p->requestButton()->text(), u"데스크톱 캘린더 권한 요청 (선택)"_s);
        QCOMPARE(p->requestButton()->tone(), Theme::Tone::secondary);
    }
    if (state == State::empty) {
        QCOMPARE(p->emptyState()->messageLabel()->text(), TodayMeetingsPanel::emptyText);
        QVERIFY(p->emptyState()->picture());
    }
    if (state == State::list) {
        QCOMPARE(!p->caption()->isHidden(), caption);
        QCOMPARE(p->rows().size(), stored - hidden);
    }
    QCOMPARE(!p->noEventsBadge()->isHidden(), noEvents);
    QCOMPARE(p->noEventsBadge()->text(), u"일정 없음"_s);
    QVERIFY(p->attendedBadge()->isHidden());
    QCOMPARE(p->countBadge()->text(), count);
    QVERIFY(!p->refreshButton()->isHidden());
    QCOMPARE(p->refreshButton()->toolTip(), u"새로고침"_s);
    QCOMPARE(PlatformTexts::foreignTexts(p), QStringList());
}

void TestTodayMeetingsPanel::workspaceConnected()
{
    ScriptedWorkspace workspace;
    workspace.connected = true;
    MeetingsBench b(CalendarAuthorizationStatus::denied, &workspace);
    b.refresh();
    QTRY_VERIFY(b.meetings->workspaceConnected());
    QCOMPARE(b.meetings->state(), State::hint);
    QCOMPARE(b.meetings->hintText()->text(), TodayMeetingsPanel::workspaceHint);
    QVERIFY(b.meetings->requestButton()->isHidden());
    QCOMPARE(PlatformTexts::foreignTexts(b.meetings), QStringList());
}

void TestTodayMeetingsPanel::workspaceReadAtEachRefreshOnly()
{
    ScriptedWorkspace workspace;
    MeetingsBench b(CalendarAuthorizationStatus::denied, &workspace);
    b.refresh();
    QCOMPARE(workspace.asks, 1);
    // Redraws from the store and from the reader ask nothing.
    b.task(u"새 작업"_s);
    b.commit();
    b.calendar->refreshAuthorizationStatus();
    b.view->todayState().flush();
    b.meetings->repaint();
    QCOMPARE(workspace.asks, 1);
    // The refresh button refreshes the meetings, and with them the connection.
    workspace.connected = true;
    b.meetings->refreshButton()->click();
    QTRY_COMPARE(workspace.asks, 2);
    QTRY_VERIFY(b.meetings->workspaceConnected());
    QCOMPARE(b.meetings->hintText()->text(), TodayMeetingsPanel::workspaceHint);
}

void TestTodayMeetingsPanel::recordingLocksAttendance()
{
    MeetingsBench b;
    b.webEvent(u"a"_s, u"주간 회의"_s, at(14, 10), at(14, 10, 30));
    b.webEvent(u"b"_s, u"리뷰"_s, at(14, 11), at(14, 12));
    b.context.insert(MeetingRecordingModel::make(u"/tmp/m.m4a"_s, 1200, at(14, 10, 5), at(14, 10, 25), u"주간 회의"_s));
    b.commit();
    b.refresh();
    QCOMPARE(b.rowIds(), (QStringList{u"a"_s, u"b"_s}));
    MeetingRow* recorded = b.row(u"a"_s);
    QVERIFY(recorded->isAttended());
    QVERIFY(recorded->isLockedByRecording());
    QVERIFY(!recorded->attendanceButton()->isEnabled());
    recorded->attendanceButton()->click();
    QCOMPARE(b.count(u"SELECT COUNT(*) FROM AttendedMeetingModel"_s), u"0"_s);
    QVERIFY(!b.row(u"b"_s)->isAttended());
    QCOMPARE(b.meetings->attendedBadge()->text(), u"참석 30m"_s);
    QVERIFY(!b.meetings->attendedBadge()->isHidden());
    QCOMPARE(b.meetings->countBadge()->text(), u"2건"_s);
}

void TestTodayMeetingsPanel::toggleAddsAndRemovesTheMark()
{
    MeetingsBench b;
    b.webEvent(u"a"_s, u"주간 회의"_s, at(14, 10), at(14, 11, 5));
    b.commit();
    b.refresh();
    QPointer<MeetingRow> row = b.row(u"a"_s);
    QVERIFY(row && !row->isAttended());
    QVERIFY(b.meetings->attendedBadge()->isHidden());

    row->attendanceButton()->click();
    QCOMPARE(b.count(u"SELECT COUNT(*) FROM AttendedMeetingModel WHERE meetingId = 'a'"_s), u"1"_s);
    QCOMPARE(b.count(u"SELECT COUNT(*) FROM TaskModel WHERE isCompleted"_s), u"1"_s);
    b.view->todayState().flush();
    QCOMPARE(b.row(u"a"_s), row.data()); // the same widget, updated in place
    QVERIFY(row->isAttended());
    QCOMPARE(b.meetings->attendedBadge()->text(), u"참석 1h 5m"_s);
    QCOMPARE(b.rowIds(), QStringList{u"a"_s});

    row->attendanceButton()->click();
    QCOMPARE(b.count(u"SELECT COUNT(*) FROM AttendedMeetingModel"_s), u"0"_s);
    QCOMPARE(b.count(u"SELECT COUNT(*) FROM TaskModel"_s), u"0"_s);
    b.view->todayState().flush();
    QCOMPARE(b.row(u"a"_s), row.data());
    QVERIFY(!row->isAttended());
    QVERIFY(b.meetings->attendedBadge()->isHidden());
}

void TestTodayMeetingsPanel::hideAndDeleteLeaveAtOnce()
{
    MeetingsBench b;
    b.webEvent(u"a"_s, u"주간 회의"_s, at(14, 10), at(14, 10, 30));
    b.webEvent(u"b"_s, u"리뷰"_s, at(14, 11), at(14, 12));
    b.webEvent(u"c"_s, u"회고"_s, at(14, 13), at(14, 14));
    b.commit();
    b.refresh();
    b.row(u"b"_s)->attendanceButton()->click();
    b.view->todayState().flush();
    QCOMPARE(b.meetings->attendedBadge()->text(), u"참석 1h 0m"_s);
    QPointer<MeetingRow> kept = b.row(u"c"_s);

    trigger(b.row(u"a"_s), u"숨기기"_s);
    QTRY_COMPARE(b.rowIds(), (QStringList{u"b"_s, u"c"_s}));
    QCOMPARE(b.count(u"SELECT kindRaw FROM HiddenMeetingModel WHERE meetingId = 'a'"_s), u"hide"_s);

    MeetingRow* doomed = b.row(u"b"_s);
    doomed->askToDelete();
    QVERIFY(doomed->deleteDialog());
    QVERIFY(deleteQuestion::answer(doomed->deleteDialog(), u"삭제"_s));
    QTRY_COMPARE(b.rowIds(), QStringList{u"c"_s});
    QCOMPARE(b.count(u"SELECT kindRaw FROM HiddenMeetingModel WHERE meetingId = 'b'"_s), u"deleted"_s);
    QCOMPARE(b.count(u"SELECT COUNT(*) FROM AttendedMeetingModel"_s), u"0"_s);
    QTRY_VERIFY(b.meetings->attendedBadge()->isHidden());
    QCOMPARE(b.meetings->countBadge()->text(), u"1건"_s);
    QCOMPARE(b.row(u"c"_s), kept.data());
}

void TestTodayMeetingsPanel::refusedRequestStillRefreshes()
{
    MeetingsBench b(CalendarAuthorizationStatus::notDetermined);
    b.calendarStore->answer = CalendarAccessAnswer{false, std::nullopt};
    b.refresh();
    QCOMPARE(b.meetings->state(), State::hint);
    QCOMPARE(b.meetings->hintText()->text(), TodayMeetingsPanel::defaultHint);

    QSignalSpy assigned(&b.view->todayState(), &TodayState::meetingsChanged);
    b.meetings->requestButton()->click();
    QCOMPARE(b.calendarStore->requests, 1);
    QTRY_COMPARE(assigned.size(), 1);
    QCOMPARE(b.meetings->state(), State::hint);
    b.webEvent(u"a"_s, u"주간 회의"_s, at(14, 10), at(14, 10, 30));
    b.commit();
    QTRY_COMPARE(b.rowIds(), QStringList{u"a"_s});
    QVERIFY(!b.meetings->caption()->isHidden());
    QVERIFY(b.calendar->lastError().has_value());
    // Each press asks again; the button never waits.
    QVERIFY(b.meetings->requestButton()->isEnabled());
}

void TestTodayMeetingsPanel::failedRequestTextIsPlain()
{
    MeetingsBench b(CalendarAuthorizationStatus::notDetermined);
    const QString failure = u"<b>캘린더</b> 서비스에 & 연결하지 못했습니다"_s;
    b.calendarStore->answer = CalendarAccessAnswer{false, failure};
    b.refresh();
    b.meetings->requestButton()->click();
    QTRY_COMPARE(b.meetings->hintText()->text(), failure);
    QCOMPARE(b.meetings->hintText()->textFormat(), Qt::PlainText);
    QVERIFY(!b.meetings->requestButton()->isHidden());
}

// The permission request and the Workspace read outlive the page: they end
// touching nothing of it.
void TestTodayMeetingsPanel::pageGoneBeforeAnswers()
{
    struct SlowRequest : ScriptedCalendarStore
    {
        QCoro::Task<CalendarAccessAnswer> requestFullAccess() override
        {
            ++requests;
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(150);
            co_await timer;
            co_return CalendarAccessAnswer{true, std::nullopt};
        }
    };
    ScriptedWorkspace workspace;
    workspace.delayMs = 150;
    TodayPanelBench b(CalendarAuthorizationStatus::denied, &workspace);
    auto slow = std::make_unique<SlowRequest>();
    SlowRequest* store = slow.get();
    b.calendar = std::make_unique<CalendarService>(std::move(slow));
    b.open();
    auto* p = b.panel<TodayMeetingsPanel>(TodayView::Slot::meetings);
    b.view->todayState().refreshMeetings(); // starts a Workspace read
    p->requestButton()->click();
    QCOMPARE(store->requests, 1);
    b.view.reset();
    QTRY_VERIFY(b.calendar->authorized());
    QTRY_COMPARE(workspace.answers, 1);
}

void TestTodayMeetingsPanel::eventFromTheBrowserIsListed()
{
    // The whole way: the extension's host writes a calendar event to
    // "host.sock", the intake stores it, the panel lists it.
    MeetingsBench b;
    b.refresh();
    QCOMPARE(b.rowIds(), QStringList());
    b.state.start();
    QTRY_VERIFY(b.state.socketServer() && b.state.socketServer()->isListening());
    const QJsonObject event{
        {"type", u"webCalendarEvent"_s},
        {"timestamp", IsoDate::format(b.now())},
        {"url", u"https://calendar.google.com/calendar/u/0/r/week"_s},
        {"webCalendar",
         QJsonObject{{"sourceKey", u"gcal:e2e-1"_s},
                     {"title", u"주간 동기화"_s},
                     {"start", IsoDate::format(at(14, 16))},
                     {"end", IsoDate::format(at(14, 17))},
                     {"calendarName", u"팀 캘린더"_s},
                     {"attendees", QJsonArray{u"a@example.com"_s}},
                     {"isAllDay", false}}},
    };
    UnixSocketClient host(AppState::socketPath());
    QVERIFY(host.write(QJsonDocument(event).toJson(QJsonDocument::Compact) + '\n'));
    QTRY_COMPARE(b.count(u"SELECT count(*) FROM WebCalendarEventModel"_s), u"1"_s);
    // Listed from the store's change alone, with no refresh pressed.
    QTRY_COMPARE(b.rowIds(), QStringList{u"gcal:e2e-1"_s});
    QCOMPARE(b.row(u"gcal:e2e-1"_s)->meeting().title, u"주간 동기화"_s);
    QCOMPARE(b.meetings->countBadge()->text(), u"1건"_s);
    b.state.stop();
}

void TestTodayMeetingsPanel::countsFollowTheStore()
{
    // The briefing's and the totals' "회의" count the attended meetings of
    // the list the panel shows, and follow each change of the store.
    MeetingsBench b;
    const auto meetingFigures = [&b] {
        QStringList out;
        for (const auto& pills : {b.view->briefingPills(), b.view->summaryPills()})
            for (TavikMetricPill* pill : pills)
                if (pill->captionLabel()->text() == u"회의"_s)
                    out.append(pill->valueLabel()->text());
        return out;
    };
    b.refresh();
    b.webEvent(u"a"_s, u"주간 회의"_s, at(14, 10), at(14, 10, 30));
    b.webEvent(u"b"_s, u"리뷰"_s, at(14, 11), at(14, 12));
    QVERIFY(b.context.save());
    QTRY_COMPARE(b.rowIds(), (QStringList{u"a"_s, u"b"_s}));
    QCOMPARE(b.meetings->countBadge()->text(), u"2건"_s);
    QCOMPARE(meetingFigures(), (QStringList{u"0건"_s, u"0건"_s}));

    b.row(u"a"_s)->attendanceButton()->click();
    QTRY_COMPARE(meetingFigures(), (QStringList{u"1건"_s, u"1건"_s}));
    QCOMPARE(b.meetings->attendedBadge()->text(), u"참석 30m"_s);

    // Hidden elsewhere (not from its row): it leaves the list and the counts.
    b.state.meetings().hideMeeting(u"a"_s, u"주간 회의"_s);
    QTRY_COMPARE(b.rowIds(), QStringList{u"b"_s});
    QCOMPARE(b.meetings->countBadge()->text(), u"1건"_s);
    QCOMPARE(meetingFigures(), (QStringList{u"0건"_s, u"0건"_s}));
    QVERIFY(b.meetings->attendedBadge()->isHidden());

    // A stored event that goes (the retention sweep, a pull) leaves too.
    b.context.remove(b.context.fetchFirst<WebCalendarEventModel>(Where::eq(u"sourceKey"_s, u"b"_s)));
    QVERIFY(b.context.save());
    QTRY_COMPARE(b.rowIds(), QStringList());
    QCOMPARE(b.meetings->countBadge()->text(), u"0건"_s);
}

QTEST_MAIN(TestTodayMeetingsPanel)
#include "test_today_meetings_panel.moc"
