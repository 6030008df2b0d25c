// Each sheet is a window of its own on this desktop: the window manager
// lists it under its title (the X window's _NET_WM_NAME), never empty or the
// program's name. The task sheet follows its task's title, without the
// controls that reorder text.
#include "AppProcess.h"
#include "ui/TaskScreenFixture.h"

#include "TavikApp/Models/MemoModel.h"
#include "TavikApp/UI/Dashboard/DailySummarySheet.h"
#include "TavikApp/UI/Dashboard/TodayTaskDetailSheet.h"
#include "TavikApp/UI/Memo/MemoEditorSheet.h"
#include "TavikApp/UI/Tasks/NaturalTaskAddSheet.h"

#include <QDialog>
#include <QLineEdit>

using namespace Qt::StringLiterals;
using namespace TaskScreenTest;

namespace {

QString shownTitle(const QWidget& window)
{
    return XWindows::title(QString::number(window.winId()));
}

} // namespace

class TestSheetTitles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { refuseLogUploads(); }
    void sheets();
};

void TestSheetTitles::sheets()
{
    Fixture f;
    const auto task = f.add(u"분기 보고서 정리"_s);
    auto memo = MemoModel::make(u"메모"_s, u"본문"_s, std::nullopt, std::nullopt);
    f.context().insert(memo);
    f.save();
    QWidget window;
    window.setWindowTitle(u"모르반 앱"_s);
    window.resize(1000, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, TestWait::eventuallyMs));

    const auto check = [&](QDialog* sheet, const QString& title) {
        sheet->open();
        QVERIFY(QTest::qWaitForWindowExposed(sheet, TestWait::eventuallyMs));
        QCOMPARE(sheet->windowTitle(), title);
        QTRY_COMPARE(shownTitle(*sheet), title);
    };
    auto* add = NaturalTaskAddSheet::present(f.state, &window);
    check(add, u"할 일 추가"_s);
    add->close();

    MemoEditorSheet created(f.context(), nullptr, f.api, &window);
    check(&created, u"새 메모"_s);
    created.close();
    MemoEditorSheet edited(f.context(), memo, f.api, &window);
    check(&edited, u"메모 수정"_s);
    edited.close();

    DailySummarySheet summary(f.state, &window);
    check(&summary, u"오늘 업무 보고"_s);
    summary.close();

    TodayTaskDetailSheet detail(f.context(), task, {}, f.api, &window);
    check(&detail, u"분기 보고서 정리"_s);
    // Renamed in the sheet: the window follows; an empty title names the kind.
    detail.titleField()->setText(QString());
    QTest::keyClicks(detail.titleField(), u"Q4"_s);
    QTRY_COMPARE(shownTitle(detail), u"Q4"_s);
    detail.titleField()->selectAll();
    QTest::keyClick(detail.titleField(), Qt::Key_Delete);
    QTRY_COMPARE(shownTitle(detail), u"할 일"_s);
    detail.close();

    // A title from outside (a chat, a Jira issue) cannot reorder what the
    // desktop lists; the editor keeps it as stored.
    const auto spoofed = f.add(u"invoice\u202Efdp.sh"_s);
    TodayTaskDetailSheet outside(f.context(), spoofed, {}, f.api, &window);
    check(&outside, u"invoicefdp.sh"_s);
    QCOMPARE(outside.titleField()->text(), u"invoice\u202Efdp.sh"_s);
    outside.close();
}

QTEST_MAIN(TestSheetTitles)
#include "test_sheet_titles.moc"
