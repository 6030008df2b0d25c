#pragma once

// Records for the review screens' tests, written to a real store file.
#include "support/FakeClock.h"
#include "support/StoreFixtures.h"
#include "support/TempHome.h"
#include "TavikApp/Models/ActivitySessionModel.h"
#include "TavikApp/Models/ChatConversationModel.h"
#include "TavikApp/Models/ChatSnippetModel.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Models/TaskModel.h"
#include "TavikAppCore/Services/WorkDay.h"

#include <QTest>
#include <memory>

namespace seeds {

// A temporary home in `zone`, a fixed clock and the program's store file,
// with the main context the screens take.
struct Store
{
    explicit Store(const QByteArray& zone = "UTC", QDateTime now = QDateTime(QDate(2026, 12, 15), QTime(9, 0), Qt::UTC))
        : home(zone)
        , clock(now)
        , path(TavikAppContainer::storePath())
        , store(openStore(path))
        , context(*store)
    {
        WorkDay::resetConfiguration();
    }
    ~Store() { WorkDay::resetConfiguration(); }

    void save()
    {
        QString error;
        QVERIFY2(context.save(&error), qPrintable(error));
    }

    TempHome home;
    FakeClock clock;
    QString path;
    std::unique_ptr<RecordStore> store;
    RecordContext context;
};

struct Session
{
    QDateTime start;
    double duration = 60;
    std::optional<QString> domain;
    std::optional<QString> title;
    QString appName = QStringLiteral("Chrome");
    bool filtered = false;
    std::optional<QUuid> taskId;
};

inline std::shared_ptr<ActivitySessionModel> add(RecordContext& context, const Session& s)
{
    auto r = std::make_shared<ActivitySessionModel>();
    r->setId(QUuid::createUuid());
    r->setAppName(s.appName);
    r->setDomain(s.domain);
    r->setTitle(s.title);
    r->setStartTime(s.start);
    r->setEndTime(s.start.addMSecs(qint64(s.duration * 1000)));
    r->setDuration(s.duration);
    r->setIsFiltered(s.filtered);
    r->setTaskId(s.taskId);
    context.insert(r);
    return r;
}

inline std::shared_ptr<TaskModel> task(RecordContext& context, const QString& title, bool completed = false)
{
    auto t = TaskModel::make(title, {}, completed);
    context.insert(t);
    return t;
}

inline std::shared_ptr<ChatConversationModel> chat(RecordContext& context, std::optional<QString> room,
                                                   QStringList participants, QDateTime last, qint64 messages = 0)
{
    auto c = ChatConversationModel::make(QUuid::createUuid().toString(), std::move(room), participants, last, last);
    c->setMessageCount(messages);
    context.insert(c);
    return c;
}

inline std::shared_ptr<ChatSnippetModel> snippet(RecordContext& context,
                                                 const std::shared_ptr<ChatConversationModel>& chat,
                                                 const QString& author, QDateTime at, const QString& text)
{
    auto s = ChatSnippetModel::make(author, at, text);
    s->setConversation(chat);
    context.insert(s);
    return s;
}

} // namespace seeds
