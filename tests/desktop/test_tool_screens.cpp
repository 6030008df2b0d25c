// The chat page, the memo pad with its editor (and with a memo whose save the
// store refused, listed while it waits) and the notification centre, shot
// light and dark under the headless session. Set TAVIK_SCREENSHOT_DIR to
// keep the shots (default: a folder under /tmp).
#include "ScreenshotDir.h"
#include "Screenshots.h"
#include "support/SqliteShell.h"
#include "support/StoreFixtures.h"
#include "support/TempHome.h"
#include "support/TestBackend.h"
#include "support/TestChatHub.h"

#include "TavikApp/Models/AppNotificationModel.h"
#include "TavikApp/Models/MemoModel.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Services/Api/ApiService.h"
#include "TavikApp/Services/Community/ChatHubConnection.h"
#include "TavikApp/Services/Community/CommunityIdentity.h"
#include "TavikApp/State/AppState.h"
#include "TavikApp/UI/Community/CommunityChatView.h"
#include "TavikApp/UI/Memo/MemoEditorSheet.h"
#include "TavikApp/UI/Memo/MemoListView.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikPillButton.h"
#include "TavikApp/UI/Notifications/NotificationCenterView.h"
#include "TavikAppCore/Support/Clock.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPlainTextEdit>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString myId = u"1B4E28BA-2FA1-11D2-883F-0016D3CCA427"_s;

QJsonObject chat(int n, const QString& author, const QString& authorId, const QString& body, int minute,
                 const QString& type = {})
{
    QJsonObject o{{u"id"_s, u"6F9619FF-8B86-D011-B42D-00C04FC964%1"_s.arg(n, 2, 10, QChar(u'0'))},
                  {u"authorId"_s, authorId},
                  {u"authorNickname"_s, author},
                  {u"body"_s, body},
                  {u"sentAt"_s, u"2026-12-15T03:%1:00.000Z"_s.arg(minute, 2, 10, QChar(u'0'))}};
    if (!type.isEmpty())
        o.insert(u"type"_s, type);
    return o;
}

} // namespace

class TestToolScreens : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void chatPage();
    void memoPad();
    void notificationCentre();

private:
    void shoot(QWidget& window, const QString& name);

    std::unique_ptr<TempHome> m_home;
    QDir m_dir;
};

void TestToolScreens::initTestCase()
{
    m_home = std::make_unique<TempHome>("Asia/Seoul");
    QVERIFY(ScreenshotDir::open(m_dir, u"tavik-tool-screens"_s));
}

void TestToolScreens::shoot(QWidget& window, const QString& name)
{
    QVERIFY(Screenshots::shoot(window, m_dir, name));
}

void TestToolScreens::chatPage()
{
    CommunityIdentity::startGoogle(u"me@example.com"_s, u"나"_s);
    CommunityIdentity::setProfile(QUuid::fromString(myId), u"하나"_s, u"me@example.com"_s);
    const QString other = u"2C5F39CB-3FB2-22E3-994F-1127E4DDB538"_s;
    const QJsonArray history{
        chat(1, u"공지"_s, other, u"오늘 오후 3시에 점검이 있어요."_s, 0, u"system"_s),
        chat(2, u"도윤"_s, other, u"점심 뭐 드실래요?"_s, 1),
        chat(3, u"도윤"_s, other, u"국수집 어때요? 새로 생겼대요."_s, 2),
        chat(4, u"하나"_s, myId, u"좋아요! 12시에 로비에서 만나요."_s, 4),
        chat(5, u"서연"_s, other, u"<b>x</b> 저도 갈게요. 아주 긴 메시지가 여러 줄로 감싸지는지 보려고 조금 더 길게 씁니다."_s, 12),
    };
    TestBackend backend;
    backend.setAnswer("GET", u"/api/chat/messages"_s, {.body = QJsonDocument(history).toJson()});
    TestChatHub hub;
    QNetworkAccessManager network;
    ApiService api(&network, backend.baseUrl(), ApiService::TokenSource{});
    const QUrl hubOrigin = hub.originUrl();
    CommunityChatView view(api, [hubOrigin](const QUrl&, const QString& email) {
        return new ChatHubConnection(hubOrigin, email, ChatHubConnection::Options{.tokens = {}});
    });
    view.resize(820, 860);
    view.move(0, 0);
    view.show();
    QTRY_COMPARE(view.messages().size(), 5);
    view.input()->setText(u"곧 갈게요"_s);
    shoot(view, u"chat"_s);
}

void TestToolScreens::memoPad()
{
    const QString path = m_home->dataHome() + u"/memo-shots.store"_s;
    auto store = openStore(path);
    RecordContext context(*store);
    const QDateTime now = Clock::now();
    context.insert(MemoModel::make(u"주간 보고 정리"_s, u"월요일 회의 전까지 지난주 진행 상황을 정리하고 팀 채널에 공유하기."_s,
                                   now, now.addSecs(3600)));
    context.insert(MemoModel::make(QString(), u"제목 없는 메모"_s, now.addDays(-1), std::nullopt));
    context.insert(MemoModel::make(u"<b>x</b> 분기 계획"_s, QString(), now.addDays(-3), now.addDays(10)));
    context.insert(MemoModel::make(u"지난 마감"_s, u"이미 지난 목표"_s, now.addDays(-5), now.addDays(-1)));
    QVERIFY(context.save());
    TestBackend backend;
    QNetworkAccessManager network;
    ApiService api(&network, backend.baseUrl(), ApiService::TokenSource{});
    MemoListView view(context, api);
    view.resize(900, 860);
    view.move(0, 0);
    view.show();
    QTRY_COMPARE(view.rows().size(), 4);
    shoot(view, u"memo-pad"_s);

    view.openEditor(context.fetch<MemoModel>().first());
    QVERIFY(view.editor());
    view.editor()->targetSwitch()->setChecked(true);
    shoot(*view.editor(), u"memo-editor"_s);
    view.editor()->reject();
    QTRY_VERIFY(!view.editor());

    // The store refuses the next memo: the sheet says so, and once closed
    // the list shows the memo, waiting for the next save, at the window's
    // default size.
    SqliteShell::query(path,
                       u"CREATE TRIGGER refuse BEFORE INSERT ON MemoModel "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END"_s);
    view.resize(1280, 820);
    view.newMemoButton()->click();
    QVERIFY(view.editor());
    view.editor()->titleEdit()->setText(u"저장을 기다리는 메모"_s);
    view.editor()->bodyEdit()->setPlainText(u"저장소가 거절해도 목록에 남아 있어야 함"_s);
    QVERIFY(!view.editor()->save());
    QVERIFY(!view.editor()->errorLabel()->text().isEmpty());
    shoot(*view.editor(), u"memo-editor-refused"_s);
    view.editor()->closeButton()->click();
    QTRY_COMPARE(view.rows().size(), 5);
    QCOMPARE(view.rows().first()->titleLabel()->text(), u"저장을 기다리는 메모"_s);
    shoot(view, u"memo-pad-pending-1280x820"_s);
}

void TestToolScreens::notificationCentre()
{
    const QString path = m_home->dataHome() + u"/note-shots.store"_s;
    auto store = openStore(path);
    AppState state;
    state.attach(*store);
    RecordContext& context = *state.recordContext();
    auto add = [&](const QString& kind, const QString& title, std::optional<QString> body, int minutesAgo, bool read) {
        auto n = AppNotificationModel::make(kind, title, std::move(body), std::nullopt);
        n->setCreatedAt(Clock::now().addSecs(-60 * minutesAgo));
        if (read)
            n->setReadAt(Clock::now());
        context.insert(n);
    };
    add(u"memo-target"_s, u"메모 목표일: 주간 보고 정리"_s, u"월요일 회의 전까지"_s, 5, false);
    add(u"punch-reminder"_s, u"<b>x</b> 퇴근 기록을 잊지 마세요"_s, std::nullopt, 30, false);
    add(u"memo-target"_s, u"메모 목표일: 분기 계획"_s, u"지난주 알림"_s, 600, true);
    add(u"other"_s, u"일정 알림"_s, std::nullopt, 900, true);
    QVERIFY(context.save());
    NotificationCenterView view(state, context);
    view.resize(900, 860);
    view.move(0, 0);
    view.show();
    QTRY_COMPARE(view.unreadRows().size(), 2);
    shoot(view, u"notifications"_s);
}

QTEST_MAIN(TestToolScreens)
#include "test_tool_screens.moc"
