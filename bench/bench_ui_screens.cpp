// The program's resident memory once every screen has been visited: the
// delegate's launch as the program runs it (store, tray item, central state)
// over the start-up benchmark's store (50k sessions, 5k tasks), the signed-in
// main content in a 1280x820 window, each sidebar destination chosen in
// display order and painted, then VmRSS from /proc/self/status. The backend
// is a refused port and the window's outside calls reach nothing. Run it
// inside the headless session (see bench/README.md). Goal: at most 120 MB.
#include "BenchMemory.h"
#include "StartupStore.h"
#include "ui/WindowCalls.h"

#include "TavikApp/App/AppDelegate.h"
#include "TavikApp/Services/Community/CommunityIdentity.h"
#include "TavikApp/State/AppState.h"
#include "TavikApp/UI/MainWindow/ContentView.h"
#include "TavikApp/UI/MainWindow/SidebarModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int settleMs = 1000; // lets a screen's workers and queued reads land

double residentMB()
{
    return double(BenchMemory::statusKiB("VmRSS")) / 1024;
}

// Sees the first paint of `target` or a widget inside it.
class PaintWatch : public QObject
{
public:
    QPointer<QWidget> target;
    bool painted = false;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && target && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget == target || target->isAncestorOf(widget))
                painted = true;
        }
        return false;
    }
};

bool waitPainted(PaintWatch& watch, QWidget* target)
{
    watch.target = target;
    watch.painted = false;
    QElapsedTimer timer;
    timer.start();
    while (!watch.painted && timer.elapsed() < 30'000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return watch.painted;
}

void settle()
{
    QEventLoop loop;
    QTimer::singleShot(settleMs, &loop, &QEventLoop::quit);
    loop.exec();
}

void BM_ResidentAfterEveryScreen(benchmark::State& state)
{
    for (auto _ : state) {
        AppDelegate delegate;
        delegate.applicationDidFinishLaunching();
        RecordContext* context = delegate.appState().recordContext();
        if (!context) {
            state.SkipWithError("no store");
            break;
        }
        PaintWatch watch;
        qApp->installEventFilter(&watch);
        {
            ContentView view(delegate.appState(), *context, ContentView::Environment{nullptr, windowcalls::quiet()});
            view.resize(1280, 820);
            view.show();
            if (!waitPainted(watch, &view)) {
                state.SkipWithError("window never painted");
                break;
            }
            settle();
            state.counters["first_MB"] = residentMB();
            for (const SidebarModel::Destination& destination : SidebarModel::destinations()) {
                if (view.shownDestination() == destination.item)
                    continue; // the first screen, painted above
                view.select(destination.item, ContentView::Writer::sidebar);
                QElapsedTimer timer;
                timer.start();
                while (view.shownDestination() != destination.item && timer.elapsed() < 30'000)
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
                if (view.shownDestination() != destination.item || !waitPainted(watch, view.detail())) {
                    state.SkipWithError(qPrintable(u"never painted: "_s + destination.label));
                    break;
                }
                settle();
                std::fprintf(stderr, "%-12s %6.1f MB\n", qPrintable(destination.label), residentMB());
            }
            state.counters["RSS_MB"] = residentMB();
        }
        qApp->removeEventFilter(&watch);
        delegate.applicationWillTerminate();
    }
}
BENCHMARK(BM_ResidentAfterEveryScreen)->Iterations(1)->Unit(benchmark::kSecond);

void setHome(const QString& root)
{
    qputenv("HOME", QFile::encodeName(root));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + u"/.local/share"_s));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + u"/.config"_s));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(root + u"/.cache"_s));
    qputenv("TAVIK_APP_API_BASE_URL", "http://127.0.0.1:9/api"); // refused at once
}

// The store is written by a child, so that its making leaves nothing in
// this process's memory.
bool makeStoreInChild(int argc, char* argv[])
{
    const pid_t child = fork();
    if (child == 0) {
        {
            QCoreApplication app(argc, argv);
            StartupStore::make();
        }
        _exit(0);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "bench_ui_screens needs a display: run it inside scripts/headless-session\n");
        return 1;
    }
    qunsetenv("QT_QPA_PLATFORM");
    QTemporaryDir home;
    setHome(home.path());
    if (!makeStoreInChild(argc, argv)) {
        std::fprintf(stderr, "bench_ui_screens: the store was not made\n");
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"tavik-app"_s);
    QApplication::setOrganizationName(u"tavik-app"_s);
    QApplication::setQuitOnLastWindowClosed(false);
    // A community identity, so that the board and the chat open.
    CommunityIdentity::setProfile(QUuid::createUuid(), u"벤치"_s, u"bench@example.com"_s);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
