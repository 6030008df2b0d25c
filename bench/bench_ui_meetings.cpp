// The meetings screen's history over 500 records beside a bare QListView of
// 500 plain-text rows of the same height, in the same run: building, the
// first paint and a repaint one page down, for the whole screen and for the
// history alone; and how many rows a commit touching one record repaints.
#include "BenchFixture.h"
#include "BenchWidgets.h"
#include "support/ScriptedCalendarStore.h"

#include "TavikApp/Models/MeetingRecordingModel.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Models/Store/RecordListModel.h"
#include "TavikApp/Models/TavikAppContainer.h"
#include "TavikApp/Services/Calendar/CalendarService.h"
#include "TavikApp/State/AppState.h"
#include "TavikApp/UI/Components/TavikBadge.h"
#include "TavikApp/UI/MeetingRecorder/MeetingsLayout.h"
#include "TavikApp/UI/MeetingRecorder/MeetingsView.h"
#include "TavikApp/UI/MeetingRecorder/RecordingRow.h"
#include "TavikAppCore/Support/Clock.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kRecords = 500;
const QSize kWindow(900, 900);

QTemporaryDir& home()
{
    static QTemporaryDir dir;
    return dir;
}

struct Fixture
{
    std::unique_ptr<RecordStore> store;
    std::unique_ptr<RecordContext> context;
    std::unique_ptr<AppState> state;
    // No desktop calendar: the screen reads the stored web rows only.
    std::unique_ptr<CalendarService> calendar;
};

Fixture& fixture()
{
    static Fixture& f = BenchFixture::keep([] {
        Fixture made;
        made.store = TavikAppContainer::build(home().filePath(u"meetings.store"_s), [](const QString&) {});
        made.context = std::make_unique<RecordContext>(*made.store);
        const QDateTime start = Clock::now().addDays(-200);
        for (int i = 0; i < kRecords; ++i) {
            auto r = MeetingRecordingModel::make(QString(), 1800 + i, start.addSecs(3600LL * i),
                                                 start.addSecs(3600LL * i + 1800), u"주간 회의 %1"_s.arg(i));
            r->setTranscript(u"전사"_s);
            if (i % 2)
                r->setMinutes(u"회의록"_s);
            made.context->insert(r);
        }
        if (!made.context->save())
            qFatal("save failed");
        made.state = std::make_unique<AppState>();
        auto denied = std::make_unique<ScriptedCalendarStore>();
        denied->status = CalendarAuthorizationStatus::denied;
        made.calendar = std::make_unique<CalendarService>(std::move(denied));
        return made;
    }());
    return f;
}

double ms(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

struct Times
{
    double build = 0;
    double firstPaint = 0;
    double scroll = 0;
    Times& operator+=(const Times& o)
    {
        build += o.build;
        firstPaint += o.firstPaint;
        scroll += o.scroll;
        return *this;
    }
};

// The history alone: its live list (the newest page of the 500 records) on
// a fresh context, then the list's own paint of one window height at the
// top and one page down.
Times historyOnce()
{
    Fixture& f = fixture();
    MeetingsView view(*f.state, *f.context, f.calendar.get());
    view.resize(kWindow);
    view.grab();
    Times times;
    QElapsedTimer t;
    t.start();
    {
        RecordContext fresh(*f.store);
        TypedRecordListModel<MeetingRecordingModel> list(fresh, MeetingsView::historyFetch(MeetingsLayout::historyPage));
        if (list.rowCount() != MeetingsLayout::historyPage)
            qFatal("the list did not hold its first rows");
        times.build = ms(t);
    }
    QListView* history = view.historyList();
    t.restart();
    history->grab(QRect(0, 0, history->width(), kWindow.height()));
    times.firstPaint = ms(t);
    t.restart();
    history->grab(QRect(0, kWindow.height(), history->width(), kWindow.height()));
    times.scroll = ms(t);
    return times;
}

Times screenOnce()
{
    Fixture& f = fixture();
    Times times;
    QElapsedTimer t;
    t.start();
    MeetingsView view(*f.state, *f.context, f.calendar.get());
    view.resize(kWindow);
    times.build = ms(t);
    t.restart();
    view.grab();
    times.firstPaint = ms(t);
    QScrollBar* bar = view.scrollArea()->verticalScrollBar();
    bar->setValue(bar->value() + view.scrollArea()->viewport()->height());
    t.restart();
    view.grab();
    times.scroll = ms(t);
    if (view.historyCount()->text() != QString::number(kRecords) + u"건"_s)
        qFatal("the history did not count its rows");
    return times;
}

Times bareOnce()
{
    QStringList rows;
    for (int i = 0; i < kRecords; ++i)
        rows.append(u"주간 회의 %1"_s.arg(i));
    Times times;
    QElapsedTimer t;
    t.start();
    QStringListModel model(rows);
    QListView list;
    list.setUniformItemSizes(true);
    list.setModel(&model);
    list.setStyleSheet(u"QListView::item { height: %1px; }"_s.arg(RecordingRow::height() + RecordingRowDelegate::gap));
    list.resize(kWindow);
    times.build = ms(t);
    t.restart();
    list.grab();
    times.firstPaint = ms(t);
    QScrollBar* bar = list.verticalScrollBar();
    bar->setValue(bar->value() + list.viewport()->height());
    t.restart();
    list.grab();
    times.scroll = ms(t);
    return times;
}

void BM_History(benchmark::State& state)
{
    screenOnce();
    historyOnce();
    bareOnce();
    Times screen, history, bare;
    for (auto _ : state) {
        screen += screenOnce();
        history += historyOnce();
        bare += bareOnce();
    }
    const double n = double(state.iterations());
    state.counters["history_build_ms"] = history.build / n;
    state.counters["history_paint_ms"] = history.firstPaint / n;
    state.counters["history_scroll_ms"] = history.scroll / n;
    state.counters["history_build_ratio"] = history.build / bare.build;
    state.counters["history_paint_ratio"] = history.firstPaint / bare.firstPaint;
    state.counters["history_scroll_ratio"] = history.scroll / bare.scroll;
    state.counters["screen_build_ms"] = screen.build / n;
    state.counters["screen_paint_ms"] = screen.firstPaint / n;
    state.counters["screen_scroll_ms"] = screen.scroll / n;
    state.counters["bare_build_ms"] = bare.build / n;
    state.counters["bare_paint_ms"] = bare.firstPaint / n;
    state.counters["bare_scroll_ms"] = bare.scroll / n;
    state.counters["build_ratio"] = screen.build / bare.build;
    state.counters["paint_ratio"] = screen.firstPaint / bare.firstPaint;
    state.counters["scroll_ratio"] = screen.scroll / bare.scroll;
}
BENCHMARK(BM_History)->Unit(benchmark::kMillisecond)->Iterations(20);

// Counts the rows it paints.
class CountingDelegate : public RecordingRowDelegate
{
public:
    using RecordingRowDelegate::RecordingRowDelegate;
    mutable int painted = 0;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        ++painted;
        RecordingRowDelegate::paint(painter, option, index);
    }
};

void BM_OneRecordCommit(benchmark::State& state)
{
    Fixture& f = fixture();
    MeetingsView view(*f.state, *f.context, f.calendar.get());
    view.resize(kWindow);
    view.show();
    auto* delegate = new CountingDelegate(view.historyList());
    view.historyList()->setItemDelegate(delegate);
    if (!QTest::qWaitForWindowExposed(&view))
        qFatal("the screen was never shown");
    QTest::qWait(50);
    if (delegate->painted == 0)
        qFatal("the history was never painted");
    const auto record = f.context->fetchFirst<MeetingRecordingModel>(Where::all(), {{u"startedAt"_s, false}});
    int repainted = 0;
    int commits = 0;
    for (auto _ : state) {
        QApplication::processEvents();
        delegate->painted = 0;
        record->setMinutes(record->minutes() ? std::nullopt : std::optional(u"회의록"_s));
        if (!f.context->save())
            qFatal("save failed");
        QTest::qWait(20);
        repainted += delegate->painted;
        ++commits;
    }
    state.counters["rows_repainted_per_commit"] = double(repainted) / commits;
}
BENCHMARK(BM_OneRecordCommit)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv)
{
    BenchWidgets::prepare(home().path());
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    BenchFixture::releaseAll();
    return 0;
}
