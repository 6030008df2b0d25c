// The chat hub connection's life: time-outs, starts and stops, reconnection
// cycles that leave nothing behind, and tokens that are never logged.
#include "ChatHubFixture.h"

using namespace ChatHubTests;

class TestChatHubLifecycle : public QObject, public ChatHubFixture
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { startSuite(); }
    void init() { startTest(); }
    void cleanup() { endTest(); }

    void timeouts();
    void startAndStop();
    void stopThenStartKeepsOneSocket();
    void reconnectCyclesLeaveNothingBehind();
    void tokensNeverLogged();

private:
    using ChatHubFixture::connect;
};

void TestChatHubLifecycle::timeouts()
{
    // Negotiate unanswered for 60 s.
    m_hub->enqueueNegotiate({.hang = true});
    auto connection = connect();
    connection->start();
    QTRY_COMPARE(m_hub->negotiations().size(), 1);
    QCOMPARE(m_scheduler->count(u"ChatHubConnection.negotiateTimeout"_s), 1);
    m_scheduler->advance(59999ms);
    // The time-out has not fired: its job is still there.
    QCOMPARE(m_scheduler->count(u"ChatHubConnection.negotiateTimeout"_s), 1);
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

void TestChatHubLifecycle::startAndStop()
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
    // The loop schedules a retry at once after its report, or never.
    QCOMPARE(m_scheduler->count(u"ChatHubConnection.retry"_s), 0);

    // Stopped while negotiating: the request is abandoned, no retry.
    m_hub->enqueueNegotiate({.hang = true});
    m_reports.clear();
    connection->start();
    QTRY_COMPARE(m_hub->negotiations().size(), 2);
    connection->stop();
    QTRY_COMPARE(m_reports, (QList<bool>{false, false}));
    QCOMPARE(m_scheduler->count(u"ChatHubConnection.retry"_s), 0);
    QCOMPARE(m_hub->sockets().size(), 1);

    // Stopped while waiting to retry: ends without a record.
    m_hub->enqueueNegotiate({.status = 500});
    connection->start();
    QTRY_COMPARE(m_scheduler->count(u"ChatHubConnection.retry"_s), 1);
    const qsizetype logged = failures().size();
    connection->stop();
    QCOMPARE(failures().size(), logged);
    QCOMPARE(m_scheduler->count(u"ChatHubConnection.retry"_s), 0);
}

void TestChatHubLifecycle::stopThenStartKeepsOneSocket()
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
    // The superseded generation reports nothing more once it has ended (its
    // receive fails and is logged), and the new one works.
    QTRY_COMPARE(failures().size(), 1);
    QCOMPARE(m_reports, (QList<bool>{false, true}));
    QVERIFY(RunTask::run(connection->send(u"still here"_s)).value);
    QTRY_COMPARE(m_hub->sockets().last().received.size(), 2);
    m_scheduler->advance(15000ms);
    QTRY_COMPARE(m_hub->sockets().last().received.count(ChatHubRecords::ping()), 1);
}

void TestChatHubLifecycle::reconnectCyclesLeaveNothingBehind()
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

void TestChatHubLifecycle::tokensNeverLogged()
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

QTEST_GUILESS_MAIN(TestChatHubLifecycle)
#include "test_chat_hub_lifecycle.moc"
