// Start-up of the program beside a bare Qt Widgets program that shows one
// empty window: the time from exec to the first painted window, and the
// resident memory 10 s later. The program starts in local mode (nobody
// signed in) on a store of 50k activity sessions and 5k tasks, with the log
// intake refusing connections (no network). Run it inside the headless
// session (see bench/README.md). Goals: start-up at most 3x the bare
// program, at most 120 MB resident.
#include "BenchMemory.h"
#include "StartupStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <csignal>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

const QByteArray appPainted = "tavik.app.window: main window painted";
const QByteArray barePainted = "painted";

QTemporaryDir& home()
{
    static QTemporaryDir dir;
    return dir;
}

void makeStore()
{
    static bool made = false;
    if (!made)
        StartupStore::make();
    made = true;
}

QProcessEnvironment environment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"HOME"_s, home().path());
    env.insert(u"XDG_DATA_HOME"_s, home().path() + u"/.local/share"_s);
    env.insert(u"XDG_CONFIG_HOME"_s, home().path() + u"/.config"_s);
    env.insert(u"XDG_CACHE_HOME"_s, home().path() + u"/.cache"_s);
    env.insert(u"QT_LOGGING_RULES"_s, u"tavik.app.window.debug=true"_s);
    env.insert(u"TAVIK_APP_API_BASE_URL"_s, u"http://127.0.0.1:9/api"_s); // refused at once
    env.remove(u"QT_QPA_PLATFORM"_s);
    return env;
}

// Starts `program` and waits for `painted` on its stderr; the elapsed
// seconds, or a negative number when it never came.
double startUntilPainted(QProcess& process, const QString& program, const QByteArray& painted)
{
    process.setProcessEnvironment(environment());
    process.setReadChannel(QProcess::StandardError);
    QByteArray output;
    QElapsedTimer timer;
    timer.start();
    process.start(program, {});
    while (timer.elapsed() < 30'000) {
        if (!process.waitForReadyRead(30'000 - int(timer.elapsed())))
            break;
        output += process.readAllStandardError();
        if (output.contains(painted))
            return double(timer.nsecsElapsed()) / 1e9;
    }
    std::fprintf(stderr, "%s never painted:\n%s\n", qPrintable(program), output.constData());
    return -1;
}

void stop(QProcess& process)
{
    ::kill(pid_t(process.processId()), SIGTERM);
    if (!process.waitForFinished(15'000)) {
        process.kill();
        process.waitForFinished();
    }
}

qint64 residentKiB(qint64 pid)
{
    return BenchMemory::statusKiB("VmRSS", pid);
}

QString programFor(int which)
{
    return which == 0 ? QStringLiteral(TAVIK_BARE_WINDOW_BINARY) : QStringLiteral(TAVIK_APP_BINARY);
}

QByteArray paintedFor(int which)
{
    return which == 0 ? barePainted : appPainted;
}

void BM_FirstPaint(benchmark::State& state)
{
    makeStore();
    const int which = int(state.range(0));
    state.SetLabel(which == 0 ? "bare Qt window" : "tavik-app");
    for (auto _ : state) {
        QProcess process;
        const double seconds = startUntilPainted(process, programFor(which), paintedFor(which));
        if (seconds < 0) {
            state.SkipWithError("no first paint");
            break;
        }
        state.SetIterationTime(seconds);
        stop(process);
    }
}
BENCHMARK(BM_FirstPaint)->Arg(0)->Arg(1)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ResidentAfter10s(benchmark::State& state)
{
    makeStore();
    const int which = int(state.range(0));
    state.SetLabel(which == 0 ? "bare Qt window" : "tavik-app");
    for (auto _ : state) {
        QProcess process;
        if (startUntilPainted(process, programFor(which), paintedFor(which)) < 0) {
            state.SkipWithError("no first paint");
            break;
        }
        QThread::sleep(10);
        state.counters["RSS_MB"] = double(residentKiB(process.processId())) / 1024;
        stop(process);
    }
}
BENCHMARK(BM_ResidentAfter10s)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "bench_startup needs a display: run it inside scripts/headless-session\n");
        return 1;
    }
    qputenv("HOME", home().path().toUtf8());
    qputenv("XDG_DATA_HOME", (home().path() + u"/.local/share"_s).toUtf8());
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
