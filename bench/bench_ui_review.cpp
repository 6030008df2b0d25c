// The review screens over a store file: the activity screen's recompute of
// each range beside the store's fetch of that range alone, a burst of
// session commits, scrolling the unlinked list, and opening a conversation
// beside its 50 newest snippets fetched by plain SQL.
#include "BenchFixture.h"
#include "TavikApp/Models/ActivitySessionModel.h"
#include "TavikApp/Models/ChatConversationModel.h"
#include "TavikApp/Models/ChatSnippetModel.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Models/TaskModel.h"
#include "TavikApp/Models/TavikAppContainer.h"
#include "TavikApp/State/Activity/ActivityReview.h"
#include "TavikApp/UI/Activity/ActivityView.h"
#include "TavikApp/UI/Activity/ChatDetailView.h"
#include "TavikApp/State/Activity/ChatReview.h"
#include "TavikAppCore/Support/Clock.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>

using namespace Qt::StringLiterals;
using Filter = ActivityReview::DateFilter;

namespace {

struct Fixture
{
    QTemporaryDir dir;
    std::unique_ptr<RecordStore> store;
    std::unique_ptr<RecordContext> context;
    std::shared_ptr<ChatConversationModel> bigChat;   // 10k snippets
    std::shared_ptr<ChatConversationModel> smallChat; // 100 snippets
};

std::unique_ptr<Fixture> openFixture()
{
    auto f = std::make_unique<Fixture>();
    f->store = TavikAppContainer::build(f->dir.filePath(u"default.store"_s), [](const QString&) {});
    f->context = std::make_unique<RecordContext>(*f->store);
    return f;
}

void save(RecordContext& c)
{
    QString error;
    if (!c.save(&error))
        qFatal("save failed: %s", qPrintable(error));
}

std::shared_ptr<ActivitySessionModel> session(RecordContext& c, const QDateTime& start, int i,
                                              std::optional<QUuid> task)
{
    auto r = std::make_shared<ActivitySessionModel>();
    r->setId(QUuid::createUuid());
    r->setAppName(u"Chrome"_s);
    if (i % 50 != 0)
        r->setDomain(u"site%1.example.com"_s.arg(i % 200));
    r->setTitle(u"페이지 제목 %1 — page title"_s.arg(i));
    r->setUrl(u"https://site%1.example.com/path/%2"_s.arg(i % 200).arg(i));
    r->setStartTime(start);
    r->setEndTime(start.addSecs(30 + i % 600));
    r->setDuration(30 + i % 600);
    r->setIsFiltered(i % 20 == 7);
    r->setTaskId(task);
    c.insert(r);
    return r;
}

// `count` sessions spread over the last 40 days, a tenth without a task, 1k tasks.
Fixture& activityFixture(int count)
{
    static auto& fixtures = BenchFixture::keep(std::map<int, std::unique_ptr<Fixture>>());
    auto& f = fixtures[count];
    if (f)
        return *f;
    f = openFixture();
    QList<QUuid> tasks;
    for (int t = 0; t < 1000; ++t) {
        auto task = TaskModel::make(u"태스크 %1"_s.arg(t), {}, t % 3 == 0);
        f->context->insert(task);
        tasks.append(task->id());
    }
    const QDateTime now = Clock::now();
    const qint64 span = 40LL * 86400 * 1000;
    for (int i = 0; i < count; ++i)
        session(*f->context, now.addMSecs(-span * i / count - 1000), i,
                i % 10 == 0 ? std::nullopt : std::optional(tasks[i % tasks.size()]));
    save(*f->context);
    return *f;
}

FetchDescriptor rangeFetch(Filter filter)
{
    const QDateTime start = ActivityReview::rangeStart(filter, Clock::now(), QTimeZone::systemTimeZone());
    return FetchDescriptor{Where::allOf({Where::ge(u"startTime"_s, start), Where::eq(u"isFiltered"_s, false)}),
                           {{u"startTime"_s, false}}};
}

[[gnu::noinline]] qsizetype fetchRange(RecordContext& c, Filter filter)
{
    return c.fetch<ActivitySessionModel>(rangeFetch(filter)).size();
}

// The recompute until both lists stand (over a file the totals come from a worker).
[[gnu::noinline]] void recompute(ActivityReview& review)
{
    QSignalSpy done(&review, &ActivityReview::recomputed);
    review.recompute();
    if (done.isEmpty() && !done.wait(30000))
        qFatal("the totals never came");
}

double ms(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// The recompute and the fetch alone, in turn, so the machine's load falls on both alike.
void BM_Recompute(benchmark::State& state)
{
    Fixture& f = activityFixture(int(state.range(0)));
    const Filter filter = Filter(state.range(1));
    ActivityReview review(*f.context);
    review.setDateFilter(filter);
    recompute(review);
    double fetchMs = 0, recomputeMs = 0;
    qsizetype rows = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        rows = fetchRange(*f.context, filter);
        fetchMs += ms(t);
        t.restart();
        recompute(review);
        recomputeMs += ms(t);
    }
    const double n = double(state.iterations());
    state.counters["range_rows"] = double(rows);
    state.counters["unlinked"] = double(review.unlinkedSessions()->rowCount());
    state.counters["fetch_ms"] = fetchMs / n;
    state.counters["recompute_ms"] = recomputeMs / n;
    state.counters["recompute_over_fetch"] = recomputeMs / fetchMs;
}
BENCHMARK(BM_Recompute)
    ->ArgsProduct({{10000, 100000}, {int(Filter::today), int(Filter::last7), int(Filter::last30)}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// 100 commits of one session each, then the event loop: how many recomputes.
void BM_BurstOfCommits(benchmark::State& state)
{
    Fixture& f = activityFixture(10000);
    ActivityView view(*f.context);
    view.review()->setActive(true);
    QCoreApplication::processEvents();
    RecordContext capture(*f.store);
    int bursts = 0;
    const int before = view.review()->recomputeCount();
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            session(capture, Clock::now(), i, std::nullopt);
            save(capture);
        }
        QCoreApplication::processEvents();
        ++bursts;
    }
    state.counters["recomputes_per_burst"] = double(view.review()->recomputeCount() - before) / bursts;
}
BENCHMARK(BM_BurstOfCommits)->Unit(benchmark::kMillisecond)->Iterations(3);

// A jump to another place in a list of 50k unlinked sessions, painted at once.
void BM_ScrollUnlinked(benchmark::State& state)
{
    static auto& f = BenchFixture::keep(std::unique_ptr<Fixture>());
    if (!f) {
        f = openFixture();
        const QDateTime now = Clock::now();
        for (int i = 0; i < 50000; ++i)
            session(*f->context, now.addSecs(-20 * i - 1), i * 20 + 1, std::nullopt);
        save(*f->context);
    }
    ActivityView view(*f->context);
    view.resize(1200, 800);
    QSignalSpy done(view.review(), &ActivityReview::recomputed);
    QElapsedTimer shown;
    shown.start();
    view.show();
    view.review()->setDateFilter(Filter::last30);
    QCoreApplication::processEvents();
    QListView* list = view.unlinkedList();
    list->viewport()->repaint();
    const double firstFrameMs = ms(shown);
    const qsizetype rowsRead = view.review()->unlinkedSessions()->loadedCount();
    if (done.isEmpty() && !done.wait(30000))
        qFatal("the totals never came");
    const double totalsMs = ms(shown);
    QScrollBar* bar = list->verticalScrollBar();
    int step = 0;
    for (auto _ : state) {
        bar->setValue(int((qint64(bar->maximum()) * ((step++ * 7919) % 1000)) / 1000));
        list->viewport()->repaint();
    }
    state.counters["rows"] = double(list->model()->rowCount());
    state.counters["first_frame_ms"] = firstFrameMs;
    state.counters["totals_ms"] = totalsMs;
    state.counters["rows_read_first_frame"] = double(rowsRead);
}
BENCHMARK(BM_ScrollUnlinked)->Unit(benchmark::kMillisecond)->Iterations(50);

Fixture& chatFixture()
{
    static auto& f = BenchFixture::keep(std::unique_ptr<Fixture>());
    if (f)
        return *f;
    f = openFixture();
    const QDateTime now = Clock::now();
    for (int c = 0; c < 21; ++c) {
        auto chat = ChatConversationModel::make(u"thread-%1"_s.arg(c), u"방 %1"_s.arg(c), {u"김하늘"_s, u"이도윤"_s},
                                                now.addDays(-30), now.addSecs(-c));
        chat->setKeywords({u"배포"_s, u"QA"_s});
        f->context->insert(chat);
        const int snippets = c == 0 ? 10000 : 100;
        for (int i = 0; i < snippets; ++i) {
            auto s = ChatSnippetModel::make(i % 2 ? u"김하늘"_s : u"이도윤"_s, now.addSecs(-60LL * i - c),
                                            u"메시지 %1: 오후 회의 전에 시안 한 번 더 봐 주세요."_s.arg(i));
            s->setConversation(chat);
            f->context->insert(s);
        }
        if (c == 0)
            f->bigChat = chat;
        if (c == 1)
            f->smallChat = chat;
    }
    save(*f->context);
    return *f;
}

// The 50 newest rows by plain SQL, prepared once as the store keeps its
// statements; `tieBreak` adds the tie-break the store had before it followed
// the sort (pk ascending), which the index read backwards cannot give.
[[gnu::noinline]] int plainSqlNewest(const QSqlDatabase& db, qint64 conversation, bool tieBreak)
{
    static auto& prepared = BenchFixture::keep(std::map<bool, QSqlQuery>());
    auto it = prepared.find(tieBreak);
    if (it == prepared.end()) {
        QSqlQuery made(db);
        made.setForwardOnly(true);
        made.prepare(u"SELECT pk, id, author, timestamp, text, conversation FROM ChatSnippetModel "
                     "WHERE conversation = ? ORDER BY timestamp DESC"_s
                     + (tieBreak ? u", pk ASC"_s : QString()) + u" LIMIT 50"_s);
        it = prepared.emplace(tieBreak, made).first;
    }
    QSqlQuery& q = it->second;
    q.addBindValue(conversation);
    q.exec();
    int rows = 0;
    while (q.next()) {
        for (int i = 0; i < 6; ++i)
            benchmark::DoNotOptimize(q.value(i));
        ++rows;
    }
    return rows;
}

// The detail's data (the 50 newest as records) and the whole opening (data
// and the 50 cards built), each beside the plain SQL, in turn; and the
// opening of a conversation of 100 snippets, which should cost the same.
void BM_OpenConversation(benchmark::State& state)
{
    Fixture& f = chatFixture();
    ChatDetailView detail(*f.context);
    detail.resize(900, 800);
    double sqlMs = 0, sqlPkMs = 0, fetchMs = 0, openMs = 0, openSmallMs = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        benchmark::DoNotOptimize(plainSqlNewest(f.store->database(), f.bigChat->persistentId(), false));
        sqlMs += ms(t);
        t.restart();
        benchmark::DoNotOptimize(plainSqlNewest(f.store->database(), f.bigChat->persistentId(), true));
        sqlPkMs += ms(t);
        t.restart();
        benchmark::DoNotOptimize(ChatReview::recentSnippets(*f.context, *f.bigChat).size());
        fetchMs += ms(t);
        t.restart();
        detail.setChat(f.bigChat);
        openMs += ms(t);
        detail.setChat(nullptr);
        t.restart();
        detail.setChat(f.smallChat);
        openSmallMs += ms(t);
        detail.setChat(nullptr);
    }
    const double n = double(state.iterations());
    state.counters["sql_ms"] = sqlMs / n;
    state.counters["sql_pk_ms"] = sqlPkMs / n;
    state.counters["fetch_ms"] = fetchMs / n;
    state.counters["open_ms"] = openMs / n;
    state.counters["open_100_ms"] = openSmallMs / n;
    state.counters["fetch_over_sql"] = fetchMs / sqlMs;
    state.counters["open_over_sql"] = openMs / sqlMs;
}
BENCHMARK(BM_OpenConversation)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", "Asia/Seoul");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    BenchFixture::releaseAll();
    return 0;
}
