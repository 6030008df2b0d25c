// Every date a screen shows, date edits included, is written in Korean
// whatever locale the program runs in (LANG=C.UTF-8, en_US): task rows and
// cards, the detail pane and sheet, the memo editor, comments, notifications.
#include "TaskScreenFixture.h"

#include "TavikApp/Models/MemoModel.h"
#include "TavikApp/UI/Tasks/TaskCommentsPopover.h"
#include "TavikApp/UI/Dashboard/TodayTaskDetailSheet.h"
#include "TavikApp/UI/Dashboard/TodoRow.h"
#include "TavikApp/UI/Memo/MemoEditorSheet.h"
#include "TavikApp/UI/Memo/MemoListView.h"
#include "TavikApp/UI/Notifications/NotificationCenterView.h"
#include "TavikApp/UI/Tasks/TaskDetailView.h"
#include "TavikApp/UI/Tasks/TaskKanbanView.h"
#include "TavikApp/UI/Tasks/TaskRow.h"
#include "TavikApp/State/Tasks/TaskSelection.h"

#include <QDateEdit>
#include <QDateTimeEdit>

using namespace Qt::StringLiterals;
using namespace TaskScreenTest;

class TestDateForms : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { refuseLogUploads(); }
    void cleanup() { QLocale::setDefault(QLocale::c()); }
    void koreanWhateverTheLocale_data();
    void koreanWhateverTheLocale();
};

void TestDateForms::koreanWhateverTheLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::newRow("C.UTF-8") << u"C"_s;
    QTest::newRow("en_US") << u"en_US"_s;
    QTest::newRow("ko_KR") << u"ko_KR"_s;
}

void TestDateForms::koreanWhateverTheLocale()
{
    QFETCH(QString, locale);
    QLocale::setDefault(QLocale(locale));
    Fixture f; // Seoul
    const QDateTime due = seoul(15, 14, 30);
    const auto task = f.add(u"마감 있는 일"_s, due);
    f.save();
    const QString day = u"2026년 12월 15일"_s;

    TodoRow row(*f.ops, task, 0, false, std::nullopt, false);
    QCOMPARE(row.dueText(), std::optional(day));

    QString meta;
    for (const TaskRow::Item& item : TaskRow::layout(QRectF(0, 0, 700, 52), *task, {}))
        if (item.element == TaskRow::Element::meta)
            meta = item.label;
    QCOMPARE(meta, day);

    TaskSelection selection;
    TaskKanbanView board(*f.ops, selection);
    QCOMPARE(board.cardOf(*task).dateText, day);

    TaskDetailView pane(*f.ops, [] { return TaskDetailView::Sessions(); });
    pane.setTask(task);
    QCOMPARE(pane.dateField()->text(), day);

    TodayTaskDetailSheet sheet(f.context(), task, {}, f.api);
    QCOMPARE(sheet.dateField()->text(), day);

    auto memo = MemoModel::make(u"메모"_s, u"본문"_s, due, due);
    f.context().insert(memo);
    f.save();
    MemoEditorSheet editor(f.context(), memo, f.api);
    editor.show();
    QCOMPARE(editor.datePicker()->text(), day);
    QCOMPARE(editor.targetPicker()->text(), day + u" 14:30"_s);
    editor.close();

    QCOMPARE(TaskCommentsPopover::timestamp(due), u"12/15 14:30"_s);
    QCOMPARE(NotificationRow::timeText(due), u"12-15 14:30"_s);
    QCOMPARE(MemoRow::dateText(due), u"2026-12-15"_s);
}

QTEST_MAIN(TestDateForms)
#include "test_date_forms.moc"
