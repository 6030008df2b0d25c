// The central state's browser-event intake, each beside its floor in the
// same run: the same lines decoded, tracked and their sessions inserted with
// one prepared statement in one transaction, in process.
// - socket: 100k lines written into "host.sock" of the running state until
//   the last session is committed (goal: at most 3x the floor);
// - journal: a 10 MiB journal at start until its last session is committed
//   (goal: at most 2x);
// - the longest gap of a 5 ms timer on the main thread during either (goal:
//   at most 50 ms);
// - stop() with 10,000 lines queued in the socket (goal: at most 2 s);
// - host: 100k lines framed into the standard input of the real native host
//   (TavikAppHost), which writes them to the socket, until stored, beside the
//   floor, with the longest gap and the main thread's longest CPU stretch
//   (goals: at most 3x the floor, no stretch over 30 ms);
// - long: over 1M socket lines until 500k sessions are stored, with the
//   resident size at 50k and at 500k sessions (goal: within 10 MiB) and the
//   longest CPU stretch (goal: at most 30 ms). Its own benchmark (BM_Long),
//   about a minute.
#include "TavikApp/Models/ActivitySessionModel.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Models/TavikAppContainer.h"
#include "TavikApp/Services/Api/ApiService.h"
#include "TavikApp/Services/Diagnostics/AppLogService.h"
#include "TavikApp/Services/Bridge/SocketServer.h"
#include "TavikApp/State/AppState.h"
#include "TavikApp/State/EventIntakeController.h"
#include "TavikAppCore/Models/BrowserEvent.h"
#include "TavikAppCore/Services/ActivityTrackerLogic.h"
#include "TavikAppCore/Support/IsoDate.h"
#include "TavikAppCore/Support/UuidText.h"
#include "BenchHost.h"
#include "BenchTimes.h"
#include "support/UnixSocketClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <benchmark/benchmark.h>
#include <csignal>
#include <cstdio>
#include <random>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kSocketLines = 100'000;
constexpr qint64 kJournalBytes = 10 * 1024 * 1024;
constexpr qsizetype kStopLines = 10'000;

// Page reports, heartbeats, idle and focus changes over 300 pages with long
// addresses and titles, 100 ms apart from 06:30 UTC, one line at a time.
class LineMaker
{
public:
    QByteArray next()
    {
        static const QDateTime t0(QDate(2026, 12, 14), QTime(6, 30), Qt::UTC);
        const unsigned roll = m_random() % 100;
        const unsigned page = m_random() % 300;
        const char* type = roll < 30 ? "tabActivated"
            : roll < 50              ? "tabUpdated"
            : roll < 90              ? "heartbeat"
            : roll < 93              ? "userIdle"
            : roll < 96              ? "userActive"
            : roll < 98              ? "windowFocusLost"
                                     : "windowFocusChanged";
        return "{\"type\":\"" + QByteArray(type) + "\",\"timestamp\":\""
            + IsoDate::format(t0.addMSecs(m_index++ * 100)).toUtf8() + "\",\"url\":\"https://site"
            + QByteArray::number(page % 60) + ".example.com/workspace/projects/" + QByteArray::number(page)
            + "/documents/view?tab=overview&section=" + QByteArray::number(m_random() % 9)
            + "&utm_source=internal&utm_medium=browser\",\"title\":\"프로젝트 " + QByteArray::number(page)
            + " 개요 — 분기 계획과 배포 일정 검토 (Project overview, quarterly roadmap review)\",\"tabId\":"
            + QByteArray::number(page % 40) + ",\"windowId\":" + QByteArray::number(1 + page % 3) + "}";
    }

private:
    std::mt19937 m_random{42};
    qint64 m_index = 0;
};

// The first lines of LineMaker, so that no session crosses the work day's
// start; `maxBytes` or `maxLines`, whichever comes first.
std::vector<QByteArray> generateLines(qint64 maxBytes, qsizetype maxLines)
{
    LineMaker maker;
    std::vector<QByteArray> out;
    qint64 bytes = 0;
    while (qsizetype(out.size()) < maxLines) {
        QByteArray line = maker.next();
        if (bytes + line.size() + 1 > maxBytes)
            break;
        bytes += line.size() + 1;
        out.push_back(std::move(line));
    }
    return out;
}

// Pushes answered at once (the benchmark times the intake, not the network),
// or, `refusing`, sent to a port where nothing listens, as when the backend
// cannot be reached: every push fails and leaves its log line.
class InstantBackend : public ApiService
{
public:
    explicit InstantBackend(QNetworkAccessManager* network, bool refusing = false)
        : ApiService(network, QUrl(u"http://127.0.0.1:9/api"_s), TokenSource{})
        , m_refusing(refusing)
    {
    }
    QCoro::Task<Api::ActivitySessionPayload> createActivitySession(Api::ActivitySessionPayload session) override
    {
        if (m_refusing)
            co_return co_await ApiService::createActivitySession(std::move(session));
        co_return session;
    }

private:
    bool m_refusing;
};

double msSince(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// The floor: decoded, tracked, and the sessions inserted by one prepared
// statement in one transaction, into a fresh store file. Its sessions.
double floorMs(const std::vector<QByteArray>& lines, const QString& folder, qsizetype* sessions)
{
    const QString path = folder + u"/floor.store"_s;
    auto store = TavikAppContainer::build(path, [](const QString&) {});
    QSqlDatabase db = store->database();
    QElapsedTimer timer;
    timer.start();
    ActivityTrackerLogic tracker(AppSettings::defaults());
    QSqlQuery insert(db);
    if (!insert.prepare(u"INSERT INTO ActivitySessionModel (id, appName, url, domain, title, startTime, endTime, "
                        "duration, isFiltered, taskId, linkSourceRaw) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s)
        || !db.transaction())
        qFatal("the floor's statement: %s", qPrintable(insert.lastError().text()));
    *sessions = 0;
    for (const QByteArray& line : lines) {
        const std::optional<BrowserEvent> event = BrowserEvent::fromJsonLine(line);
        if (!event)
            qFatal("a line does not decode");
        for (const ActivitySession& s : tracker.handle(*event)) {
            insert.bindValue(0, UuidText::format(s.id));
            insert.bindValue(1, s.appName);
            insert.bindValue(2, s.url ? QVariant(*s.url) : QVariant());
            insert.bindValue(3, s.domain ? QVariant(*s.domain) : QVariant());
            insert.bindValue(4, s.title ? QVariant(*s.title) : QVariant());
            insert.bindValue(5, IsoDate::format(s.startTime));
            insert.bindValue(6, IsoDate::format(s.endTime));
            insert.bindValue(7, s.duration);
            insert.bindValue(8, s.isFiltered ? 1 : 0);
            insert.bindValue(9, QVariant());
            insert.bindValue(10, QVariant());
            if (!insert.exec())
                qFatal("the floor's insert: %s", qPrintable(insert.lastError().text()));
            ++*sessions;
        }
    }
    if (!db.commit())
        qFatal("the floor's commit failed");
    return msSince(timer);
}

// The application, timing each event it hands out in the main thread's CPU
// time: the longest one, and what it was, names the stretch to look at.
class TimedApplication : public QCoreApplication
{
public:
    using QCoreApplication::QCoreApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        // Events of the other threads (the socket server's, the network's)
        // come through here too, at the same time.
        if (QThread::currentThread() != thread())
            return QCoreApplication::notify(receiver, event);
        if (m_depth++ > 0) {
            const bool handled = QCoreApplication::notify(receiver, event);
            --m_depth;
            return handled;
        }
        // A timer by its owner: the intake's slices, the pushes' starts, ...
        const QObject* named = receiver->inherits("QTimer") && receiver->parent() ? receiver->parent() : receiver;
        const char* receiverClass = named->metaObject()->className();
        const int type = int(event->type());
        const double started = BenchTimes::threadCpuMs();
        const bool handled = QCoreApplication::notify(receiver, event);
        --m_depth;
        const double took = BenchTimes::threadCpuMs() - started;
        if (took > m_longest) {
            m_longest = took;
            m_what = QByteArray(receiverClass) + ", event type " + QByteArray::number(type);
        }
        return handled;
    }
    void restart()
    {
        m_longest = 0;
        m_what.clear();
    }
    double longestMs() const { return m_longest; }
    QByteArray longestWhat() const { return m_what; }

private:
    int m_depth = 0;
    double m_longest = 0;
    QByteArray m_what;
};

TimedApplication* timedApp()
{
    return static_cast<TimedApplication*>(QCoreApplication::instance());
}

// The longest time between two ticks of a 5 ms timer of the main thread, and
// the most CPU time the thread spent between two ticks (which a loaded
// machine does not stretch by leaving the thread unscheduled).
class GapMeter
{
public:
    GapMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const double cpu = BenchTimes::threadCpuMs();
            m_longest = std::max(m_longest, msSince(m_since));
            m_longestCpu = std::max(m_longestCpu, cpu - m_cpuSince);
            m_since.restart();
            m_cpuSince = cpu;
        });
        m_since.start();
        m_cpuSince = BenchTimes::threadCpuMs();
        m_timer.start();
        timedApp()->restart();
    }
    double longestMs() const { return m_longest; }
    double longestCpuMs() const { return m_longestCpu; }
    // The longest single event since the meter was made.
    static double longestEventMs() { return timedApp()->longestMs(); }
    static QByteArray longestEvent() { return timedApp()->longestWhat(); }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    double m_cpuSince = 0;
    double m_longest = 0;
    double m_longestCpu = 0;
};

// The process's resident size in MiB.
double residentMiB()
{
    QFile statm(u"/proc/self/statm"_s);
    if (!statm.open(QIODevice::ReadOnly))
        qFatal("cannot read /proc/self/statm");
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return double(fields.value(1).toLongLong()) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Sessions committed to the store, counted from its commits.
class CommittedSessions
{
public:
    explicit CommittedSessions(RecordStore& store)
    {
        QObject::connect(&store, &RecordStore::committed, &m_context, [this](const QList<StoreChange>& changes) {
            for (const StoreChange& change : changes) {
                if (change.recordClass == &ActivitySessionModel::description())
                    m_count += change.inserted.size();
            }
        });
    }
    qsizetype count() const { return m_count; }

private:
    QObject m_context;
    qsizetype m_count = 0;
};

void writeLines(const QString& socketPath, const std::vector<QByteArray>& lines)
{
    UnixSocketClient host(socketPath);
    // As the host writes: a line at a time.
    for (const QByteArray& line : lines) {
        if (!host.write(line + '\n'))
            qFatal("the socket went away");
    }
}

struct Home
{
    QTemporaryDir dir;
    Home()
    {
        qputenv("XDG_DATA_HOME", dir.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (dir.path() + u"/config"_s).toUtf8());
    }
    QString path() const { return dir.path(); }
};

// An attached state on a fresh store file, pushing to the stand-in.
struct State
{
    std::unique_ptr<RecordStore> store;
    QNetworkAccessManager network;
    InstantBackend backend;
    AppState app{{.api = &backend}};

    explicit State(const Home& home, bool refusing = false)
        : store(TavikAppContainer::build(home.path() + u"/bench.store"_s, [](const QString&) {}))
        , backend(&network, refusing)
    {
        app.attach(*store);
    }
    void startListening()
    {
        app.start();
        while (!app.socketServer()->isListening())
            QThread::yieldCurrentThread();
    }
};

struct Figures
{
    double socketMs = 0, socketFloorMs = 0, socketGapMs = 0, socketCpuMs = 0;
    double journalMs = 0, journalFloorMs = 0, journalGapMs = 0, journalCpuMs = 0;
    double stopMs = 0;
    qsizetype socketSessions = 0, journalLines = 0, journalSessions = 0;
    bool intakeRan = false;
    struct Host
    {
        double ms = 0, floorMs = 0, gapMs = 0, cpuMs = 0, eventMs = 0;
        QByteArray event;
        qsizetype sessions = 0;
        bool ran = false;
    } host[2]; // pushes answered, refused
    double longMs = 0, longGapMs = 0, longCpuMs = 0, longStartMiB = 0, longEarlyMiB = 0, longLateMiB = 0;
    double longEventMs = 0;
    QByteArray longEvent;
    qint64 longLines = 0;
    qsizetype longSessions = 0;
    bool longRan = false;
};

void runSocket(Figures& f)
{
    const std::vector<QByteArray> lines = generateLines(std::numeric_limits<qint64>::max(), kSocketLines);
    Home home;
    f.socketFloorMs = floorMs(lines, home.path(), &f.socketSessions);
    State state(home);
    state.startListening();
    CommittedSessions committed(*state.store);
    GapMeter gaps;
    QElapsedTimer timer;
    timer.start();
    std::thread host(writeLines, AppState::socketPath(), std::cref(lines));
    while (committed.count() < f.socketSessions)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    f.socketMs = msSince(timer);
    f.socketGapMs = gaps.longestMs();
    f.socketCpuMs = gaps.longestCpuMs();
    host.join();
    state.app.stop();
}

void runJournal(Figures& f)
{
    const std::vector<QByteArray> lines = generateLines(kJournalBytes, std::numeric_limits<qsizetype>::max());
    f.journalLines = qsizetype(lines.size());
    Home home;
    f.journalFloorMs = floorMs(lines, home.path(), &f.journalSessions);
    State state(home);
    QFile journal(AppState::journalPath());
    if (!journal.open(QIODevice::WriteOnly))
        qFatal("cannot write the journal");
    for (const QByteArray& line : lines)
        journal.write(line + '\n');
    journal.close();
    CommittedSessions committed(*state.store);
    GapMeter gaps;
    QElapsedTimer timer;
    timer.start();
    state.app.start();
    while (committed.count() < f.journalSessions)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    f.journalMs = msSince(timer);
    f.journalGapMs = gaps.longestMs();
    f.journalCpuMs = gaps.longestCpuMs();
    state.app.stop();
}

void runStop(Figures& f)
{
    const std::vector<QByteArray> lines = generateLines(std::numeric_limits<qint64>::max(), kStopLines);
    Home home;
    State state(home);
    state.startListening();
    // Queued while the main thread takes nothing, as when the program is
    // told to quit in the middle of a flood.
    std::thread host(writeLines, AppState::socketPath(), std::cref(lines));
    while (state.app.socketServer()->queuedLines() < kStopLines)
        QThread::msleep(1);
    host.join();
    QElapsedTimer timer;
    timer.start();
    state.app.stop();
    f.stopMs = msSince(timer);
}

void runHost(Figures::Host& f, bool refusing)
{
    const std::vector<QByteArray> lines = generateLines(std::numeric_limits<qint64>::max(), kSocketLines);
    Home home;
    f.floorMs = floorMs(lines, home.path(), &f.sessions);
    State state(home, refusing);
    state.startListening();
    CommittedSessions committed(*state.store);
    NativeHost nativeHost(TAVIK_HOST_BINARY);
    GapMeter gaps;
    QElapsedTimer timer;
    timer.start();
    std::thread browser([&] {
        for (const QByteArray& line : lines)
            nativeHost.send(line);
    });
    while (committed.count() < f.sessions)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    f.ms = msSince(timer);
    f.gapMs = gaps.longestMs();
    f.cpuMs = gaps.longestCpuMs();
    f.eventMs = gaps.longestEventMs();
    f.event = gaps.longestEvent();
    browser.join();
    nativeHost.closeInput();
    state.app.stop();
}

constexpr qsizetype kLongSessions = 500'000;
constexpr qsizetype kEarlySessions = 50'000;
constexpr qint64 kLongMaxLines = 1'200'000;

void runLong(Figures& f)
{
    Home home;
    State state(home);
    state.startListening();
    CommittedSessions committed(*state.store);
    f.longStartMiB = residentMiB();
    std::atomic<bool> enough = false;
    std::atomic<qint64> written = 0;
    std::atomic<bool> done = false;
    // Lines made as they are written: a million of them held would be 340 MB.
    std::thread host([&] {
        UnixSocketClient client(AppState::socketPath());
        LineMaker maker;
        for (qint64 i = 0; i < kLongMaxLines && !enough.load(); ++i) {
            if (!client.write(maker.next() + '\n'))
                qFatal("the socket went away");
            written.store(i + 1);
        }
        done.store(true);
    });
    GapMeter gaps;
    QElapsedTimer timer;
    timer.start();
    while (committed.count() < kLongSessions) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (f.longEarlyMiB == 0 && committed.count() >= kEarlySessions)
            f.longEarlyMiB = residentMiB();
        if (written.load() == kLongMaxLines && state.app.intake().queuedEventLines() == 0
            && committed.count() < kLongSessions)
            qFatal("%lld lines made only %lld sessions", kLongMaxLines, qint64(committed.count()));
    }
    f.longLateMiB = residentMiB();
    f.longMs = msSince(timer);
    f.longGapMs = gaps.longestMs();
    f.longCpuMs = gaps.longestCpuMs();
    f.longEventMs = gaps.longestEventMs();
    f.longEvent = gaps.longestEvent();
    f.longSessions = committed.count();
    enough.store(true);
    // The writer may wait for room in the socket's queue, which only the intake makes.
    while (!done.load())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    host.join();
    f.longLines = written.load();
    state.app.stop();
}

Figures figures;

void BM_Intake(benchmark::State& state)
{
    for (auto _ : state) {
        runSocket(figures);
        runJournal(figures);
        runStop(figures);
        state.SetIterationTime((figures.socketMs + figures.journalMs + figures.stopMs) / 1000);
    }
    figures.intakeRan = true;
    state.counters["socket_ratio"] = figures.socketMs / figures.socketFloorMs;
    state.counters["journal_ratio"] = figures.journalMs / figures.journalFloorMs;
    state.counters["max_gap_ms"] = std::max(figures.socketGapMs, figures.journalGapMs);
    state.counters["max_cpu_ms"] = std::max(figures.socketCpuMs, figures.journalCpuMs);
    state.counters["stop_ms"] = figures.stopMs;
}
BENCHMARK(BM_Intake)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Host(benchmark::State& state)
{
    Figures::Host& f = figures.host[state.range(0)];
    for (auto _ : state) {
        runHost(f, state.range(0) == 1);
        state.SetIterationTime(f.ms / 1000);
    }
    f.ran = true;
    state.counters["host_ratio"] = f.ms / f.floorMs;
    state.counters["max_gap_ms"] = f.gapMs;
    state.counters["max_cpu_ms"] = f.cpuMs;
}
// 0: pushes answered at once; 1: the backend refuses every push.
BENCHMARK(BM_Host)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Long(benchmark::State& state)
{
    for (auto _ : state) {
        runLong(figures);
        state.SetIterationTime(figures.longMs / 1000);
    }
    figures.longRan = true;
    state.counters["growth_MiB"] = figures.longLateMiB - figures.longEarlyMiB;
    state.counters["max_gap_ms"] = figures.longGapMs;
    state.counters["max_cpu_ms"] = figures.longCpuMs;
}
BENCHMARK(BM_Long)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Log uploads go nowhere and stay queued.
    qputenv("TAVIK_APP_API_BASE_URL", "http://127.0.0.1:9");
    qputenv("TZ", "UTC");
    TimedApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const Figures& f = figures;
    if (f.intakeRan) {
        std::printf("\n100k socket lines:  intake %.0f ms, floor %.0f ms (%lld sessions): %.2fx (goal 3x); longest "
                    "gap %.1f ms, CPU stretch %.1f ms\n",
                    f.socketMs, f.socketFloorMs, qint64(f.socketSessions), f.socketMs / f.socketFloorMs, f.socketGapMs,
                    f.socketCpuMs);
        std::printf("10 MiB journal:     intake %.0f ms, floor %.0f ms (%lld lines, %lld sessions): %.2fx (goal 2x); "
                    "longest gap %.1f ms, CPU stretch %.1f ms\n",
                    f.journalMs, f.journalFloorMs, qint64(f.journalLines), qint64(f.journalSessions),
                    f.journalMs / f.journalFloorMs, f.journalGapMs, f.journalCpuMs);
        std::printf("longest main-loop gap: %.1f ms (goal 50 ms)\n", std::max(f.socketGapMs, f.journalGapMs));
        std::printf("stop() with %lld lines queued: %.0f ms (goal 2000 ms)\n", qint64(kStopLines), f.stopMs);
    }
    for (int refusing : {0, 1}) {
        const Figures::Host& h = f.host[refusing];
        if (h.ran)
            std::printf("100k lines through TavikAppHost, pushes %s: intake %.0f ms, floor %.0f ms (%lld sessions): "
                        "%.2fx (goal 3x); longest gap %.1f ms, CPU stretch %.1f ms (goal 30 ms); longest event "
                        "%.1f ms (%s)\n",
                        refusing ? "refused" : "answered", h.ms, h.floorMs, qint64(h.sessions), h.ms / h.floorMs,
                        h.gapMs, h.cpuMs, h.eventMs, h.event.constData());
    }
    if (f.longRan)
        std::printf("%lld socket lines, %lld sessions in %.0f ms: resident %.1f MiB at the start, %.1f MiB at %lld "
                    "sessions, %.1f MiB at %lld: %+.1f MiB (goal 10 MiB); longest gap %.1f ms, CPU stretch %.1f ms "
                    "(goal 30 ms); longest event %.1f ms (%s)\n",
                    f.longLines, qint64(f.longSessions), f.longMs, f.longStartMiB, f.longEarlyMiB,
                    qint64(kEarlySessions), f.longLateMiB, qint64(kLongSessions), f.longLateMiB - f.longEarlyMiB,
                    f.longGapMs, f.longCpuMs, f.longEventMs, f.longEvent.constData());
    AppLogService::Testing::clear();
    return 0;
}
