// The global search over a store file of 5k tasks, 1k memos, 200 meeting
// records with 100 KB transcripts and 5k notifications (and ten times that):
// one keystroke of a query that hits early and of one that misses
// everything, a query that finds few typed a key at a time, and the refresh
// after one saved change, beside the floor (the same texts lower-cased once
// in memory and scanned with QString::contains).
#include "BenchFixture.h"
#include "BenchTimes.h"
#include "TavikApp/Models/AppNotificationModel.h"
#include "TavikApp/Models/MeetingRecordingModel.h"
#include "TavikApp/Models/MemoModel.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Models/TaskModel.h"
#include "TavikApp/Models/TavikAppContainer.h"
#include "TavikApp/UI/Search/GlobalSearch.h"
#include "TavikAppCore/Support/Clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>

using namespace Qt::StringLiterals;

namespace {

struct Fixture
{
    QTemporaryDir dir;
    std::unique_ptr<RecordStore> store;
    std::unique_ptr<RecordContext> context;
    std::unique_ptr<GlobalSearch> search;
    QStringList floor; // every searched text, lower-cased once
    std::shared_ptr<TaskModel> someTask;
    // From the store's commit, before the search's context hears it.
    QElapsedTimer committedAt;
    double committedCpuMs = 0;
};

QString words(int i, int length)
{
    static const QStringList pool{u"보고서"_s, u"정리"_s, u"회의"_s, u"일정"_s, u"검토"_s, u"design"_s,
                                  u"review"_s, u"예산"_s, u"배포"_s, u"메일"_s, u"고객"_s, u"QA"_s};
    QString out;
    for (int k = 0; out.size() < length; ++k)
        out += pool.at((i * 7 + k * 3) % pool.size()) + u' ';
    return out;
}

// Runs the event loop until the scan has ended: the slices after the first.
void settle(GlobalSearch& search)
{
    while (search.searching())
        QCoreApplication::processEvents();
}

// `scale` 1: today's data; 10: ten times as many records of each kind.
Fixture& fixture(int scale = 1)
{
    static auto& all = BenchFixture::keep(std::map<int, std::unique_ptr<Fixture>>());
    std::unique_ptr<Fixture>& kept = all[scale];
    if (kept)
        return *kept;
    kept = [scale] {
        auto f = std::make_unique<Fixture>();
        f->store = TavikAppContainer::build(f->dir.filePath(u"default.store"_s), [](const QString&) {});
        // Connected before any context, so it runs first on each commit.
        QObject::connect(f->store.get(), &RecordStore::committed, [raw = f.get()] {
            raw->committedAt.start();
            raw->committedCpuMs = BenchTimes::threadCpuMs();
        });
        f->context = std::make_unique<RecordContext>(*f->store);
        RecordContext& c = *f->context;
        const QDateTime now = Clock::now();
        for (int i = 0; i < 5000 * scale; ++i) {
            auto t = TaskModel::make(u"과제 %1 "_s.arg(i) + words(i, 30), words(i + 1, 120), i % 3 == 0);
            t->setCreatedAt(now.addSecs(-i));
            c.insert(t);
            if (i == 2500 * scale)
                f->someTask = t;
        }
        for (int i = 0; i < 1000 * scale; ++i)
            c.insert(MemoModel::make(u"메모 %1"_s.arg(i), words(i, 400), std::nullopt, std::nullopt));
        for (int i = 0; i < 200 * scale; ++i) {
            auto m = MeetingRecordingModel::make(u"/tmp/m.m4a"_s, 60, now.addSecs(-60 * i), now, u"회의 %1"_s.arg(i));
            m->setMinutes(words(i, 2000));
            m->setTranscript(words(i + 2, 100 * 1024));
            c.insert(m);
        }
        for (int i = 0; i < 5000 * scale; ++i)
            c.insert(AppNotificationModel::make(u"memo"_s, u"알림 %1"_s.arg(i), words(i, 80), std::nullopt));
        QString error;
        if (!c.save(&error))
            qFatal("save failed: %s", qPrintable(error));
        if (scale == 1) {
            for (const auto& t : c.fetch<TaskModel>())
                f->floor << t->title().toLower() << t->notes().value_or(QString()).toLower();
            for (const auto& m : c.fetch<MemoModel>())
                f->floor << m->title().toLower() << m->bodyText().toLower();
            for (const auto& m : c.fetch<MeetingRecordingModel>())
                f->floor << m->calendarMeetingTitle().value_or(QString()).toLower()
                         << m->minutes().value_or(QString()).toLower() << m->transcript().value_or(QString()).toLower();
            for (const auto& n : c.fetch<AppNotificationModel>())
                f->floor << n->title().toLower() << n->bodyText().value_or(QString()).toLower();
        }
        f->search = std::make_unique<GlobalSearch>(c);
        f->search->setQuery(u"prepare everything once"_s);
        settle(*f->search);
        return f;
    }();
    return *kept;
}

// Two texts with the same trimmed query, so each call is one keystroke's
// refresh, with the scan's later slices.
void keystrokes(benchmark::State& state, const QString& query)
{
    GlobalSearch& search = *fixture().search;
    bool flip = false;
    for (auto _ : state) {
        search.setQuery(flip ? query : query + u' ');
        settle(search);
        flip = !flip;
        benchmark::DoNotOptimize(search.results().size());
    }
    state.counters["hits"] = double(search.results().size());
}

void BM_KeystrokeEarlyHit(benchmark::State& state)
{
    keystrokes(state, u"보고서"_s);
}

void BM_KeystrokeFullMiss(benchmark::State& state)
{
    keystrokes(state, u"없는낱말"_s);
}

void BM_FloorFullMiss(benchmark::State& state)
{
    const QStringList& texts = fixture().floor;
    const QString query = u"없는낱말"_s;
    for (auto _ : state) {
        int hits = 0;
        for (const QString& t : texts)
            hits += t.contains(query) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
}

// state.range(0): the data's scale. Each iteration types "과제 2500" into
// the empty field a key at a time and waits for each key's hits, as a user
// reading them would: from "과제 250" on (at ten times today's data from
// "과제 2500") the query finds fewer than 40 and reads every record.
// `longest_turn_ms`: the longest the main thread was held at once, by a key
// or by a slice of the scan after it; `longest_key_ms`: by a key alone;
// `last_key_to_hits_ms`: from the last key to the end of its scan.
void BM_TypingFewHits(benchmark::State& state)
{
    GlobalSearch& search = *fixture(int(state.range(0))).search;
    const QString query = u"과제 2500"_s;
    double longestTurn = 0, longestKey = 0, toHits = 0, turnCpu = 0;
    qint64 turns = 0;
    int rounds = 0;
    QElapsedTimer turn;
    for (auto _ : state) {
        search.setQuery(QString());
        for (qsizetype typed = 1; typed <= query.size(); ++typed) {
            QElapsedTimer key;
            key.start();
            turn.start();
            double cpu = BenchTimes::threadCpuMs();
            search.setQuery(query.left(typed));
            const double keyMs = double(turn.nsecsElapsed()) / 1e6;
            longestKey = std::max(longestKey, keyMs);
            longestTurn = std::max(longestTurn, keyMs);
            turnCpu = std::max(turnCpu, BenchTimes::threadCpuMs() - cpu);
            while (search.searching()) {
                turn.start();
                cpu = BenchTimes::threadCpuMs();
                QCoreApplication::processEvents();
                longestTurn = std::max(longestTurn, double(turn.nsecsElapsed()) / 1e6);
                turnCpu = std::max(turnCpu, BenchTimes::threadCpuMs() - cpu);
                ++turns;
            }
            if (typed == query.size())
                toHits += double(key.nsecsElapsed()) / 1e6;
        }
        ++rounds;
    }
    state.counters["hits"] = double(search.results().size());
    state.counters["longest_turn_ms"] = longestTurn;
    state.counters["longest_turn_cpu_ms"] = turnCpu;
    state.counters["longest_key_ms"] = longestKey;
    state.counters["last_key_to_hits_ms"] = toHits / double(rounds);
    state.counters["slices per round"] = double(turns) / double(rounds);
}

// state.range(0): the data's scale. Times the whole change (the save in
// another context and the search's refresh); `refresh_ms` and
// `refresh_cpu_ms` are the search's part: from the store's commit, through
// its context's and lists' update, to the queued refresh's end.
void BM_RefreshAfterOneChange(benchmark::State& state)
{
    Fixture& f = fixture(int(state.range(0)));
    f.search->setQuery(u"없는낱말"_s);
    settle(*f.search);
    RecordContext other(*f.store);
    auto task = other.fetchFirst<TaskModel>(Where::eq(u"id"_s, f.someTask->id()));
    int round = 0;
    qint64 reprepared = 0, compared = 0;
    double refreshMs = 0, refreshCpuMs = 0, longestMs = 0;
    for (auto _ : state) {
        task->setTitle(u"바뀐 제목 %1"_s.arg(++round));
        const qint64 before = f.search->preparations();
        const qint64 examined = f.search->examinations();
        QString error;
        if (!other.save(&error))
            qFatal("save failed: %s", qPrintable(error));
        QCoreApplication::processEvents(); // the queued refresh
        const double ms = double(f.committedAt.nsecsElapsed()) / 1e6;
        refreshMs += ms;
        longestMs = std::max(longestMs, ms);
        refreshCpuMs += BenchTimes::threadCpuMs() - f.committedCpuMs;
        reprepared += f.search->preparations() - before;
        compared += f.search->examinations() - examined;
    }
    state.counters["records re-prepared per change"] = double(reprepared) / double(round);
    state.counters["records compared per change"] = double(compared) / double(round);
    state.counters["refresh_ms"] = refreshMs / double(round);
    state.counters["refresh_cpu_ms"] = refreshCpuMs / double(round);
    state.counters["longest_refresh_ms"] = longestMs;
}

} // namespace

BENCHMARK(BM_KeystrokeEarlyHit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeystrokeFullMiss)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorFullMiss)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypingFewHits)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshAfterOneChange)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    BenchFixture::releaseAll();
    return 0;
}
