// A 512 MiB update package from the loopback TLS server (on a thread of its
// own) through UpdateService::downloadAndInstall (written, hashed, checked,
// then handed to a stand-in opener), beside a bare GET that discards the
// same body. Reports the wall time, the growth of the peak resident size and
// the longest the main event loop went without serving a 10 ms heartbeat.
// Goal: at most 1.5 times the bare GET, growth under 32 MiB, no stall over 50 ms.
#include "support/TlsUpdateServer.h"

#include "TavikApp/Utils/SecurityPolicy.h"
#include "TavikApp/Services/Update/UpdateService.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kSize = SecurityPolicy::maxUpdateDownloadBytes;

class ServerThread
{
public:
    ServerThread()
    {
        m_thread.start();
        m_anchor.moveToThread(&m_thread);
        run([this] {
            m_server = new TlsUpdateServer;
            m_server->setAnswer(u"/tavik-app.dmg"_s, {.generatedBytes = kSize});
        });
    }
    ~ServerThread()
    {
        run([this, home = QThread::currentThread()] {
            delete m_server;
            m_anchor.moveToThread(home);
        });
        m_thread.quit();
        m_thread.wait();
    }
    quint16 port() const { return m_server->port(); }
    QUrl url() const { return m_server->url(u"/tavik-app.dmg"_s); }

private:
    void run(const std::function<void()>& job)
    {
        QMetaObject::invokeMethod(&m_anchor, job, Qt::BlockingQueuedConnection);
    }

    QThread m_thread;
    QObject m_anchor;
    TlsUpdateServer* m_server = nullptr;
};

qint64 statusKiB(const QByteArray& key)
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

void resetPeakRss()
{
    QFile clear(u"/proc/self/clear_refs"_s);
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Runs `body` while a 10 ms heartbeat measures the main loop; reports to `state`.
template <typename Body>
void measure(benchmark::State& state, Body body)
{
    double wallMs = 0, stallMs = 0, growthMiB = 0;
    for (auto _ : state) {
        resetPeakRss();
        const qint64 before = statusKiB("VmRSS:");
        QElapsedTimer beat;
        qint64 longest = 0;
        QTimer heartbeat;
        heartbeat.setTimerType(Qt::PreciseTimer);
        heartbeat.setInterval(10);
        QObject::connect(&heartbeat, &QTimer::timeout, [&] { longest = std::max(longest, beat.restart()); });
        QElapsedTimer wall;
        wall.start();
        beat.start();
        heartbeat.start();
        if (!body())
            state.SkipWithError("the transfer failed");
        wallMs = double(wall.nsecsElapsed()) / 1e6;
        heartbeat.stop();
        stallMs = double(std::max(longest, beat.elapsed()));
        growthMiB = double(statusKiB("VmHWM:") - before) / 1024.0;
    }
    state.counters["wall_ms"] = wallMs;
    state.counters["longest_stall_ms"] = stallMs;
    state.counters["peak_growth_MiB"] = growthMiB;
}

void BM_BareGet(benchmark::State& state)
{
    ServerThread server;
    QNetworkAccessManager network;
    measure(state, [&] {
        QNetworkRequest request(server.url());
        request.setRawHeader("Accept-Encoding", "identity");
        QNetworkReply* reply = network.get(request);
        reply->setReadBufferSize(1'048'576);
        qint64 received = 0;
        QObject::connect(reply, &QNetworkReply::readyRead, [&] { received += reply->readAll().size(); });
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        received += reply->readAll().size();
        reply->deleteLater();
        return received == kSize;
    });
}
BENCHMARK(BM_BareGet)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DownloadAndInstall(benchmark::State& state)
{
    ServerThread server;
    QTemporaryDir tmp;
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    UpdateService::Options options;
    options.host = u"localhost"_s;
    options.port = server.port();
    options.openFile = [](const QString&) { return true; };
    UpdateService service(options);
    const UpdateInfo info{u"2.0.0"_s,
                          server.url().toString(),
                          u"tavik-app.dmg"_s,
                          {},
                          QString::fromLatin1(TlsUpdateServer::generatedSha256Hex(kSize)),
                          false,
                          std::nullopt};
    measure(state, [&] {
        // A plain event loop: RunTask's waiting sleeps between turns.
        QEventLoop loop;
        bool done = false;
        bool installed = false;
        auto wrap = [](QCoro::Task<bool> run, bool* done, bool* installed, QEventLoop* loop) -> QCoro::Task<void> {
            *installed = co_await std::move(run);
            *done = true;
            loop->quit();
        };
        auto task = wrap(service.downloadAndInstall(info), &done, &installed, &loop);
        if (!done)
            loop.exec();
        for (const QString& folder : QDir(tmp.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            QDir(tmp.filePath(folder)).removeRecursively();
        return installed;
    });
}
BENCHMARK(BM_DownloadAndInstall)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (!TlsUpdateServer::trustTestAuthority())
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
