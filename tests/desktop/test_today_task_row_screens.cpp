// The dashboard's task rows under the desktop session: real drags of a
// member onto a representative (and onto its own row, and onto a member,
// which takes none), and screenshots of every row state light and dark.
// Set TAVIK_SCREENSHOT_DIR to keep them (default: /tmp/tavik-today-rows).
#include "desktop/RealDrag.h"
#include "TavikApp/State/EventIntakeController.h"
#include "desktop/ScreenshotDir.h"
#include "desktop/Screenshots.h"
#include "ui/TaskScreenFixture.h"

#include "TavikApp/Models/ActivitySessionModel.h"
#include "TavikApp/Models/ChatConversationModel.h"
#include "TavikApp/UI/Components/TavikPanel.h"
#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/UI/Components/TavikWallpaper.h"
#include "TavikApp/UI/Dashboard/DoneGroupRow.h"
#include "TavikApp/UI/Dashboard/DragChip.h"
#include "TavikApp/UI/Dashboard/TodoGroupRow.h"
#include "TavikApp/UI/Dashboard/TodoRow.h"

#include <QHBoxLayout>
#include <QMimeData>
#include <QSignalSpy>

using namespace Qt::StringLiterals;
using namespace RealDrag;
using namespace TaskScreenTest;
using Kind = TodayData::TaskSourceLink::Kind;

namespace {

// Two panels side by side: done groups left, to-do groups right.
struct Board
{
    Fixture f;
    QHash<QUuid, std::shared_ptr<ChatConversationModel>> chats;
    QWidget window;
    QVBoxLayout* done;
    QVBoxLayout* todo;

    Board()
    {
        auto* pair = new QHBoxLayout;
        pair->setSpacing(int(Theme::Layout::sectionSpacing));
        for (auto [title, symbol, column] :
             {std::tuple{u"오늘 한 일"_s, u"checkmark.circle.fill"_s, &done},
              std::tuple{u"오늘 해야 할 일"_s, u"list.bullet.clipboard"_s, &todo}}) {
            auto* body = new QWidget;
            *column = new QVBoxLayout(body);
            (*column)->setContentsMargins(0, 0, 0, 0);
            (*column)->setSpacing(int(Theme::Layout::rowCardSpacing));
            auto* panel = new TavikPanel(title, symbol, nullptr, body);
            panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            pair->addWidget(panel, 1, Qt::AlignTop);
        }
        auto* content = new QWidget;
        auto* outer = new QVBoxLayout(content);
        const int pad = int(Theme::Layout::screenPadding);
        outer->setContentsMargins(pad, pad, pad, pad);
        outer->addLayout(pair);
        outer->addStretch(1);
        auto* top = new QVBoxLayout(&window);
        top->setContentsMargins(0, 0, 0, 0);
        top->addWidget(tavikWallpaper(content, TavikWallpaper::Density::playful));
        window.resize(1280, 760);
        window.move(0, 0);
    }

    TodayData::TaskGroup group(const QString& rep, const QStringList& members)
    {
        TodayData::TaskGroup g;
        g.representative = f.add(rep);
        for (const QString& title : members)
            g.extras.append(f.add(title));
        return g;
    }

    DoneGroupRow* addDone(const TodayData::TaskGroup& g, const QHash<QUuid, double>& seconds = {})
    {
        auto* row = new DoneGroupRow(*f.ops, g, seconds);
        done->addWidget(row);
        return row;
    }

    TodoGroupRow* addTodo(const TodayData::TaskGroup& g, const QHash<QUuid, double>& seconds = {})
    {
        auto* row = new TodoGroupRow(
            *f.ops, g, seconds, [this](const QUuid& id) { return chats.value(id); }, f.state.intake().activeTaskId());
        todo->addWidget(row);
        return row;
    }

    bool show()
    {
        window.show();
        return Settle::framed(window);
    }
};

QPoint middle(QWidget* w)
{
    return w->rect().center();
}

} // namespace

class TestTodayTaskRowScreens : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        refuseLogUploads();
        QVERIFY(ScreenshotDir::open(m_dir, u"tavik-today-rows"_s));
        ScreenshotDir::useKoreanLocale();
    }
    void cleanupTestCase() { ScreenshotDir::resetLocale(); }
    void memberDraggedOntoRepresentative();
    void representativeOntoItself();
    void memberRowsTakeNoDrop();
    void escapeOverRepresentative();
    void rows();

private:
    QDir m_dir;
};

void TestTodayTaskRowScreens::memberDraggedOntoRepresentative()
{
    Board b;
    const auto from = b.group(u"회의록 정리"_s, {u"회의록 공유"_s});
    const auto onto = b.group(u"배포 준비"_s, {});
    b.f.save();
    DoneGroupRow* source = b.addDone(from);
    source->setExpanded(true);
    TodoGroupRow* target = b.addTodo(onto);
    QVERIFY(b.show());
    QSignalSpy merged(target, &TodayGroupRow::mergeRequested);
    QSignalSpy mergedOnSource(source, &TodayGroupRow::mergeRequested);
    QSignalSpy opened(source, &TodayGroupRow::openRequested);
    bool litDuring = false;
    QWidget* handle = source->extraRows().first()->textBlock();
    QVERIFY(dragFrom(handle, middle(handle), [&] {
        QTest::mouseMove(target->dropTarget(), middle(target->dropTarget()));
        litDuring = TestWait::until([&] { return target->dropTargeted(); });
        releaseOver(target->dropTarget(), middle(target->dropTarget()));
    }));
    QVERIFY(litDuring);
    QTRY_COMPARE(merged.size(), 1);
    QCOMPARE(merged.at(0).at(0).value<QUuid>(), from.extras.first()->id());
    QVERIFY(!target->dropTargeted());
    QCOMPARE(mergedOnSource.size(), 0);
    QCOMPARE(opened.size(), 0);
    // A plain click on the same block still opens, once the drag's own
    // leftovers have run.
    QVERIFY(Settle::posted());
    QTest::mouseClick(handle, Qt::LeftButton, {}, middle(handle));
    QCOMPARE(opened.size(), 1);
}

void TestTodayTaskRowScreens::representativeOntoItself()
{
    Board b;
    const auto g = b.group(u"혼자인 일"_s, {});
    b.f.save();
    TodoGroupRow* row = b.addTodo(g);
    QVERIFY(b.show());
    QSignalSpy merged(row, &TodayGroupRow::mergeRequested);
    QWidget* handle = row->representativeRow()->textBlock();
    QVERIFY(dragFrom(handle, QPoint(10, middle(handle).y()), [&] {
        releaseOver(row->dropTarget(), QPoint(row->dropTarget()->width() / 2, middle(row->dropTarget()).y()));
    }));
    QTRY_COMPARE(merged.size(), 1);
    QCOMPARE(merged.at(0).at(0).value<QUuid>(), g.representative->id());
}

void TestTodayTaskRowScreens::memberRowsTakeNoDrop()
{
    Board b;
    const auto from = b.group(u"보낼 일"_s, {});
    const auto onto = b.group(u"대표"_s, {u"멤버"_s});
    b.f.save();
    DoneGroupRow* source = b.addDone(from);
    DoneGroupRow* target = b.addDone(onto);
    target->setExpanded(true);
    QVERIFY(b.show());
    QSignalSpy merged(target, &TodayGroupRow::mergeRequested);
    QSignalSpy mergedOnSource(source, &TodayGroupRow::mergeRequested);
    QWidget* handle = source->representativeRow()->textBlock();
    TodayTaskRow* member = target->extraRows().first();
    // The drop, taken or not, is over once the drag returns.
    QVERIFY(dragFrom(handle, middle(handle), [&] { releaseOver(member, middle(member)); }));
    QCOMPARE(merged.size(), 0);
    QCOMPARE(mergedOnSource.size(), 0);
}

void TestTodayTaskRowScreens::escapeOverRepresentative()
{
    Board b;
    const auto from = b.group(u"보낼 일"_s, {});
    const auto onto = b.group(u"대표"_s, {});
    b.f.save();
    DoneGroupRow* source = b.addDone(from);
    TodoGroupRow* target = b.addTodo(onto);
    QVERIFY(b.show());
    QSignalSpy merged(target, &TodayGroupRow::mergeRequested);
    bool litDuring = false;
    QWidget* handle = source->representativeRow()->textBlock();
    QVERIFY(dragFrom(handle, middle(handle), [&] {
        QTest::mouseMove(target->dropTarget(), middle(target->dropTarget()) - QPoint(10, 0));
        QTest::mouseMove(target->dropTarget(), middle(target->dropTarget()));
        litDuring = TestWait::until([&] { return target->dropTargeted(); });
        QTest::keyClick(b.window.windowHandle(), Qt::Key_Escape);
    }));
    QVERIFY(litDuring);
    QTRY_VERIFY(!target->dropTargeted());
    QCOMPARE(merged.size(), 0);
    QVERIFY(Settle::pushes({&b.f.backend, &b.f.fakeAI}));
    QCOMPARE(b.f.taskRequests(), QStringList());
}

void TestTodayTaskRowScreens::rows()
{
    Board b;
    Fixture& f = b.f;
    // Done: completed (track off), completed and still active, open with time, a group folded out.
    const auto finished = b.group(u"계약서 서명 받기"_s, {});
    finished.representative->setIsCompleted(true);
    finished.representative->setCompletedAt(f.now().addSecs(-1800));
    auto stillActive = b.group(u"주간 보고서 초안 정리하고 팀 채널에 공유하기 — 제목이 길면 두 줄에서 잘립니다 계속 이어지는 "
                               u"긴 글"_s,
                               {});
    stillActive.representative->setIsCompleted(true);
    stillActive.representative->setCompletedAt(f.now().addSecs(-600));
    stillActive.source = TodayData::TaskSourceLink{QUrl(u"https://jira.example.com/browse/AB-12"_s), Kind::jira};
    auto worked = b.group(u"<b>디자인 리뷰</b> & 피드백 반영"_s, {u"리뷰 코멘트 정리"_s, u"시안 다시 보내기"_s});
    worked.source = TodayData::TaskSourceLink{QUrl(u"https://chat.example.com/room/3"_s), Kind::chat};
    worked.extras.last()->setIsCompleted(true);
    worked.extras.last()->setCompletedAt(f.now().addSecs(-300));
    auto comment = TaskCommentModel::make(u"고객사 피드백"_s);
    comment->setTask(worked.representative);
    f.context().insert(comment);
    // To-do: made by the AI from a chat, due in the past, active; a mail group.
    const auto fromChat = b.group(u"견적서 회신하기"_s, {});
    fromChat.representative->setDueDate(seoul(14, 18));
    auto chat = std::make_shared<ChatConversationModel>();
    chat->setTaskAutoGenerated(true);
    chat->setChatUrl(u"https://chat.example.com/room/9"_s);
    b.chats.insert(fromChat.representative->id(), chat);
    const auto tracking = b.group(u"분기 계획 검토"_s, {});
    tracking.representative->setDueDate(seoul(18, 10));
    auto mail = b.group(u"세금계산서 발행 요청"_s, {u"세금계산서 재발행"_s});
    mail.source = TodayData::TaskSourceLink{QUrl(u"https://mail.example.com/m/1"_s), Kind::email};
    const auto hovered = b.group(u"끌어다 놓을 대상"_s, {});
    f.save();
    f.state.intake().setActiveTask(tracking.representative->id());
    f.state.intake().setActiveTask(stillActive.representative->id());
    const QHash<QUuid, double> seconds{{stillActive.representative->id(), 5400},
                                       {worked.representative->id(), 1500},
                                       {worked.extras.first()->id(), 45},
                                       {fromChat.representative->id(), 30},
                                       {tracking.representative->id(), 3900}};
    b.addDone(finished, seconds);
    b.addDone(stillActive, seconds);
    b.addDone(worked, seconds)->setExpanded(true);
    b.addTodo(fromChat, seconds);
    auto* trackingRow = b.addTodo(tracking, seconds);
    trackingRow->setGroup(tracking, seconds, tracking.representative->id());
    b.addTodo(mail, seconds)->setExpanded(true);
    TodoGroupRow* target = b.addTodo(hovered, seconds);
    auto* chip = new DragChip(u"끌고 있는 태스크 제목 <i>그대로</i>"_s);
    b.todo->addWidget(chip, 0, Qt::AlignLeft);
    b.todo->addWidget(new DragChip(QString()), 0, Qt::AlignLeft);
    QVERIFY(b.show());
    // A drag of text hovering over the last representative lights it.
    QMimeData mime;
    mime.setText(UuidText::format(fromChat.representative->id()));
    QDragEnterEvent enter(middle(target->dropTarget()), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(target->dropTarget(), &enter);
    QVERIFY(target->dropTargeted());
    QVERIFY(Screenshots::shoot(b.window, m_dir, u"today-task-rows"_s));
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(target->dropTarget(), &leave);
    QVERIFY(!target->dropTargeted());
}

QTEST_MAIN(TestTodayTaskRowScreens)
#include "test_today_task_row_screens.moc"
