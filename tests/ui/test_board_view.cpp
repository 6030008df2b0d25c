#include "support/RunTask.h"
#include "support/Settle.h"
#include "support/TempHome.h"
#include "support/TestBackend.h"

#include "TavikApp/Services/Api/ApiService.h"
#include "TavikApp/Services/Community/CommunityIdentity.h"
#include "TavikApp/UI/Community/BoardComposerView.h"
#include "TavikApp/UI/Community/BoardDetailView.h"
#include "TavikApp/UI/Community/BoardLayout.h"
#include "TavikApp/UI/Community/BoardView.h"
#include "TavikApp/UI/Components/TavikIconButton.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikPanel.h"
#include "TavikApp/UI/Components/TavikPillButton.h"
#include "TavikApp/Utils/UserFacingError.h"
#include "TavikApp/Utils/UserDefaults.h"

#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QNetworkAccessManager>
#include <QPlainTextEdit>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

const QString profileId = u"1B4E28BA-2FA1-11D2-883F-0016D3CCA427"_s;
const QString postId = u"6F9619FF-8B86-D011-B42D-00C04FC96401"_s;
const QString markup = u"<b>x</b><img src=\"file:///etc/passwd\">"_s;

QString uuid(int n)
{
    return u"6F9619FF-8B86-D011-B42D-00C04FC964%1"_s.arg(n, 2, 10, QChar(u'0'));
}

QJsonObject summary(int n, bool mine = false, const QString& title = {})
{
    return {{u"id"_s, uuid(n)},
            {u"title"_s, title.isEmpty() ? u"글 %1"_s.arg(n) : title},
            {u"authorNickname"_s, u"하나"_s},
            {u"createdAt"_s, u"2026-03-05T05:07:00.000Z"_s},
            {u"commentCount"_s, n},
            {u"isMine"_s, mine}};
}

QJsonObject comment(int n, bool mine, const QString& body = {})
{
    return {{u"id"_s, uuid(50 + n)},
            {u"body"_s, body.isEmpty() ? u"댓글 %1"_s.arg(n) : body},
            {u"authorNickname"_s, u"둘"_s},
            {u"createdAt"_s, u"2026-11-12T00:05:00.000Z"_s},
            {u"isMine"_s, mine}};
}

QJsonObject detail(bool mine, QJsonArray comments = {}, const QString& title = u"제목"_s,
                   const QString& body = u"본문"_s)
{
    return {{u"id"_s, postId},
            {u"title"_s, title},
            {u"body"_s, body},
            {u"authorNickname"_s, u"하나"_s},
            {u"createdAt"_s, u"2026-03-05T05:07:00.000Z"_s},
            {u"isMine"_s, mine},
            {u"comments"_s, comments}};
}

QByteArray bytes(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray bytes(const QJsonArray& array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

QByteArray profile(const QString& nickname)
{
    return bytes(QJsonObject{{u"id"_s, profileId}, {u"email"_s, u"me@example.com"_s}, {u"nickname"_s, nickname}});
}

QStringList labelTexts(const QWidget* root)
{
    QStringList out;
    for (const QLabel* label : root->findChildren<QLabel*>()) {
        if (label->isVisibleTo(root->window()))
            out.append(label->text());
    }
    return out;
}

} // namespace

class TestBoardView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void gate_data();
    void gate();
    void alertOnRefreshNeverOnAppearance();
    void list();
    void newerListWins();
    void composerEnabling_data();
    void composerEnabling();
    void composerSubmits();
    void composerClosedWhileHeld();
    void detailOwnerAndSave();
    void detailDelete();
    void detailGateRefusal();
    void detailClosedWhileHeld();
    void comments();
    void commentsClosedWhileHeld();
    void outsideTextIsPlain();

private:
    void showBoard(); // shown, first list loaded
    BoardDetailView* openDetail(const QJsonObject& answer);
    QStringList calls() const; // "GET /api/board/posts?take=30&skip=0", ...

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<TestBackend> m_logBackend;
    std::unique_ptr<TestBackend> m_backend;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::unique_ptr<ApiService> m_api;
    std::unique_ptr<BoardView> m_board;
};

void TestBoardView::initTestCase()
{
    m_home = std::make_unique<TempHome>("Asia/Seoul");
    m_logBackend = std::make_unique<TestBackend>();
    m_logBackend->setRefusing(true);
    qputenv("TAVIK_APP_API_BASE_URL", m_logBackend->baseUrl().toEncoded());
}

void TestBoardView::init()
{
    CommunityIdentity::startGoogle(u"me@example.com"_s, u"나"_s);
    CommunityIdentity::setProfile(QUuid::fromString(profileId), u"하나"_s, u"me@example.com"_s);
    m_backend = std::make_unique<TestBackend>();
    m_backend->setDefaultAnswer({.body = "[]"});
    m_network = std::make_unique<QNetworkAccessManager>();
    m_api = std::make_unique<ApiService>(m_network.get(), m_backend->baseUrl(), ApiService::TokenSource{});
    m_board = std::make_unique<BoardView>(*m_api);
    m_board->resize(800, 900);
}

void TestBoardView::cleanup()
{
    m_board.reset();
    // Work the board left runs on: it ends before its client goes.
    if (!Settle::network(*m_network))
        qWarning("requests still under way");
    m_api.reset();
    m_network.reset();
    m_backend.reset();
}

QStringList TestBoardView::calls() const
{
    QStringList out;
    for (const TestBackend::Request& request : m_backend->requests()) {
        QString call = QString::fromLatin1(request.method) + u' ' + request.path;
        if (!request.query.isEmpty())
            call += u'?' + request.query.toString();
        out.append(call);
    }
    return out;
}

void TestBoardView::showBoard()
{
    m_board->show();
    QTRY_VERIFY(!m_board->state().isLoading() && m_backend->requestCount() > 0);
    // Rows added to the shown list are shown from the event loop.
    const auto rowsShown = [this] {
        const QList<QWidget*> rows = m_board->postRows();
        return std::all_of(rows.cbegin(), rows.cend(), [](const QWidget* row) { return row->isVisible(); });
    };
    QTRY_VERIFY(rowsShown());
}

BoardDetailView* TestBoardView::openDetail(const QJsonObject& answer)
{
    m_backend->enqueue("GET", u"/api/board/posts/"_s + postId, {.body = bytes(answer)});
    m_board->openPost(QUuid::fromString(postId));
    if (!TestWait::until([this] { return m_board->detail() != nullptr; }))
        return nullptr;
    m_backend->clearRequests();
    return m_board->detail();
}

void TestBoardView::gate_data()
{
    QTest::addColumn<QString>("storedId");
    QTest::addColumn<QString>("storedNickname");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("ready");
    QTest::addColumn<int>("requests");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("nicknameAfter");

    QTest::newRow("stored id and nickname")
        << profileId << u"하나"_s << 200 << QByteArray() << true << 0 << QString() << u"하나"_s;
    QTest::newRow("zero id") << u"00000000-0000-0000-0000-000000000000"_s << u"하나"_s << 200 << profile(u"셋"_s)
                             << true << 1 << QString() << u"셋"_s;
    QTest::newRow("blank nickname") << profileId << u" \n "_s << 200 << profile(u"셋"_s) << true << 1 << QString()
                                    << u"셋"_s;
    QTest::newRow("fetched empty nickname") << QString() << QString() << 200 << profile(u"  "_s) << false << 1
                                            << BoardScreenState::nicknameMissingMessage << QString();
    QTest::newRow("failed fetch") << QString() << QString() << 500 << QByteArray("{}") << false << 1
                                  << UserFacingError::load(u"프로필"_s) << QString();
}

void TestBoardView::gate()
{
    QFETCH(QString, storedId);
    QFETCH(QString, storedNickname);
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(bool, ready);
    QFETCH(int, requests);
    QFETCH(QString, error);
    QFETCH(QString, nicknameAfter);

    CommunityIdentity::clearProfile();
    if (!storedId.isEmpty())
        UserDefaults::setString(u"communityProfileId"_s, storedId);
    if (!storedNickname.isEmpty())
        UserDefaults::setString(u"communityNickname"_s, storedNickname);
    if (!answer.isEmpty())
        m_backend->enqueue("GET", u"/api/profile"_s, {.status = status, .body = answer});

    BoardScreenState& state = m_board->state();
    const auto outcome = RunTask::run(state.ensureBoardProfile(false));
    QCOMPARE(outcome.value, std::optional<bool>(ready));
    QCOMPARE(m_backend->requestCount(), requests);
    QCOMPARE(state.nicknameRequired(), !ready);
    QCOMPARE(state.errorMessage().value_or(QString()), error);
    QCOMPARE(CommunityIdentity::myNickname().value_or(QString()), nicknameAfter);
    if (status == 200 && requests == 1)
        QCOMPARE(CommunityIdentity::myProfileId(), std::optional<QUuid>(QUuid::fromString(profileId)));
    QVERIFY(!state.showNicknameAlert());
}

void TestBoardView::alertOnRefreshNeverOnAppearance()
{
    CommunityIdentity::clearProfile();
    m_backend->setAnswer("GET", u"/api/profile"_s, {.body = profile(QString())});
    m_board->show();
    QTRY_VERIFY(m_board->nicknamePanel()->isVisible());
    QVERIFY(m_board->errorPanel()->isVisible());
    QVERIFY(!m_board->newPostButton()->isEnabled());
    QVERIFY(!m_board->nicknameAlert());
    QCOMPARE(m_backend->requests(u"/api/board/posts"_s).size(), 0);

    m_board->refreshButton()->click();
    QTRY_VERIFY(m_board->nicknameAlert());
    QMessageBox* alert = m_board->nicknameAlert();
    QCOMPARE(alert->textFormat(), Qt::PlainText);
    QVERIFY(!alert->defaultButton() || !alert->defaultButton()->isDefault());
    QSignalSpy settings(m_board.get(), &BoardView::openSettingsRequested);
    alert->buttons().first()->click();
    QCOMPARE(settings.size(), 1);
    QTRY_VERIFY(!m_board->nicknameAlert());
    QVERIFY(!m_board->state().showNicknameAlert());
    m_board->openSettingsButton()->click();
    QCOMPARE(settings.size(), 2);
}

void TestBoardView::list()
{
    m_backend->enqueue("GET", u"/api/board/posts"_s,
                       {.body = bytes(QJsonArray{summary(1, true), summary(2, false), summary(0, false)})});
    showBoard();
    QCOMPARE(calls(), QStringList{u"GET /api/board/posts?take=30&skip=0"_s});
    const QList<QWidget*> rows = m_board->postRows();
    QCOMPARE(rows.size(), 3);
    QVERIFY(labelTexts(rows.at(0)).contains(u"내 글"_s));
    QVERIFY(!labelTexts(rows.at(1)).contains(u"내 글"_s));
    QVERIFY(labelTexts(rows.at(0)).contains(u"3월 5일 14:07"_s));
    QVERIFY(labelTexts(rows.at(2)).contains(u"0"_s));

    // A failed reload keeps the rows under the error panel.
    m_backend->enqueue("GET", u"/api/board/posts"_s, {.status = 500});
    m_board->refreshButton()->click();
    QTRY_VERIFY(m_board->errorPanel()->isVisible());
    QCOMPARE(m_board->errorLabel()->text(), UserFacingError::load(u"게시글 목록"_s));
    QCOMPARE(m_board->postRows().size(), 3);

    // "제목 복사": the title alone, as text/plain.
    QApplication::clipboard()->setText(u"before"_s);
    BoardView::copyTitle(u"글 1"_s);
    QCOMPARE(QApplication::clipboard()->mimeData()->formats(), QStringList{u"text/plain"_s});
    QCOMPARE(QApplication::clipboard()->text(), u"글 1"_s);
}

void TestBoardView::newerListWins()
{
    showBoard();
    // The older list is held until the newer one is on show.
    m_backend->enqueue("GET", u"/api/board/posts"_s, {.hang = true});
    m_backend->enqueue("GET", u"/api/board/posts"_s, {.body = bytes(QJsonArray{summary(2), summary(1)})});
    BoardScreenState& state = m_board->state();
    auto older = RunTask::start(state.loadPosts(false));
    QTRY_COMPARE(m_backend->inFlight(), 1);
    auto newer = RunTask::start(state.loadPosts(false));
    QVERIFY(RunTask::wait(newer));
    QCOMPARE(state.posts().size(), 2);
    m_backend->answerHanging({.body = bytes(QJsonArray{summary(1)})});
    QVERIFY(RunTask::wait(older));
    QCOMPARE(state.posts().size(), 2);
    QVERIFY(!state.isLoading());
    QCOMPARE(m_board->postRows().size(), 2);
}

void TestBoardView::composerEnabling_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("both empty") << QString() << QString() << false;
    QTest::newRow("blank title") << u" \n\t"_s << u"본문"_s << false;
    QTest::newRow("blank body") << u"제목"_s << u"\u3000\n"_s << false;
    QTest::newRow("both") << u" 제목 "_s << u"본문"_s << true;
}

void TestBoardView::composerEnabling()
{
    QFETCH(QString, title);
    QFETCH(QString, body);
    QFETCH(bool, enabled);

    BoardComposerView composer([](QString, QString) -> QCoro::Task<bool> { co_return true; }, nullptr);
    composer.setAttribute(Qt::WA_DeleteOnClose, false);
    composer.titleField()->setText(title);
    composer.bodyEditor()->setPlainText(body);
    QCOMPARE(composer.submitButton()->isEnabled(), enabled);
    QCOMPARE(composer.minimumSize(), QSize(BoardLayout::composerMinWidth, BoardLayout::composerMinHeight));
    QCOMPARE(composer.windowModality(), Qt::WindowModal);
    for (QPushButton* button : composer.findChildren<QPushButton*>())
        QVERIFY(!button->autoDefault() && !button->isDefault());
}

void TestBoardView::composerSubmits()
{
    showBoard();
    m_board->newPostButton()->click();
    QTRY_VERIFY(m_board->composer());
    QPointer<BoardComposerView> composer = m_board->composer();
    composer->titleField()->setText(u"  새 제목 \t"_s);
    composer->bodyEditor()->setPlainText(u"\n 첫 줄\n 둘째 줄 \n"_s);

    // Refused: the texts stay as typed.
    m_backend->enqueue("POST", u"/api/board/posts"_s, {.status = 500, .delayMs = 300});
    m_backend->clearRequests();
    composer->submitButton()->click();
    QCOMPARE(composer->submitButton()->text(), u"등록 중…"_s);
    QVERIFY(!composer->submitButton()->isEnabled());
    QTRY_COMPARE(composer->submitButton()->text(), u"등록"_s);
    QVERIFY(composer);
    QCOMPARE(composer->titleField()->text(), u"  새 제목 \t"_s);
    QCOMPARE(composer->bodyEditor()->toPlainText(), u"\n 첫 줄\n 둘째 줄 \n"_s);
    QCOMPARE(m_board->errorLabel()->text(), UserFacingError::save(u"게시글"_s));
    const QJsonObject sent = m_backend->requests(u"/api/board/posts"_s).first().json();
    QCOMPARE(sent.value(u"title"_s).toString(), u"새 제목"_s);
    QCOMPARE(sent.value(u"body"_s).toString(), u"첫 줄\n 둘째 줄"_s);

    // Stored: the list reloads, then the sheet closes.
    m_backend->enqueue("POST", u"/api/board/posts"_s, {.status = 201, .body = bytes(detail(true))});
    m_backend->enqueue("GET", u"/api/board/posts"_s, {.body = bytes(QJsonArray{summary(1, true)})});
    m_backend->clearRequests();
    composer->submitButton()->click();
    QTRY_VERIFY(!composer);
    QCOMPARE(calls(), (QStringList{u"POST /api/board/posts"_s, u"GET /api/board/posts?take=30&skip=0"_s}));
    QCOMPARE(m_board->postRows().size(), 1);
}

void TestBoardView::composerClosedWhileHeld()
{
    showBoard();
    m_board->newPostButton()->click();
    QTRY_VERIFY(m_board->composer());
    QPointer<BoardComposerView> composer = m_board->composer();
    composer->titleField()->setText(u"제목"_s);
    composer->bodyEditor()->setPlainText(u"본문"_s);
    m_backend->enqueue("POST", u"/api/board/posts"_s, {.status = 201, .body = bytes(detail(true)), .delayMs = 300});
    m_backend->enqueue("GET", u"/api/board/posts"_s, {.body = bytes(QJsonArray{summary(1, true)})});
    m_backend->clearRequests();
    composer->submitButton()->click();
    composer->cancelButton()->click();
    QTRY_VERIFY(!composer);
    QTRY_COMPARE(m_board->postRows().size(), 1);
    QCOMPARE(calls(), (QStringList{u"POST /api/board/posts"_s, u"GET /api/board/posts?take=30&skip=0"_s}));
}

void TestBoardView::detailOwnerAndSave()
{
    showBoard();
    QPointer<BoardDetailView> other = openDetail(detail(false));
    QVERIFY(other);
    QCOMPARE(other->minimumSize(), QSize(BoardLayout::detailMinWidth, BoardLayout::detailMinHeight));
    QCOMPARE(other->windowModality(), Qt::WindowModal);
    for (QPushButton* button : other->findChildren<QPushButton*>())
        QVERIFY(!button->autoDefault() && !button->isDefault());
    QVERIFY(!other->editButton()->isVisibleTo(other) && !other->deleteButton()->isVisibleTo(other));
    other->closeButton()->click();
    QTRY_VERIFY(!other);

    QPointer<BoardDetailView> sheet = openDetail(detail(true));
    QVERIFY(sheet->editButton()->isVisibleTo(sheet));
    QVERIFY(labelTexts(sheet).contains(u"3월 5일 14:07"_s));
    sheet->editButton()->click();
    QVERIFY(!sheet->editButton()->isVisibleTo(sheet));
    QCOMPARE(sheet->editTitleField()->text(), u"제목"_s);
    sheet->editTitleField()->setText(u"  새 제목  "_s);
    sheet->editBodyEditor()->setPlainText(u" \n"_s);
    QVERIFY(!sheet->saveButton()->isEnabled());
    sheet->editBodyEditor()->setPlainText(u"\n새 본문\n"_s);
    QVERIFY(sheet->saveButton()->isEnabled());

    // A failed save keeps the form and its texts.
    m_backend->enqueue("PUT", u"/api/board/posts/"_s + postId, {.status = 500});
    sheet->saveButton()->click();
    QTRY_VERIFY(sheet->errorLabel()->isVisibleTo(sheet));
    QCOMPARE(sheet->errorLabel()->text(), UserFacingError::save(u"게시글"_s));
    QVERIFY(sheet->editTitleField()->isVisibleTo(sheet));
    QCOMPARE(sheet->editTitleField()->text(), u"  새 제목  "_s);
    QCOMPARE(sheet->editBodyEditor()->toPlainText(), u"\n새 본문\n"_s);
    const QJsonObject sent = m_backend->requests(u"/api/board/posts/"_s + postId).first().json();
    QCOMPARE(sent, (QJsonObject{{u"title"_s, u"새 제목"_s}, {u"body"_s, u"새 본문"_s}}));

    m_backend->clearRequests();
    m_backend->enqueue("PUT", u"/api/board/posts/"_s + postId,
                       {.body = bytes(detail(true, {}, u"새 제목"_s, u"새 본문"_s))});
    sheet->saveButton()->click();
    QTRY_VERIFY(!sheet->editTitleField()->isVisibleTo(sheet));
    QTRY_VERIFY(!sheet->state()->busy());
    QVERIFY(labelTexts(sheet).contains(u"새 본문"_s));
    QCOMPARE(calls(), (QStringList{u"PUT /api/board/posts/"_s + postId, u"GET /api/board/posts?take=30&skip=0"_s}));
}

void TestBoardView::detailDelete()
{
    showBoard();
    QPointer<BoardDetailView> sheet = openDetail(detail(true));
    m_backend->enqueue("DELETE", u"/api/board/posts/"_s + postId, {.status = 500});
    sheet->deleteButton()->click();
    QTRY_COMPARE(sheet->errorLabel()->text(), UserFacingError::remove(u"게시글"_s));
    QVERIFY(sheet);

    m_backend->clearRequests();
    m_backend->enqueue("DELETE", u"/api/board/posts/"_s + postId, {.status = 204});
    m_backend->enqueue("GET", u"/api/board/posts"_s, {.hang = true});
    sheet->deleteButton()->click();
    QVERIFY(!sheet->deleteButton()->isEnabled());
    // The sheet stays until the list has reloaded.
    QTRY_COMPARE(m_backend->requestCount(), 2);
    QVERIFY(sheet);
    m_backend->answerHanging({.body = "[]"});
    QTRY_VERIFY(!sheet);
    QCOMPARE(calls(), (QStringList{u"DELETE /api/board/posts/"_s + postId, u"GET /api/board/posts?take=30&skip=0"_s}));
}

void TestBoardView::detailGateRefusal()
{
    showBoard();
    QPointer<BoardDetailView> sheet = openDetail(detail(true, {comment(1, true)}));
    CommunityIdentity::clearProfile();
    m_backend->setAnswer("GET", u"/api/profile"_s, {.status = 500});
    sheet->editButton()->click();
    sheet->saveButton()->click();
    QTRY_VERIFY(m_board->nicknameAlert());
    sheet->deleteButton()->click();
    sheet->commentField()->setText(u"댓글"_s);
    sheet->commentSendButton()->click();
    sheet->commentDeleteButtons().first()->click();
    QVERIFY(Settle::network(*m_network));
    for (const QString& call : calls())
        QCOMPARE(call, u"GET /api/profile"_s);
    QVERIFY(!sheet->state()->busy());
    QCOMPARE(sheet->commentField()->text(), u"댓글"_s);
    QVERIFY(m_board->errorPanel()->isVisible());
}

void TestBoardView::detailClosedWhileHeld()
{
    showBoard();
    QPointer<BoardDetailView> sheet = openDetail(detail(true));
    sheet->editButton()->click();
    sheet->editBodyEditor()->setPlainText(u"바뀐 본문"_s);
    m_backend->enqueue("PUT", u"/api/board/posts/"_s + postId,
                       {.body = bytes(detail(true, {}, u"제목"_s, u"바뀐 본문"_s)), .delayMs = 300});
    sheet->saveButton()->click();
    sheet->closeButton()->click();
    QTRY_VERIFY(!sheet);
    QTRY_COMPARE(calls(), (QStringList{u"PUT /api/board/posts/"_s + postId, u"GET /api/board/posts?take=30&skip=0"_s}));

    // The same for a deletion.
    sheet = openDetail(detail(true));
    m_backend->enqueue("DELETE", u"/api/board/posts/"_s + postId, {.status = 204, .delayMs = 300});
    sheet->deleteButton()->click();
    sheet->close();
    QTRY_VERIFY(!sheet);
    QTRY_COMPARE(calls(),
                 (QStringList{u"DELETE /api/board/posts/"_s + postId, u"GET /api/board/posts?take=30&skip=0"_s}));
}

void TestBoardView::comments()
{
    showBoard();
    QPointer<BoardDetailView> sheet =
        openDetail(detail(true, {comment(2, false), comment(1, true), comment(3, false)}));
    QVERIFY(labelTexts(sheet).contains(u"댓글 3"_s));
    QVERIFY(labelTexts(sheet).contains(u"11월 12일 09:05"_s));
    const QStringList shown = labelTexts(sheet).filter(u"댓글 "_s);
    QCOMPARE(shown.mid(shown.indexOf(u"댓글 2"_s), 3), (QStringList{u"댓글 2"_s, u"댓글 1"_s, u"댓글 3"_s}));
    const QList<TavikIconButton*> deletes = sheet->commentDeleteButtons();
    QCOMPARE(deletes.size(), 3);
    QVERIFY(!deletes.at(0) && deletes.at(1) && !deletes.at(2));
    QCOMPARE(deletes.at(1)->accessibleName(), u"댓글 삭제"_s);

    // Blank text: nothing to send.
    sheet->commentField()->setText(u"  \t"_s);
    QVERIFY(!sheet->commentSendButton()->isEnabled());
    QTest::keyClick(sheet->commentField(), Qt::Key_Return);
    QVERIFY(Settle::network(*m_network));
    QCOMPARE(m_backend->requestCount(), 0);

    // Return twice: one comment, one reload of the post, then the list.
    const QJsonObject added = comment(4, true, u"새 댓글"_s);
    m_backend->enqueue("POST", u"/api/board/posts/"_s + postId + u"/comments"_s,
                       {.status = 201, .body = bytes(added), .delayMs = 200});
    m_backend->enqueue("GET", u"/api/board/posts/"_s + postId,
                       {.body = bytes(detail(true, {comment(2, false), comment(1, true), comment(3, false), added}))});
    sheet->commentField()->setText(u"  새 댓글 \n"_s);
    QTest::keyClick(sheet->commentField(), Qt::Key_Return);
    QTest::keyClick(sheet->commentField(), Qt::Key_Return);
    QVERIFY(!sheet->commentSendButton()->isEnabled());
    QTRY_VERIFY(!sheet->state()->busy());
    QCOMPARE(calls(),
             (QStringList{u"POST /api/board/posts/"_s + postId + u"/comments"_s, u"GET /api/board/posts/"_s + postId,
                          u"GET /api/board/posts?take=30&skip=0"_s}));
    QCOMPARE(m_backend->requests().first().json(), (QJsonObject{{u"body"_s, u"새 댓글"_s}}));
    QCOMPARE(sheet->commentField()->text(), QString());
    QVERIFY(labelTexts(sheet).contains(u"댓글 4"_s));
    QVERIFY(sheet);

    // A failed deletion shows its text; the list stays.
    m_backend->clearRequests();
    m_backend->enqueue("DELETE", u"/api/board/comments/"_s + uuid(51), {.status = 500});
    sheet->commentDeleteButtons().at(1)->click();
    QTRY_COMPARE(sheet->errorLabel()->text(), UserFacingError::remove(u"댓글"_s));
    QCOMPARE(calls(), QStringList{u"DELETE /api/board/comments/"_s + uuid(51)});
}

void TestBoardView::commentsClosedWhileHeld()
{
    showBoard();
    QPointer<BoardDetailView> sheet = openDetail(detail(true));
    m_backend->enqueue("POST", u"/api/board/posts/"_s + postId + u"/comments"_s,
                       {.status = 201, .body = bytes(comment(1, true)), .delayMs = 300});
    m_backend->enqueue("GET", u"/api/board/posts/"_s + postId, {.body = bytes(detail(true, {comment(1, true)}))});
    sheet->commentField()->setText(u"댓글"_s);
    sheet->commentSendButton()->click();
    sheet->closeButton()->click();
    QTRY_VERIFY(!sheet);
    QTRY_COMPARE(calls(),
                 (QStringList{u"POST /api/board/posts/"_s + postId + u"/comments"_s,
                              u"GET /api/board/posts/"_s + postId, u"GET /api/board/posts?take=30&skip=0"_s}));
}

void TestBoardView::outsideTextIsPlain()
{
    QJsonObject post = summary(1, true, markup);
    post.insert(u"authorNickname"_s, markup);
    m_backend->enqueue("GET", u"/api/board/posts"_s, {.body = bytes(QJsonArray{post})});
    showBoard();
    QJsonObject withMarkup = detail(true, {comment(1, true, markup)}, markup, markup);
    withMarkup.insert(u"authorNickname"_s, markup);
    QPointer<BoardDetailView> sheet = openDetail(withMarkup);
    for (QWidget* root : {static_cast<QWidget*>(m_board.get()), static_cast<QWidget*>(sheet.data())}) {
        int shown = 0;
        for (const QLabel* label : root->findChildren<QLabel*>()) {
            if (label->text().contains(u"<b>"_s)) {
                QCOMPARE(label->text(), markup);
                QCOMPARE(label->textFormat(), Qt::PlainText);
                ++shown;
            }
        }
        QVERIFY2(shown >= 2, qPrintable(QString::number(shown)));
    }
}

QTEST_MAIN(TestBoardView)
#include "test_board_view.moc"
