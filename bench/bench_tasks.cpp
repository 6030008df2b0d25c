// The task board over a store file of 5,000 tasks (2,000 completed) and
// 50,000 activity sessions: one card dropped on a column, through the save,
// the commit's update of the live task list, the new columns and their
// layout, beside one plain SQL query reading the same 5,000 rows. The task
// list over the same data: one completion toggle until the list is laid out
// again, and one inserted session until its row is redrawn.
#include "BenchWidgets.h"

#include "TavikApp/Models/ActivitySessionModel.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Models/TaskModel.h"
#include "TavikApp/Models/TavikAppContainer.h"
#include "TavikApp/Services/Api/ApiService.h"
#include "TavikApp/State/AppState.h"
#include "TavikApp/UI/Tasks/TaskBoardColumn.h"
#include "TavikApp/UI/Tasks/TaskKanbanView.h"
#include "TavikApp/UI/Tasks/TaskListModel.h"
#include "TavikApp/UI/Tasks/TaskListView.h"
#include "TavikApp/State/Tasks/TaskSelection.h"
#include "TavikAppCore/Support/Clock.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int taskCount = 5000;
constexpr int completedCount = 2000;
constexpr int sessionCount = 50000;

QTemporaryDir& home()
{
    static QTemporaryDir dir;
    return dir;
}

// Pushes go nowhere: the benchmark measures the screen, not the network.
class QuietApi : public ApiService
{
public:
    explicit QuietApi(QNetworkAccessManager* network)
        : ApiService(network, QUrl(u"http://127.0.0.1:9"_s), TokenSource{})
    {
    }
    using ApiService::updateTask;
    QCoro::Task<void> updateTask(QUuid, Api::TaskPayload) override { co_return; }
};

struct Fixture
{
    bool withList;
    QString path = home().filePath(withList ? u"list.store"_s : u"tasks.store"_s);
    std::unique_ptr<RecordStore> store;
    QNetworkAccessManager network;
    QuietApi api{&network};
    AppState state;
    TaskSelection selection;
    std::unique_ptr<TaskOperations> ops;
    std::unique_ptr<TaskKanbanView> board;
    std::unique_ptr<TaskListView> list;
    QList<QUuid> open;

    explicit Fixture(bool list_ = false) : withList(list_)
    {
        store = TavikAppContainer::build(path, [](const QString&) {});
        {
            RecordContext seed(*store);
            const QDateTime now = Clock::now();
            QList<QUuid> ids;
            for (int i = 0; i < taskCount; ++i) {
                auto task = TaskModel::make(u"작업 %1: 보고서와 회의 준비"_s.arg(i % 700));
                task->setCreatedAt(now.addSecs(-60LL * i));
                task->setPriorityRaw(i % 4);
                if (i < completedCount) {
                    task->setIsCompleted(true);
                    task->setCompletedAt(now.addSecs(-30LL * i));
                } else if (i % 3 == 0) {
                    task->setDueDate(now.addSecs(3600LL * (i % 400)));
                } else if (i % 7 == 0) {
                    task->setPlanningBucket(TaskPlanningBucket::someday);
                }
                ids.append(task->id());
                if (i >= completedCount)
                    open.append(task->id());
                seed.insert(task);
            }
            for (int i = 0; i < sessionCount; ++i) {
                const QDateTime start = now.addSecs(-90LL * i);
                seed.insert(ActivitySessionModel::make(ActivitySession::make(
                    u"Chrome"_s, {}, {}, {}, start, start.addSecs(80), false, ids.at(i % taskCount))));
            }
            QString error;
            if (!seed.save(&error))
                qFatal("seed failed: %s", qPrintable(error));
        }
        state.attach(*store);
        if (withList) {
            list = std::make_unique<TaskListView>(state, *state.recordContext(), &api);
            list->resize(1200, 800);
            list->show();
            layOut();
            return;
        }
        ops = std::make_unique<TaskOperations>(state, *state.recordContext(), api);
        board = std::make_unique<TaskKanbanView>(*ops, selection);
        board->resize(1200, 800);
        board->show();
        layOut();
    }

    void layOut()
    {
        QCoreApplication::processEvents();
        if (list) {
            list->listView()->doItemsLayout();
            return;
        }
        for (TaskColumn column : allTaskColumns())
            board->columnView(column)->list()->doItemsLayout();
    }
};

// Made on first use, gone before the application.
std::unique_ptr<Fixture> fixture;
std::unique_ptr<Fixture> listFixture;

double ms(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// One drop of an open card, alternately on 나중에 and 오늘, until the
// columns are laid out again.
double drop(Fixture& f, int round)
{
    const QUuid id = f.open.at(round % f.open.size());
    const TaskColumn to = round % 2 ? TaskColumn::today : TaskColumn::later;
    QElapsedTimer t;
    t.start();
    if (!f.board->handleDrop(to, id))
        qFatal("the drop moved nothing");
    f.layOut();
    const double elapsed = ms(t);
    const auto& shown = f.board->tasks(to);
    if (std::none_of(shown.begin(), shown.end(), [&](const auto& task) { return task->id() == id; }))
        qFatal("the card did not land");
    return elapsed;
}

double plainQuery(const QString& path)
{
    QElapsedTimer t;
    t.start();
    qsizetype rows = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"floor"_s);
        db.setDatabaseName(path);
        if (!db.open())
            qFatal("cannot open the store");
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.exec(u"SELECT * FROM TaskModel ORDER BY createdAt DESC"_s))
            qFatal("query failed");
        const int columns = q.record().count();
        while (q.next()) {
            for (int c = 0; c < columns; ++c)
                benchmark::DoNotOptimize(q.value(c));
            ++rows;
        }
    }
    QSqlDatabase::removeDatabase(u"floor"_s);
    if (rows != taskCount)
        qFatal("the query read %lld rows", qlonglong(rows));
    return ms(t);
}

void BM_DropBesideQuery(benchmark::State& state)
{
    if (!fixture)
        fixture = std::make_unique<Fixture>();
    Fixture& f = *fixture;
    int round = 0;
    drop(f, round++);
    plainQuery(f.path);
    double dropMs = 0, queryMs = 0;
    for (auto _ : state) {
        dropMs += drop(f, round++);
        queryMs += plainQuery(f.path);
    }
    const double n = double(state.iterations());
    state.counters["drop_ms"] = dropMs / n;
    state.counters["query_ms"] = queryMs / n;
    state.counters["ratio"] = dropMs / queryMs;
}
BENCHMARK(BM_DropBesideQuery)->Unit(benchmark::kMillisecond)->Iterations(40);

Fixture& listed()
{
    if (!listFixture)
        listFixture = std::make_unique<Fixture>(true);
    return *listFixture;
}

// One open task completed, then reopened on the next round, until the list
// is laid out again.
double toggle(Fixture& f, int round)
{
    const QUuid id = f.open.at((round / 2) % f.open.size());
    const auto task = f.list->operations().find(id);
    QElapsedTimer t;
    t.start();
    f.list->operations().toggleCompletion(task);
    f.layOut();
    const double elapsed = ms(t);
    const int row = f.list->model().rowOf(id);
    if (row < 0 || (f.list->model().row(row).group == TaskSections::Group::completed) != task->isCompleted())
        qFatal("the row did not move");
    return elapsed;
}

void BM_ListToggleBesideQuery(benchmark::State& state)
{
    Fixture& f = listed();
    int round = 0;
    toggle(f, round++);
    toggle(f, round++);
    plainQuery(f.path);
    double toggleMs = 0, queryMs = 0;
    for (auto _ : state) {
        toggleMs += toggle(f, round++);
        queryMs += plainQuery(f.path);
    }
    const double n = double(state.iterations());
    state.counters["toggle_ms"] = toggleMs / n;
    state.counters["query_ms"] = queryMs / n;
    state.counters["ratio"] = toggleMs / queryMs;
}
BENCHMARK(BM_ListToggleBesideQuery)->Unit(benchmark::kMillisecond)->Iterations(40);

// One session of an open task inserted and saved, until its row is redrawn:
// the list changes only that row.
void BM_ListSessionBesideQuery(benchmark::State& state)
{
    Fixture& f = listed();
    RecordContext& context = f.list->operations().context();
    int round = 0, redrawn = 0;
    QObject::connect(&f.list->model(), &QAbstractItemModel::dataChanged, [&redrawn](const QModelIndex& a,
                                                                                  const QModelIndex& b) {
        redrawn += b.row() - a.row() + 1;
    });
    const auto insert = [&] {
        const QDateTime start = Clock::now().addSecs(round);
        context.insert(ActivitySessionModel::make(ActivitySession::make(
            u"Chrome"_s, {}, {}, {}, start, start.addSecs(30), false, f.open.at(round % f.open.size()))));
        ++round;
        QElapsedTimer t;
        t.start();
        if (!context.save())
            qFatal("the session was not saved");
        QCoreApplication::processEvents();
        return ms(t);
    };
    insert();
    plainQuery(f.path);
    redrawn = 0;
    double insertMs = 0, queryMs = 0;
    for (auto _ : state) {
        insertMs += insert();
        queryMs += plainQuery(f.path);
    }
    const double n = double(state.iterations());
    if (redrawn != int(n))
        qFatal("%d rows redrawn for %d sessions", redrawn, int(n));
    state.counters["session_ms"] = insertMs / n;
    state.counters["query_ms"] = queryMs / n;
    state.counters["ratio"] = insertMs / queryMs;
}
BENCHMARK(BM_ListSessionBesideQuery)->Unit(benchmark::kMillisecond)->Iterations(40);

} // namespace

int main(int argc, char** argv)
{
    BenchWidgets::prepare(home().path());
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fixture.reset();
    listFixture.reset();
    return 0;
}
