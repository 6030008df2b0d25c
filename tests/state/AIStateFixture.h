#pragma once

#include "ai/AiTestSupport.h"
#include "state/StateFixture.h"
#include "support/BackendFixtures.h"
#include "support/FakeClock.h"
#include "support/FakeScheduler.h"
#include "support/LogLines.h"
#include "support/Settle.h"
#include "support/StoreFixtures.h"
#include "support/TempHome.h"
#include "support/TestBackend.h"

#include "TavikApp/Models/ChatConversationModel.h"
#include "TavikApp/Models/ChatSnippetModel.h"
#include "TavikApp/Models/EmailMessageModel.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Models/TaskModel.h"
#include "TavikApp/Services/Ai/AIService.h"
#include "TavikApp/Services/Api/ApiService.h"
#include "TavikApp/Services/Diagnostics/AppLogService.h"
#include "TavikApp/State/AppState.h"
#include "TavikAppCore/Services/WorkDay.h"
#include "TavikAppCore/Support/UuidText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QTest>

// The central state on a real store file, with the test backend for the
// task pushes, a second one as the fake AI, a fixed clock (10:00 UTC on 15
// December; the work day began at 06:00) and the test scheduler.
namespace AIStateTest {

using namespace Qt::StringLiterals;

inline const QByteArray aiKey = "planted-key-31-Zq8";

using StateTest::logLines;
using StateTest::refuseLogUploads;

// Every queued log record as text, for a secret hunt.
inline QString allLogRecords()
{
    QString out;
    for (const QJsonObject& entry : AppLogService::Testing::pendingEntries())
        out += QString::fromUtf8(QJsonDocument(entry).toJson());
    return out;
}

inline QByteArray aiAnswer(const QJsonObject& reply)
{
    return AiTest::answer(QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact)));
}

inline QJsonObject chatResult(const QString& id, const QString& title, const QString& why = {})
{
    return {{u"chat_id"_s, id}, {u"has_task"_s, true}, {u"title"_s, title}, {u"reason"_s, why}};
}

inline QJsonObject emailResult(const QString& id, const QString& title, const QString& why = {})
{
    return {{u"email_id"_s, id}, {u"has_task"_s, true}, {u"title"_s, title}, {u"reason"_s, why}};
}

inline QString key(const QUuid& id)
{
    return UuidText::format(id);
}

struct Fixture
{
    TempHome home;
    FakeClock clock{QDateTime(QDate(2026, 12, 15), QTime(10, 0), Qt::UTC)};
    FakeScheduler scheduler{&clock};
    TestBackend backend;
    TestBackend fakeAI;
    QNetworkAccessManager network;
    ApiService api{&network, backend.baseUrl(), ApiService::TokenSource{}};
    AIService ai{fakeAI.originUrl()};
    QString storePath = home.dataHome() + u"/ai.store"_s;
    std::unique_ptr<RecordStore> store = openStore(storePath);
    AppState state{{.ai = &ai, .api = &api}};

    explicit Fixture(WorkspaceSyncSource* workspace = nullptr)
        : state({.ai = &ai, .api = &api, .workspaceSync = workspace})
    {
        WorkDay::resetConfiguration();
        AiTest::setKey(aiKey);
        backend.setDefaultAnswer({.body = BackendFixtures::bytes(u"TaskPayload"_s)});
        fakeAI.setDefaultAnswer({.body = aiAnswer({{u"results"_s, QJsonArray()}})});
        state.attach(*store);
        AppLogService::Testing::clear();
    }

    ~Fixture()
    {
        // The pushes and the AI answers end before their clients and servers go.
        if (!Settle::pushes({&backend, &fakeAI}))
            qWarning("requests still under way");
        AiTest::setKey({});
        WorkDay::resetConfiguration();
    }

    RecordContext& context() { return *state.recordContext(); }
    QDateTime now() const { return clock.currentDateTimeUtc(); }

    std::shared_ptr<ChatConversationModel> addChat(const std::optional<QString>& room, const QStringList& participants,
                                                   const QDateTime& lastMessageAt, qint64 messageCount = 1,
                                                   qint64 analysedCount = 0)
    {
        auto chat =
            ChatConversationModel::make(std::nullopt, room, participants, lastMessageAt.addSecs(-60), lastMessageAt);
        chat->setMessageCount(messageCount);
        chat->setLastAnalyzedMessageCount(analysedCount);
        context().insert(chat);
        return chat;
    }

    std::shared_ptr<EmailMessageModel> addEmail(const QString& subject, const QDateTime& receivedAt,
                                                EmailDirection direction = EmailDirection::inbound,
                                                const QStringList& participants = {})
    {
        auto email =
            EmailMessageModel::make(std::nullopt, std::nullopt, subject, u"본문 "_s + subject,
                                    u"윤팀장 <yoon@example.com>"_s, participants, receivedAt, direction, std::nullopt);
        context().insert(email);
        return email;
    }

    void save()
    {
        QString error;
        QVERIFY2(context().save(&error), qPrintable(error));
    }

    // The prompts the fake AI has received, in order.
    QStringList prompts() const
    {
        QStringList out;
        for (const TestBackend::Request& request : fakeAI.requests())
            out.append(AiTest::sentPrompt(request));
        return out;
    }

    // The record ids a prompt named, in its order.
    static QStringList idsIn(const QString& prompt)
    {
        static const QRegularExpression pattern(u"\\(id=([0-9A-F-]{36})"_s);
        QStringList ids;
        for (auto it = pattern.globalMatch(prompt); it.hasNext();)
            ids.append(it.next().captured(1));
        return ids;
    }

    qsizetype taskPosts() const { return backend.requests(u"/api/tasks"_s).size(); }

    // The tasks as stored, read through a context of their own.
    QList<std::shared_ptr<TaskModel>> storedTasks()
    {
        RecordContext fresh(*store);
        return fresh.fetch<TaskModel>();
    }
};

} // namespace AIStateTest
