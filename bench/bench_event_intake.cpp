// A journal of 10 MiB of generated browser events (about 35k lines) through
// the central state's intake into a store file, beside the floor: the
// sqlite3 shell inserting the same session rows in one transaction.
// Goal: the intake at most 3x the floor, with no main-loop stall over 100 ms.
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Models/TavikAppContainer.h"
#include "TavikApp/Services/ApiService.h"
#include "TavikApp/State/AppState.h"
#include "TavikAppCore/Support/IsoDate.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <random>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kJournalBytes = 10 * 1024 * 1024;

// Page reports, heartbeats, idle and focus changes over 300 pages with long
// addresses and titles, as a browser sends them in a working week, until
// the journal is full.
QByteArray generateJournal(qsizetype* lines)
{
    std::mt19937 random(42);
    const QDateTime t0(QDate(2026, 12, 14), QTime(6, 30), Qt::UTC);
    QByteArray out;
    out.reserve(kJournalBytes);
    *lines = 0;
    for (qint64 i = 0;; ++i) {
        const unsigned roll = random() % 100;
        const unsigned page = random() % 300;
        const char* type = roll < 30 ? "tabActivated"
            : roll < 50              ? "tabUpdated"
            : roll < 90              ? "heartbeat"
            : roll < 93              ? "userIdle"
            : roll < 96              ? "userActive"
            : roll < 98              ? "windowFocusLost"
                                     : "windowFocusChanged";
        const QByteArray line = "{\"type\":\"" + QByteArray(type) + "\",\"timestamp\":\""
            + IsoDate::format(t0.addMSecs(i * 4000)).toUtf8() + "\",\"url\":\"https://site"
            + QByteArray::number(page % 60) + ".example.com/workspace/projects/" + QByteArray::number(page)
            + "/documents/view?tab=overview&section=" + QByteArray::number(random() % 9)
            + "&utm_source=internal&utm_medium=browser\",\"title\":\"프로젝트 " + QByteArray::number(page)
            + " 개요 — 분기 계획과 배포 일정 검토 (Project overview, quarterly roadmap review)\",\"tabId\":"
            + QByteArray::number(page % 40) + ",\"windowId\":" + QByteArray::number(1 + page % 3) + "}\n";
        if (out.size() + line.size() > kJournalBytes)
            break;
        out += line;
        ++*lines;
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
        ++pushes;
        co_return session;
    }
    qint64 pushes = 0;
};

QString sqlite(const QStringList& arguments)
{
    QProcess shell;
    shell.start(u"sqlite3"_s, arguments);
    if (!shell.waitForFinished(600'000) || shell.exitCode() != 0)
        qFatal("sqlite3 failed: %s", shell.readAllStandardError().constData());
    return QString::fromUtf8(shell.readAllStandardOutput());
}

// The sqlite3 shell inserting the stored session rows into a fresh file of
// the same table, in one transaction; milliseconds of the insert alone.
double floorMs(const QString& storePath, const QString& folder)
{
    const QString fresh = folder + u"/floor.db"_s;
    const QString schema = sqlite({storePath, u".schema ActivitySessionModel"_s});
    sqlite({fresh, u"PRAGMA journal_mode=WAL;"_s + schema});
    const QString inserts = sqlite(
        {u"-cmd"_s, u".mode insert ActivitySessionModel"_s, storePath, u"SELECT * FROM ActivitySessionModel;"_s});
    const QString script = folder + u"/floor.sql"_s;
    QFile file(script);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write the floor's script");
    file.write("PRAGMA synchronous=NORMAL;\nBEGIN;\n" + inserts.toUtf8() + "COMMIT;\n");
    file.close();
    QElapsedTimer timer;
    timer.start();
    sqlite({fresh, u".read "_s + script});
    return double(timer.nsecsElapsed()) / 1e6;
}

void BM_JournalThroughIntake(benchmark::State& state)
{
    qsizetype lines = 0;
    const QByteArray journal = generateJournal(&lines);
    double worstStall = 0, floorSum = 0, intakeSum = 0;
    qint64 sessions = 0;
    for (auto _ : state) {
        QTemporaryDir home;
        qputenv("XDG_DATA_HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + u"/config"_s).toUtf8());
        const QString storePath = home.path() + u"/bench.store"_s;
        QNetworkAccessManager network;
        InstantBackend backend(&network);
        {
            auto store = TavikAppContainer::build(storePath, [](const QString&) {});
            QFile file(AppState::journalPath());
            if (!file.open(QIODevice::WriteOnly) || file.write(journal) != journal.size())
                qFatal("cannot write the journal");
            file.close();

            AppState app;
            app.attach(*store);
            app.setBackendClient(&backend);

            // The longest time the main loop went without turning.
            QElapsedTimer sinceTurn;
            double stall = 0;
            QTimer turns;
            turns.setInterval(0);
            QObject::connect(&turns, &QTimer::timeout, [&] {
                stall = std::max(stall, double(sinceTurn.nsecsElapsed()) / 1e6);
                sinceTurn.restart();
            });

            QElapsedTimer timer;
            timer.start();
            app.start(); // drains the journal into the intake's queue
            stall = double(timer.nsecsElapsed()) / 1e6;
            sinceTurn.start();
            turns.start();
            while (app.queuedEventLines() > 0)
                QCoreApplication::processEvents();
            const double intakeMs = double(timer.nsecsElapsed()) / 1e6;
            turns.stop();
            app.stop();

            worstStall = std::max(worstStall, stall);
            intakeSum += intakeMs;
            state.SetIterationTime(intakeMs / 1000);
        }
        QCoreApplication::processEvents(); // the pushes answer
        sessions = sqlite({storePath, u"SELECT count(*) FROM ActivitySessionModel"_s}).trimmed().toLongLong();
        floorSum += floorMs(storePath, home.path());
    }
    const double n = double(state.iterations());
    state.counters["lines"] = double(lines);
    state.counters["sessions"] = double(sessions);
    state.counters["floor_ms"] = floorSum / n;
    state.counters["intake_ms"] = intakeSum / n;
    state.counters["ratio"] = intakeSum / floorSum;
    state.counters["max_stall_ms"] = worstStall;
}
BENCHMARK(BM_JournalThroughIntake)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
