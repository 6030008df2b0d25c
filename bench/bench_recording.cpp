// Meeting recording: splitting long recordings into pieces for the
// recogniser, and the Whisper runner draining a child's output.
// Goals (ratios measured within one run of this program):
//   splitting 60 minutes costs per audio minute at most 1.2x splitting 10;
//   a child writing 50 MB to each stream through the runner takes at most
//   1.5x the same child writing them to /dev/null.
// The program is its own child: "bench_recording --write <bytes> <pipes|null> <block size>".
#include "TavikApp/Services/Recording/SpeechTranscriber.h"
#include "TavikApp/Services/Recording/WhisperService.h"
#include "TavikApp/Utils/TempFolder.h"
#include "bench/BenchTimes.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kStreamBytes = 50LL * 1024 * 1024;

// Writes `bytes` to each stream in writes of `blockSize` (a tool writing
// lines to an unbuffered standard error writes about 100 bytes at a time).
int writeStreams(qint64 bytes, bool toNull, qint64 blockSize)
{
    const int out = toNull ? ::open("/dev/null", O_WRONLY) : STDOUT_FILENO;
    const int err = toNull ? out : STDERR_FILENO;
    static char block[65536];
    std::memset(block, 'x', sizeof block);
    blockSize = std::clamp<qint64>(blockSize, 1, sizeof block);
    for (int fd : {out, err}) {
        for (qint64 left = bytes; left > 0;) {
            const ssize_t n = ::write(fd, block, size_t(std::min<qint64>(left, blockSize)));
            if (n <= 0)
                return 1;
            left -= n;
        }
    }
    return 0;
}

double childCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

QTemporaryDir& audioDir()
{
    static QTemporaryDir dir;
    return dir;
}

// A recording of `minutes` of tone, made once.
QString recording(int minutes)
{
    const QString path = audioDir().filePath(u"tone-%1min.m4a"_s.arg(minutes));
    if (!QFile::exists(path)) {
        QProcess ffmpeg;
        ffmpeg.start(u"/usr/bin/ffmpeg"_s, {u"-nostdin"_s, u"-loglevel"_s, u"error"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
                                            u"sine=frequency=440:sample_rate=44100"_s, u"-t"_s,
                                            QString::number(minutes * 60), u"-ac"_s, u"1"_s, u"-c:a"_s, u"aac"_s,
                                            u"-b:a"_s, u"64k"_s, u"-f"_s, u"ipod"_s, u"file:"_s + path});
        ffmpeg.waitForFinished(-1);
    }
    return path;
}

// Seconds per audio minute, wall and children's CPU, by benchmark name.
std::map<int, std::pair<double, double>> perMinute; // by minutes of audio
std::map<std::pair<qint64, bool>, double> wallSeconds; // by (write size, to /dev/null)
std::map<qint64, double> floorSeconds;                 // by write size

void BM_Split(benchmark::State& state)
{
    const int minutes = int(state.range(0));
    const QString file = recording(minutes);
    double wall = 0;
    double cpu = 0;
    for (auto _ : state) {
        const double cpuBefore = childCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        const SpeechTranscriber::Chunks chunks = SpeechTranscriber::splitIntoChunks(file, minutes * 60.0);
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpu += childCpuSeconds() - cpuBefore;
        if (chunks.files.size() != minutes)
            state.SkipWithError("wrong number of pieces");
    }
    const double runs = double(state.iterations()) * minutes;
    perMinute[minutes] = {wall / runs, cpu / runs};
    state.counters["wall_s_per_audio_min"] = wall / runs;
    state.counters["child_cpu_s_per_audio_min"] = cpu / runs;
}

void BM_Runner(benchmark::State& state, bool toNull)
{
    const QString self = QCoreApplication::applicationFilePath();
    const qint64 blockSize = state.range(0);
    const QStringList args = {u"--write"_s, QString::number(kStreamBytes), toNull ? u"null"_s : u"pipes"_s,
                              QString::number(blockSize)};
    double wall = 0;
    const double faults = BenchTimes::threadPageFaults();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const QString errorText = WhisperService::runSyncCapturing(self, args, 600);
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (errorText.size() != (toNull ? 0 : kStreamBytes))
            state.SkipWithError("standard error lost");
    }
    wallSeconds[{blockSize, toNull}] = wall / double(state.iterations());
    state.SetBytesProcessed(state.iterations() * 2 * kStreamBytes);
    // Standard error kept (50 MB) and its text (100 MB) are new memory on every run.
    state.counters["page_faults"] = (BenchTimes::threadPageFaults() - faults) / double(state.iterations());
}

// The least any drain can cost: both streams spliced to /dev/null unread,
// no time-out, no log, no text. Not the runner: the floor it is held to.
void BM_Floor(benchmark::State& state)
{
    const QByteArray self = QFile::encodeName(QCoreApplication::applicationFilePath());
    const QByteArray size = QByteArray::number(kStreamBytes);
    const QByteArray block = QByteArray::number(state.range(0));
    double wall = 0;
    const double faults = BenchTimes::threadPageFaults();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        int out[2];
        int err[2];
        if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
            state.SkipWithError("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
        char* argv[] = {const_cast<char*>(self.constData()), const_cast<char*>("--write"),
                        const_cast<char*>(size.constData()), const_cast<char*>("pipes"),
                        const_cast<char*>(block.constData()), nullptr};
        pid_t pid = -1;
        posix_spawn(&pid, self.constData(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        ::close(err[1]);
        const int sink = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
        for (int open = 2; open > 0;) {
            ::poll(fds, 2, -1);
            for (pollfd& fd : fds) {
                if (fd.fd >= 0 && (fd.revents & (POLLIN | POLLHUP))
                    && ::splice(fd.fd, nullptr, sink, nullptr, 1 << 20, SPLICE_F_MOVE) <= 0) {
                    ::close(fd.fd);
                    fd.fd = -1;
                    --open;
                }
            }
        }
        ::close(sink);
        int status = 0;
        ::waitpid(pid, &status, 0);
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    floorSeconds[state.range(0)] = wall / double(state.iterations());
    state.counters["page_faults"] = (BenchTimes::threadPageFaults() - faults) / double(state.iterations());
}

} // namespace

BENCHMARK(BM_Split)->Arg(10)->Arg(60)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Runner, devNull, true)->Arg(100)->Arg(65536)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Runner, pipes, false)->Arg(100)->Arg(65536)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Floor)->Arg(100)->Arg(65536)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--write") == 0)
        return writeStreams(std::atoll(argv[2]), std::strcmp(argv[3], "null") == 0, std::atoll(argv[4]));
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const auto ten = perMinute.find(10);
    const auto sixty = perMinute.find(60);
    if (ten != perMinute.end() && sixty != perMinute.end()) {
        std::printf("split, per audio minute, 60 min / 10 min: wall %.2fx, children's CPU %.2fx (goal <= 1.2x)\n",
                    sixty->second.first / ten->second.first, sixty->second.second / ten->second.second);
    }
    for (const qint64 blockSize : {100, 65536}) {
        if (wallSeconds.count({blockSize, true}) && wallSeconds.count({blockSize, false})) {
            const double runner = wallSeconds[{blockSize, false}];
            const double null = wallSeconds[{blockSize, true}];
            std::printf("writes of %lld bytes, 50 MB per stream: runner / to /dev/null %.2fx (goal <= 1.5x)", blockSize,
                        runner / null);
            if (floorSeconds.count(blockSize)) {
                std::printf(", least possible drain / to /dev/null %.2fx, runner / least possible %.2fx",
                            floorSeconds[blockSize] / null, runner / floorSeconds[blockSize]);
            }
            std::printf("\n");
        }
    }
    return 0;
}
