// Today's meetings from 20 calendars holding 10k events (a tenth recurring),
// beside the floor: the same window's instances fetched with libecal alone.
// Runs only inside scripts/headless-session, whose bus gives the calendar
// daemons a home of their own: it writes its calendars there.
#include <libecal/libecal.h> // before any Qt header: GLib uses the word `signals`

#include "TavikApp/Services/Calendar/CalendarService.h"
#include "TavikApp/Services/Calendar/EdsCalendarStore.h"
#include "tests/support/EdsCalendars.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace {

constexpr int kCalendars = 20;
constexpr int kEventsPerCalendar = 500;
constexpr int kRecurringPerCalendar = 50;

// Tuesday 2026-06-16, 12:00 in Seoul; the work day is 06:00 to 06:00.
const QDateTime kNow(QDate(2026, 6, 16), QTime(3, 0), Qt::UTC);
const QDateTime kDayStart(QDate(2026, 6, 15), QTime(21, 0), Qt::UTC);
const QDateTime kDayEnd(QDate(2026, 6, 16), QTime(21, 0), Qt::UTC);

class FixedClock : public Clock
{
public:
    QDateTime currentDateTimeUtc() const override { return kNow; }
};

QString stamp(const QDateTime& t)
{
    return t.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

// One calendar's events: one-offs spread over the year, recurring ones begun months ago.
QStringList calendarEvents(int calendar)
{
    QStringList out;
    const QDateTime yearStart(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    for (int i = 0; i < kEventsPerCalendar - kRecurringPerCalendar; ++i) {
        const QDateTime start = yearStart.addSecs(qint64(i) * 70'000 + calendar * 1'800);
        out.append(QStringLiteral("BEGIN:VEVENT\nUID:c%1-once-%2\nSUMMARY:Meeting %1-%2\nDTSTART:%3\nDTEND:%4\nEND:VEVENT")
                       .arg(calendar)
                       .arg(i)
                       .arg(stamp(start), stamp(start.addSecs(1800))));
    }
    static const char* const rules[] = {"FREQ=WEEKLY", "FREQ=WEEKLY;BYDAY=MO,WE,FR", "FREQ=DAILY", "FREQ=MONTHLY"};
    for (int i = 0; i < kRecurringPerCalendar; ++i) {
        const QString day = QStringLiteral("202509%1T").arg(1 + i % 28, 2, 10, QLatin1Char('0'));
        const QString from = day + QString::number(10 + i % 9) + QStringLiteral("0000");
        const QString to = day + QString::number(11 + i % 9) + QStringLiteral("0000");
        out.append(QStringLiteral("BEGIN:VEVENT\nUID:c") + QString::number(calendar) + QStringLiteral("-rec-")
                   + QString::number(i) + QStringLiteral("\nSUMMARY:Series ") + QString::number(calendar) + u'-' + QString::number(i)
                   + QStringLiteral("\nDTSTART;TZID=Asia/Seoul:") + from + QStringLiteral("\nDTEND;TZID=Asia/Seoul:")
                   + to + QStringLiteral("\nRRULE:") + QLatin1String(rules[i % 4]) + QStringLiteral("\nEND:VEVENT"));
    }
    return out;
}

gboolean countInstance(ICalComponent*, ICalTime*, ICalTime*, gpointer data, GCancellable*, GError**)
{
    ++*static_cast<int*>(data);
    return true;
}

struct Fixture
{
    QTemporaryDir home;
    EdsCalendars eds;
    ESourceRegistry* registry = nullptr;
    QList<ECalClient*> clients;
    std::unique_ptr<CalendarService> service;
    QString error;

    Fixture()
    {
        Clock::setInstance(std::make_shared<const FixedClock>());
        for (int c = 0; c < kCalendars && eds.ok(); ++c) {
            const QString uid = eds.addCalendar(QStringLiteral("Bench %1").arg(c));
            if (!eds.addEvents(uid, calendarEvents(c)))
                break;
        }
        if (!eds.ok()) {
            error = eds.error();
            return;
        }
        // The floor's own connections, made once like the reader's.
        registry = e_source_registry_new_sync(nullptr, nullptr);
        GList* sources = e_source_registry_list_enabled(registry, E_SOURCE_EXTENSION_CALENDAR);
        for (GList* l = sources; l; l = l->next) {
            // The calendars the reader imports here: the 20 and the desktop's empty "Personal".
            auto* backend = static_cast<ESourceBackend*>(e_source_get_extension(E_SOURCE(l->data),
                                                                                E_SOURCE_EXTENSION_CALENDAR));
            if (g_strcmp0(e_source_backend_get_backend_name(backend), "local") != 0)
                continue;
            EClient* client = e_cal_client_connect_sync(E_SOURCE(l->data), E_CAL_CLIENT_SOURCE_TYPE_EVENTS, guint32(-1),
                                                        nullptr, nullptr);
            if (client) {
                e_cal_client_set_default_timezone(E_CAL_CLIENT(client),
                                                  i_cal_timezone_get_builtin_timezone("Asia/Seoul"));
                clients.append(E_CAL_CLIENT(client));
            }
        }
        g_list_free_full(sources, g_object_unref);

        service = std::make_unique<CalendarService>(std::make_unique<EdsCalendarStore>());
        QCoro::waitFor(service->requestAccess());
        if (!service->authorized())
            error = service->lastError().value_or(QStringLiteral("no access"));
        else
            QCoro::waitFor(service->todaysEvents(nullptr)); // connects the reader's clients
    }

    int floor()
    {
        int instances = 0;
        for (ECalClient* client : std::as_const(clients))
            e_cal_client_generate_instances_sync(client, time_t(kDayStart.toSecsSinceEpoch()),
                                                 time_t(kDayEnd.toSecsSinceEpoch()), nullptr, countInstance,
                                                 &instances);
        return instances;
    }

    // Today's meetings, and the longest the main thread went without turning
    // its loop: in its own CPU time (what our code holds it for) and in wall
    // time (which a loaded machine stretches by not running it at all).
    qsizetype reader(double* longestCpuMs, double* longestWallMs = nullptr)
    {
        QElapsedTimer sinceTick;
        qint64 lastCpu = threadCpuNs();
        qint64 longestCpu = 0, longestWall = 0;
        const auto measure = [&] {
            const qint64 cpu = threadCpuNs();
            longestCpu = std::max(longestCpu, cpu - lastCpu);
            longestWall = std::max(longestWall, sinceTick.nsecsElapsed());
            lastCpu = cpu;
            sinceTick.restart();
        };
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, measure);
        sinceTick.start();
        tick.start();
        const qsizetype meetings = QCoro::waitFor(service->todaysEvents(nullptr)).size();
        measure();
        *longestCpuMs = std::max(*longestCpuMs, double(longestCpu) / 1e6);
        if (longestWallMs)
            *longestWallMs = std::max(*longestWallMs, double(longestWall) / 1e6);
        return meetings;
    }

    static qint64 threadCpuNs()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
    }
};

Fixture* fixture = nullptr;

void BM_LibecalAlone(benchmark::State& state)
{
    int instances = 0;
    for (auto _ : state)
        instances = fixture->floor();
    state.counters["instances"] = instances;
}

void BM_TodaysEvents(benchmark::State& state)
{
    qsizetype meetings = 0;
    double longestCpuMs = 0, longestWallMs = 0;
    for (auto _ : state)
        meetings = fixture->reader(&longestCpuMs, &longestWallMs);
    state.counters["meetings"] = double(meetings);
    state.counters["main_busy_ms"] = longestCpuMs;
    state.counters["main_gap_ms"] = longestWallMs;
}

// Both in turn, so the shared machine's load falls on each alike.
void BM_Ratio(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    std::chrono::nanoseconds floorTime{0}, readerTime{0};
    double longestCpuMs = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(fixture->floor());
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(fixture->reader(&longestCpuMs));
        const auto t2 = Clock::now();
        floorTime += t1 - t0;
        readerTime += t2 - t1;
    }
    state.counters["reader_over_floor"] = double(readerTime.count()) / double(floorTime.count());
    state.counters["main_busy_ms"] = longestCpuMs;
}

} // namespace

BENCHMARK(BM_LibecalAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_TodaysEvents)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_Ratio)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);

int main(int argc, char** argv)
{
    if (!EdsCalendars::insideTestSession()) {
        std::fputs("bench_calendar writes calendars: run it under scripts/headless-session\n", stderr);
        return 1;
    }
    // The reader's user defaults and the log service's uploads stay out of the real home and off the network.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    qputenv("TZ", "Asia/Seoul");
    qputenv("TAVIK_APP_API_BASE_URL", "http://127.0.0.1:9/api");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    std::fputs("writing 20 calendars with 10k events...\n", stderr);
    Fixture f;
    if (!f.error.isEmpty()) {
        std::fprintf(stderr, "setup failed: %s\n", qPrintable(f.error));
        return 1;
    }
    fixture = &f;
    benchmark::RunSpecifiedBenchmarks();
    fixture = nullptr;
    for (ECalClient* client : std::as_const(f.clients))
        g_object_unref(client);
    g_clear_object(&f.registry);
    f.service.reset();
    benchmark::Shutdown();
    return 0;
}
