#include "support/TempHome.h"
#include "support/TestBackend.h"
#include "support/TestChatHub.h"

#include "TavikApp/Services/Api/ApiService.h"
#include "TavikApp/Services/Community/ChatHubConnection.h"
#include "TavikApp/Services/Community/CommunityIdentity.h"
#include "TavikApp/UI/Community/ChatLayout.h"
#include "TavikApp/UI/Community/CommunityChatView.h"
#include "TavikApp/UI/Components/TavikIconButton.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/Utils/UserFacingError.h"
#include "TavikApp/Utils/AppNotifications.h"
#include "TavikApp/Utils/UserDefaults.h"

#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QMimeData>
#include <QNetworkAccessManager>
#include <QScrollBar>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

const QString myId = u"1B4E28BA-2FA1-11D2-883F-0016D3CCA427"_s;
const QString otherId = u"2C5F39CB-3FB2-22E3-994F-1127E4DDB538"_s;
const QDateTime base(QDate(2026, 12, 15), QTime(1, 0), Qt::UTC);

QString uuid(int n)
{
    return u"6F9619FF-8B86-D011-B42D-00C04FC964%1"_s.arg(n, 2, 10, QChar(u'0'));
}

QJsonObject message(int n, int atSecs = 0, const QString& body = {})
{
    return {{u"id"_s, uuid(n)},
            {u"authorId"_s, otherId},
            {u"authorNickname"_s, u"둘"_s},
            {u"body"_s, body.isEmpty() ? u"메시지 %1"_s.arg(n) : body},
            {u"sentAt"_s, base.addSecs(atSecs).toString(Qt::ISODateWithMs)}};
}

Api::CommunityChatMessage record(const QString& nickname, int atSecs, std::optional<QString> type = {},
                                 const QString& author = otherId)
{
    static int serial = 0;
    return {.id = QUuid::createUuid(),
            .authorId = QUuid::fromString(author),
            .authorNickname = nickname,
            .body = u"본문 %1"_s.arg(++serial),
            .sentAt = base.addSecs(atSecs),
            .type = std::move(type)};
}

QByteArray bytes(const QJsonValue& value)
{
    return value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

QByteArray profile(const QString& nickname)
{
    return bytes(QJsonObject{{u"id"_s, myId}, {u"email"_s, u"me@example.com"_s}, {u"nickname"_s, nickname}});
}

QString invocation(const QJsonObject& first)
{
    const QJsonObject record{{u"type"_s, 1}, {u"target"_s, u"ReceiveMessage"_s}, {u"arguments"_s, QJsonArray{first}}};
    return QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact)) + QChar(0x1E);
}

} // namespace

class TestCommunityChatView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void rules_data();
    void rules();
    void appendOrder();
    void radii();
    void gate_data();
    void gate();
    void blankServerNickname();
    void restSendShowsOnce();
    void failedHistoryKeepsListAndStartsHub();
    void leaveAndReturn();
    void returnDuringSendDoesNothing();
    void copyAndPlainText();

private:
    QStringList calls(const QString& prefix = {}) const;
    void makeView();

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<TestBackend> m_logBackend;
    std::unique_ptr<TestBackend> m_backend;
    std::unique_ptr<TestChatHub> m_hub;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::unique_ptr<ApiService> m_api;
    std::unique_ptr<CommunityChatView> m_view;
};

void TestCommunityChatView::initTestCase()
{
    m_home = std::make_unique<TempHome>("Asia/Seoul");
    m_logBackend = std::make_unique<TestBackend>();
    m_logBackend->setRefusing(true);
    qputenv("TAVIK_APP_API_BASE_URL", m_logBackend->baseUrl().toEncoded());
}

void TestCommunityChatView::init()
{
    CommunityIdentity::startGoogle(u"me@example.com"_s, u"나"_s);
    CommunityIdentity::setProfile(QUuid::fromString(myId), u"하나"_s, u"me@example.com"_s);
    m_backend = std::make_unique<TestBackend>();
    m_backend->setDefaultAnswer({.body = "[]"});
    m_hub = std::make_unique<TestChatHub>();
    m_network = std::make_unique<QNetworkAccessManager>();
    m_api = std::make_unique<ApiService>(m_network.get(), m_backend->baseUrl(), ApiService::TokenSource{});
    makeView();
}

void TestCommunityChatView::makeView()
{
    const QUrl hubOrigin = m_hub->originUrl();
    m_view = std::make_unique<CommunityChatView>(*m_api, [hubOrigin](const QUrl&, const QString& email) {
        return new ChatHubConnection(hubOrigin, email, ChatHubConnection::Options{.tokens = {}});
    });
    m_view->resize(700, 800);
}

void TestCommunityChatView::cleanup()
{
    m_view.reset();
    // The hub has seen its socket close, the backend has answered what came.
    QTRY_COMPARE(m_hub->openCount(), 0);
    QTRY_COMPARE(m_backend->inFlight(), 0);
    m_api.reset();
    m_network.reset();
    m_hub.reset();
    m_backend.reset();
}

QStringList TestCommunityChatView::calls(const QString& prefix) const
{
    QStringList out;
    for (const TestBackend::Request& request : m_backend->requests()) {
        QString call = QString::fromLatin1(request.method) + u' ' + request.path;
        if (!request.query.isEmpty())
            call += u'?' + request.query.toString();
        if (call.startsWith(prefix))
            out.append(call);
    }
    return out;
}

void TestCommunityChatView::rules_data()
{
    QTest::addColumn<QString>("rule");     // grouped, system, mine
    QTest::addColumn<QString>("above");    // the nickname of the message above (grouped)
    QTest::addColumn<QString>("nickname"); // the message's
    QTest::addColumn<int>("gap");          // seconds after the message above
    QTest::addColumn<QString>("type");     // "-": none
    QTest::addColumn<QString>("me");       // "id", "nick:<name>" or "email:<address>"
    QTest::addColumn<bool>("byMyId");
    QTest::addColumn<bool>("expected");

    QTest::newRow("299 s grouped") << u"grouped"_s << u"하나"_s << u"하나"_s << 299 << u"-"_s << u"id"_s << false << true;
    QTest::newRow("300 s not") << u"grouped"_s << u"하나"_s << u"하나"_s << 300 << u"-"_s << u"id"_s << false << false;
    QTest::newRow("trailing space never groups")
        << u"grouped"_s << u"Kim"_s << u"Kim "_s << 10 << u"-"_s << u"id"_s << false << false;
    QTest::newRow("case never groups") << u"grouped"_s << u"Kim"_s << u"kim"_s << 10 << u"-"_s << u"id"_s << false << false;
    QTest::newRow("trailing space is my name")
        << u"mine"_s << QString() << u"Kim "_s << 0 << u"-"_s << u"nick:Kim"_s << false << true;
    QTest::newRow("case is my name") << u"mine"_s << QString() << u"kim"_s << 0 << u"-"_s << u"nick:Kim"_s << false << true;
    QTest::newRow("type ' SYSTEM '") << u"system"_s << QString() << u"하나"_s << 0 << u" SYSTEM "_s << u"id"_s << false << true;
    QTest::newRow("type user by 공지") << u"system"_s << QString() << u"공지"_s << 0 << u"user"_s << u"id"_s << false << false;
    QTest::newRow("other type by 공지") << u"system"_s << QString() << u"공지"_s << 0 << u"chat"_s << u"id"_s << false << true;
    QTest::newRow("System without type") << u"system"_s << QString() << u"System"_s << 0 << u"-"_s << u"id"_s << false << true;
    QTest::newRow("plain author") << u"system"_s << QString() << u"하나"_s << 0 << u"-"_s << u"id"_s << false << false;
    QTest::newRow("my id") << u"mine"_s << QString() << u"누구"_s << 0 << u"-"_s << u"id"_s << true << true;
    QTest::newRow("my nickname, another account")
        << u"mine"_s << QString() << u"하나"_s << 0 << u"-"_s << u"id"_s << false << false;
    QTest::newRow("nothing stored: e-mail's local part")
        << u"mine"_s << QString() << u"ME.Kim"_s << 0 << u"-"_s << u"email:me.kim@example.com"_s << false << true;
    QTest::newRow("nothing stored: another name")
        << u"mine"_s << QString() << u"me"_s << 0 << u"-"_s << u"email:me.kim@example.com"_s << false << false;
}

void TestCommunityChatView::rules()
{
    QFETCH(QString, rule);
    QFETCH(QString, above);
    QFETCH(QString, nickname);
    QFETCH(int, gap);
    QFETCH(QString, type);
    QFETCH(QString, me);
    QFETCH(bool, byMyId);
    QFETCH(bool, expected);

    if (me.startsWith(u"nick:"_s)) {
        CommunityIdentity::clearProfile();
        CommunityIdentity::setProfile(std::nullopt, me.mid(5), std::nullopt);
    } else if (me.startsWith(u"email:"_s)) {
        CommunityIdentity::startGoogle(me.mid(6), QString());
        UserDefaults::remove(CommunityIdentity::displayNameKey);
    }
    const std::optional<QString> messageType = type == u"-"_s ? std::nullopt : std::optional(type);
    const Api::CommunityChatMessage m = record(nickname, gap, messageType, byMyId ? myId : otherId);
    if (rule == u"grouped"_s) {
        QCOMPARE(ChatLayout::isGrouped({record(above, 0), m}, 1), expected);
        QVERIFY(!ChatLayout::isGrouped({m}, 0));
    } else if (rule == u"system"_s) {
        QCOMPARE(ChatLayout::isSystem(m), expected);
    } else {
        QCOMPARE(ChatLayout::isMine(m, ChatLayout::Identity::read()), expected);
    }
}

void TestCommunityChatView::appendOrder()
{
    ChatLayout::MessageModel model;
    const auto a = record(u"a"_s, 0), b1 = record(u"b"_s, 10), b2 = record(u"b"_s, 10), c = record(u"c"_s, 20);
    model.replaceAll({c, b1, a, b2});
    QCOMPARE(model.messages(), (QList{a, b1, b2, c}));

    const auto early = record(u"e"_s, 5), equalLast = record(u"l"_s, 20), equalMiddle = record(u"m"_s, 10);
    model.append(early);
    model.append(equalLast);
    model.append(equalMiddle);
    model.append(b1); // already on show
    QCOMPARE(model.messages(), (QList{a, early, b1, b2, equalMiddle, c, equalLast}));

    ChatLayout::MessageModel empty;
    empty.append(early);
    QCOMPARE(empty.messages(), QList{early});
}

void TestCommunityChatView::radii()
{
    const qreal R = Theme::Radius::emphasis, S = Theme::Space::xs;
    QCOMPARE(ChatLayout::bubbleRadii(true), (ChatLayout::Radii{R, R, S, R}));
    QCOMPARE(ChatLayout::bubbleRadii(false), (ChatLayout::Radii{R, S, R, R}));
    const QPainterPath path = ChatLayout::roundedPath(QRectF(0, 0, 100, 50), ChatLayout::bubbleRadii(true));
    // The tight corner (bottom right) is filled nearly to its tip; a round one is not.
    QVERIFY(path.contains(QPointF(98.5, 48.5)));
    QVERIFY(!path.contains(QPointF(1, 49)));
}

void TestCommunityChatView::gate_data()
{
    QTest::addColumn<QString>("storedId");
    QTest::addColumn<QString>("storedNickname");
    QTest::addColumn<bool>("fetches");

    QTest::newRow("id and nickname") << myId << u"하나"_s << false;
    QTest::newRow("all-zero id") << u"00000000-0000-0000-0000-000000000000"_s << u"하나"_s << true;
    QTest::newRow("no id") << QString() << u"하나"_s << true;
    QTest::newRow("blank nickname") << myId << u"  "_s << true;
}

void TestCommunityChatView::gate()
{
    QFETCH(QString, storedId);
    QFETCH(QString, storedNickname);
    QFETCH(bool, fetches);

    CommunityIdentity::clearProfile();
    // setProfile drops a blank nickname; the file may still hold one.
    UserDefaults::setString(u"communityProfileId"_s, storedId);
    UserDefaults::setString(u"communityNickname"_s, storedNickname);
    m_backend->enqueue("GET", u"/api/profile"_s, {.body = profile(u"하나"_s)});
    m_view->show();
    QTRY_VERIFY(m_view->hub());
    QCOMPARE(calls(u"GET /api/profile"_s).size(), fetches ? 1 : 0);
    QCOMPARE(calls(u"GET /api/chat"_s).first(), u"GET /api/chat/messages?take=50"_s);
    QVERIFY(!m_view->nicknameRequired());
}

void TestCommunityChatView::blankServerNickname()
{
    CommunityIdentity::clearProfile();
    m_backend->enqueue("GET", u"/api/profile"_s, {.body = profile(u" \n "_s)});
    QSignalSpy settings(&AppNotifications::shared(), &AppNotifications::openSettings);
    m_view->show();
    QTRY_VERIFY(m_view->nicknameAlert());
    QTRY_VERIFY(!m_view->isPreparing());
    QVERIFY(m_view->noticeRow()->isVisible());
    QCOMPARE(m_view->errorLabel()->text(), CommunityChatView::nicknameMissing);
    QVERIFY(m_view->errorLabel()->isVisible());
    QVERIFY(!m_view->input()->isEnabled());
    QVERIFY(!m_view->sendButton()->isEnabled());
    QVERIFY(!m_view->hub());
    QCOMPARE(CommunityIdentity::myProfileId(), QUuid::fromString(myId));
    QCOMPARE(CommunityIdentity::resolveEmail(), u"me@example.com"_s);
    QCOMPARE(CommunityIdentity::myNickname(), std::nullopt);
    QCOMPARE(m_view->nicknameAlert()->windowTitle(), u"닉네임 설정 필요"_s);
    QCOMPARE(m_view->nicknameAlert()->informativeText(), CommunityChatView::nicknameNotice);
    QCOMPARE(calls(u"GET /api/chat"_s).size(), 0);

    // "설정 열기" is the shell's open-settings command.
    for (QAbstractButton* button : m_view->nicknameAlert()->buttons())
        if (button->text() == u"설정 열기"_s)
            button->click();
    QCOMPARE(settings.size(), 1);
}

void TestCommunityChatView::restSendShowsOnce()
{
    // The hub stays away at first: its first negotiation fails, the next one succeeds 2 s later.
    m_hub->enqueueNegotiate({.status = 500});
    m_backend->enqueue("GET", u"/api/chat/messages"_s, {.body = bytes(QJsonArray{message(1, 0)})});
    m_view->show();
    QTRY_VERIFY(m_view->hub());
    QCOMPARE(m_view->messages().size(), 1);
    QVERIFY(!m_view->isConnected());

    const QJsonObject sent = message(2, 60, u"hi"_s);
    m_backend->enqueue("POST", u"/api/chat/messages"_s, {.body = bytes(sent)});
    // Sent meanwhile by somebody else, while the hub was away.
    const QJsonObject missed = message(3, 90);
    m_backend->enqueue("GET", u"/api/chat/messages"_s, {.body = bytes(QJsonArray{message(1, 0), sent, missed})});
    m_view->input()->setText(u" hi "_s);
    QVERIFY(m_view->sendButton()->isEnabled());
    QTest::keyClick(m_view->input(), Qt::Key_Return);
    QTRY_COMPARE(m_view->messages().size(), 2);
    const QList<TestBackend::Request> posts = m_backend->requests(u"/api/chat/messages"_s);
    QCOMPARE(posts.last().method, QByteArray("POST"));
    QCOMPARE(posts.last().json(), (QJsonObject{{u"body"_s, u"hi"_s}}));
    QCOMPARE(m_view->input()->text(), QString());

    // Once the hub is up: the missed message is fetched and merged, and the
    // sent one arriving over the hub shows once.
    QTRY_VERIFY(m_view->isConnected());
    QTRY_COMPARE(m_view->messages().size(), 3);
    QVERIFY(m_hub->push(invocation(sent)));
    // A new message over the hub lands at the end and the list follows it;
    // it comes after the repeated one on the same socket.
    QVERIFY(m_hub->push(invocation(message(4, 120))));
    QTRY_COMPARE(m_view->messages().last().id, QUuid::fromString(uuid(4)));
    QCOMPARE(m_view->messages().size(), 4);
    QCOMPARE(m_view->messages().at(2).id, QUuid::fromString(uuid(3)));
    QScrollBar* bar = m_view->listView()->verticalScrollBar();
    QTRY_COMPARE(bar->value(), bar->maximum());
}

void TestCommunityChatView::failedHistoryKeepsListAndStartsHub()
{
    m_backend->enqueue("GET", u"/api/chat/messages"_s, {.body = bytes(QJsonArray{message(1, 0), message(2, 5)})});
    m_view->show();
    QTRY_VERIFY(m_view->isConnected());
    m_view->hide();
    QVERIFY(!m_view->hub());
    m_backend->setDefaultAnswer({.status = 500});
    m_view->show();
    QTRY_VERIFY(m_view->hub());
    QCOMPARE(m_view->messages().size(), 2);
    QCOMPARE(m_view->errorLabel()->text(), UserFacingError::load(u"채팅 내역"_s));
    QTRY_COMPARE(m_hub->openCount(), 1);
    QTRY_VERIFY(m_view->isConnected());
}

void TestCommunityChatView::leaveAndReturn()
{
    m_backend->enqueue("GET", u"/api/chat/messages"_s, {.body = "[]", .delayMs = 300});
    m_view->show();
    QTRY_VERIFY(m_view->isPreparing());
    m_view->prepareAndConnect(); // a second start meanwhile
    QTRY_VERIFY(m_view->isConnected());
    QTRY_COMPARE(calls(u"GET /api/chat"_s).size(), 2); // the history, then the catch-up
    QCOMPARE(m_hub->negotiations().size(), 1);

    m_view->hide();
    QVERIFY(!m_view->hub());
    QVERIFY(!m_view->isConnected());
    QTRY_COMPARE(m_hub->openCount(), 0);
    QCOMPARE(m_hub->sockets().first().closeCode, 1001);

    m_view->show();
    QTRY_VERIFY(m_view->isConnected());
    QTRY_COMPARE(calls(u"GET /api/chat"_s).size(), 4);
    QCOMPARE(m_hub->negotiations().size(), 2);
}

void TestCommunityChatView::returnDuringSendDoesNothing()
{
    // The gate has to ask the server, and the post is slow.
    CommunityIdentity::clearProfile();
    // One answer for the start-up's gate, one for the send's.
    m_backend->enqueue("GET", u"/api/profile"_s, {.body = profile(u"하나"_s), .delayMs = 200});
    m_backend->enqueue("GET", u"/api/profile"_s, {.body = profile(u"하나"_s), .delayMs = 200});
    m_backend->enqueue("POST", u"/api/chat/messages"_s, {.body = bytes(message(5, 0, u"a"_s)), .delayMs = 300});
    m_view->show();
    m_view->input()->setText(u"a"_s);
    QTest::keyClick(m_view->input(), Qt::Key_Return);
    QVERIFY(m_view->isSending());
    QVERIFY(!m_view->sendButton()->isEnabled());
    QTest::keyClick(m_view->input(), Qt::Key_Return);
    QTRY_VERIFY(!m_view->isSending());
    QCOMPARE(calls(u"POST"_s).size(), 1);
    QCOMPARE(m_view->input()->text(), QString());

    // A failed send keeps the draft and says so.
    m_backend->enqueue("POST", u"/api/chat/messages"_s, {.status = 500});
    m_view->input()->setText(u"b"_s);
    QTRY_VERIFY(!m_view->isPreparing());
    if (m_view->isConnected())
        m_view->disconnectChat();
    m_view->send();
    QTRY_VERIFY(!m_view->isSending());
    // This send follows the refused Return: nothing came between them.
    QCOMPARE(calls(u"POST"_s).size(), 2);
    QCOMPARE(m_view->input()->text(), u"b"_s);
    QCOMPARE(m_view->errorLabel()->text(), UserFacingError::send(u"메시지"_s));

    // Blank drafts send nothing.
    m_view->input()->setText(u"  "_s);
    QVERIFY(!m_view->sendButton()->isEnabled());
    QTest::keyClick(m_view->input(), Qt::Key_Return);
    QVERIFY(!m_view->isSending());
}

void TestCommunityChatView::copyAndPlainText()
{
    const QString markup = u"<b>x</b>"_s;
    m_backend->enqueue("GET", u"/api/chat/messages"_s, {.body = bytes(QJsonArray{message(1, 0, markup)})});
    m_view->show();
    QTRY_COMPARE(m_view->messages().size(), 1);
    const QModelIndex row = m_view->model()->index(0);
    QCOMPARE(row.data(Qt::DisplayRole).toString(), markup);
    CommunityChatView::copyBody(row.data().toString());
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    QCOMPARE(data->text(), markup);
    QVERIFY(!data->hasHtml());
    // Time in the Korean locale, local (Seoul) time.
    QCOMPARE(row.data(ChatLayout::MessageModel::timeRole).toString(), u"10:00"_s);
}

QTEST_MAIN(TestCommunityChatView)
#include "test_community_chat_view.moc"
