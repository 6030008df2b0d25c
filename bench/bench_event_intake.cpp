// The central state's browser-event intake, each beside its floor in the
// same run: the same lines decoded, tracked and their sessions inserted with
// one prepared statement in one transaction, in process.
// - socket: 100k lines written into "host.sock" of the running state until
//   the last session is committed (goal: at most 3x the floor);
// - journal: a 10 MiB journal at start until its last session is committed
//   (goal: at most 2x);
// - the longest gap of a 5 ms timer on the main thread during either (goal:
//   at most 50 ms);
// - stop() with 10,000 lines queued in the socket (goal: at most 2 s).
#include "TavikApp/Models/ActivitySessionModel.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Models/TavikAppContainer.h"
#include "TavikApp/Services/Api/ApiService.h"
#include "TavikApp/Services/Diagnostics/AppLogService.h"
#include "TavikApp/Services/Bridge/SocketServer.h"
#include "TavikApp/State/AppState.h"
#include "TavikAppCore/Models/BrowserEvent.h"
#include "TavikAppCore/Services/ActivityTrackerLogic.h"
#include "TavikAppCore/Support/IsoDate.h"
#include "TavikAppCore/Support/UuidText.h"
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
#include <benchmark/benchmark.h>
#include <cstdio>
#include <random>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kSocketLines = 100'000;
constexpr qint64 kJournalBytes = 10 * 1024 * 1024;
constexpr qsizetype kStopLines = 10'000;

// Page reports, heartbeats, idle and focus changes over 300 pages with long
// addresses and titles, 100 ms apart from 06:30 UTC, so that no session
// crosses the work day's start; `maxBytes` or `maxLines`, whichever comes first.
std::vector<QByteArray> generateLines(qint64 maxBytes, qsizetype maxLines)
{
    std::mt19937 random(42);
    const QDateTime t0(QDate(2026, 12, 14), QTime(6, 30), Qt::UTC);
    std::vector<QByteArray> out;
    qint64 bytes = 0;
    for (qint64 i = 0; qsizetype(out.size()) < maxLines; ++i) {
        const unsigned roll = random() % 100;
        const unsigned page = random() % 300;
        const char* type = roll < 30 ? "tabActivated"
            : roll < 50              ? "tabUpdated"
            : roll < 90              ? "heartbeat"
            : roll < 93              ? "userIdle"
            : roll < 96              ? "userActive"
            : roll < 98              ? "windowFocusLost"
                                     : "windowFocusChanged";
        QByteArray line = "{\"type\":\"" + QByteArray(type) + "\",\"timestamp\":\""
            + IsoDate::format(t0.addMSecs(i * 100)).toUtf8() + "\",\"url\":\"https://site"
            + QByteArray::number(page % 60) + ".example.com/workspace/projects/" + QByteArray::number(page)
            + "/documents/view?tab=overview&section=" + QByteArray::number(random() % 9)
            + "&utm_source=internal&utm_medium=browser\",\"title\":\"프로젝트 " + QByteArray::number(page)
            + " 개요 — 분기 계획과 배포 일정 검토 (Project overview, quarterly roadmap review)\",\"tabId\":"
            + QByteArray::number(page % 40) + ",\"windowId\":" + QByteArray::number(1 + page % 3) + "}";
        if (bytes + line.size() + 1 > maxBytes)
            break;
        bytes += line.size() + 1;
        out.push_back(std::move(line));
    }
    return out;
}

// Pushes answered at once: the benchmark times the intake, not the network.
class InstantBackend : public ApiService
{
public:
    explicit InstantBackend(QNetworkAccessManager* network)
        : ApiService(network, QUrl(u"http://127.0.0.1:9/api"_s), TokenSource{})
    {
    }
    QCoro::Task<Api::ActivitySessionPayload> createActivitySession(Api::ActivitySessionPayload session) override
    {
        co_return session;
    }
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

// The longest time between two ticks of a 5 ms timer of the main thread.
class GapMeter
{
public:
    GapMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, msSince(m_since));
            m_since.restart();
        });
        m_since.start();
        m_timer.start();
    }
    double longestMs() const { return m_longest; }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    double m_longest = 0;
};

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
    InstantBackend backend{&network};
    AppState app{{.api = &backend}};

    explicit State(const Home& home)
        : store(TavikAppContainer::build(home.path() + u"/bench.store"_s, [](const QString&) {}))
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
    double socketMs = 0, socketFloorMs = 0, socketGapMs = 0;
    double journalMs = 0, journalFloorMs = 0, journalGapMs = 0;
    double stopMs = 0;
    qsizetype socketSessions = 0, journalLines = 0, journalSessions = 0;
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

Figures figures;

void BM_Intake(benchmark::State& state)
{
    for (auto _ : state) {
        runSocket(figures);
        runJournal(figures);
        runStop(figures);
        state.SetIterationTime((figures.socketMs + figures.journalMs + figures.stopMs) / 1000);
    }
    state.counters["socket_ratio"] = figures.socketMs / figures.socketFloorMs;
    state.counters["journal_ratio"] = figures.journalMs / figures.journalFloorMs;
    state.counters["max_gap_ms"] = std::max(figures.socketGapMs, figures.journalGapMs);
    state.counters["stop_ms"] = figures.stopMs;
}
BENCHMARK(BM_Intake)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Log uploads go nowhere and stay queued.
    qputenv("TAVIK_APP_API_BASE_URL", "http://127.0.0.1:9");
    qputenv("TZ", "UTC");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const Figures& f = figures;
    std::printf("\n100k socket lines:  intake %.0f ms, floor %.0f ms (%lld sessions): %.2fx (goal 3x); longest gap "
                "%.1f ms\n",
                f.socketMs, f.socketFloorMs, qint64(f.socketSessions), f.socketMs / f.socketFloorMs, f.socketGapMs);
    std::printf("10 MiB journal:     intake %.0f ms, floor %.0f ms (%lld lines, %lld sessions): %.2fx (goal 2x); "
                "longest gap %.1f ms\n",
                f.journalMs, f.journalFloorMs, qint64(f.journalLines), qint64(f.journalSessions),
                f.journalMs / f.journalFloorMs, f.journalGapMs);
    std::printf("longest main-loop gap: %.1f ms (goal 50 ms)\n", std::max(f.socketGapMs, f.journalGapMs));
    std::printf("stop() with %lld lines queued: %.0f ms (goal 2000 ms)\n", qint64(kStopLines), f.stopMs);
    AppLogService::Testing::clear();
    return 0;
}
