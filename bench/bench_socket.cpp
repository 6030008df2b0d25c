// Browser-event lines through the local socket against the same lines
// decoded in-process. 100k lines from 4 concurrent clients reach the main
// thread by the socket server, which decodes each as the central state does.
// Goal: the socket path costs at most 2x the in-process decode.
#include "TavikApp/Services/Bridge/SocketServer.h"
#include "TavikAppCore/Models/BrowserEvent.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <ctime>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int kLines = 100000;
constexpr int kClients = 4;

QByteArray eventLine(int i)
{
    const QByteArray ts = QDateTime(QDate(2026, 12, 15), QTime(9, 0), Qt::UTC)
                              .addMSecs(qint64(i) * 1500)
                              .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"))
                              .toUtf8();
    switch (i % 3) {
    case 0:
        return "{\"timestamp\":\"" + ts + "\",\"type\":\"tabActivated\",\"url\":\"https://docs.example.com/d/"
            + QByteArray::number(i % 5000) + "/edit\",\"title\":\"문서 제목 " + QByteArray::number(i)
            + "\",\"tabId\":" + QByteArray::number(i % 400) + ",\"windowId\":1}";
    case 1: return "{\"timestamp\":\"" + ts + "\",\"type\":\"heartbeat\"}";
    default:
        return "{\"timestamp\":\"" + ts + "\",\"type\":\"jiraIssue\",\"url\":\"https://jira.example.com/browse/PROJ-"
            + QByteArray::number(i % 900) + "\",\"jira\":{\"key\":\"PROJ-" + QByteArray::number(i % 900)
            + "\",\"title\":\"로그인 오류 수정\",\"status\":\"In "
              "Progress\",\"assignee\":\"이지은\",\"issueType\":\"Bug\"}}";
    }
}

const std::vector<QByteArray>& lines()
{
    static const std::vector<QByteArray> all = [] {
        std::vector<QByteArray> out;
        out.reserve(kLines);
        for (int i = 0; i < kLines; ++i)
            out.push_back(eventLine(i));
        return out;
    }();
    return all;
}

// CPU time of all the process's threads, in milliseconds.
double processCpuMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// One client's share of the lines, as the native host writes them: a line per write.
void writeShare(const QByteArray& path, int client)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()) + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        qFatal("cannot connect to the socket");
    const auto& all = lines();
    for (size_t i = size_t(client); i < all.size(); i += kClients) {
        const QByteArray line = all[i] + '\n';
        for (qsizetype done = 0; done < line.size();) {
            const ssize_t n = ::send(fd, line.constData() + done, size_t(line.size() - done), MSG_NOSIGNAL);
            if (n <= 0)
                qFatal("the socket went away");
            done += n;
        }
    }
    ::close(fd);
}

void BM_InProcessDecode(benchmark::State& state)
{
    const auto& all = lines();
    for (auto _ : state) {
        qsizetype decoded = 0;
        for (const QByteArray& line : all)
            decoded += BrowserEvent::fromJsonLine(line).has_value();
        if (decoded != kLines)
            state.SkipWithError("a line did not decode");
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

void BM_SocketToMainThread(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/host.sock");
    qsizetype decoded = 0;
    qsizetype received = 0;
    QEventLoop loop;
    SocketServer server(path, [&](const QByteArray& line) {
        decoded += BrowserEvent::fromJsonLine(line).has_value();
        if (++received == kLines)
            loop.quit();
    });
    server.start();
    while (!server.isListening())
        std::this_thread::yield();
    const QByteArray native = QFile::encodeName(path);
    const double cpuBefore = processCpuMs();
    for (auto _ : state) {
        received = 0;
        decoded = 0;
        std::vector<std::thread> clients;
        for (int c = 0; c < kClients; ++c)
            clients.emplace_back(writeShare, native, c);
        loop.exec();
        for (std::thread& client : clients)
            client.join();
        if (decoded != kLines)
            state.SkipWithError("a line did not decode");
    }
    // Beside the wall time, which moves with the machine's load: what all
    // threads spent (clients, server, main thread, log uploads).
    state.counters["cpu_ms"] = (processCpuMs() - cpuBefore) / double(state.iterations());
    server.stop();
    state.SetItemsProcessed(state.iterations() * kLines);
}

BENCHMARK(BM_InProcessDecode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SocketToMainThread)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // The server's log lines are queued for an upload that goes nowhere.
    qputenv("TAVIK_APP_API_BASE_URL", "http://127.0.0.1:9");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
