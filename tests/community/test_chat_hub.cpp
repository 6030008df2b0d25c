// The chat hub connection's framing: the negotiation, the addresses, the
// handshake and the records on the socket. Its life (time-outs, starts,
// stops and reconnections) is test_chat_hub_lifecycle.
#include "ChatHubFixture.h"

#include "TavikApp/Utils/HttpExchange.h"

#include <QCryptographicHash>

using namespace ChatHubTests;

class TestChatHubConnection : public QObject, public ChatHubFixture
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { startSuite(); }
    void init() { startTest(); }
    void cleanup() { endTest(); }

    void negotiateRequest_data();
    void negotiateRequest();
    void negotiateAnswers_data();
    void negotiateAnswers();
    void urls_data();
    void urls();
    void plainHttpElsewhereIsRefused();
    void handshake_data();
    void handshake();
    void records();
    void pingsAndClose();
    void messagesPastTheCap();
    void aFramePastTheCapIsRefusedAtItsHead();
    void send();

private:
    using ChatHubFixture::connect;
};

void TestChatHubConnection::negotiateRequest_data()
{
    QTest::addColumn<QString>("apiKey");
    QTest::addColumn<QString>("session");
    QTest::addColumn<QString>("environment");
    QTest::addColumn<QByteArray>("expectedKey");
    QTest::addColumn<QByteArray>("expectedBearer");

    QTest::newRow("session wins") << u"k-1"_s << u"session-token"_s << u"env-token"_s << QByteArray("k-1")
                                  << QByteArray("Bearer session-token");
    QTest::newRow("blank session: environment")
        << QString() << u" \n"_s << u"env-token"_s << QByteArray() << QByteArray("Bearer env-token");
    QTest::newRow("neither: no header") << u" \u0001 "_s << QString() << QString() << QByteArray() << QByteArray();
}

void TestChatHubConnection::negotiateRequest()
{
    QFETCH(QString, apiKey);
    QFETCH(QString, session);
    QFETCH(QString, environment);
    QFETCH(QByteArray, expectedKey);
    QFETCH(QByteArray, expectedBearer);

    ApiService::TokenSource tokens{.apiKey = apiKey, .environmentToken = environment, .sessionToken = {}};
    tokens.sessionToken = [session]() -> QCoro::Task<QString> { co_return session; };
    auto connection = connect(tokens);
    connectAndWait(*connection);

    QCOMPARE(m_hub->negotiations().size(), 1);
    const TestBackend::Request negotiate = m_hub->negotiations().first();
    QCOMPARE(negotiate.path, u"/hubs/chat/negotiate"_s);
    QCOMPARE(negotiate.query.toString(), u"negotiateVersion=1"_s);
    QVERIFY(negotiate.body.isEmpty());
    const TestBackend::Request opening = m_hub->sockets().first().opening;
    QCOMPARE(opening.path, u"/hubs/chat"_s);
    QCOMPARE(opening.query.queryItemValue(u"id"_s), u"token-1"_s);
    for (const TestBackend::Request& request : {negotiate, opening}) {
        QCOMPARE(request.header("X-User-Email"), QByteArray("me@example.com"));
        QCOMPARE(request.hasHeader("X-Api-Key"), !expectedKey.isEmpty());
        QCOMPARE(request.header("X-Api-Key"), expectedKey);
        QCOMPARE(request.hasHeader("Authorization"), !expectedBearer.isEmpty());
        QCOMPARE(request.header("Authorization"), expectedBearer);
    }
}

void TestChatHubConnection::negotiateAnswers_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expectedId"); // empty: the attempt fails
    QTest::addColumn<QString>("expectedDetail");

    QTest::newRow("token and id") << 200 << QByteArray(R"({"connectionId":"i","connectionToken":"t+/=&"})")
                                  << u"t+/=&"_s << QString();
    QTest::newRow("empty token: id") << 200 << QByteArray(R"({"connectionId":"i 1","connectionToken":""})") << u"i 1"_s
                                     << QString();
    QTest::newRow("neither") << 200 << QByteArray(R"({"connectionId":"","negotiateVersion":1})") << QString()
                             << ChatHubError(ChatHubError::Kind::cannotParseResponse).description();
    QTest::newRow("token not a string")
        << 200 << QByteArray(R"({"connectionToken":5})") << QString()
        << ChatHubError(ChatHubError::Kind::decoding, u"\"connectionToken\" is not a string"_s).description();
    QTest::newRow("past its cap") << 200
                                  << QByteArray(R"({"connectionToken":"t","padding":")") + QByteArray(1 << 20, 'x')
            + "\"}" << QString()
                                  << ChatHubError(ChatHubError::Kind::decoding,
                                                  HttpTooLargeError(HttpExchange::defaultMaxBodyBytes).description())
                                         .description();
    QTest::newRow("401") << 401 << QByteArray("secret-body-401") << QString()
                         << ChatHubError(ChatHubError::Kind::badServerResponse, u"401"_s).description();
    QTest::newRow("500") << 500 << QByteArray("secret-body-500") << QString()
                         << ChatHubError(ChatHubError::Kind::badServerResponse, u"500"_s).description();
}

void TestChatHubConnection::negotiateAnswers()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, expectedId);
    QFETCH(QString, expectedDetail);

    m_hub->enqueueNegotiate({.status = status, .body = body});
    auto connection = connect();
    connection->start();
    if (!expectedId.isEmpty()) {
        QTRY_COMPARE(m_reports, QList<bool>{true});
        QCOMPARE(m_hub->sockets().first().opening.query.queryItemValue(u"id"_s, QUrl::FullyDecoded), expectedId);
        QVERIFY(failures().isEmpty());
        return;
    }
    QTRY_COMPARE(m_reports, QList<bool>{false});
    QCOMPARE(failures(), QStringList{expectedDetail});
    QCOMPARE(m_hub->sockets().size(), 0);
    for (const QJsonObject& entry : AppLogService::Testing::pendingEntries())
        QVERIFY(!QJsonDocument(entry).toJson().contains("secret-body"));
    // The next attempt 2 s later, and only then.
    QCOMPARE(m_scheduler->count(u"ChatHubConnection.retry"_s), 1);
    QCOMPARE(m_scheduler->jobs().last().interval, 2000ms);
    QCOMPARE(m_hub->negotiations().size(), 1);
    m_scheduler->advance(2000ms);
    QTRY_COMPARE(m_reports, (QList<bool>{false, true}));
    QCOMPARE(m_hub->negotiations().size(), 2);
}

void TestChatHubConnection::urls_data()
{
    QTest::addColumn<QUrl>("origin");
    QTest::addColumn<QString>("negotiate"); // empty: refused
    QTest::addColumn<QString>("socket");

    QTest::newRow("https") << QUrl(u"https://chat.example.com:8443"_s)
                           << u"https://chat.example.com:8443/hubs/chat/negotiate?negotiateVersion=1"_s
                           << u"wss://chat.example.com:8443/hubs/chat?id=a%2Bb%2Fc%3Dd%26e%20f%25"_s;
    QTest::newRow("loopback http") << QUrl(u"http://localhost:5000"_s)
                                   << u"http://localhost:5000/hubs/chat/negotiate?negotiateVersion=1"_s
                                   << u"ws://localhost:5000/hubs/chat?id=a%2Bb%2Fc%3Dd%26e%20f%25"_s;
    QTest::newRow("http elsewhere") << QUrl(u"http://chat.example.com"_s) << QString() << QString();
    QTest::newRow("user info") << QUrl(u"https://u:p@chat.example.com"_s) << QString() << QString();
}

void TestChatHubConnection::urls()
{
    QFETCH(QUrl, origin);
    QFETCH(QString, negotiate);
    QFETCH(QString, socket);

    const ChatHubConnection connection(origin, QString(), {.tokens = {}});
    const auto negotiateURL = ChatHubConnection::negotiateURL(connection.hubURL());
    const auto socketURL = ChatHubConnection::socketURL(connection.hubURL(), u"a+b/c=d&e f%"_s);
    QCOMPARE(negotiateURL ? negotiateURL->toString(QUrl::FullyEncoded) : QString(), negotiate);
    QCOMPARE(socketURL ? socketURL->toString(QUrl::FullyEncoded) : QString(), socket);
    if (socketURL)
        QCOMPARE(QUrlQuery(*socketURL).queryItemValue(u"id"_s, QUrl::FullyDecoded), u"a+b/c=d&e f%"_s);
}

void TestChatHubConnection::plainHttpElsewhereIsRefused()
{
    ChatHubConnection connection(QUrl(u"http://chat.example.com"_s), QString(), {.tokens = {}});
    QObject::connect(&connection, &ChatHubConnection::connectedChanged, this,
                     [this](bool connected) { m_reports.append(connected); });
    connection.start();
    QTRY_COMPARE(m_reports, QList<bool>{false});
    const QString badURL = ChatHubError(ChatHubError::Kind::badURL).description();
    QCOMPARE(failures(), QStringList{badURL});
    m_scheduler->advance(2000ms);
    QTRY_COMPARE(failures(), (QStringList{badURL, badURL}));
    connection.stop();
}

void TestChatHubConnection::handshake_data()
{
    QTest::addColumn<QStringList>("reply");
    QTest::addColumn<QString>("error"); // empty: connects

    QTest::newRow("{}") << QStringList{u"{}\x1e"_s} << QString();
    QTest::newRow("empty message") << QStringList{QString()} << QString();
    QTest::newRow("bare separators") << QStringList{u"\x1e\x1e"_s} << QString();
    QTest::newRow("junk, then {}") << QStringList{u"nope\x1e{}\x1e"_s} << QString();
    QTest::newRow("error") << QStringList{u"{\"error\":\"x\"}\x1e"_s} << u"x"_s;
}

void TestChatHubConnection::handshake()
{
    QFETCH(QStringList, reply);
    QFETCH(QString, error);

    m_hub->setHandshakeReply(reply);
    auto connection = connect();
    connection->start();
    if (error.isEmpty()) {
        QTRY_COMPARE(m_reports, QList<bool>{true});
        // Nothing more: true once, by the time a later record has come.
        QVERIFY(m_hub->push(invocation(message(1))));
        QTRY_COMPARE(m_messages.size(), 1);
        QCOMPARE(m_reports, QList<bool>{true});
    } else {
        QTRY_COMPARE(m_reports, QList<bool>{false});
        QCOMPARE(failures(), QStringList{error});
        QTRY_COMPARE(m_hub->sockets().first().closeCode, std::optional<int>(1001));
    }
    const QString sent = m_hub->sockets().first().received.value(0);
    QVERIFY(sent.endsWith(QChar(0x1E)));
    QCOMPARE(recordObject(sent), (QJsonObject{{u"protocol"_s, u"json"_s}, {u"version"_s, 1}}));
}

void TestChatHubConnection::records()
{
    // Records in the handshake's own message are the hub's first ones.
    m_hub->setHandshakeReply(QStringList{u"{}\x1e"_s + invocation(message(1))});
    auto connection = connect();
    connectAndWait(*connection);
    QTRY_COMPARE(m_messages.size(), 1);
    QCOMPARE(m_messages.first().body, u"메시지 1"_s);
    QCOMPARE(m_messages.first().sentAt, QDateTime(QDate(2026, 3, 5), QTime(5, 7), Qt::UTC));

    // "A␞B␞␞C␞" in one message.
    QVERIFY(m_hub->push(invocation(message(2)) + invocation(message(3)) + QChar(0x1E) + invocation(message(4))));
    QTRY_COMPARE(m_messages.size(), 4);
    QCOMPARE(m_messages.at(1).body, u"메시지 2"_s);
    QCOMPARE(m_messages.at(3).body, u"메시지 4"_s);

    // A record split over two messages is two unreadable pieces.
    const QString split = invocation(message(5));
    QVERIFY(m_hub->push(split.left(20)));
    QVERIFY(m_hub->push(split.mid(20)));
    // Malformed messages are dropped; later ones still arrive.
    QJsonObject noNickname = message(6);
    noNickname.remove(u"authorNickname"_s);
    QJsonObject badId = message(7);
    badId.insert(u"id"_s, u"not-a-uuid"_s);
    QJsonObject badDate = message(8);
    badDate.insert(u"sentAt"_s, u"5 March"_s);
    for (const QJsonValue& first :
         {QJsonValue(noNickname), QJsonValue(badId), QJsonValue(badDate), QJsonValue(u"text"_s), QJsonValue(7)})
        QVERIFY(m_hub->push(invocation(first)));
    QVERIFY(m_hub->push(u"{\"type\":1,\"target\":\"Other\",\"arguments\":[]}\x1e{\"type\":6}\x1e"_s));
    QVERIFY(m_hub->pushBinary(invocation(message(9)).toUtf8()));
    QTRY_COMPARE(m_messages.size(), 5);
    QCOMPARE(m_messages.last().body, u"메시지 9"_s);
    QCOMPARE(m_reports, QList<bool>{true});
    QVERIFY(failures().isEmpty());
}

void TestChatHubConnection::pingsAndClose()
{
    auto connection = connect();
    connectAndWait(*connection);
    const auto pings = [this] { return m_hub->sockets().first().received.count(ChatHubRecords::ping()); };
    m_scheduler->advance(14999ms);
    // A message sent now reaches the hub after any ping sent before it.
    QVERIFY(RunTask::run(connection->send(u"marker"_s)).value);
    QTRY_COMPARE(m_hub->sockets().first().received.size(), 2);
    QCOMPARE(pings(), 0);
    m_scheduler->advance(1ms);
    QTRY_COMPARE(pings(), 1);
    m_scheduler->advance(15000ms);
    QTRY_COMPARE(pings(), 2);
    QCOMPARE(recordObject(ChatHubRecords::ping()), (QJsonObject{{u"type"_s, 6}}));

    // A close record: the client closes with 1001, one failure, false, a new attempt after 2 s.
    QVERIFY(m_hub->push(u"{\"type\":7,\"error\":\"bye\"}\x1e"_s));
    QTRY_COMPARE(m_hub->sockets().first().closeCode, std::optional<int>(1001));
    QTRY_COMPARE(m_reports, (QList<bool>{true, false}));
    QCOMPARE(failures().size(), 1);
    QCOMPARE(m_scheduler->count(u"ChatHubConnection.ping"_s), 0);
    m_scheduler->advance(1999ms);
    // Only the retry negotiates again, and it has not fired.
    QCOMPARE(m_scheduler->count(u"ChatHubConnection.retry"_s), 1);
    QCOMPARE(m_hub->negotiations().size(), 1);
    m_scheduler->advance(1ms);
    QTRY_COMPARE(m_reports, (QList<bool>{true, false, true}));
    QCOMPARE(m_hub->openCount(), 1);
}

void TestChatHubConnection::messagesPastTheCap()
{
    auto connection = connect();
    connectAndWait(*connection);
    // Near the cap, in frames of 512 KiB: taken.
    QJsonObject near = message(1);
    near.insert(u"body"_s, QString(qsizetype(ChatHubConnection::maxMessageBytes) - 1024, u'a'));
    QVERIFY(m_hub->push(invocation(near)));
    QTRY_COMPARE(m_messages.size(), 1);
    QCOMPARE(m_messages.first().body.size(), qsizetype(ChatHubConnection::maxMessageBytes) - 1024);

    // One byte past it: the client closes while the message comes, hands
    // nothing on, and tries again 2 s later.
    QJsonObject past = message(2);
    past.insert(u"body"_s, QString(qsizetype(ChatHubConnection::maxMessageBytes), u'a'));
    QVERIFY(m_hub->push(invocation(past)));
    QTRY_COMPARE(m_hub->sockets().first().closeCode, std::optional<int>(1009));
    QTRY_COMPARE(m_reports, (QList<bool>{true, false}));
    QCOMPARE(failures(), QStringList{ChatHubError(ChatHubError::Kind::networkConnectionLost).description()});
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(m_scheduler->count(u"ChatHubConnection.retry"_s), 1);
    m_scheduler->advance(2000ms);
    QTRY_COMPARE(m_reports, (QList<bool>{true, false, true}));
}

// A frame whose head announces 1 GiB is refused from its head: nothing of
// it is waited for or held.
void TestChatHubConnection::aFramePastTheCapIsRefusedAtItsHead()
{
    QTcpServer hub;
    QVERIFY(hub.listen(QHostAddress::LocalHost));
    std::optional<int> closeCode;
    QObject::connect(&hub, &QTcpServer::newConnection, &hub, [&] {
        QTcpSocket* socket = hub.nextPendingConnection();
        auto state = std::make_shared<int>(0); // 0: HTTP, 1: upgraded, 2: the big frame sent
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, state, &closeCode] {
            const QByteArray in = socket->readAll();
            if (*state == 0 && in.startsWith("POST")) {
                const QByteArray body = R"({"connectionToken":"t"})";
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                              + QByteArray::number(body.size()) + "\r\n\r\n" + body);
            } else if (*state == 0 && in.startsWith("GET")) {
                const qsizetype at = in.indexOf("Sec-WebSocket-Key: ");
                const QByteArray key = in.mid(at + 19, in.indexOf("\r\n", at) - at - 19);
                const QByteArray accept =
                    QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1)
                        .toBase64();
                socket->write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                              "Sec-WebSocket-Accept: "
                              + accept + "\r\n\r\n");
                *state = 1;
            } else if (*state == 1) { // the client's handshake record
                socket->write(QByteArray("\x81\x03{}\x1e", 5));
                QByteArray head("\x81\x7f", 2);
                for (int shift = 56; shift >= 0; shift -= 8)
                    head.append(char((quint64(1) << 30) >> shift));
                socket->write(head + "[{\"type\":1,");
                *state = 2;
            } else if (*state == 2 && in.size() >= 8 && (uchar(in.at(0)) & 0x0F) == 0x08) {
                // A close frame from the client, masked: its code is the payload's first two bytes.
                closeCode = ((uchar(in.at(6)) ^ uchar(in.at(2))) << 8) | (uchar(in.at(7)) ^ uchar(in.at(3)));
            }
        });
    });
    ChatHubConnection connection(QUrl(u"http://127.0.0.1:%1"_s.arg(hub.serverPort())), QString(), {.tokens = {}});
    QObject::connect(&connection, &ChatHubConnection::connectedChanged, this,
                     [this](bool connected) { m_reports.append(connected); });
    connection.start();
    QTRY_COMPARE(m_reports, (QList<bool>{true, false}));
    QTRY_COMPARE(closeCode, std::optional<int>(1009));
    QCOMPARE(failures(), QStringList{ChatHubError(ChatHubError::Kind::networkConnectionLost).description()});
    connection.stop();
}

void TestChatHubConnection::send()
{
    auto connection = connect();
    // No socket yet.
    const auto unsent = RunTask::run(connection->send(u"hello"_s));
    QCOMPARE(unsent.failure<ChatHubError>().value().kind(), ChatHubError::Kind::networkConnectionLost);
    QVERIFY(RunTask::run(connection->send(u" \n "_s)).value);

    connectAndWait(*connection);
    QVERIFY(RunTask::run(connection->send(u" \n\t "_s)).value);
    QVERIFY(RunTask::run(connection->send(u"\n  안녕 하세요 \n"_s)).value);
    QTRY_COMPARE(m_hub->sockets().first().received.size(), 2);
    const QString sent = m_hub->sockets().first().received.at(1);
    QVERIFY(sent.endsWith(QChar(0x1E)));
    QCOMPARE(
        recordObject(sent),
        (QJsonObject{{u"type"_s, 1}, {u"target"_s, u"SendMessage"_s}, {u"arguments"_s, QJsonArray{u"안녕 하세요"_s}}}));
}

QTEST_GUILESS_MAIN(TestChatHubConnection)
#include "test_chat_hub.moc"
