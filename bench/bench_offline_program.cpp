// The real program offline, fed through the real native host: tavik-app in
// local mode (nobody signed in) with the backend refusing every connection,
// so every stored session's push fails, and TavikAppHost framing the
// browser's lines into "host.sock", one page change a line (a session each),
// until 100k sessions are stored. The program's resident size (VmRSS) when
// its central state has started, at 50k and at 100k stored sessions. Goal:
// within 10 MiB from 50k to 100k. Run it inside the headless session (see
// bench/README.md); about a minute.
#include "BenchHost.h"
#include "BenchMemory.h"

#include "TavikAppCore/Support/IsoDate.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <benchmark/benchmark.h>
#include <csignal>
#include <cstdio>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kSessions = 100'000;
constexpr qsizetype kEarlySessions = 50'000;
constexpr qint64 kLimitMs = 600'000;

QTemporaryDir& home()
{
    static QTemporaryDir dir;
    return dir;
}

QString supportFolder()
{
    return home().path() + u"/.local/share/tavik-app"_s;
}

// Page i of a long address and title, as the intake keeps them, 2 s after page i - 1.
QByteArray pageLine(qint64 i, const QDateTime& first)
{
    return "{\"type\":\"tabActivated\",\"timestamp\":\"" + IsoDate::format(first.addSecs(2 * i)).toUtf8()
        + "\",\"url\":\"https://site" + QByteArray::number(i % 60) + ".example.com/workspace/projects/"
        + QByteArray::number(i) + "/documents/view?tab=overview&section=" + QByteArray::number(i % 9)
        + "&utm_source=internal&utm_medium=browser\",\"title\":\"프로젝트 " + QByteArray::number(i)
        + " 개요 — 분기 계획과 배포 일정 검토 (Project overview, quarterly roadmap review)\",\"tabId\":"
        + QByteArray::number(i % 40) + ",\"windowId\":1}";
}

// The stored sessions, read over a connection of the bench's own.
class StoreCounter
{
public:
    explicit StoreCounter(const QString& path) : m_db(QSqlDatabase::addDatabase(u"QSQLITE"_s, u"offline"_s))
    {
        m_db.setDatabaseName(path);
        m_db.setConnectOptions(u"QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=1000"_s);
    }
    ~StoreCounter()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(u"offline"_s);
    }
    qsizetype sessions()
    {
        if (!m_db.isOpen() && !m_db.open())
            return 0;
        QSqlQuery query(m_db);
        if (!query.exec(u"SELECT count(*) FROM ActivitySessionModel"_s) || !query.next())
            return 0;
        return query.value(0).toLongLong();
    }

private:
    QSqlDatabase m_db;
};

struct Figures
{
    double startMiB = 0, earlyMiB = 0, lateMiB = 0;
    double earlySeconds = 0, lateSeconds = 0;
    qint64 lines = 0;
    qsizetype sessions = 0;
    bool ran = false;
} figures;

double residentMiB(qint64 pid)
{
    return double(BenchMemory::statusKiB("VmRSS", pid)) / 1024;
}

bool waitForLine(const QString& file, const QByteArray& line, qint64 ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QFile log(file);
        if (log.open(QIODevice::ReadOnly) && log.readAll().contains(line))
            return true;
        QThread::msleep(50);
    }
    return false;
}

void BM_Offline(benchmark::State& state)
{
    for (auto _ : state) {
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"QT_LOGGING_RULES"_s, u"tavik.app.launch.debug=true"_s);
        environment.insert(u"TAVIK_APP_API_BASE_URL"_s, u"http://127.0.0.1:9/api"_s); // refused at once
        environment.remove(u"QT_QPA_PLATFORM"_s);
        program.setProcessEnvironment(environment);
        const QString trace = home().path() + u"/program.log"_s;
        program.setStandardErrorFile(trace);
        program.setStandardOutputFile(QProcess::nullDevice());
        program.start(QStringLiteral(TAVIK_APP_BINARY), {});
        if (!program.waitForStarted() || !waitForLine(trace, "tavik.app.launch: central state started", 60'000)) {
            state.SkipWithError("the program did not start its central state");
            return;
        }
        const qint64 pid = program.processId();
        figures.startMiB = residentMiB(pid);

        StoreCounter stored(supportFolder() + u"/default.store"_s);
        NativeHost host(TAVIK_HOST_BINARY);
        std::atomic<bool> enough = false;
        std::atomic<qint64> written = 0;
        // Lines made as they are written; the host waits when the program's queue is full.
        std::thread browser([&] {
            const QDateTime first = QDateTime::currentDateTimeUtc().addSecs(-2 * (kSessions + 1000));
            for (qint64 i = 0; i < kSessions + 1000 && !enough.load(); ++i) {
                host.send(pageLine(i, first));
                written.store(i + 1);
            }
        });
        QElapsedTimer timer;
        timer.start();
        qsizetype sessions = 0;
        while (sessions < kSessions && timer.elapsed() < kLimitMs) {
            QThread::msleep(100);
            sessions = stored.sessions();
            if (figures.earlyMiB == 0 && sessions >= kEarlySessions) {
                figures.earlyMiB = residentMiB(pid);
                figures.earlySeconds = double(timer.elapsed()) / 1000;
            }
        }
        figures.lateMiB = residentMiB(pid);
        figures.lateSeconds = double(timer.elapsed()) / 1000;
        figures.sessions = sessions;
        enough.store(true);
        browser.join();
        host.closeInput();
        figures.lines = written.load();
        ::kill(pid_t(pid), SIGTERM);
        if (!program.waitForFinished(60'000))
            program.kill();
        if (sessions < kSessions) {
            state.SkipWithError("the sessions were not all stored in time");
            return;
        }
        state.SetIterationTime(figures.lateSeconds);
    }
    figures.ran = true;
    state.counters["start_MiB"] = figures.startMiB;
    state.counters["at_50k_MiB"] = figures.earlyMiB;
    state.counters["at_100k_MiB"] = figures.lateMiB;
    state.counters["growth_MiB"] = figures.lateMiB - figures.earlyMiB;
}
BENCHMARK(BM_Offline)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "bench_offline_program needs a display: run it inside scripts/headless-session\n");
        return 1;
    }
    // The program and the host find the support folder through these.
    qputenv("HOME", home().path().toUtf8());
    qputenv("XDG_DATA_HOME", (home().path() + u"/.local/share"_s).toUtf8());
    qputenv("XDG_CONFIG_HOME", (home().path() + u"/.config"_s).toUtf8());
    qputenv("XDG_CACHE_HOME", (home().path() + u"/.cache"_s).toUtf8());
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (figures.ran) {
        std::printf("\nthe program offline, %lld lines through TavikAppHost: %.1f MiB at the start, %.1f MiB at "
                    "50k sessions (%.1f s), %.1f MiB at %lld sessions (%.1f s): %+.1f MiB from 50k to 100k (goal "
                    "10 MiB)\n",
                    qint64(figures.lines), figures.startMiB, figures.earlyMiB, figures.earlySeconds, figures.lateMiB,
                    qint64(figures.sessions), figures.lateSeconds, figures.lateMiB - figures.earlyMiB);
    }
    return 0;
}
