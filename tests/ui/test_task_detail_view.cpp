// The detail pane: what it sends (nothing on showing, one PUT per change,
// the last keystroke kept when answers come out of order), the bucket
// actions, the estimate in hours, and the tracked time per domain.
#include "TaskListFixture.h"

#include "TavikApp/UI/Components/TavikBadge.h"
#include "TavikApp/UI/Components/ThemeController.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikPillButton.h"
#include "TavikApp/UI/Tasks/TaskDetailView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>

using namespace Qt::StringLiterals;
using namespace TaskScreenTest;
using namespace TaskListTest;

namespace {

struct Pane
{
    Fixture& f;
    QList<std::shared_ptr<ActivitySessionModel>> sessions;
    TaskDetailView view;

    explicit Pane(Fixture& fixture) : f(fixture), view(*f.ops, [this] { return sessions; })
    {
        view.resize(600, 800);
        view.show();
    }
};

QString sentTitle(const TestBackend::Request& r)
{
    return QJsonDocument::fromJson(r.body).object().value(u"title"_s).toString();
}

} // namespace

class TestTaskDetailView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { refuseLogUploads(); }
    void showingSendsNothing();
    void oneKeystrokeOneSave();
    void lastKeystrokeWins();
    void failedSaveStillPushes();
    void actions_data();
    void actions();
    void estimate_data();
    void estimate();
    void clearedMemoAndTitle();
    void priorityOutsideTheList();
    void trackedTime();
    void memoFollowsAppearance();
};

void TestTaskDetailView::showingSendsNothing()
{
    Fixture f;
    const auto task = f.add(u"보기만"_s, seoul(16, 12));
    task->setNotes(u"메모"_s);
    task->setEstimatedDuration(3600);
    f.save();
    Pane p(f);
    p.view.setTask(task);
    QCOMPARE(p.view.titleField()->text(), u"보기만"_s);
    QCOMPARE(p.view.memoField()->toPlainText(), u"메모"_s);
    QVERIFY(p.view.dueSwitch()->isChecked());
    f.settle();
    QCOMPARE(f.taskRequests(), QStringList());
    QVERIFY(!f.context().hasChanges());
}

void TestTaskDetailView::oneKeystrokeOneSave()
{
    Fixture f;
    const auto task = f.add(u"제목"_s);
    f.save();
    Pane p(f);
    p.view.setTask(task);
    QTest::keyClick(p.view.titleField(), Qt::Key_X);
    QCOMPARE(f.stored(task->id(), u"title"_s), u"제목x"_s);
    QTRY_COMPARE(f.taskRequests(), QStringList{u"PUT /api/tasks/"_s + UuidText::format(task->id())});
    f.settle();
    QCOMPARE(f.taskRequests().size(), 1);
}

void TestTaskDetailView::lastKeystrokeWins()
{
    Fixture f;
    const auto task = f.add(QString());
    f.save();
    Pane p(f);
    p.view.setTask(task);
    f.backend.enqueue({.body = BackendFixtures::bytes(u"TaskPayload"_s), .delayMs = 400});
    QTest::keyClicks(p.view.titleField(), u"abc"_s);
    f.settle();
    QTRY_COMPARE(f.taskRequests().size(), 3);
    QList<TestBackend::Request> puts;
    for (const auto& r : f.backend.requests())
        if (r.method == "PUT")
            puts.append(r);
    QCOMPARE(sentTitle(puts.first()), u"a"_s);
    QCOMPARE(sentTitle(puts.last()), u"abc"_s);
    QCOMPARE(f.stored(task->id(), u"title"_s), u"abc"_s);
}

void TestTaskDetailView::failedSaveStillPushes()
{
    Fixture f;
    const auto task = f.add(u"t"_s);
    f.save();
    Pane p(f);
    p.view.setTask(task);
    f.refuseTaskWrites();
    QTest::keyClick(p.view.titleField(), Qt::Key_X);
    QTRY_COMPARE(f.taskRequests().size(), 1);
    QCOMPARE(sentTitle(f.backend.requests().last()), u"tx"_s);
    QCOMPARE(f.stored(task->id(), u"title"_s), u"t"_s);
    QCOMPARE(logLines(u"TaskOperations"_s).size(), 1);
    f.allowTaskWrites();
    QTest::keyClick(p.view.titleField(), Qt::Key_Y);
    QTRY_COMPARE(f.taskRequests().size(), 2);
    QCOMPARE(sentTitle(f.backend.requests().last()), u"txy"_s);
    QCOMPARE(f.stored(task->id(), u"title"_s), u"txy"_s);
}

void TestTaskDetailView::actions_data()
{
    QTest::addColumn<QString>("bucket");
    QTest::addColumn<bool>("dated");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("storedBucket");
    QTest::addColumn<bool>("storedDated");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("button");
    QTest::newRow("someday, dated: 언젠가로 keeps the bucket")
        << u"someday"_s << true << u"move"_s << u"someday"_s << false << u"언젠가 할 일"_s << u"오늘로"_s;
    QTest::newRow("someday, undated: 오늘로") << u"someday"_s << false << u"move"_s << u"today"_s << false
                                              << u"오늘 할 일"_s << u"언젠가로"_s;
    QTest::newRow("someday, dated: switch off") << u"someday"_s << true << u"off"_s << u"today"_s << false
                                                << u"오늘 할 일"_s << u"언젠가로"_s;
    QTest::newRow("today: switch on") << u"today"_s << false << u"on"_s << u"today"_s << true
                                      << u"일정 있는 할 일"_s << u"언젠가로"_s;
    QTest::newRow("scheduled: a picked date") << u"scheduled"_s << true << u"date"_s << u"today"_s << true
                                              << u"일정 있는 할 일"_s << u"언젠가로"_s;
}

void TestTaskDetailView::actions()
{
    QFETCH(QString, bucket);
    QFETCH(bool, dated);
    QFETCH(QString, action);
    QFETCH(QString, storedBucket);
    QFETCH(bool, storedDated);
    QFETCH(QString, label);
    QFETCH(QString, button);
    Fixture f;
    const QDateTime due = seoul(17, 14, 30);
    const auto task = f.add(u"t"_s, dated ? std::optional(due) : std::nullopt, false, bucket);
    f.save();
    Pane p(f);
    p.view.setTask(task);
    if (action == u"move"_s)
        p.view.moveButton()->click();
    else if (action == u"off"_s || action == u"on"_s)
        p.view.dueSwitch()->click();
    else
        p.view.dateField()->setDate(QDate(2026, 12, 18));
    QCOMPARE(f.stored(task->id(), u"planningBucketRaw"_s), storedBucket);
    QCOMPARE(task->dueDate().has_value(), storedDated);
    QCOMPARE(p.view.bucketBadge()->text(), label);
    QCOMPARE(p.view.moveButton()->text(), button);
    QCOMPARE(p.view.dateField()->isVisibleTo(&p.view), storedDated);
    if (action == u"on"_s)
        QCOMPARE(task->dueDate(), std::optional(f.now()));
    if (action == u"date"_s) // the day changes, the time of day stays
        QCOMPARE(task->dueDate(), std::optional(seoul(18, 14, 30)));
    QTRY_VERIFY(!f.taskRequests().isEmpty());
}

void TestTaskDetailView::estimate_data()
{
    QTest::addColumn<QString>("entered");
    QTest::addColumn<std::optional<double>>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("1.5") << u"1.5"_s << std::optional(5400.0) << u"1.5"_s;
    QTest::newRow("0") << u"0"_s << std::optional<double>() << u"0"_s;
    QTest::newRow("-1") << u"-1"_s << std::optional<double>() << u"0"_s;
    QTest::newRow("abc") << u"abc"_s << std::optional<double>() << u"0"_s;
    QTest::newRow("1e306: seconds not finite") << u"1e306"_s << std::optional<double>() << u"0"_s;
    QTest::newRow("inf") << u"inf"_s << std::optional<double>() << u"0"_s;
}

void TestTaskDetailView::estimate()
{
    QFETCH(QString, entered);
    QFETCH(std::optional<double>, stored);
    QFETCH(QString, shown);
    Fixture f;
    const auto task = f.add(u"t"_s);
    task->setEstimatedDuration(7200);
    f.save();
    Pane p(f);
    p.view.setTask(task);
    QCOMPARE(p.view.hoursField()->text(), u"2"_s);
    QCOMPARE(p.view.hoursField()->width(), 60);
    p.view.hoursField()->setFocus();
    p.view.hoursField()->selectAll();
    QTest::keyClicks(p.view.hoursField(), entered);
    QTest::keyClick(p.view.hoursField(), Qt::Key_Return);
    QCOMPARE(task->estimatedDuration(), stored);
    QCOMPARE(f.stored(task->id(), u"estimatedDuration"_s), stored ? QString::number(*stored, 'f', 1) : u"NULL"_s);
    QCOMPARE(p.view.hoursField()->text(), shown);
    QTRY_VERIFY(!f.backend.requests().isEmpty());
    f.settle();
    const auto& requests = f.backend.requests();
    const QJsonValue sent = QJsonDocument::fromJson(requests.last().body).object().value(u"estimatedDuration"_s);
    QVERIFY2(stored ? sent.toDouble() == *stored : sent.isNull() || sent.isUndefined(), requests.last().body.constData());
}

void TestTaskDetailView::clearedMemoAndTitle()
{
    Fixture f;
    const auto task = f.add(u"t"_s);
    task->setNotes(u"n"_s);
    f.save();
    Pane p(f);
    p.view.setTask(task);
    p.view.memoField()->selectAll();
    QTest::keyClick(p.view.memoField(), Qt::Key_Backspace);
    QCOMPARE(f.stored(task->id(), u"notes"_s), u"NULL"_s);
    p.view.titleField()->selectAll();
    QTest::keyClick(p.view.titleField(), Qt::Key_Backspace);
    QCOMPARE(f.stored(task->id(), u"title"_s), QString());
    QTRY_COMPARE(f.taskRequests().size(), 2);
}

void TestTaskDetailView::priorityOutsideTheList()
{
    Fixture f;
    const auto task = f.add(u"t"_s);
    task->setPriorityRaw(7);
    f.save();
    Pane p(f);
    p.view.setTask(task);
    QCOMPARE(p.view.priorityField()->currentIndex(), -1);
    QCOMPARE(p.view.priorityField()->count(), 4);
    QCOMPARE(p.view.priorityField()->itemText(3), u"높음"_s);
    p.view.priorityField()->activated(2);
    QCOMPARE(f.stored(task->id(), u"priorityRaw"_s), u"2"_s);
}

void TestTaskDetailView::trackedTime()
{
    Fixture f;
    const auto task = f.add(u"t"_s);
    f.save();
    Pane p(f);
    p.view.setTask(task);
    QCOMPARE(p.view.totalLabel()->text(), u"0m"_s);
    QVERIFY(p.view.domainRows().isEmpty());
    const QDateTime t = f.now().addSecs(-20000);
    p.sessions = {session(task->id(), t, 1800, u"a.com"_s),
                  session(task->id(), t.addSecs(1200), 1800, u"a.com"_s), // ten minutes overlap
                  session(task->id(), t.addSecs(5000), 600, std::nullopt),
                  session(task->id(), t.addSecs(7000), 300, QString()),
                  session(task->id(), t.addSecs(9000), 120, u"<b>d</b>"_s),
                  session(QUuid::createUuid(), t, 9000, u"b.com"_s),
                  session(std::nullopt, t, 9000, u"c.com"_s)};
    p.view.refreshTracked();
    const QList<QPair<QString, double>> expected{
        {u"a.com"_s, 3600}, {u"(none)"_s, 600}, {QString(), 300}, {u"<b>d</b>"_s, 120}};
    QCOMPARE(p.view.domainRows(), expected);
    // The total counts the overlap once: less than the rows' sum.
    QCOMPARE(p.view.totalSeconds(), 3000.0 + 600 + 300 + 120);
    QCOMPARE(p.view.totalLabel()->text(), u"1h 7m"_s);
    QStringList names;
    for (auto* label : p.view.findChildren<TavikLabel*>(u"domain"_s)) {
        names.append(label->text());
        QCOMPARE(label->textFormat(), Qt::PlainText);
    }
    QCOMPARE(names, (QStringList{u"a.com"_s, u"(none)"_s, QString(), u"<b>d</b>"_s}));
}

// A pane made in light, then turned dark: the memo's field and text turn with
// it (it kept a light field before).
void TestTaskDetailView::memoFollowsAppearance()
{
    Fixture f;
    ThemeController::shared().setThemeMode(u"light"_s);
    Pane p(f);
    p.view.setTask(f.add(u"메모 있는 일"_s));
    ThemeController::shared().setThemeMode(u"dark"_s);
    QPlainTextEdit* memo = p.view.memoField();
    const QImage shot = memo->grab().toImage();
    const QColor field = shot.pixelColor(shot.width() / 2, shot.height() / 2);
    const QColor text = memo->palette().color(QPalette::Text);
    ThemeController::shared().setThemeMode(u"light"_s);
    QVERIFY2(field.lightness() < 110, qPrintable(field.name()));
    QVERIFY2(text.lightness() > 150, qPrintable(text.name()));
}

QTEST_MAIN(TestTaskDetailView)
#include "test_task_detail_view.moc"
