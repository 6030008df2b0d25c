// The main window's community gate against a test backend: when the board
// and the chat open, when the nickname alert comes instead, and what late or
// repeated answers may still change.
#include "MainWindowSeeds.h"
#include "WindowCalls.h"
#include "support/Settle.h"


#include "TavikApp/Services/Community/CommunityIdentity.h"
#include "TavikApp/State/AppState.h"
#include "TavikApp/UI/Community/BoardView.h"
#include "TavikApp/UI/Components/ThemeController.h"
#include "TavikApp/UI/MainWindow/DetailScreens.h"
#include "TavikApp/Utils/UserDefaults.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using Item = ContentView::SidebarItem;
using Writer = ContentView::Writer;

namespace {

const QString nicknameKey = u"communityNickname"_s;
const QUuid answeredId = QUuid::fromString(u"6F1C2A9E-3B4D-4E5F-8A7B-1C2D3E4F5A6B"_s);

QByteArray profile(const QString& nickname)
{
    return QJsonDocument(QJsonObject{{"id", answeredId.toString(QUuid::WithoutBraces).toUpper()},
                                     {"email", "user@example.com"},
                                     {"nickname", nickname}})
        .toJson(QJsonDocument::Compact);
}

QMessageBox* alertOf(const ContentView& view)
{
    return view.presented() == ContentView::Presentation::nicknamePrompt
               ? qobject_cast<QMessageBox*>(view.presentedDialog())
               : nullptr;
}

QPushButton* button(QMessageBox* box, const QString& text)
{
    for (QAbstractButton* b : box->buttons()) {
        if (b->text() == text)
            return qobject_cast<QPushButton*>(b);
    }
    return nullptr;
}

} // namespace

class TestCommunityGate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { ThemeController::shared().setThemeMode(u"light"_s); }
    void init();
    void cleanup();
    void gate_data();
    void gate();
    void alertButtons_data();
    void alertButtons();
    void fromOneGatedPageToTheOther_data();
    void fromOneGatedPageToTheOther();
    void lateAnswerAfterMovingOn();
    void twoQuickRequestsLandOnce();

private:
    std::unique_ptr<ContentView> makeView();
    void settle();
    std::unique_ptr<Settle::Replies> m_replies;

    std::unique_ptr<seeds::Store> m_s;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<windowcalls::Backend> m_net;
};

void TestCommunityGate::init()
{
    m_s = std::make_unique<seeds::Store>();
    m_state = std::make_unique<AppState>();
    m_net = std::make_unique<windowcalls::Backend>();
    m_replies = std::make_unique<Settle::Replies>(m_net->network);
    UserDefaults::setBoolean(ContentView::extensionInstallPromptShownKey, true);
}

void TestCommunityGate::cleanup()
{
    // A request the chat made as it opened is answered before its manager
    // goes; a reply deleted unanswered would never resume its caller.
    QVERIFY(Settle::network(m_net->network));
    m_replies.reset();
    m_net.reset();
    m_state.reset();
    m_s.reset();
}

std::unique_ptr<ContentView> TestCommunityGate::makeView()
{
    auto view = std::make_unique<ContentView>(*m_state, m_s->context,
                                              ContentView::Environment{&m_net->api, windowcalls::quiet()});
    view->resize(1100, 760);
    view->show();
    return view;
}

// Until every request made through the test's manager that reached the
// backend is answered and its answer applied. An open chat's hub negotiates
// through a manager of its own, and tries again while the backend refuses.
void TestCommunityGate::settle()
{
    const auto ours = [this] {
        qsizetype n = 0;
        for (const auto& r : m_net->server.requests())
            n += !r.path.endsWith(u"/negotiate"_s);
        return n;
    };
    QTRY_COMPARE_GE(m_replies->ended(), ours());
}

void TestCommunityGate::gate_data()
{
    QTest::addColumn<Item>("target");
    QTest::addColumn<QString>("storedId"); // "", "zero" or "set"
    QTest::addColumn<QString>("storedNickname");
    QTest::addColumn<int>("status"); // 0: no answer scripted, -1: connection refused
    QTest::addColumn<QString>("answerNickname");
    QTest::addColumn<int>("requests");
    QTest::addColumn<bool>("lands");
    QTest::addColumn<QString>("alert");
    QTest::addColumn<QString>("idAfter"); // "", "zero", "set" or "answer"
    QTest::addColumn<QString>("nicknameAfter");

    const QString boardText = u"게시판을 사용하려면 커뮤니티 닉네임을 먼저 설정해야 합니다."_s;
    const QString chatText = u"채팅을 사용하려면 커뮤니티 닉네임을 먼저 설정해야 합니다."_s;
    QTest::newRow("chat, stored id and nickname: no request")
        << Item::chat << u"set"_s << u"라쿤"_s << 0 << QString() << 0 << true << QString() << u"set"_s << u"라쿤"_s;
    QTest::newRow("board, all-zero id: asks")
        << Item::board << u"zero"_s << u"라쿤"_s << 200 << u"너구리"_s << 1 << true << QString() << u"answer"_s
        << u"너구리"_s;
    QTest::newRow("chat, blank stored nickname: asks")
        << Item::chat << u"set"_s << u" \n"_s << 200 << u"너구리"_s << 1 << true << QString() << u"answer"_s
        << u"너구리"_s;
    QTest::newRow("board, no id, blank answer")
        << Item::board << QString() << QString() << 200 << u"  "_s << 1 << false << boardText << u"answer"_s
        << QString();
    QTest::newRow("chat, 500") << Item::chat << QString() << QString() << 500 << QString() << 1 << false << chatText
                               << QString() << QString();
    QTest::newRow("chat, refused") << Item::chat << QString() << QString() << -1 << QString() << 0 << false
                                   << chatText << QString() << QString();
}

void TestCommunityGate::gate()
{
    QFETCH(Item, target);
    QFETCH(QString, storedId);
    QFETCH(QString, storedNickname);
    QFETCH(int, status);
    QFETCH(QString, answerNickname);
    QFETCH(int, requests);
    QFETCH(bool, lands);
    QFETCH(QString, alert);
    QFETCH(QString, idAfter);
    QFETCH(QString, nicknameAfter);

    const QUuid stored = QUuid::createUuid();
    if (!storedId.isEmpty())
        CommunityIdentity::setProfile(storedId == u"zero"_s ? QUuid() : stored,
                                      storedNickname.isNull() ? std::nullopt : std::optional(storedNickname),
                                      std::nullopt);
    if (storedNickname.trimmed().isEmpty() && !storedNickname.isNull())
        UserDefaults::setString(nicknameKey, storedNickname);
    if (status > 0)
        m_net->server.enqueue("GET", u"/api/profile"_s, {.status = status, .body = profile(answerNickname)});
    if (status < 0)
        m_net->server.setRefusing(true);

    auto view = makeView();
    const QPointer<QWidget> today = view->detail();
    QSignalSpy changes(view.get(), &ContentView::selectionChanged);
    view->select(target, Writer::sidebar);
    // Nothing moves, nothing is built, until the identity is known.
    if (requests > 0 || status < 0) {
        QCOMPARE(view->selection(), Item::today);
        QCOMPARE(view->detail(), today.data());
    }
    if (lands) {
        QTRY_COMPARE(view->selection(), target);
        QCOMPARE(changes.count(), 1);
        QTRY_VERIFY(!today);
        QCOMPARE(view->shownDestination(), target);
    } else {
        QTRY_VERIFY(alertOf(*view));
        QCOMPARE(alertOf(*view)->windowTitle(), u"닉네임 설정 필요"_s);
        QCOMPARE(alertOf(*view)->text(), alert);
        QCOMPARE(view->selection(), Item::today);
        QCOMPARE(view->detail(), today.data());
        QCOMPARE(changes.count(), 0);
    }
    QVERIFY(!view->allowNextChatSelection());
    QVERIFY(!view->allowNextBoardSelection());
    QCOMPARE(m_net->server.requests(u"/api/profile"_s).size(), requests);

    const std::optional<QUuid> id = CommunityIdentity::myProfileId();
    if (idAfter.isEmpty())
        QVERIFY(!id);
    else
        QCOMPARE(id, idAfter == u"answer"_s ? answeredId : idAfter == u"zero"_s ? QUuid() : stored);
    QCOMPARE(CommunityIdentity::myNickname().value_or(QString()).trimmed(), nicknameAfter);
}

void TestCommunityGate::alertButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("설정 열기") << u"설정 열기"_s;
    QTest::newRow("닫기") << u"닫기"_s;
}

void TestCommunityGate::alertButtons()
{
    QFETCH(QString, button);
    m_net->server.setDefaultAnswer({.status = 500});
    auto view = makeView();
    view->select(Item::manual, Writer::sidebar);
    const QPointer<QWidget> manual = view->detail();
    view->select(Item::board, Writer::sidebar);
    QTRY_VERIFY(alertOf(*view));
    QMessageBox* box = alertOf(*view);
    QCOMPARE(box->defaultButton(), ::button(box, u"설정 열기"_s));
    ::button(box, button)->click();
    QVERIFY(!view->showChatNicknamePrompt());
    QCOMPARE(view->presented(), ContentView::Presentation::none);
    if (button == u"닫기"_s) {
        QCOMPARE(view->selection(), Item::manual);
        QCOMPARE(view->detail(), manual.data());
    } else {
        QCOMPARE(view->selection(), Item::settings);
        QCOMPARE(view->shownDestination(), Item::settings);
    }
}

void TestCommunityGate::fromOneGatedPageToTheOther_data()
{
    QTest::addColumn<bool>("ready");
    QTest::newRow("ready") << true;
    QTest::newRow("refused") << false;
}

void TestCommunityGate::fromOneGatedPageToTheOther()
{
    QFETCH(bool, ready);
    CommunityIdentity::setProfile(QUuid::createUuid(), u"라쿤"_s, std::nullopt);
    auto view = makeView();
    view->select(Item::board, Writer::sidebar);
    QTRY_COMPARE(view->selection(), Item::board);
    QVERIFY(qobject_cast<BoardView*>(view->detail()));
    if (!ready) {
        UserDefaults::remove(nicknameKey);
        m_net->server.setAnswer("GET", u"/api/profile"_s, {.status = 500});
    }

    // The board screen, shown from the event loop, asks for the profile
    // itself once the nickname is gone; count only the gate's.
    if (!ready)
        QTRY_COMPARE(m_net->server.requests(u"/api/profile"_s).size(), 1);
    settle();
    const qsizetype before = m_net->server.requests(u"/api/profile"_s).size();
    QSignalSpy changes(view.get(), &ContentView::selectionChanged);
    view->select(Item::chat, Writer::sidebar);
    const Item end = ready ? Item::chat : Item::board;
    QTRY_COMPARE(view->selection(), end);
    if (!ready)
        QTRY_VERIFY(alertOf(*view));
    settle();
    QCOMPARE(view->selection(), end);
    QVERIFY(changes.count() <= 3);
    QCOMPARE(m_net->server.requests(u"/api/profile"_s).size() - before, ready ? 0 : 1);
}

void TestCommunityGate::lateAnswerAfterMovingOn()
{
    m_net->server.enqueue("GET", u"/api/profile"_s, {.hang = true});
    auto view = makeView();
    view->select(Item::chat, Writer::sidebar);
    QTRY_COMPARE(m_net->server.inFlight(), 1);
    view->select(Item::tasks, Writer::sidebar);
    const QPointer<QWidget> tasks = view->detail();
    QSignalSpy changes(view.get(), &ContentView::selectionChanged);
    m_net->server.answerHanging({.body = profile(u"너구리"_s)});
    settle();
    QCOMPARE(view->selection(), Item::tasks);
    QCOMPARE(view->detail(), tasks.data());
    QCOMPARE(changes.count(), 0);
    QCOMPARE(view->presented(), ContentView::Presentation::none);
    QVERIFY(!view->allowNextChatSelection());
}

void TestCommunityGate::twoQuickRequestsLandOnce()
{
    // The first is held until the second is on its way, so each gets its own answer.
    m_net->server.enqueue("GET", u"/api/profile"_s, {.hang = true});
    m_net->server.setAnswer("GET", u"/api/profile"_s, {.body = profile(u"  "_s)});
    auto view = makeView();
    QSignalSpy changes(view.get(), &ContentView::selectionChanged);
    view->select(Item::chat, Writer::sidebar);
    QTRY_COMPARE(m_net->server.inFlight(), 1);
    view->select(Item::chat, Writer::sidebar);
    QTRY_COMPARE(m_net->server.requests(u"/api/profile"_s).size(), 2);
    m_net->server.answerHanging({.body = profile(u"너구리"_s)});
    settle();
    // The first answer is stale; the second alone decides: blank, so refused.
    QCOMPARE(view->selection(), Item::today);
    QCOMPARE(changes.count(), 0);
    QTRY_VERIFY(alertOf(*view));
    QVERIFY(!view->allowNextChatSelection());
    QCOMPARE(alertOf(*view)->text(), u"채팅을 사용하려면 커뮤니티 닉네임을 먼저 설정해야 합니다."_s);

    // Both ready: one landing, no permit left over.
    button(alertOf(*view), u"닫기"_s)->click();
    m_net->server.setAnswer("GET", u"/api/profile"_s, {.body = profile(u"너구리"_s), .delayMs = 300});
    UserDefaults::remove(nicknameKey);
    view->select(Item::chat, Writer::sidebar);
    view->select(Item::chat, Writer::sidebar);
    QTRY_COMPARE(view->selection(), Item::chat);
    settle();
    QCOMPARE(changes.count(), 1);
    QVERIFY(!view->allowNextChatSelection());
}

QTEST_MAIN(TestCommunityGate)
#include "test_community_gate.moc"
