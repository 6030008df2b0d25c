#include "support/FakeScheduler.h"
#include "support/RunTask.h"
#include "support/TempHome.h"
#include "support/TestBackend.h"
#include "support/TestChatHub.h"

#include "TavikApp/Services/AppLogService.h"
#include "TavikApp/Services/ChatHubConnection.h"
#include "TavikApp/Services/ChatHubConnectionRecords.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// Qt's object hooks (QtCore/private/qhooks_p.h, exported and versioned):
// the number of live QObjects of the process.
extern quintptr Q_CORE_EXPORT qtHookData[];

namespace {

enum HookIndex { AddQObject = 3, RemoveQObject = 4 };
using ObjectHook = void (*)(QObject*);
std::atomic<qint64> g_liveObjects{0};
ObjectHook g_nextAdd = nullptr;
ObjectHook g_nextRemove = nullptr;

void countAdded(QObject* object)
{
    ++g_liveObjects;
    if (g_nextAdd)
        g_nextAdd(object);
}

void countRemoved(QObject* object)
{
    --g_liveObjects;
    if (g_nextRemove)
        g_nextRemove(object);
}

qsizetype openDescriptors()
{
    return QDir(u"/proc/self/fd"_s).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size();
}

const QString failureText = u"채팅 허브 연결 실패"_s;

QJsonObject message(int n)
{
    return {{u"id"_s, u"6F9619FF-8B86-D011-B42D-00C04FC964%1"_s.arg(n, 2, 10, QChar(u'0'))},
            {u"authorId"_s, u"1B4E28BA-2FA1-11D2-883F-0016D3CCA427"_s},
            {u"authorNickname"_s, u"하나"_s},
            {u"body"_s, u"메시지 %1"_s.arg(n)},
            {u"sentAt"_s, u"2026-03-05T05:07:00.000Z"_s}};
}

QString invocation(const QJsonValue& first)
{
    const QJsonObject record{{u"type"_s, 1}, {u"target"_s, u"ReceiveMessage"_s}, {u"arguments"_s, QJsonArray{first}}};
    return QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact)) + QChar(0x1E);
}

QStringList failures()
{
    QStringList out;
    for (const QJsonObject& entry : AppLogService::Testing::pendingEntries()) {
        if (entry.value(u"source"_s).toString() == u"ChatHubConnection"_s) {
            if (entry.value(u"message"_s).toString() == failureText)
                out.append(entry.value(u"detail"_s).toString());
            else
                out.append(u"unexpected: "_s + entry.value(u"message"_s).toString());
        }
    }
    return out;
}

QJsonObject recordObject(const QString& record)
{
    QString text = record;
    if (text.endsWith(QChar(0x1E)))
        text.chop(1);
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

} // namespace

class TestChatHubConnection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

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
    void send();
    void timeouts();
    void startAndStop();
    void stopThenStartKeepsOneSocket();
    void reconnectCyclesLeaveNothingBehind();
    void tokensNeverLogged();

private:
    // A connection to the hub with the given tokens, its reports recorded.
    std::unique_ptr<ChatHubConnection> connect(ApiService::TokenSource tokens = {});
    void connectAndWait(ChatHubConnection& connection);

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<TestBackend> m_logBackend; // refuses, so log records stay queued
    std::unique_ptr<FakeScheduler> m_scheduler;
    std::unique_ptr<TestChatHub> m_hub;
    QList<bool> m_reports;
    QList<Api::CommunityChatMessage> m_messages;
};

void TestChatHubConnection::initTestCase()
{
    m_home = std::make_unique<TempHome>();
    m_logBackend = std::make_unique<TestBackend>();
    m_logBackend->setRefusing(true);
    qputenv("TAVIK_APP_API_BASE_URL", m_logBackend->baseUrl().toEncoded());
}

void TestChatHubConnection::init()
{
    QTRY_VERIFY(!AppLogService::Testing::busy());
    AppLogService::Testing::clear();
    m_scheduler = std::make_unique<FakeScheduler>();
    m_hub = std::make_unique<TestChatHub>();
    m_reports.clear();
    m_messages.clear();
}

void TestChatHubConnection::cleanup()
{
    m_hub.reset();
    m_scheduler.reset();
}

std::unique_ptr<ChatHubConnection> TestChatHubConnection::connect(ApiService::TokenSource tokens)
{
    auto connection = std::make_unique<ChatHubConnection>(m_hub->originUrl(), u"me@example.com"_s,
                                                          ChatHubConnection::Options{.tokens = std::move(tokens)});
    QObject::connect(connection.get(), &ChatHubConnection::connectedChanged, this,
                     [this](bool connected) { m_reports.append(connected); });
    QObject::connect(connection.get(), &ChatHubConnection::messageReceived, this,
                     [this](const Api::CommunityChatMessage& message) { m_messages.append(message); });
    return connection;
}

void TestChatHubConnection::connectAndWait(ChatHubConnection& connection)
{
    const qsizetype before = m_reports.count(true);
    connection.start();
    QTRY_COMPARE(m_reports.count(true), before + 1);
}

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
        // Nothing more: true once.
        QTest::qWait(50);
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
    QTest::qWait(50);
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
    QTest::qWait(50);
    QCOMPARE(m_hub->negotiations().size(), 1);
    m_scheduler->advance(1ms);
    QTRY_COMPARE(m_reports, (QList<bool>{true, false, true}));
    QCOMPARE(m_hub->openCount(), 1);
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

void TestChatHubConnection::timeouts()
{
    // Negotiate unanswered for 60 s.
    m_hub->enqueueNegotiate({.hang = true});
    auto connection = connect();
    connection->start();
    QTRY_COMPARE(m_hub->negotiations().size(), 1);
    QCOMPARE(m_scheduler->count(u"ChatHubConnection.negotiateTimeout"_s), 1);
    m_scheduler->advance(59999ms);
    QTest::qWait(50);
    QVERIFY(m_reports.isEmpty());
    m_scheduler->advance(1ms);
    const QString timedOut = ChatHubError(ChatHubError::Kind::timedOut).description();
    QTRY_COMPARE(failures(), QStringList{timedOut});
    QCOMPARE(m_reports, QList<bool>{false});
    connection->stop();

    // An opening that never completes: a server that answers negotiate, then
    // holds the upgrade request unanswered.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    QObject::connect(&silent, &QTcpServer::newConnection, &silent, [&silent] {
        QTcpSocket* socket = silent.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
            const QByteArray request = socket->readAll();
            if (!request.startsWith("POST"))
                return;
            const QByteArray body = R"({"connectionToken":"t"})";
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                          + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        });
    });
    AppLogService::Testing::clear();
    m_reports.clear();
    ChatHubConnection opening(QUrl(u"http://127.0.0.1:%1"_s.arg(silent.serverPort())), QString(), {.tokens = {}});
    QObject::connect(&opening, &ChatHubConnection::connectedChanged, this,
                     [this](bool connected) { m_reports.append(connected); });
    opening.start();
    QTRY_COMPARE(m_scheduler->count(u"ChatHubConnection.openTimeout"_s), 1);
    m_scheduler->advance(60000ms);
    QTRY_COMPARE(failures(), QStringList{timedOut});
    QCOMPARE(m_reports, QList<bool>{false});
    opening.stop();
}

void TestChatHubConnection::startAndStop()
{
    // Stop with nothing running still reports.
    auto idle = connect();
    idle->stop();
    idle->stop();
    QCOMPARE(m_reports, (QList<bool>{false, false}));
    QVERIFY(failures().isEmpty());
    m_reports.clear();

    auto connection = connect();
    connection->start();
    connection->start();
    QTRY_COMPARE(m_reports, QList<bool>{true});
    QCOMPARE(m_hub->negotiations().size(), 1);

    // Stopped while connected: false at once, then the pending receive fails once.
    connection->stop();
    QCOMPARE(m_reports, (QList<bool>{true, false}));
    QTRY_COMPARE(m_reports, (QList<bool>{true, false, false}));
    QCOMPARE(failures().size(), 1);
    QTRY_COMPARE(m_hub->sockets().first().closeCode, std::optional<int>(1001));
    QTest::qWait(50);
    QCOMPARE(m_scheduler->count(u"ChatHubConnection.retry"_s), 0);

    // Stopped while negotiating: the request is abandoned, no retry.
    m_hub->enqueueNegotiate({.hang = true});
    m_reports.clear();
    connection->start();
    QTRY_COMPARE(m_hub->negotiations().size(), 2);
    connection->stop();
    QTRY_COMPARE(m_reports, (QList<bool>{false, false}));
    QTest::qWait(50);
    QCOMPARE(m_scheduler->count(u"ChatHubConnection.retry"_s), 0);
    QCOMPARE(m_hub->sockets().size(), 1);

    // Stopped while waiting to retry: ends without a record.
    m_hub->enqueueNegotiate({.status = 500});
    connection->start();
    QTRY_COMPARE(m_scheduler->count(u"ChatHubConnection.retry"_s), 1);
    const qsizetype logged = failures().size();
    connection->stop();
    QTest::qWait(50);
    QCOMPARE(failures().size(), logged);
    QCOMPARE(m_scheduler->count(u"ChatHubConnection.retry"_s), 0);
}

void TestChatHubConnection::stopThenStartKeepsOneSocket()
{
    auto connection = connect();
    connectAndWait(*connection);
    m_reports.clear();
    connection->stop();
    connection->start();
    QTRY_COMPARE(m_hub->sockets().size(), 2);
    QTRY_COMPARE(m_reports, (QList<bool>{false, true}));
    QTRY_COMPARE(m_hub->openCount(), 1);
    QVERIFY(m_hub->sockets().last().open);
    // The superseded generation reports nothing more, and the new one works.
    QTest::qWait(100);
    QCOMPARE(m_reports, (QList<bool>{false, true}));
    QVERIFY(RunTask::run(connection->send(u"still here"_s)).value);
    QTRY_COMPARE(m_hub->sockets().last().received.size(), 2);
    m_scheduler->advance(15000ms);
    QTRY_COMPARE(m_hub->sockets().last().received.count(ChatHubRecords::ping()), 1);
}

void TestChatHubConnection::reconnectCyclesLeaveNothingBehind()
{
    g_nextAdd = reinterpret_cast<ObjectHook>(qtHookData[AddQObject]);
    g_nextRemove = reinterpret_cast<ObjectHook>(qtHookData[RemoveQObject]);
    qtHookData[AddQObject] = reinterpret_cast<quintptr>(&countAdded);
    qtHookData[RemoveQObject] = reinterpret_cast<quintptr>(&countRemoved);

    auto connection = connect();
    qint64 objects = 0;
    qsizetype descriptors = 0;
    qint64 objectsAfter = 0;
    qsizetype descriptorsAfter = 0;
    for (int cycle = 1; cycle <= 200; ++cycle) {
        if (cycle == 1)
            connection->start();
        else
            QVERIFY(m_scheduler->fire(u"ChatHubConnection.retry"_s));
        QTRY_COMPARE(m_reports.count(true), cycle);
        QVERIFY(m_hub->dropNewest());
        QTRY_COMPARE(m_reports.count(false), cycle);
        // Let deferred deletions run.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        // From cycle 20, when Qt's connection pools and caches are warm, to cycle 200.
        if (cycle == 20 || cycle == 200) {
            // Log uploads run on their own thread; one in flight holds objects of its own.
            QTRY_VERIFY(!AppLogService::Testing::busy());
            (cycle == 20 ? objects : objectsAfter) = g_liveObjects;
            (cycle == 20 ? descriptors : descriptorsAfter) = openDescriptors();
        }
    }
    QCOMPARE(failures().size(), 200);
    connection->stop();
    qtHookData[AddQObject] = reinterpret_cast<quintptr>(g_nextAdd);
    qtHookData[RemoveQObject] = reinterpret_cast<quintptr>(g_nextRemove);
    // A leak grows with every cycle (180 between the samples); the slack is
    // the negotiate request's keep-alive connection, open or not at either
    // moment, and what other threads hold for a moment.
    QVERIFY2(objectsAfter <= objects + 12,
             qPrintable(u"%1 objects after 200 cycles, %2 after 20"_s.arg(objectsAfter).arg(objects)));
    QVERIFY2(descriptorsAfter <= descriptors + 1,
             qPrintable(u"%1 descriptors after 200 cycles, %2 after 20"_s.arg(descriptorsAfter).arg(descriptors)));
}

void TestChatHubConnection::tokensNeverLogged()
{
    const QString session = u"session-PLANTED-bearer"_s;
    const QString connectionToken = u"conn-PLANTED-token"_s;
    ApiService::TokenSource tokens{
        .apiKey = u"key-PLANTED"_s, .environmentToken = u"env-PLANTED"_s, .sessionToken = {}};
    tokens.sessionToken = [session]() -> QCoro::Task<QString> { co_return session; };
    const QByteArray negotiated = R"({"connectionToken":")" + connectionToken.toUtf8() + R"("})";
    // Failures at every step after the token is known.
    m_hub->setDefaultNegotiate({.body = negotiated});
    m_hub->setHandshakeReply(QStringList{u"{\"error\":\"refused\"}\x1e"_s});
    auto connection = connect(tokens);
    connection->start();
    QTRY_COMPARE(failures().size(), 1);
    m_hub->setHandshakeReply(QStringList{u"{}\x1e"_s});
    m_scheduler->advance(2000ms);
    QTRY_COMPARE(m_reports.count(true), 1);
    QVERIFY(m_hub->dropNewest());
    QTRY_COMPARE(failures().size(), 2);
    m_hub->enqueueNegotiate({.status = 401, .body = negotiated});
    m_scheduler->advance(2000ms);
    QTRY_COMPARE(failures().size(), 3);
    connection->stop();
    QTRY_COMPARE(failures().size(), 3);

    QCOMPARE(m_hub->sockets().first().opening.header("Authorization"), "Bearer " + session.toUtf8());
    for (const QJsonObject& entry : AppLogService::Testing::pendingEntries()) {
        const QByteArray text = QJsonDocument(entry).toJson();
        QVERIFY2(!text.contains("PLANTED") && !text.contains("127.0.0.1") && !text.contains("hubs/chat"),
                 text.constData());
    }
}

QTEST_GUILESS_MAIN(TestChatHubConnection)
#include "test_chat_hub.moc"
