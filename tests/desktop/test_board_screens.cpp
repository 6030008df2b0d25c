// The community board and its sheets against a TestBackend, shot under the
// headless session. Set TAVIK_SCREENSHOT_DIR to keep the shots (default: a
// folder under /tmp).
#include "desktop/ScreenshotDir.h"
#include "desktop/Screenshots.h"
#include "support/TempHome.h"
#include "support/TestBackend.h"

#include "TavikApp/Services/Api/ApiService.h"
#include "TavikApp/Services/Community/CommunityIdentity.h"
#include "TavikApp/UI/Community/BoardView.h"
#include "TavikApp/UI/Components/TavikPillButton.h"
#include "TavikApp/UI/Components/ThemeController.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPlainTextEdit>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString postId = u"6F9619FF-8B86-D011-B42D-00C04FC96401"_s;

QJsonObject post(int n, const QString& title, const QString& author, const QString& at, int comments, bool mine)
{
    return {{u"id"_s, u"6F9619FF-8B86-D011-B42D-00C04FC964%1"_s.arg(n, 2, 10, QChar(u'0'))},
            {u"title"_s, title},
            {u"authorNickname"_s, author},
            {u"createdAt"_s, at},
            {u"commentCount"_s, comments},
            {u"isMine"_s, mine}};
}

QJsonObject comment(int n, const QString& author, const QString& body, bool mine)
{
    return {{u"id"_s, u"1B4E28BA-2FA1-11D2-883F-0016D3CCA4%1"_s.arg(n, 2, 10, QChar(u'0'))},
            {u"body"_s, body},
            {u"authorNickname"_s, author},
            {u"createdAt"_s, u"2026-12-15T03:%1:00.000Z"_s.arg(10 + n)},
            {u"isMine"_s, mine}};
}

QByteArray bytes(const QJsonValue& value)
{
    return value.isArray() ? QJsonDocument(value.toArray()).toJson() : QJsonDocument(value.toObject()).toJson();
}

} // namespace

class TestBoardScreens : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void board();
    void nicknamePanel();

private:
    void shoot(QWidget& window, const QString& name);

    std::unique_ptr<TempHome> m_home;
    QDir m_dir;
};

void TestBoardScreens::initTestCase()
{
    m_home = std::make_unique<TempHome>("Asia/Seoul");
    QVERIFY(ScreenshotDir::open(m_dir, u"tavik-board-screens"_s));
    ThemeController::shared().setThemeMode(u"light"_s);
}

void TestBoardScreens::shoot(QWidget& window, const QString& name)
{
    QVERIFY(Screenshots::save(window, m_dir.filePath(name + u".png"_s)));
}

void TestBoardScreens::board()
{
    CommunityIdentity::startGoogle(u"me@example.com"_s, u"나"_s);
    CommunityIdentity::setProfile(QUuid::fromString(postId), u"하나"_s, u"me@example.com"_s);
    TestBackend backend;
    const QJsonArray posts{
        post(1, u"이번 주 금요일 점심 같이 드실 분?"_s, u"하나"_s, u"2026-12-15T03:07:00.000Z"_s, 3, true),
        post(2, u"새 회의실 예약 시스템 사용 후기 — 아주 긴 제목이 한 줄을 넘어 잘리는지 확인합니다"_s, u"도윤"_s,
             u"2026-12-14T08:30:00.000Z"_s, 0, false),
        post(3, u"<b>x</b><img src=\"file:///etc/passwd\">"_s, u"서연"_s, u"2026-03-05T05:07:00.000Z"_s, 12, false),
    };
    backend.setAnswer("GET", u"/api/board/posts"_s, {.body = bytes(posts)});
    const QJsonArray comments{comment(1, u"도윤"_s, u"저요! 12시에 로비에서 만나요."_s, false),
                              comment(2, u"하나"_s, u"좋아요, 자리 예약해 둘게요."_s, true),
                              comment(3, u"서연"_s, u"<b>저도</b> 갈게요 🙂"_s, false)};
    const QJsonObject detail{{u"id"_s, postId},
                             {u"title"_s, posts.at(0)[u"title"_s]},
                             {u"body"_s, u"금요일 12시에 회사 앞 국수집 어떠세요?\n메뉴 추천도 받아요."_s},
                             {u"authorNickname"_s, u"하나"_s},
                             {u"createdAt"_s, u"2026-12-15T03:07:00.000Z"_s},
                             {u"isMine"_s, true},
                             {u"comments"_s, comments}};
    backend.setAnswer("GET", u"/api/board/posts/"_s + postId, {.body = bytes(detail)});

    QNetworkAccessManager network;
    ApiService api(&network, backend.baseUrl(), ApiService::TokenSource{});
    BoardView view(api);
    view.resize(980, 860);
    view.move(0, 0);
    view.show();
    QTRY_COMPARE(view.postRows().size(), 3);
    shoot(view, u"board"_s);

    view.newPostButton()->click();
    QTRY_VERIFY(view.composer());
    view.composer()->titleField()->setText(u"다음 주 스터디 주제"_s);
    view.composer()->bodyEditor()->setPlainText(u"Qt 6 코루틴 이야기를 해 보면 어떨까요?"_s);
    shoot(*view.composer(), u"composer"_s);
    view.composer()->close();
    QTRY_VERIFY(!view.composer());

    view.openPost(QUuid::fromString(postId));
    QTRY_VERIFY(view.detail());
    view.detail()->resize(620, 820);
    shoot(*view.detail(), u"detail"_s);
    view.detail()->close();
    QTRY_VERIFY(!view.detail());
}

void TestBoardScreens::nicknamePanel()
{
    CommunityIdentity::clearProfile();
    TestBackend backend;
    backend.setAnswer(
        "GET", u"/api/profile"_s,
        {.body = R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC96401","email":"me@example.com","nickname":""})"});
    QNetworkAccessManager network;
    ApiService api(&network, backend.baseUrl(), ApiService::TokenSource{});
    BoardView view(api);
    view.resize(980, 700);
    view.move(0, 0);
    view.show();
    QTRY_VERIFY(view.state().nicknameRequired());
    shoot(view, u"board-nickname"_s);
}

QTEST_MAIN(TestBoardScreens)
#include "test_board_screens.moc"
