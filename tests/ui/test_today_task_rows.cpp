// The dashboard's task rows on a real store file with the test backend:
// completing, reopening and deleting (what is stored, what is sent, the
// active task), the track button's states and the source buttons.
#include "TodayRowsFixture.h"
#include "TavikApp/State/EventIntakeController.h"
#include "support/OpenedUrls.h"

#include "TavikApp/Models/TimeEntryModel.h"
#include "TavikApp/UI/Components/TavikIconButton.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikSymbolView.h"
#include "TavikApp/UI/Dashboard/DoneRow.h"
#include "TavikApp/UI/Dashboard/TodoRow.h"
#include "TavikApp/Models/ChatConversationModel.h"
#include "TavikAppCore/Support/IsoDate.h"

#include <QAbstractButton>
#include <QPlainTextEdit>
#include <QSignalSpy>

using namespace Qt::StringLiterals;
using namespace TaskScreenTest;
using namespace TodayRowsTest;

class TestTodayTaskRows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        refuseLogUploads();
        QLocale::setDefault(QLocale(QLocale::Korean, QLocale::SouthKorea));
    }
    void cleanupTestCase() { QLocale::setDefault(QLocale::c()); }
    void complete_data();
    void complete();
    void doneReopenKeepsActiveTask();
    void deleteRow_data();
    void deleteRow();
    void failedSaveStillSends_data();
    void failedSaveStillSends();
    void todoLook();
    void todoSource_data();
    void todoSource();
    void todoTrack();
    void commentsPopover();
    void doneTrackButton_data();
    void doneTrackButton();
    void doneLook();
    void doneSource_data();
    void doneSource();
};

void TestTodayTaskRows::doneReopenKeepsActiveTask()
{
    Fixture f;
    const auto task = f.add(u"끝난 일"_s, {}, true);
    const auto other = f.add(u"다른 일"_s);
    f.save();
    for (const auto& active : {task, other}) {
        task->setIsCompleted(true);
        task->setCompletedAt(f.now().addSecs(-60));
        f.save();
        f.backend.clearRequests();
        f.state.intake().setActiveTask(active->id());
        DoneRow row(*f.ops, task, 0, std::nullopt);
        row.completionButton()->click();
        QCOMPARE(f.state.intake().activeTaskId(), std::optional(active->id()));
        QCOMPARE(f.stored(task->id(), u"isCompleted"_s), u"0"_s);
        QCOMPARE(f.stored(task->id(), u"completedAt"_s), u"NULL"_s);
        QCOMPARE(f.stored(task->id(), u"title"_s), u"끝난 일"_s);
        f.settle();
        QCOMPARE(f.taskRequests(), QStringList{u"PUT /api/tasks/"_s + UuidText::format(task->id())});
        QVERIFY(!row.title()->struck());
    }
}

void TestTodayTaskRows::deleteRow_data()
{
    QTest::addColumn<bool>("done");
    QTest::newRow("done row") << true;
    QTest::newRow("to-do row") << false;
}

void TestTodayTaskRows::deleteRow()
{
    QFETCH(bool, done);
    Fixture f;
    const auto task = f.add(u"지울 일"_s);
    const auto other = f.add(u"남을 일"_s);
    auto comment = TaskCommentModel::make(u"메모"_s);
    comment->setTask(task);
    f.context().insert(comment);
    f.context().insert(TimeEntryModel::make(task, f.now().addSecs(-600), f.now(), std::nullopt));
    f.save();
    f.state.intake().setActiveTask(task->id());
    TodayTaskRow* row = done ? static_cast<TodayTaskRow*>(new DoneRow(*f.ops, task, 60, std::nullopt))
                             : new TodoRow(*f.ops, task, 60, false, std::nullopt, true);
    const QPointer<TodayTaskRow> watch(row);
    QCOMPARE(row->deleteButton()->toolTip(), u"삭제"_s);
    row->deleteButton()->click();
    QCOMPARE(f.state.intake().activeTaskId(), std::nullopt);
    QCOMPARE(count(f.storePath, u"TaskModel"_s), u"1"_s);
    QCOMPARE(count(f.storePath, u"TaskCommentModel"_s), u"0"_s);
    QCOMPARE(count(f.storePath, u"TimeEntryModel"_s), u"0"_s);
    f.settle();
    QCOMPARE(f.taskRequests(), QStringList{u"DELETE /api/tasks/"_s + UuidText::format(task->id())});
    QCOMPARE(f.stored(other->id(), u"title"_s), u"남을 일"_s);
    // The row is the panel's to remove; pressing again sends nothing more.
    QVERIFY(watch);
    row->deleteButton()->click();
    f.settle();
    QCOMPARE(f.taskRequests().size(), 1);
    delete row;
}

void TestTodayTaskRows::failedSaveStillSends_data()
{
    QTest::addColumn<bool>("done");
    QTest::addColumn<bool>("remove");
    QTest::newRow("to-do row, complete") << false << false;
    QTest::newRow("to-do row, delete") << false << true;
    QTest::newRow("done row, complete") << true << false;
    QTest::newRow("done row, delete") << true << true;
}

void TestTodayTaskRows::failedSaveStillSends()
{
    QFETCH(bool, done);
    QFETCH(bool, remove);
    Fixture f;
    const auto task = f.add(u"할 일"_s);
    f.save();
    f.refuseTaskWrites(remove ? u"DELETE"_s : u"UPDATE"_s);
    std::unique_ptr<TodayTaskRow> row;
    if (done)
        row = std::make_unique<DoneRow>(*f.ops, task, 120, std::nullopt);
    else
        row = std::make_unique<TodoRow>(*f.ops, task, 0, false, std::nullopt, false);
    (remove ? row->deleteButton() : row->completionButton())->click();
    const QString id = UuidText::format(task->id());
    QTRY_COMPARE(f.taskRequests(), QStringList{(remove ? u"DELETE /api/tasks/"_s : u"PUT /api/tasks/"_s) + id});
    if (!remove)
        QCOMPARE(f.backend.requests().last().json().value(u"isCompleted"_s), QJsonValue(true));
    QCOMPARE(count(f.storePath, u"TaskModel"_s), u"1"_s);
    QCOMPARE(f.stored(task->id(), u"isCompleted"_s), u"0"_s);
    QCOMPARE(logLines(u"TaskOperations"_s).size(), 1);
}

void TestTodayTaskRows::complete_data()
{
    QTest::addColumn<bool>("done");
    QTest::addColumn<bool>("active");
    QTest::newRow("to-do row, the active task") << false << true;
    QTest::newRow("to-do row, another task active") << false << false;
    QTest::newRow("done row, the active task") << true << true;
    QTest::newRow("done row, another task active") << true << false;
}

void TestTodayTaskRows::complete()
{
    QFETCH(bool, done);
    QFETCH(bool, active);
    Fixture f;
    const auto task = f.add(u"할 일"_s);
    const auto other = f.add(u"다른 일"_s);
    f.save();
    const auto activeTask = active ? task : other;
    f.state.intake().setActiveTask(activeTask->id());
    std::unique_ptr<TodayTaskRow> row;
    if (done)
        row = std::make_unique<DoneRow>(*f.ops, task, 120, std::nullopt);
    else
        row = std::make_unique<TodoRow>(*f.ops, task, 0, false, std::nullopt, active);
    QCOMPARE(row->completionButton()->systemImage(), u"circle"_s);
    QCOMPARE(row->completionButton()->toolTip(), done ? u"완료"_s : u"완료 처리"_s);
    QStringList seenAtStop;
    connect(&f.state.intake(), &EventIntakeController::activeTaskIdChanged, row.get(), [&] {
        seenAtStop = {f.stored(task->id(), u"isCompleted"_s), task->isCompleted() ? u"set"_s : u"unset"_s};
    });
    row->completionButton()->click();
    const QStringList stoppedFirst{u"0"_s, u"unset"_s};
    QCOMPARE(seenAtStop, active ? stoppedFirst : QStringList());
    QCOMPARE(f.state.intake().activeTaskId(), active ? std::nullopt : std::optional(other->id()));
    QCOMPARE(f.stored(task->id(), u"isCompleted"_s), u"1"_s);
    QCOMPARE(f.stored(task->id(), u"completedAt"_s), IsoDate::format(f.now()));
    f.settle();
    const QString put = u"PUT /api/tasks/"_s + UuidText::format(task->id());
    QCOMPARE(f.taskRequests(), QStringList{put});
    if (done) {
        QCOMPARE(row->completionButton()->systemImage(), u"checkmark.circle.fill"_s);
        QCOMPARE(row->completionButton()->toolTip(), u"완료 취소"_s);
        QCOMPARE(row->completionButton()->accessibleName(), u"완료 취소"_s);
        QVERIFY(row->title()->struck());
        return;
    }
    // Pressed again before the panel drops it: it stays completed.
    f.clock.advance(60);
    row->completionButton()->click();
    QCOMPARE(f.stored(task->id(), u"isCompleted"_s), u"1"_s);
    QCOMPARE(f.stored(task->id(), u"completedAt"_s), IsoDate::format(f.now()));
    f.settle();
    QCOMPARE(f.taskRequests(), (QStringList{put, put}));
}

void TestTodayTaskRows::todoLook()
{
    Fixture f;
    const auto task = f.add(u"<i>그대로</i>"_s);
    f.save();
    TodoRow row(*f.ops, task, 0, false, std::nullopt, false);
    row.resize(600, 60);
    row.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row));
    QCOMPARE(row.title()->text(), u"<i>그대로</i>"_s);
    QVERIFY(row.autoMark()->isHidden());
    QVERIFY(row.trackedText()->isHidden());
    QVERIFY(row.dueLabel()->isHidden());
    QVERIFY(row.commentCount()->isHidden());
    QCOMPARE(row.dueText(), std::nullopt);
    // Any positive time shows, under a minute as the zero-minute text.
    row.setInputs(task, 45, true, std::nullopt, false);
    QVERIFY(!row.autoMark()->isHidden());
    QCOMPARE(row.autoMark()->toolTip(), u"AI가 채팅에서 자동 추출"_s);
    QCOMPARE(row.trackedText()->text(), u"⏱ 0m"_s);
    row.setInputs(task, 3900, false, std::nullopt, false);
    QCOMPARE(row.trackedText()->text(), u"⏱ 1h 5m"_s);
    // A past due date reads like any other: the short date, local day.
    task->setDueDate(seoul(14, 1, 30)); // 13 Dec 16:30 UTC
    QVERIFY(!row.dueLabel()->isHidden());
    QCOMPARE(row.dueText(), std::optional(u"2026년 12월 14일"_s));
    QCOMPARE(row.dueLabelText()->text(), u"2026년 12월 14일"_s);
    task->setDueDate(seoul(31, 23, 59));
    QCOMPARE(row.dueText(), std::optional(u"2026년 12월 31일"_s));
    task->setDueDate(std::nullopt);
    QVERIFY(row.dueLabel()->isHidden());
}

void TestTodayTaskRows::todoSource_data()
{
    QTest::addColumn<std::optional<QString>>("chatUrl");
    QTest::addColumn<bool>("opens");
    QTest::newRow("chat") << std::optional(u"https://chat.example.com/room/7"_s) << true;
    QTest::newRow("jira") << std::optional(u"http://jira.example.com/browse/AB-1"_s) << true;
    QTest::newRow("none") << std::optional<QString>() << false;
    QTest::newRow("empty") << std::optional(QString()) << false;
    QTest::newRow("abc") << std::optional(u"abc"_s) << false;
    QTest::newRow("javascript") << std::optional(u"javascript:alert(1)"_s) << false;
    QTest::newRow("file") << std::optional(u"file:///etc/passwd"_s) << false;
    QTest::newRow("no host") << std::optional(u"https://"_s) << false;
}

void TestTodayTaskRows::todoSource()
{
    using Text = std::optional<QString>;
    QFETCH(Text, chatUrl);
    QFETCH(bool, opens);
    Fixture f;
    OpenedUrls catcher({u"http"_s, u"https"_s, u"file"_s, u"javascript"_s, u"ftp"_s});
    const auto task = f.add(u"일"_s);
    f.save();
    TodoRow row(*f.ops, task, 0, false, chatUrl, false);
    QCOMPARE(!row.sourceButton()->isHidden(), opens);
    QCOMPARE(row.sourceButton()->toolTip(), u"Chrome에서 채팅 열기"_s);
    row.sourceButton()->click();
    QCOMPARE(catcher.urls, opens ? QList<QUrl>{QUrl(*chatUrl)} : QList<QUrl>());
}

void TestTodayTaskRows::todoTrack()
{
    Fixture f;
    const auto task = f.add(u"일"_s);
    f.save();
    TodoRow row(*f.ops, task, 0, false, std::nullopt, false);
    QCOMPARE(row.trackButton()->systemImage(), u"play.circle"_s);
    QCOMPARE(row.trackButton()->toolTip(), u"이 태스크로 추적 시작"_s);
    QCOMPARE(row.trackButton()->tint(), Theme::link);
    row.trackButton()->click();
    QCOMPARE(f.state.intake().activeTaskId(), std::optional(task->id()));
    // The panel hands the new state in; the row is told, it does not look.
    QCOMPARE(row.trackButton()->systemImage(), u"play.circle"_s);
    row.setInputs(task, 0, false, std::nullopt, true);
    QCOMPARE(row.trackButton()->systemImage(), u"stop.circle.fill"_s);
    QCOMPARE(row.trackButton()->toolTip(), u"추적 중지"_s);
    QCOMPARE(row.trackButton()->tint(), Theme::danger);
    QVERIFY(row.trackButton()->isEnabled());
    row.trackButton()->click();
    QCOMPARE(f.state.intake().activeTaskId(), std::nullopt);
    f.settle();
    QCOMPARE(f.taskRequests(), QStringList());
}

void TestTodayTaskRows::commentsPopover()
{
    Fixture f;
    const auto task = f.add(u"일"_s);
    f.save();
    TodoRow row(*f.ops, task, 0, false, std::nullopt, false);
    row.resize(600, 60);
    row.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row));
    QVERIFY(!row.showComments());
    row.commentsButton()->click();
    QVERIFY(row.showComments());
    const QPointer<TaskCommentsPopover> popover = row.commentsPopover();
    QTRY_VERIFY(popover->isVisible());
    // The button only opens: the same popover stays.
    row.commentsButton()->click();
    QCOMPARE(row.commentsPopover(), popover.data());
    popover->editor()->setPlainText(u"막힌 점"_s);
    popover->addComment();
    QCOMPARE(row.commentCountText()->text(), u"1"_s);
    QCOMPARE(row.commentsButton()->systemImage(), u"text.bubble.fill"_s);
    popover->close();
    QTRY_VERIFY(!row.showComments());
    f.settle();
    QCOMPARE(f.taskRequests(), QStringList()); // comments stay local
}

void TestTodayTaskRows::doneTrackButton_data()
{
    QTest::addColumn<bool>("completed");
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QString>("help");
    QTest::newRow("open") << false << false << true << u"play.circle"_s << u"이 태스크로 추적 시작"_s;
    QTest::newRow("open, active") << false << true << true << u"stop.circle.fill"_s << u"추적 중지"_s;
    QTest::newRow("completed") << true << false << false << u"play.circle"_s << u"이 태스크로 추적 시작"_s;
    QTest::newRow("completed, active") << true << true << true << u"stop.circle.fill"_s << u"추적 중지"_s;
}

void TestTodayTaskRows::doneTrackButton()
{
    QFETCH(bool, completed);
    QFETCH(bool, active);
    QFETCH(bool, enabled);
    QFETCH(QString, symbol);
    QFETCH(QString, help);
    Fixture f;
    const auto task = f.add(u"일"_s, {}, completed);
    const auto other = f.add(u"다른 일"_s);
    f.save();
    f.state.intake().setActiveTask(active ? task->id() : other->id());
    DoneRow row(*f.ops, task, 90, std::nullopt);
    TavikIconButton* track = row.trackButton();
    QCOMPARE(track->isEnabled(), enabled);
    QCOMPARE(track->systemImage(), symbol);
    QCOMPARE(track->toolTip(), help);
    QCOMPARE(track->tint().lightAlpha, 1.0); // a disabled button fades itself (to 0.35)
    track->click();
    // Stop, start, or nothing for a completed task that is not active.
    const std::optional<QUuid> expected = active ? std::nullopt : enabled ? std::optional(task->id()) : other->id();
    QCOMPARE(f.state.intake().activeTaskId(), expected);
    // The row follows the central state.
    QCOMPARE(track->systemImage(), expected == task->id() ? u"stop.circle.fill"_s : u"play.circle"_s);
    f.settle();
    QCOMPARE(f.taskRequests(), QStringList());
}

void TestTodayTaskRows::doneLook()
{
    Fixture f;
    const auto task = f.add(u"<b>x</b> 긴 제목"_s);
    f.save();
    DoneRow row(*f.ops, task, 0, std::nullopt);
    row.resize(600, 60);
    row.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row));
    QCOMPARE(row.title()->text(), u"<b>x</b> 긴 제목"_s);
    QCOMPARE(row.title()->color(), Theme::text);
    QVERIFY(row.trackedText()->isHidden());
    QVERIFY(row.commentCount()->isHidden());
    QVERIFY(row.sourceButton()->isHidden());
    QCOMPARE(row.commentsButton()->systemImage(), u"text.bubble"_s);
    QCOMPARE(row.commentsButton()->tint(), Theme::textMuted);
    // Under a minute shows the zero-minute text, alone.
    row.setInputs(task, 45, std::nullopt);
    QVERIFY(!row.trackedText()->isHidden());
    QCOMPARE(row.trackedText()->text(), u"0m"_s);
    // A comment added elsewhere shows at once.
    auto comment = TaskCommentModel::make(u"메모"_s);
    comment->setTask(task);
    f.context().insert(comment);
    f.save();
    QVERIFY(!row.commentCount()->isHidden());
    QCOMPARE(row.commentCountText()->text(), u"1"_s);
    QCOMPARE(row.commentsButton()->systemImage(), u"text.bubble.fill"_s);
    QCOMPARE(row.commentsButton()->tint(), Theme::lagoon);
    // A completed task: muted and struck through.
    task->setIsCompleted(true);
    QVERIFY(row.title()->struck());
    QCOMPARE(row.title()->color(), Theme::textMuted);
    // The tap opens; a press that moves like a drag does not.
    QSignalSpy opened(&row, &TodayTaskRow::openRequested);
    QTest::mouseClick(row.textBlock(), Qt::LeftButton);
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.at(0).at(0).value<QUuid>(), task->id());
    QTest::mousePress(row.textBlock(), Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseRelease(row.textBlock(), Qt::LeftButton, {}, QPoint(40, 2));
    QCOMPARE(opened.size(), 1);
    // A long title is cut after its second line.
    task->setTitle(QString(u"아주 긴 제목 "_s).repeated(30));
    const QStringList lines = row.title()->lines(200);
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines.last().endsWith(u"…"_s));
}

void TestTodayTaskRows::doneSource_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<SourceKind>("kind");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QString>("help");
    QTest::addColumn<bool>("opens");
    QTest::newRow("chat") << u"https://chat.example.com/room/1"_s << SourceKind::chat
                          << u"bubble.left.and.bubble.right.fill"_s << u"Chrome에서 채팅 열기"_s << true;
    QTest::newRow("jira") << u"https://jira.example.com/browse/AB-1"_s << SourceKind::jira << u"ladybug.fill"_s
                          << u"Jira 이슈 열기"_s << true;
    QTest::newRow("email") << u"https://mail.example.com/m/1"_s << SourceKind::email << u"envelope.fill"_s
                           << u"메일 열기"_s << true;
    QTest::newRow("generic") << u"http://example.com/x"_s << SourceKind::generic << u"arrow.up.right.square"_s
                             << u"출처 열기"_s << true;
    // Only web addresses with a host reach the desktop's opener.
    QTest::newRow("javascript") << u"javascript:alert(1)"_s << SourceKind::generic << QString() << QString() << false;
    QTest::newRow("file") << u"file:///etc/passwd"_s << SourceKind::chat << QString() << QString() << false;
    QTest::newRow("no host") << u"abc"_s << SourceKind::jira << QString() << QString() << false;
}

void TestTodayTaskRows::doneSource()
{
    QFETCH(QString, url);
    QFETCH(SourceKind, kind);
    QFETCH(QString, symbol);
    QFETCH(QString, help);
    QFETCH(bool, opens);
    Fixture f;
    OpenedUrls catcher({u"http"_s, u"https"_s, u"file"_s, u"javascript"_s, u"ftp"_s});
    const auto task = f.add(u"일"_s);
    f.save();
    DoneRow row(*f.ops, task, 0, link(url, kind));
    QCOMPARE(!row.sourceButton()->isHidden(), opens);
    if (opens) {
        QCOMPARE(row.sourceButton()->systemImage(), symbol);
        QCOMPARE(row.sourceButton()->toolTip(), help);
    }
    row.sourceButton()->click();
    QCOMPARE(catcher.urls, opens ? QList<QUrl>{QUrl(url)} : QList<QUrl>());
    row.setInputs(task, 0, std::nullopt);
    QVERIFY(row.sourceButton()->isHidden());
}

QTEST_MAIN(TestTodayTaskRows)
#include "test_today_task_rows.moc"
