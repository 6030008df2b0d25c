#pragma once

// The task screens over the central state on a real store file, in Seoul:
// the test backend for pushes, a second one as the AI endpoint, a fixed
// clock (Tuesday 15 December 2026, 10:00 in Seoul; the work day runs
// 06:00 to 06:00) and the test scheduler.
#include "state/AIStateFixture.h"
#include "TavikApp/State/EventIntakeController.h"
#include "support/Settle.h"

#include "TavikApp/Models/TaskCommentModel.h"
#include "TavikApp/UI/Tasks/TaskOperations.h"
#include "TavikApp/State/Tasks/TaskSelection.h"
#include "TavikAppCore/Services/WorkWeek.h"

namespace TaskScreenTest {

using namespace Qt::StringLiterals;
using AIStateTest::logLines;
using AIStateTest::refuseLogUploads;

inline QDateTime seoul(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 12, day), QTime(hour, minute), QTimeZone("Asia/Seoul")).toUTC();
}

struct Fixture
{
    TempHome home{"Asia/Seoul"};
    FakeClock clock{seoul(15, 10)};
    FakeScheduler scheduler{&clock};
    TestBackend backend;
    TestBackend fakeAI;
    QNetworkAccessManager network;
    ApiService api{&network, backend.baseUrl(), ApiService::TokenSource{}};
    AIService ai{fakeAI.originUrl()};
    QString storePath = home.dataHome() + u"/tasks.store"_s;
    std::unique_ptr<RecordStore> store = openStore(storePath);
    AppState state{{.ai = &ai, .api = &api}};
    TaskSelection selection;
    std::unique_ptr<TaskOperations> ops;

    Fixture()
    {
        WorkDay::resetConfiguration();
        AiTest::setKey({});
        backend.setDefaultAnswer({.body = BackendFixtures::bytes(u"TaskPayload"_s)});
        state.attach(*store);
        ops = std::make_unique<TaskOperations>(state, context(), api);
        AppLogService::Testing::clear();
    }

    ~Fixture()
    {
        if (!Settle::pushes({&backend, &fakeAI}))
            qWarning("pushes still under way");
        ops.reset();
        AiTest::setKey({});
        WorkDay::resetConfiguration();
    }

    RecordContext& context() { return *state.recordContext(); }
    QDateTime now() const { return clock.currentDateTimeUtc(); }
    TaskSections::Snapshot snapshot() const { return TaskSections::Snapshot::take(state.intake().activeTaskId()); }

    // Every push made so far has ended (pushes are queued at the call, so
    // none is missed) and nothing is in flight at either server.
    void settle() { QVERIFY2(Settle::pushes({&backend, &fakeAI}), "pushes still under way"); }

    std::shared_ptr<TaskModel> add(const QString& title, std::optional<QDateTime> due = {}, bool completed = false,
                                   const QString& bucket = u"today"_s)
    {
        auto task = TaskModel::make(title);
        task->setDueDate(std::move(due));
        task->setPlanningBucketRaw(bucket);
        task->setIsCompleted(completed);
        if (completed)
            task->setCompletedAt(now().addSecs(-3600));
        task->setCreatedAt(now().addSecs(-7200));
        context().insert(task);
        return task;
    }

    void save()
    {
        QString error;
        QVERIFY2(context().save(&error), qPrintable(error));
    }

    // One column of the stored row, read by a separate sqlite3 process.
    QString stored(const QUuid& id, const QString& column) const
    {
        return SqliteShell::query(
            storePath, u"SELECT ifnull(%1, 'NULL') FROM TaskModel WHERE id = '%2'"_s.arg(column, UuidText::format(id)));
    }

    // `event`: "UPDATE" or "DELETE".
    void refuseTaskWrites(const QString& event = u"UPDATE"_s)
    {
        SqliteShell::query(storePath,
                           u"CREATE TRIGGER refuse BEFORE %1 ON TaskModel "
                           "BEGIN SELECT RAISE(ABORT, 'refused by trigger'); END"_s.arg(event));
    }
    void allowTaskWrites() { SqliteShell::query(storePath, u"DROP TRIGGER refuse"_s); }

    // "PUT /api/tasks/<ID>" and the like, in order.
    QStringList taskRequests() const
    {
        QStringList out;
        for (const TestBackend::Request& r : backend.requests())
            if (r.path.startsWith(u"/api/tasks"_s))
                out.append(QString::fromLatin1(r.method) + u' ' + r.path);
        return out;
    }
};

} // namespace TaskScreenTest
