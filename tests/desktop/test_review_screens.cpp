// The two review screens over a seeded store, shot in light and dark under
// the headless session. Set TAVIK_SCREENSHOT_DIR to keep the shots (default:
// a folder under /tmp).
#include "ScreenshotDir.h"
#include "Screenshots.h"
#include "ui/ReviewSeeds.h"
#include "TavikApp/UI/Activity/ActivityView.h"
#include "TavikApp/UI/Activity/ChatDetailView.h"
#include "TavikApp/UI/Activity/ChatListModel.h"
#include "TavikApp/UI/Activity/ChatsView.h"
#include "TavikApp/UI/Components/ThemeController.h"

#include <QApplication>
#include <QDir>
#include <QListView>
#include <QScreen>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QDateTime at(int h, int m)
{
    // 15 December in Seoul.
    return QDateTime(QDate(2026, 12, 15), QTime(h, m), QTimeZone("Asia/Seoul")).toUTC();
}

void seedActivity(RecordContext& c)
{
    const QUuid linked = seeds::task(c, u"분기 보고서 정리"_s)->id();
    seeds::task(c, u"R&D 예산 검토"_s);
    seeds::task(c, u"디자인 시안 피드백"_s);
    seeds::task(c, u"지난주 회의록"_s, true);
    struct Row
    {
        int h, m;
        double seconds;
        std::optional<QString> domain, title;
        bool linked;
    };
    const QList<Row> rows{
        {7, 10, 2400, u"docs.google.com"_s, u"2026 분기 보고서 초안"_s, true},
        {8, 0, 1900, u"mail.google.com"_s, u"받은편지함 (12)"_s, false},
        {8, 40, 3600, u"jira.example.com"_s, u"TAV-128 로그인 오류 수정"_s, false},
        {9, 45, 540, u"github.com"_s, u"Pull request #42 · review"_s, false},
        {10, 5, 1260, u"docs.google.com"_s, u"디자인 가이드 v3"_s, false},
        {10, 30, 300, std::nullopt, std::nullopt, false},
        {11, 0, 820, u"figma.com"_s, u"홈 화면 시안 — 아주 긴 제목이 한 줄을 넘어 잘리는 모습을 확인하는 세션"_s,
         false},
        {11, 20, 95, u"stackoverflow.com"_s, u"QListView uniform item sizes"_s, false},
        {11, 40, 180, u"calendar.google.com"_s, std::nullopt, false},
    };
    for (const Row& r : rows)
        seeds::add(c,
                   {.start = at(r.h, r.m),
                    .duration = r.seconds,
                    .domain = r.domain,
                    .title = r.title,
                    .appName = u"Chrome"_s,
                    .taskId = r.linked ? std::optional(linked) : std::nullopt});
}

std::shared_ptr<ChatConversationModel> seedChats(RecordContext& c)
{
    auto design = seeds::chat(c, u"디자인 리뷰"_s, {u"김하늘"_s, u"이도윤"_s, u"박서연"_s}, at(11, 42), 27);
    design->setKeywords({u"시안"_s, u"색상"_s, u"배포"_s, u"QA"_s});
    design->setChatUrl(u"https://chat.google.com/room/AAAA"_s);
    const QStringList lines{u"오후 회의 전에 홈 화면 시안 한 번 더 봐 주세요."_s,
                            u"색상 토큰은 라이트/다크 둘 다 확인했어요. 다크에서 배지 대비가 조금 약합니다."_s,
                            u"좋아요, 배포는 금요일로 잡을게요."_s,
                            u"QA 체크리스트 공유드립니다: 1) 로그인 2) 동기화 3) 알림"_s};
    const QStringList authors{u"김하늘"_s, u"이도윤"_s, u"박서연"_s, u"김하늘"_s};
    for (int i = 0; i < lines.size(); ++i)
        seeds::snippet(c, design, authors[i], at(11, 20 + 7 * i), lines[i]);
    seeds::chat(c, std::nullopt, {u"최민준"_s}, at(10, 15), 3)->setChatUrl(u"https://chat.google.com/dm/BBBB"_s);
    seeds::chat(c, u"주간 스탠드업"_s, {u"팀 전체"_s}, at(9, 0), 58);
    seeds::chat(c, u"<b>마크업</b> 방"_s, {u"A"_s, u"B"_s}, at(8, 30), 1);
    return design;
}

} // namespace

class TestReviewScreens : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void activity();
    void chats();

private:
    void shoot(QWidget& window, const QString& name);
    QDir m_dir;
};

void TestReviewScreens::initTestCase()
{
    QVERIFY(ScreenshotDir::open(m_dir, u"tavik-review-screens"_s));
    ScreenshotDir::useKoreanLocale();
}

void TestReviewScreens::cleanupTestCase()
{
    ScreenshotDir::resetLocale();
}

void TestReviewScreens::shoot(QWidget& window, const QString& name)
{
    QVERIFY(Screenshots::shoot(window, m_dir, name));
}

void TestReviewScreens::activity()
{
    seeds::Store s("Asia/Seoul", at(11, 50));
    seedActivity(s.context);
    s.save();
    ThemeController::shared().setThemeMode(u"light"_s);
    ActivityView view(s.context);
    view.resize(1180, 780);
    view.move(0, 0);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view, TestWait::eventuallyMs));
    QTRY_COMPARE(view.review()->unlinkedSessions()->rowCount(), 8);
    shoot(view, u"activity"_s);
}

void TestReviewScreens::chats()
{
    seeds::Store s("Asia/Seoul", at(11, 50));
    seeds::task(s.context, u"디자인 시안 피드백"_s);
    const auto design = seedChats(s.context);
    s.save();
    ThemeController::shared().setThemeMode(u"light"_s);
    ChatsView view(s.context);
    view.resize(1180, 780);
    view.move(0, 0);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view, TestWait::eventuallyMs));
    shoot(view, u"chats-empty"_s);
    const int row = view.model()->rowOfPk(design->persistentId());
    view.list()->selectionModel()->select(view.model()->index(row), QItemSelectionModel::ClearAndSelect);
    QCOMPARE(view.detail()->snippetCards().size(), 4);
    shoot(view, u"chats"_s);
}

QTEST_MAIN(TestReviewScreens)
#include "test_review_screens.moc"
