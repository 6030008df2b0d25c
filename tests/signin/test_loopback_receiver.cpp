#include "support/RunTask.h"

#include "TavikApp/Services/SignIn/GoogleSignInService.h"
#include "TavikApp/Services/SignIn/LoopbackOAuthReceiver.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QTcpSocket>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

using Receiver = LoopbackOAuthReceiver;
using Kind = Receiver::Verdict::Kind;
using Failure = Receiver::Failure;

Q_DECLARE_METATYPE(Receiver::Verdict::Kind)
Q_DECLARE_METATYPE(Receiver::Failure)

namespace {

const QString state = u"st4te-_x"_s;

// One raw connection: sends the pieces (a short pause between them) and
// gives what came back before the connection closed.
QByteArray exchange(quint16 port, const QList<QByteArray>& pieces)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(TestWait::eventuallyMs))
        return "not connected";
    for (const QByteArray& piece : pieces) {
        socket.write(piece);
        socket.flush();
        // A slow peer: the pieces go out apart, as far as the machine lets
        // them; the answer is the same when they arrive together.
        QTest::qWait(30);
    }
    if (pieces.isEmpty()) // a pre-connect: closes without a word
        socket.disconnectFromHost();
    QByteArray answer;
    (void)TestWait::until([&] {
        answer += socket.readAll();
        return socket.state() == QAbstractSocket::UnconnectedState;
    });
    return answer + socket.readAll();
}

QByteArray page(bool success)
{
    return Receiver::response(success ? GoogleSignInService::successPage() : GoogleSignInService::failurePage());
}

// A receiver of the sign-in's pages whose "browser" records the address.
struct Attempt
{
    explicit Attempt(int timeoutMs = 10'000)
    {
        Receiver::Options options;
        options.successPage = GoogleSignInService::successPage();
        options.failurePage = GoogleSignInService::failurePage();
        options.timeoutMs = timeoutMs;
        options.openBrowser = [this](const QUrl& url) {
            opened = url;
            return true;
        };
        receiver = std::make_unique<Receiver>(options);
        outcome = RunTask::start(receiver->receiveCode(state, [this](const QString& uri) {
            redirectUri = uri;
            return QUrl(u"https://accounts.example/auth?redirect="_s + uri);
        }));
    }

    std::unique_ptr<Receiver> receiver;
    std::shared_ptr<RunTask::Outcome<Receiver::Received>> outcome;
    QString redirectUri;
    QUrl opened;
};

std::optional<Failure> failureOf(const RunTask::Outcome<Receiver::Received>& outcome)
{
    const auto error = outcome.failure<Receiver::Error>();
    return error ? std::optional(error->failure()) : std::nullopt;
}

} // namespace

class TestLoopbackReceiver : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void judge_data();
    void judge();
    void pages_data();
    void pages();
    void redirectOverRawSocket_data();
    void redirectOverRawSocket();
    void strayConnectionsDoNotEndTheAttempt();
    void wrongStatesDoNotEndTheAttempt();
    void answersAfterTheEnd();
    void loopbackOnly();
    void timeOutClosesThePort();
    void builderAndBrowserFailures();

private:
    std::unique_ptr<Attempt> m_attempt;
};

void TestLoopbackReceiver::judge_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<QString>("value"); // the code, or the error's message

    const auto row = [](const char* name, const QByteArray& request, Kind kind, Failure failure = {},
                        const QString& value = {}) { QTest::newRow(name) << request << kind << failure << value; };
    row("code", "GET /oauth2redirect/?state=st4te-_x&code=4/0Ab HTTP/1.1\r\nHost: x\r\n\r\n", Kind::code, {},
        u"4/0Ab"_s);
    row("percent-decoded, plus kept", "GET /oauth2redirect/?code=a%2Fb+c&state=st4te-_x HTTP/1.1\r\n", Kind::code,
        {}, u"a/b+c"_s);
    row("names percent-decoded too", "GET /?%73tate=st4te-_x&code=c HTTP/1.1\r\n", Kind::code, {}, u"c"_s);
    row("later item wins", "GET /?state=wrong&state=st4te-_x&code=c1&code=c2 HTTP/1.1\r\n", Kind::code, {},
        u"c2"_s);
    row("any path and method", "POST /elsewhere?state=st4te-_x&code=c HTTP/1.1\r\n", Kind::code, {}, u"c"_s);
    row("only the request line counts", "GET /?state=st4te-_x HTTP/1.1\r\nX: ?code=c\r\n", Kind::failure,
        Failure::authorizationCodeMissing);
    row("wrong state with a code", "GET /?state=other&code=c HTTP/1.1\r\n", Kind::failure, Failure::stateMismatch);
    row("wrong state with an error", "GET /?state=other&error=access_denied HTTP/1.1\r\n", Kind::failure,
        Failure::stateMismatch);
    row("state differs in case", "GET /?state=ST4TE-_X&code=c HTTP/1.1\r\n", Kind::failure, Failure::stateMismatch);
    row("empty state", "GET /?state=&code=c HTTP/1.1\r\n", Kind::failure, Failure::stateMismatch);
    row("error beats the code", "GET /?state=st4te-_x&error=access_denied&code=c HTTP/1.1\r\n", Kind::failure,
        Failure::authorizationFailed, u"access_denied"_s);
    row("empty error is none", "GET /?state=st4te-_x&error=&code=c HTTP/1.1\r\n", Kind::code, {}, u"c"_s);
    row("empty code", "GET /?state=st4te-_x&code= HTTP/1.1\r\n", Kind::failure, Failure::authorizationCodeMissing);
    row("code without a value", "GET /?state=st4te-_x&code HTTP/1.1\r\n", Kind::failure,
        Failure::authorizationCodeMissing);
    row("no state: not the redirect", "GET /favicon.ico HTTP/1.1\r\n", Kind::notRedirect);
    row("code without state: not the redirect", "GET /?code=c HTTP/1.1\r\n", Kind::notRedirect);
    row("one word", "GET\r\n", Kind::notRedirect);
    row("not a URL", "GET /?state=st4te-_x&code=%zz HTTP/1.1\r\n", Kind::notRedirect);
    row("not UTF-8", "GET /?state=st4te-_x&code=\xFF HTTP/1.1\r\n", Kind::notRedirect);
    row("no line end yet", "GET /?state=st4te-_x&code=c", Kind::code, {}, u"c"_s);
    row("empty", "", Kind::notRedirect);
}

void TestLoopbackReceiver::judge()
{
    QFETCH(QByteArray, request);
    QFETCH(Kind, kind);
    QFETCH(QString, value);
    const Receiver::Verdict verdict = Receiver::judge(request, state);
    QCOMPARE(verdict.kind, kind);
    if (kind == Kind::failure)
        QTEST(verdict.failure, "failure");
    QCOMPARE(kind == Kind::code ? verdict.code : verdict.message, value);
}

void TestLoopbackReceiver::pages_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QString>("heading");
    QTest::newRow("success") << GoogleSignInService::successPage() << u"Google 로그인 인증 완료"_s;
    QTest::newRow("failure") << GoogleSignInService::failurePage() << u"Google 로그인 실패"_s;
}

void TestLoopbackReceiver::pages()
{
    QFETCH(QByteArray, page);
    QFETCH(QString, heading);
    // Titled: an untitled page's tab is named after the redirect's address,
    // code and state included, and the browser reports that title.
    const QString text = QString::fromUtf8(page);
    QCOMPARE(text.section(u"<title>"_s, 1, 1).section(u"</title>"_s, 0, 0), heading);
    QVERIFY(text.contains(u"<h2>"_s + heading + u"</h2>"_s));
    QCOMPARE(Receiver::response(page),
             "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: "
                 + QByteArray::number(page.size()) + "\r\nConnection: close\r\n\r\n" + page);
}

void TestLoopbackReceiver::redirectOverRawSocket_data()
{
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<bool>("success");
    QTest::addColumn<int>("failure"); // -1 for none
    QTest::newRow("right state") << QByteArray("state=st4te-_x&code=the-code") << true << -1;
    QTest::newRow("an error") << QByteArray("state=st4te-_x&error=access_denied") << false
                              << int(Failure::authorizationFailed);
    QTest::newRow("no code") << QByteArray("state=st4te-_x") << false << int(Failure::authorizationCodeMissing);
}

void TestLoopbackReceiver::redirectOverRawSocket()
{
    QFETCH(QByteArray, query);
    QFETCH(bool, success);
    QFETCH(int, failure);
    Attempt attempt;
    QVERIFY(attempt.receiver->port() != 0);
    QCOMPARE(attempt.redirectUri, u"http://127.0.0.1:%1/oauth2redirect/"_s.arg(attempt.receiver->port()));
    QVERIFY(attempt.opened.toString().endsWith(attempt.redirectUri));

    const QByteArray answer =
        exchange(attempt.receiver->port(), {"GET /oauth2redirect/?" + query + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"});
    QCOMPARE(answer, page(success));
    QVERIFY(RunTask::wait(attempt.outcome));
    if (success) {
        QVERIFY(attempt.outcome->value);
        QCOMPARE(attempt.outcome->value->code, u"the-code"_s);
        QCOMPARE(attempt.outcome->value->redirectUri, attempt.redirectUri);
    } else {
        QCOMPARE(int(*failureOf(*attempt.outcome)), failure);
    }
    if (failure == int(Failure::authorizationFailed))
        QCOMPARE(attempt.outcome->failure<Receiver::Error>()->message(), u"access_denied"_s);
}

void TestLoopbackReceiver::strayConnectionsDoNotEndTheAttempt()
{
    Attempt attempt;
    const quint16 port = attempt.receiver->port();
    // A pre-connect that says nothing, a request without the state.
    QCOMPARE(exchange(port, {}).size(), 0);
    QTcpSocket idle; // stays open, silent, through the redirect
    idle.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(idle.waitForConnected(TestWait::eventuallyMs));
    QCOMPARE(exchange(port, {"GET /favicon.ico HTTP/1.1\r\n\r\n"}), page(false));
    QVERIFY(!attempt.outcome->finished);
    // The redirect in three packets, the request line split across two.
    QCOMPARE(exchange(port, {"GET /oauth2redirect/?sta", "te=st4te-_x&code=split-co", "de HTTP/1.1\r\n\r\n"}),
             page(true));
    QVERIFY(RunTask::wait(attempt.outcome));
    QVERIFY(attempt.outcome->value);
    QCOMPARE(attempt.outcome->value->code, u"split-code"_s);
}

void TestLoopbackReceiver::wrongStatesDoNotEndTheAttempt()
{
    Attempt attempt;
    const quint16 port = attempt.receiver->port();
    // Any local program can reach the port: its guesses, with a code or an
    // error, get the failure page and leave the attempt waiting.
    for (const QByteArray query : {"state=nope&code=stolen", "state=ST4TE-_X&error=access_denied", "state=&code=c"})
        QCOMPARE(exchange(port, {"GET /oauth2redirect/?" + query + " HTTP/1.1\r\n\r\n"}), page(false));
    QVERIFY(!attempt.outcome->finished);
    QCOMPARE(exchange(port, {"GET /oauth2redirect/?state=st4te-_x&code=the-code HTTP/1.1\r\n\r\n"}), page(true));
    QVERIFY(RunTask::wait(attempt.outcome));
    QVERIFY(attempt.outcome->value);
    QCOMPARE(attempt.outcome->value->code, u"the-code"_s);
}

void TestLoopbackReceiver::answersAfterTheEnd()
{
    Attempt attempt;
    const quint16 port = attempt.receiver->port();
    QTcpSocket late; // accepted before the end, asks after it
    late.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(late.waitForConnected(TestWait::eventuallyMs));
    QCOMPARE(exchange(port, {"GET /?state=st4te-_x&code=first HTTP/1.1\r\n\r\n"}), page(true));
    QVERIFY(RunTask::wait(attempt.outcome));
    late.write("GET /?state=nope HTTP/1.1\r\n\r\n");
    QByteArray answer;
    QVERIFY(TestWait::until([&] {
        answer += late.readAll();
        return late.state() == QAbstractSocket::UnconnectedState;
    }));
    QCOMPARE(answer + late.readAll(), page(false));
    QCOMPARE(attempt.outcome->value->code, u"first"_s);
}

void TestLoopbackReceiver::loopbackOnly()
{
    Attempt attempt;
    const quint16 port = attempt.receiver->port();
    QList<QHostAddress> others = {QHostAddress(QHostAddress::LocalHostIPv6)};
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        if (!address.isLoopback() && address.protocol() == QAbstractSocket::IPv4Protocol)
            others.append(address);
    }
    for (const QHostAddress& address : others) {
        QTcpSocket socket;
        socket.connectToHost(address, port);
        QVERIFY2(!socket.waitForConnected(2000), qPrintable(address.toString()));
    }
    QVERIFY(!attempt.outcome->finished);
}

void TestLoopbackReceiver::timeOutClosesThePort()
{
    Attempt attempt(200);
    const quint16 port = attempt.receiver->port();
    QVERIFY(RunTask::wait(attempt.outcome));
    QCOMPARE(failureOf(*attempt.outcome), Failure::timedOut);
    QCOMPARE(attempt.receiver->port(), 0);
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(!socket.waitForConnected(2000));
    QCOMPARE(GoogleSignInService::translate(*attempt.outcome->failure<Receiver::Error>()).description(),
             u"Google OAuth 대기 시간이 초과되었습니다."_s);
}

void TestLoopbackReceiver::builderAndBrowserFailures()
{
    Receiver::Options options;
    options.openBrowser = [](const QUrl&) { return false; };
    Receiver refused(options);
    const auto notOpened = RunTask::run(refused.receiveCode(state, [](const QString& uri) { return QUrl(uri); }));
    QCOMPARE(failureOf(notOpened), Failure::openBrowserFailed);
    QCOMPARE(refused.port(), 0);

    bool opened = false;
    options.openBrowser = [&opened](const QUrl&) { return opened = true; };
    Receiver failing(options);
    const auto unbuilt = RunTask::run(failing.receiveCode(state, [](const QString&) -> QUrl {
        throw GoogleSignInError(GoogleSignInError::Kind::invalidAuthorizationURL);
    }));
    QCOMPARE(unbuilt.failure<GoogleSignInError>()->kind(), GoogleSignInError::Kind::invalidAuthorizationURL);
    QVERIFY(!opened);
}

QTEST_GUILESS_MAIN(TestLoopbackReceiver)
#include "test_loopback_receiver.moc"
