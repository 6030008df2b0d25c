// The snapshot import of a large account: 50k activity sessions, 5k tasks
// and 2k punch rows from the test backend into a store file. Reports the
// wall time, the peak memory of the import and the longest the main event
// loop went without serving a 1 ms heartbeat timer, in wall time and in the
// main thread's own CPU time. Goal: no main-thread event over 30 ms.
#include "BenchMemory.h"
#include "BenchTimes.h"
#include "support/TestBackend.h"

#include "TavikApp/Models/ActivitySessionModel.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Models/TavikAppContainer.h"
#include "TavikApp/Services/Sync/CloudDataSyncService.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kSessions = 50000;
constexpr int kTasks = 5000;
constexpr int kPunchRows = 2000;

QByteArray uuid(QRandomGenerator& rng)
{
    quint32 words[4];
    rng.fillRange(words);
    const QByteArray raw(reinterpret_cast<const char*>(words), sizeof words);
    return QUuid::fromRfc4122(raw).toByteArray(QUuid::WithoutBraces).toUpper();
}

QByteArray iso(const QDateTime& time)
{
    return time.toString(u"yyyy-MM-ddTHH:mm:ss.zzzZ"_s).toUtf8();
}

struct Bodies
{
    QByteArray settings, tasks, memos = "[]", sessions, punches;
};

const Bodies& bodies()
{
    static const Bodies all = [] {
        QRandomGenerator rng(17);
        const QDateTime start(QDate(2026, 6, 1), QTime(0, 0), Qt::UTC);
        Bodies b;
        b.settings = R"({"id":"D9428888-122B-4E9A-B0E1-2A3B4C5D6E7F","minSessionSeconds":5,"idleThresholdSeconds":300,)"
                     R"("autoUnlinkAfterIdleMinutes":30,"retentionDays":90,"trackingEnabled":true,)"
                     R"("excludedDomainsBlob":"","idleExemptDomainsBlob":"","summarizationEnabled":true,)"
                     R"("chatCollectionEnabled":true,"autoTaskFromChatEnabled":true,"userDisplayName":"김하늘",)"
                     R"("autoReportEnabled":true,"autoReportTime":"17:30","autoReportDays":"Mon,Tue,Wed,Thu,Fri",)"
                     R"("workDayStartTime":"06:00","workDayEndTime":"06:00","appVersion":"0.1.38",)"
                     R"("reportTemplate":"# {{date}}"})";
        QList<QByteArray> taskIds;
        b.tasks = "[";
        for (int i = 0; i < kTasks; ++i) {
            taskIds.append(uuid(rng));
            if (i > 0)
                b.tasks += ',';
            b.tasks += "{\"id\":\"" + taskIds.last() + "\",\"title\":\"분기 보고서 작성 " + QByteArray::number(i)
                + "\",\"notes\":\"표 3개와 요약\",\"isCompleted\":" + (i % 3 ? "false" : "true")
                + ",\"planningBucket\":\"today\",\"priority\":" + QByteArray::number(i % 4)
                + ",\"keywordsBlob\":\"보고서,분기\",\"relatedDomainsBlob\":\"docs.google.com\",\"createdAt\":\""
                + iso(start.addSecs(i * 600)) + "\",\"manualUngrouped\":false}";
        }
        b.tasks += "]";
        b.sessions = "[";
        for (int i = 0; i < kSessions; ++i) {
            const QDateTime from = start.addMSecs(qint64(i) * 61'500);
            const QDateTime to = from.addMSecs(30'000 + rng.bounded(30'000));
            if (i > 0)
                b.sessions += ',';
            b.sessions += "{\"id\":\"" + uuid(rng)
                + "\",\"appName\":\"Google Chrome\",\"url\":\"https://docs.example.com/d/"
                + QByteArray::number(rng.bounded(5000)) + "\",\"domain\":\"docs.example.com\",\"title\":\"보고서 "
                + QByteArray::number(i) + "\",\"startTime\":\"" + iso(from) + "\",\"endTime\":\"" + iso(to)
                + "\",\"duration\":" + QByteArray::number(from.msecsTo(to) / 1000.0)
                + ",\"isFiltered\":" + (i % 7 ? "false" : "true") + ",\"taskId\":\"" + taskIds.at(i % kTasks)
                + "\",\"linkSource\":\"activeTask\"}";
        }
        b.sessions += "]";
        b.punches = "[";
        for (int i = 0; i < kPunchRows; ++i) {
            const QDateTime day = start.addDays(i / 2);
            if (i > 0)
                b.punches += ',';
            b.punches += "{\"id\":\"" + uuid(rng) + "\",\"punchTime\":\"" + iso(i % 2 ? day.addSecs(9 * 3600) : day)
                + "\",\"direction\":\"" + (i % 2 ? "out" : "in") + "\"}";
        }
        b.punches += "]";
        return b;
    }();
    return all;
}

// The test backend on a thread of its own, so that serving 20 MB does not
// count against the main thread.
class BackendThread
{
public:
    BackendThread()
    {
        m_thread.start();
        m_anchor.moveToThread(&m_thread);
        run([this] { m_backend = new TestBackend; });
    }
    ~BackendThread()
    {
        run([this, home = QThread::currentThread()] {
            delete m_backend;
            m_anchor.moveToThread(home);
        });
        m_thread.quit();
        m_thread.wait();
    }
    QUrl baseUrl() const { return m_backend->baseUrl(); }
    void serveSnapshot()
    {
        const Bodies& b = bodies();
        run([this, &b] {
            for (const auto& [path, body] : {std::pair{"settings", b.settings},
                                             {"tasks", b.tasks},
                                             {"memos", b.memos},
                                             {"activity-sessions", b.sessions},
                                             {"work-punches", b.punches}})
                m_backend->enqueue("GET", u"/api/"_s + QString::fromLatin1(path), {.body = body});
        });
    }

private:
    void run(const std::function<void()>& job)
    {
        QMetaObject::invokeMethod(&m_anchor, job, Qt::BlockingQueuedConnection);
    }

    QThread m_thread;
    QObject m_anchor;
    TestBackend* m_backend = nullptr;
};

qint64 peakRssKiB()
{
    return BenchMemory::statusKiB("VmHWM");
}

// Lets the next peak be this import's own (Linux: "5" resets VmHWM to the current size).
void resetPeakRss()
{
    QFile clear(u"/proc/self/clear_refs"_s);
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

struct Run
{
    double wallMs = 0;
    double stallMs = 0;
    double busyMs = 0; // the longest CPU time of the main thread between two heartbeats
    double peakMiB = 0;
};

Run importOnce(BackendThread& backend, ApiService& api, RecordContext& context)
{
    backend.serveSnapshot();
    resetPeakRss();
    QElapsedTimer beat;
    qint64 longest = 0;
    double lastCpu = BenchTimes::threadCpuMs(), busiest = 0;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    heartbeat.setInterval(1);
    const auto measure = [&] {
        const qint64 gap = beat.restart();
        longest = std::max(longest, gap);
        const double cpu = BenchTimes::threadCpuMs();
        busiest = std::max(busiest, cpu - lastCpu);
        lastCpu = cpu;
    };
    QObject::connect(&heartbeat, &QTimer::timeout, measure);
    QEventLoop loop;
    bool done = false;
    QElapsedTimer wall;
    wall.start();
    beat.start();
    heartbeat.start();
    auto wrap = [](QCoro::Task<void> import, bool* done, QEventLoop* loop) -> QCoro::Task<void> {
        co_await std::move(import);
        *done = true;
        loop->quit();
    };
    auto task = wrap(CloudDataSyncService::importSnapshot(context, api), &done, &loop);
    if (!done)
        loop.exec();
    Run run;
    run.wallMs = double(wall.nsecsElapsed()) / 1e6;
    heartbeat.stop();
    measure();
    run.stallMs = double(longest);
    run.busyMs = busiest;
    run.peakMiB = double(peakRssKiB()) / 1024.0;
    return run;
}

void report(benchmark::State& state, const Run& run, RecordContext& context)
{
    state.counters["wall_ms"] = run.wallMs;
    state.counters["longest_stall_ms"] = run.stallMs;
    state.counters["main_busy_ms"] = run.busyMs;
    state.counters["peak_rss_MiB"] = run.peakMiB;
    state.counters["sessions"] = double(context.fetchCount(ActivitySessionModel::description()));
}

// state.range(0): 0 an empty store file, 1 a store file that holds the
// snapshot already (the import at every later start), 2 an empty store in
// memory, the fallback, where matching and saving run on the main thread.
void BM_Import(benchmark::State& state)
{
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", dir.filePath(u"config"_s).toUtf8());
    BackendThread backend;
    QNetworkAccessManager network;
    ApiService api(&network, backend.baseUrl(), ApiService::TokenSource{});
    const QString path = dir.filePath(u"bench.store"_s);
    const auto log = [](const QString& line) { qWarning("%s", qPrintable(line)); };
    auto store = TavikAppContainer::build(state.range(0) == 2 ? QString() : path, log);
    RecordContext context(*store);
    if (state.range(0) == 1)
        importOnce(backend, api, context);
    Run run;
    for (auto _ : state)
        run = importOnce(backend, api, context);
    report(state, run, context);
}
BENCHMARK(BM_Import)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bodies();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
