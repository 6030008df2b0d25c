// The chat review screen over a real store file: the list and its
// selection as captures move and delete records, the detail's header,
// topics and snippets, the link menu and the open button.
#include "ReviewSeeds.h"
#include "support/OpenedUrls.h"
#include "support/SqliteShell.h"
#include "TavikApp/UI/Activity/ChatDetailView.h"
#include "TavikApp/UI/Activity/ChatListModel.h"
#include "TavikApp/UI/Activity/ChatRow.h"
#include "TavikApp/UI/Activity/ChatsView.h"
#include "TavikApp/UI/Components/TavikBadge.h"
#include "TavikApp/UI/Components/TavikHeroBanner.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikPanel.h"
#include "TavikApp/UI/Components/TavikPillButton.h"
#include "TavikAppCore/Support/UuidText.h"

#include <QApplication>
#include <QListView>
#include <QMenu>
#include <QSplitter>
#include <QStackedWidget>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QDateTime utc(int d, int h, int mi = 0)
{
    return QDateTime(QDate(2026, 12, d), QTime(h, mi), Qt::UTC);
}

void showAndSettle(QWidget& view)
{
    view.resize(1100, 760);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCoreApplication::processEvents();
}

void select(ChatsView& view, const std::shared_ptr<ChatConversationModel>& chat)
{
    const int row = view.model()->rowOfPk(chat->persistentId());
    QVERIFY(row >= 0);
    view.list()->selectionModel()->select(view.model()->index(row), QItemSelectionModel::ClearAndSelect);
    QCOMPARE(view.selected(), std::optional<qint64>(chat->persistentId()));
}

QStringList menuTexts(QMenu* menu)
{
    QStringList out;
    for (const QAction* action : menu->actions())
        out.append(action->text());
    return out;
}

QAction* menuItem(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

} // namespace

class TestChatsView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void header_data();
    void header();
    void selectionFollowsTheRecord();
    void deletingTheSelectedConversationEmptiesTheDetail();
    void latestSnippets();
    void topics();
    void linkRelinkUnlink();
    void withoutOpenTasksOnlyUnlink();
    void openButton_data();
    void openButton();
    void markupIsLiteral();
    void layout();
};

void TestChatsView::header_data()
{
    QTest::addColumn<std::optional<QString>>("room");
    QTest::addColumn<QStringList>("participants");
    QTest::addColumn<qint64>("messages");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("participantLine");
    QTest::addColumn<QString>("badge");
    QTest::newRow("direct message") << std::optional<QString>() << QStringList{u"A"_s, u"B"_s} << qint64(1)
                                    << u"Direct message"_s << u"A, B"_s << u"1 messages"_s;
    QTest::newRow("empty room name") << std::optional(QString()) << QStringList{} << qint64(0) << QString() << QString()
                                     << u"0 messages"_s;
    QTest::newRow("room") << std::optional(u"Design"_s) << QStringList{u"Kim"_s} << qint64(12) << u"Design"_s
                          << u"Kim"_s << u"12 messages"_s;
}

void TestChatsView::header()
{
    QFETCH(std::optional<QString>, room);
    QFETCH(QStringList, participants);
    QFETCH(qint64, messages);
    QFETCH(QString, title);
    QFETCH(QString, participantLine);
    seeds::Store s;
    const auto chat = seeds::chat(s.context, room, participants, utc(15, 8), messages);
    s.save();
    ChatsView view(s.context);
    showAndSettle(view);
    QCOMPARE(view.model()->index(0).data(ChatListModel::TitleRole).toString(), title);
    QCOMPARE(view.model()->index(0).data(ChatListModel::ParticipantsRole).toString(), participantLine);
    select(view, chat);
    ChatDetailView* detail = view.detail();
    QCOMPARE(view.detailSide()->currentWidget(), detail);
    QCOMPARE(detail->banner()->titleLabel()->text(), title);
    QCOMPARE(detail->banner()->subtitleLabel()->text(), participantLine);
    QTEST(detail->messagesBadge()->text(), "badge");
}

void TestChatsView::selectionFollowsTheRecord()
{
    seeds::Store s;
    const auto first = seeds::chat(s.context, u"first"_s, {}, utc(15, 9));
    const auto second = seeds::chat(s.context, u"second"_s, {}, utc(15, 8));
    const auto third = seeds::chat(s.context, u"third"_s, {}, utc(15, 7));
    s.save();
    ChatsView view(s.context);
    showAndSettle(view);
    select(view, second);

    // Another conversation is updated by a capture: it moves to the top.
    RecordContext capture(*s.store);
    auto moved = std::static_pointer_cast<ChatConversationModel>(
        capture.recordWithId(ChatConversationModel::description(), third->persistentId()));
    moved->setLastMessageAt(utc(15, 10));
    QVERIFY(capture.save());
    QCOMPARE(view.model()->index(0).data(ChatListModel::TitleRole).toString(), u"third"_s);
    QCOMPARE(view.selected(), std::optional<qint64>(second->persistentId()));
    const QModelIndexList rows = view.list()->selectionModel()->selectedRows();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().data(ChatListModel::TitleRole).toString(), u"second"_s);
    QCOMPARE(view.detail()->chat(), second);

    // The selected one moves too: it stays selected.
    auto selected = std::static_pointer_cast<ChatConversationModel>(
        capture.recordWithId(ChatConversationModel::description(), second->persistentId()));
    selected->setLastMessageAt(utc(15, 11));
    selected->setMessageCount(4);
    QVERIFY(capture.save());
    QCOMPARE(view.model()->index(0).data(ChatListModel::TitleRole).toString(), u"second"_s);
    QCOMPARE(view.list()->selectionModel()->selectedRows().first().row(), 0);
    QTRY_COMPARE(view.detail()->messagesBadge()->text(), u"4 messages"_s);
    Q_UNUSED(first);
}

void TestChatsView::deletingTheSelectedConversationEmptiesTheDetail()
{
    seeds::Store s;
    const auto kept = seeds::chat(s.context, u"kept"_s, {}, utc(15, 9));
    const auto gone = seeds::chat(s.context, u"gone"_s, {u"A"_s}, utc(15, 8));
    for (int i = 0; i < 3; ++i)
        seeds::snippet(s.context, gone, u"A"_s, utc(15, 8, i), u"hello %1"_s.arg(i));
    s.save();
    ChatsView view(s.context);
    showAndSettle(view);
    select(view, gone);
    QCOMPARE(view.detail()->snippetCards().size(), 3);

    // The retention sweep deletes it from its own context.
    RecordContext sweep(*s.store);
    sweep.remove(sweep.recordWithId(ChatConversationModel::description(), gone->persistentId()));
    QVERIFY(sweep.save());
    QCOMPARE(view.selected(), std::nullopt);
    QCOMPARE(view.detailSide()->currentWidget(), view.emptyState());
    QVERIFY(view.list()->selectionModel()->selectedRows().isEmpty());
    QCOMPARE(view.detail()->chat(), nullptr);
    QCOMPARE(view.model()->rowCount(), 1);
    // Drawn and run on after the deletion (ASan watches).
    QCoreApplication::processEvents();
    QVERIFY(!view.grab().isNull());
    select(view, kept);
    QCOMPARE(view.detail()->snippetCards().size(), 0);
}

void TestChatsView::latestSnippets()
{
    seeds::Store s;
    const auto chat = seeds::chat(s.context, u"room"_s, {}, utc(15, 9));
    for (int i = 0; i < 51; ++i)
        seeds::snippet(s.context, chat, u"A"_s, utc(14, 8).addSecs(60 * i), u"m%1"_s.arg(i));
    s.save();
    ChatsView view(s.context);
    showAndSettle(view);
    select(view, chat);
    ChatDetailView& detail = *view.detail();
    QCOMPARE(detail.snippets().size(), 50);
    QCOMPARE(detail.snippetCards().size(), 50);
    QCOMPARE(detail.snippets().first()->text(), u"m50"_s);
    QCOMPARE(detail.snippets().last()->text(), u"m1"_s);

    // A new snippet is captured: it leads, the earliest shown drops out.
    RecordContext capture(*s.store);
    auto target = std::static_pointer_cast<ChatConversationModel>(
        capture.recordWithId(ChatConversationModel::description(), chat->persistentId()));
    seeds::snippet(capture, target, u"B"_s, utc(15, 9), u"newest"_s);
    QVERIFY(capture.save());
    QTRY_COMPARE(detail.snippets().first()->text(), u"newest"_s);
    QCOMPARE(detail.snippets().last()->text(), u"m2"_s);
    QCOMPARE(detail.snippetCards().size(), 50);
}

void TestChatsView::topics()
{
    seeds::Store s;
    const auto plain = seeds::chat(s.context, u"plain"_s, {}, utc(15, 9));
    const auto tagged = seeds::chat(s.context, u"tagged"_s, {}, utc(15, 8));
    tagged->setKeywords({u"배포"_s, u" release"_s, u"QA"_s});
    s.save();
    ChatsView view(s.context);
    showAndSettle(view);
    select(view, plain);
    ChatDetailView& detail = *view.detail();
    QVERIFY(detail.topicsPanel()->isHidden());
    QVERIFY(!detail.snippetsPanel()->isHidden());
    QVERIFY(detail.snippetCards().isEmpty());

    select(view, tagged);
    QVERIFY(!detail.topicsPanel()->isHidden());
    QStringList shown;
    for (const TavikBadge* badge : detail.topicBadges())
        shown.append(badge->text());
    QCOMPARE(shown, (QStringList{u"배포"_s, u" release"_s, u"QA"_s}));
    // One line: the badges stand side by side.
    QCOMPARE(detail.topicBadges().at(0)->y(), detail.topicBadges().at(2)->y());
}

void TestChatsView::linkRelinkUnlink()
{
    seeds::Store s;
    const auto one = seeds::task(s.context, u"One"_s);
    const auto two = seeds::task(s.context, u"Two"_s);
    seeds::task(s.context, u"Closed"_s, true);
    const auto chat = seeds::chat(s.context, u"room"_s, {}, utc(15, 9));
    s.save();
    ChatsView view(s.context);
    showAndSettle(view);
    select(view, chat);
    ChatDetailView& detail = *view.detail();
    TavikPillButton* button = detail.linkButton();
    QCOMPARE(button->tone(), Theme::Tone::secondary);
    QCOMPARE(button->text(), u"Link to task"_s);
    QCOMPARE(button->systemImage(), u"link"_s);
    QCOMPARE(button->menu(), detail.linkMenu());

    const QString taskIdOf = u"SELECT coalesce(taskId, 'none') FROM ChatConversationModel WHERE id = '"_s
        + UuidText::format(chat->id()) + u'\'';
    detail.fillLinkMenu();
    QCOMPARE(menuTexts(detail.linkMenu()), (QStringList{u"Unlink"_s, u"One"_s, u"Two"_s}));
    menuItem(detail.linkMenu(), u"One"_s)->trigger();
    QCOMPARE(SqliteShell::query(s.path, taskIdOf), UuidText::format(one->id()));
    QCOMPARE(button->text(), u"Linked"_s);
    QCOMPARE(button->systemImage(), u"link.circle.fill"_s);

    detail.fillLinkMenu();
    menuItem(detail.linkMenu(), u"Two"_s)->trigger();
    QCOMPARE(SqliteShell::query(s.path, taskIdOf), UuidText::format(two->id()));
    QCOMPARE(button->text(), u"Linked"_s);

    detail.fillLinkMenu();
    menuItem(detail.linkMenu(), u"Unlink"_s)->trigger();
    QCOMPARE(SqliteShell::query(s.path, taskIdOf), u"none"_s);
    QCOMPARE(button->text(), u"Link to task"_s);
}

void TestChatsView::withoutOpenTasksOnlyUnlink()
{
    seeds::Store s;
    seeds::task(s.context, u"Closed"_s, true);
    const auto chat = seeds::chat(s.context, u"room"_s, {}, utc(15, 9));
    s.save();
    ChatsView view(s.context);
    showAndSettle(view);
    select(view, chat);
    ChatDetailView& detail = *view.detail();
    // Filled when the menu opens.
    Q_EMIT detail.linkMenu()->aboutToShow();
    QCOMPARE(menuTexts(detail.linkMenu()), QStringList{u"Unlink"_s});
    menuItem(detail.linkMenu(), u"Unlink"_s)->trigger();
    QVERIFY(!s.context.hasChanges());
    QCOMPARE(detail.linkButton()->text(), u"Link to task"_s);
}

void TestChatsView::openButton_data()
{
    QTest::addColumn<std::optional<QString>>("chatUrl");
    QTest::addColumn<bool>("opens");
    QTest::newRow("https") << std::optional(u"https://chat.example.com/room/AAA"_s) << true;
    QTest::newRow("http") << std::optional(u"http://chat.example.com/dm/1"_s) << true;
    QTest::newRow("absent") << std::optional<QString>() << false;
    QTest::newRow("empty") << std::optional(QString()) << false;
    QTest::newRow("relative") << std::optional(u"abc"_s) << false;
    QTest::newRow("file") << std::optional(u"file:///etc/passwd"_s) << false;
    QTest::newRow("javascript") << std::optional(u"javascript:alert(1)"_s) << false;
    QTest::newRow("no host") << std::optional(u"https://"_s) << false;
    QTest::newRow("custom scheme") << std::optional(u"abc://x"_s) << false;
}

void TestChatsView::openButton()
{
    QFETCH(std::optional<QString>, chatUrl);
    QFETCH(bool, opens);
    const OpenedUrls opened({u"http"_s, u"https"_s, u"file"_s, u"javascript"_s, u"abc"_s});
    seeds::Store s;
    const auto chat = seeds::chat(s.context, u"room"_s, {u"A"_s}, utc(15, 9));
    chat->setChatUrl(chatUrl);
    s.save();
    ChatsView view(s.context);
    showAndSettle(view);
    const QModelIndex index = view.model()->index(0);
    QCOMPARE(index.data(ChatListModel::UrlRole).isValid(), opens);
    const QRect row = view.list()->visualRect(index);
    QTest::mouseClick(view.list()->viewport(), Qt::LeftButton, {}, ChatRow::openButtonRect(row).center().toPoint());
    if (opens)
        QCOMPARE(opened.urls, QList<QUrl>{QUrl(*chatUrl)});
    else
        QVERIFY(opened.urls.isEmpty());
}

void TestChatsView::markupIsLiteral()
{
    seeds::Store s;
    seeds::task(s.context, u"R&D"_s);
    const auto chat = seeds::chat(s.context, u"<img src=x>"_s, {u"<i>A</i>"_s}, utc(15, 9));
    seeds::snippet(s.context, chat, u"<u>me</u>"_s, utc(15, 9), u"<b>x</b>"_s);
    s.save();
    ChatsView view(s.context);
    showAndSettle(view);
    select(view, chat);
    ChatDetailView& detail = *view.detail();
    QCOMPARE(detail.banner()->titleLabel()->text(), u"<img src=x>"_s);
    QCOMPARE(detail.banner()->titleLabel()->textFormat(), Qt::PlainText);
    QCOMPARE(detail.banner()->subtitleLabel()->textFormat(), Qt::PlainText);
    QStringList cardTexts;
    for (const TavikLabel* label : detail.snippetCards().first()->findChildren<TavikLabel*>()) {
        QCOMPARE(label->textFormat(), Qt::PlainText);
        cardTexts.append(label->text());
    }
    QVERIFY(cardTexts.contains(u"<b>x</b>"_s));
    QVERIFY(cardTexts.contains(u"<u>me</u>"_s));
    detail.fillLinkMenu();
    QCOMPARE(menuTexts(detail.linkMenu()), (QStringList{u"Unlink"_s, u"R&&D"_s}));
}

void TestChatsView::layout()
{
    seeds::Store s;
    QWidget host;
    auto* view = new ChatsView(s.context, &host);
    QCOMPARE(view->windowTitle(), u"대화 분석"_s);
    showAndSettle(host);
    QCOMPARE(host.windowTitle(), u"대화 분석"_s);
    QCOMPARE(view->splitter()->widget(0)->minimumWidth(), 280);
    QCOMPARE(view->splitter()->widget(1)->minimumWidth(), 360);
    // Nothing stored, nothing selected: the empty state and nothing else.
    QCOMPARE(view->detailSide()->currentWidget(), view->emptyState());
    QVERIFY(view->emptyState()->findChild<TavikLabel*>());
    QCOMPARE(view->emptyState()->findChild<TavikLabel*>()->text(), u"대화를 선택하면 최근 흐름을 볼 수 있어요"_s);
}

QTEST_MAIN(TestChatsView)
#include "test_chats_view.moc"
