// What the chat hub connection's tests share: a home, a log intake that
// refuses (so log records stay queued), the fake scheduler, the test hub and
// connections to it whose reports are recorded; hub records and the
// process's count of live objects.
#pragma once

#include "support/FakeScheduler.h"
#include "support/RunTask.h"
#include "support/TempHome.h"
#include "support/TestBackend.h"
#include "support/TestChatHub.h"

#include "TavikApp/Services/Diagnostics/AppLogService.h"
#include "TavikApp/Services/Community/ChatHubConnection.h"
#include "TavikApp/Services/Community/ChatHubConnectionRecords.h"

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

namespace ChatHubTests {

enum HookIndex { AddQObject = 3, RemoveQObject = 4 };
using ObjectHook = void (*)(QObject*);
inline std::atomic<qint64> g_liveObjects{0};
inline ObjectHook g_nextAdd = nullptr;
inline ObjectHook g_nextRemove = nullptr;

inline void countAdded(QObject* object)
{
    ++g_liveObjects;
    if (g_nextAdd)
        g_nextAdd(object);
}

inline void countRemoved(QObject* object)
{
    --g_liveObjects;
    if (g_nextRemove)
        g_nextRemove(object);
}

inline qsizetype openDescriptors()
{
    return QDir(u"/proc/self/fd"_s).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size();
}

inline const QString failureText = u"채팅 허브 연결 실패"_s;

inline QJsonObject message(int n)
{
    return {{u"id"_s, u"6F9619FF-8B86-D011-B42D-00C04FC964%1"_s.arg(n, 2, 10, QChar(u'0'))},
            {u"authorId"_s, u"1B4E28BA-2FA1-11D2-883F-0016D3CCA427"_s},
            {u"authorNickname"_s, u"하나"_s},
            {u"body"_s, u"메시지 %1"_s.arg(n)},
            {u"sentAt"_s, u"2026-03-05T05:07:00.000Z"_s}};
}

inline QString invocation(const QJsonValue& first)
{
    const QJsonObject record{{u"type"_s, 1}, {u"target"_s, u"ReceiveMessage"_s}, {u"arguments"_s, QJsonArray{first}}};
    return QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact)) + QChar(0x1E);
}

inline QStringList failures()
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

inline QJsonObject recordObject(const QString& record)
{
    QString text = record;
    if (text.endsWith(QChar(0x1E)))
        text.chop(1);
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

} // namespace ChatHubTests

// Each test class derives from it beside QObject (and takes its `connect`).
class ChatHubFixture
{
protected:
    void startSuite();
    void startTest();
    void endTest();

    // A connection to the hub with the given tokens, its reports recorded.
    std::unique_ptr<ChatHubConnection> connect(ApiService::TokenSource tokens = {});
    void connectAndWait(ChatHubConnection& connection);

    QObject m_receiver; // the context of the recording handlers
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<TestBackend> m_logBackend; // refuses, so log records stay queued
    std::unique_ptr<FakeScheduler> m_scheduler;
    std::unique_ptr<TestChatHub> m_hub;
    QList<bool> m_reports;
    QList<Api::CommunityChatMessage> m_messages;
};

inline void ChatHubFixture::startSuite()
{
    m_home = std::make_unique<TempHome>();
    m_logBackend = std::make_unique<TestBackend>();
    m_logBackend->setRefusing(true);
    qputenv("TAVIK_APP_API_BASE_URL", m_logBackend->baseUrl().toEncoded());
}

inline void ChatHubFixture::startTest()
{
    QTRY_VERIFY(!AppLogService::Testing::busy());
    AppLogService::Testing::clear();
    m_scheduler = std::make_unique<FakeScheduler>();
    m_hub = std::make_unique<TestChatHub>();
    m_reports.clear();
    m_messages.clear();
}

inline void ChatHubFixture::endTest()
{
    m_hub.reset();
    m_scheduler.reset();
}

inline std::unique_ptr<ChatHubConnection> ChatHubFixture::connect(ApiService::TokenSource tokens)
{
    auto connection = std::make_unique<ChatHubConnection>(m_hub->originUrl(), u"me@example.com"_s,
                                                          ChatHubConnection::Options{.tokens = std::move(tokens)});
    QObject::connect(connection.get(), &ChatHubConnection::connectedChanged, &m_receiver,
                     [this](bool connected) { m_reports.append(connected); });
    QObject::connect(connection.get(), &ChatHubConnection::messageReceived, &m_receiver,
                     [this](const Api::CommunityChatMessage& message) { m_messages.append(message); });
    return connection;
}

inline void ChatHubFixture::connectAndWait(ChatHubConnection& connection)
{
    const qsizetype before = m_reports.count(true);
    connection.start();
    QTRY_COMPARE(m_reports.count(true), before + 1);
}
