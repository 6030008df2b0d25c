// The comments popover: the add button and its shortcuts against blank
// drafts, what an add stores and shows, the time text, deletion, and a
// long list that scrolls inside its fixed height, colours after a change of
// appearance.
#include "TaskListFixture.h"

#include "TavikApp/UI/Tasks/TaskCommentsPopover.h"
#include "TavikApp/UI/Components/ThemeController.h"
#include "TavikApp/UI/Components/TavikBadge.h"
#include "TavikApp/UI/Components/TavikIconButton.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikPillButton.h"

#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>

using namespace Qt::StringLiterals;
using namespace TaskScreenTest;
using namespace TaskListTest;

namespace {

struct Popover
{
    Fixture& f;
    std::shared_ptr<TaskModel> task;
    QPointer<TaskCommentsPopover> view;

    explicit Popover(Fixture& fixture, int comments = 0) : f(fixture)
    {
        task = f.add(u"코멘트 달 일"_s);
        for (int i = 0; i < comments; ++i) {
            auto c = TaskCommentModel::make(u"코멘트 %1"_s.arg(i), f.now().addSecs(-60 * (i + 1)));
            c->setTask(task);
            f.context().insert(c);
        }
        f.save();
        view = TaskCommentsPopover::present(*f.ops, task, QRect(900, 300, 28, 28), nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(view.data()));
    }
    ~Popover() { delete view; }
    qint64 storedCount() const
    {
        return SqliteShell::query(f.storePath, u"SELECT count(*) FROM TaskCommentModel"_s).toLongLong();
    }
};

} // namespace

class TestTaskCommentsPopover : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { refuseLogUploads(); }
    void blankDraftAddsNothing_data();
    void blankDraftAddsNothing();
    void addStoresTrimmedAndShowsFirst_data();
    void addStoresTrimmedAndShowsFirst();
    void timestamp();
    void deleteAtOnce();
    void manyCommentsScroll();
    void plainText();
    void followsAppearance();
};

void TestTaskCommentsPopover::blankDraftAddsNothing_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Ctrl+Return") << int(Qt::Key_Return);
    QTest::newRow("Ctrl+Enter") << int(Qt::Key_Enter);
}

void TestTaskCommentsPopover::blankDraftAddsNothing()
{
    QFETCH(int, key);
    Fixture f;
    Popover p(f);
    QCOMPARE(QApplication::focusWidget(), p.view->editor()); // focused on show
    QCOMPARE(p.view->emptyLabel()->text(), TaskCommentsPopover::emptyText);
    QVERIFY(p.view->emptyLabel()->isVisible());
    QVERIFY(!p.view->list()->isVisible());
    p.view->editor()->setPlainText(u"  \n\t \n"_s);
    QVERIFY(!p.view->addButton()->isEnabled());
    QTest::keyClick(p.view->editor(), Qt::Key(key), Qt::ControlModifier);
    QCOMPARE(p.storedCount(), 0);
    QCOMPARE(p.view->editor()->toPlainText(), u"  \n\t \n"_s); // the blanks stay
    p.view->editor()->setPlainText(u"x"_s);
    QVERIFY(p.view->addButton()->isEnabled());
    QTest::keyClick(p.view->editor(), Qt::Key(key), Qt::ControlModifier);
    QCOMPARE(p.storedCount(), 1);
}

void TestTaskCommentsPopover::addStoresTrimmedAndShowsFirst_data()
{
    QTest::addColumn<bool>("byButton");
    QTest::newRow("button") << true;
    QTest::newRow("shortcut") << false;
}

void TestTaskCommentsPopover::addStoresTrimmedAndShowsFirst()
{
    QFETCH(bool, byButton);
    Fixture f;
    Popover p(f, 2);
    QCOMPARE(p.view->countBadge()->text(), u"2개"_s);
    p.view->editor()->setPlainText(u"\n\n  첫 줄\n\n둘째 줄  \n\n"_s);
    if (byButton)
        QTest::mouseClick(p.view->addButton(), Qt::LeftButton);
    else
        QTest::keyClick(p.view->editor(), Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(SqliteShell::query(f.storePath, u"SELECT text FROM TaskCommentModel ORDER BY createdAt DESC LIMIT 1"_s),
             u"첫 줄\n\n둘째 줄"_s);
    QCOMPARE(p.view->editor()->toPlainText(), QString());
    QCOMPARE(QApplication::focusWidget(), p.view->editor());
    QCOMPARE(p.view->listedTexts().first(), u"첫 줄\n\n둘째 줄"_s);
    QCOMPARE(p.view->countBadge()->text(), u"3개"_s);
    f.settle();
    QCOMPARE(f.backend.requests().size(), 0); // comments stay local
}

void TestTaskCommentsPopover::timestamp()
{
    Fixture f; // in Seoul
    QCOMPARE(TaskCommentsPopover::timestamp(QDateTime(QDate(2026, 1, 5), QTime(0, 7), QTimeZone::utc())),
             u"1/5 09:07"_s);
    Popover p(f);
    auto early = TaskCommentModel::make(u"먼저"_s, seoul(15, 9, 30).addSecs(5));
    auto late = TaskCommentModel::make(u"나중"_s, seoul(15, 9, 30).addSecs(40));
    for (const auto& c : {early, late}) {
        c->setTask(p.task);
        f.context().insert(c);
    }
    f.save();
    QTRY_COMPARE(p.view->listedTexts(), (QStringList{u"나중"_s, u"먼저"_s}));
    QCOMPARE(p.view->listedTimestamps(), (QStringList{u"12/15 09:30"_s, u"12/15 09:30"_s}));
}

void TestTaskCommentsPopover::deleteAtOnce()
{
    Fixture f;
    Popover p(f, 2);
    const auto buttons = p.view->list()->widget()->findChildren<TavikIconButton*>(u"deleteComment"_s);
    QCOMPARE(buttons.size(), 2);
    QCOMPARE(buttons.first()->toolTip(), u"코멘트 삭제"_s);
    buttons.first()->click();
    QTRY_COMPARE(p.view->listedTexts(), QStringList{u"코멘트 1"_s});
    QCOMPARE(p.storedCount(), 1);
    QCOMPARE(p.view->countBadge()->text(), u"1개"_s);
    f.settle();
    QCOMPARE(f.backend.requests().size(), 0);
}

void TestTaskCommentsPopover::manyCommentsScroll()
{
    Fixture f;
    Popover p(f, 1);
    const int oneHeight = p.view->height();
    for (int i = 0; i < 29; ++i) {
        auto c = TaskCommentModel::make(u"더 %1"_s.arg(i), f.now().addSecs(i));
        c->setTask(p.task);
        f.context().insert(c);
    }
    f.save();
    QTRY_COMPARE(p.view->listedTexts().size(), 30);
    QCOMPARE(p.view->list()->maximumHeight(), TaskCommentsPopover::listMaxHeight);
    QTRY_COMPARE(p.view->list()->height(), TaskCommentsPopover::listMaxHeight);
    QVERIFY(p.view->list()->verticalScrollBar()->maximum() > 0);
    QVERIFY(p.view->height() <= oneHeight + TaskCommentsPopover::listMaxHeight);
    QCOMPARE(p.view->width(), TaskCommentsPopover::popoverWidth);
}

void TestTaskCommentsPopover::plainText()
{
    Fixture f;
    Popover p(f);
    p.view->editor()->setPlainText(u"<b>x</b>"_s);
    p.view->addComment();
    auto* text = p.view->list()->widget()->findChild<TavikLabel*>(u"commentText"_s);
    QVERIFY(text);
    QCOMPARE(text->textFormat(), Qt::PlainText);
    QCOMPARE(text->text(), u"<b>x</b>"_s);
}

// A popover open while the appearance turns dark: its surface and the list
// beneath the comments turn dark too (the list stayed white before).
void TestTaskCommentsPopover::followsAppearance()
{
    Fixture f;
    ThemeController::shared().setThemeMode(u"light"_s);
    Popover p(f, 1);
    ThemeController::shared().setThemeMode(u"dark"_s);
    const QColor surface = Theme::surface.current();
    const QImage shot = p.view->grab().toImage();
    ThemeController::shared().setThemeMode(u"light"_s);
    QVERIFY(surface != Theme::surface.current());
    const QRect list = p.view->list()->geometry();
    const qreal ratio = shot.devicePixelRatio();
    QCOMPARE(shot.pixelColor(QPoint(2, 2) * ratio).rgb(), surface.rgb());
    QCOMPARE(shot.pixelColor((list.bottomLeft() + QPoint(1, -1)) * ratio).rgb(), surface.rgb());
}

QTEST_MAIN(TestTaskCommentsPopover)
#include "test_task_comments_popover.moc"
