// A shown chat list (the page's model, painting delegate and list view,
// offscreen) takes one message more: the 51st beside the 5,001st, laid out
// and painted, and beside a bare QListView taking its 5,001st row. Ids are
// kept in a set and the place found by binary search; row heights are
// measured once and kept per row, so the longer list costs little more.
#include "BenchTimes.h"
#include "TavikApp/UI/Community/ChatLayout.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QStringListModel>
#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

const QDateTime base(QDate(2026, 12, 15), QTime(1, 0), Qt::UTC);

Api::CommunityChatMessage message(int n)
{
    return {.id = QUuid::createUuid(),
            .authorId = QUuid::createUuid(),
            .authorNickname = n % 3 ? u"하나"_s : u"둘"_s,
            .body = u"메시지 %1: 오늘 점심은 뭐 먹을까요?"_s.arg(n),
            .sentAt = base.addSecs(n * 20),
            .type = std::nullopt};
}

// One message appended to a shown list, laid out and painted: the wall and
// the CPU time of the main thread.
struct Cost
{
    double wall = 0, cpu = 0;
};

template <typename Append>
Cost appendOnce(QListView& view, Append append)
{
    QElapsedTimer t;
    t.start();
    const double cpu = BenchTimes::threadCpuMs();
    append();
    QCoreApplication::processEvents(); // the delayed layout
    view.scrollToBottom();
    view.repaint();
    return {double(t.nsecsElapsed()) / 1e6, BenchTimes::threadCpuMs() - cpu};
}

void show(QListView& view)
{
    view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view.resize(700, 700);
    view.show();
}

// The 51st and the 5,001st message on the chat's list, and the 5,001st row
// of a bare QListView of the same bodies (one uniform row height), in turn.
void BM_AppendOne(benchmark::State& state)
{
    QList<Api::CommunityChatMessage> prefill;
    QStringList bodies;
    for (int i = 0; i < 5000; ++i) {
        prefill.append(message(i));
        bodies.append(prefill.last().body);
    }
    ChatLayout::MessageModel shortModel, longModel;
    QListView shortView, longView;
    for (auto [model, view] : {std::pair{&shortModel, &shortView}, std::pair{&longModel, &longView}}) {
        view->setModel(model);
        view->setItemDelegate(new ChatLayout::BubbleDelegate(view));
        view->setResizeMode(QListView::Adjust);
        show(*view);
    }
    QStringListModel bareModel;
    QListView bareView;
    bareView.setUniformItemSizes(true);
    bareView.setModel(&bareModel);
    show(bareView);
    Cost shortCost, longCost, bareCost;
    for (auto _ : state) {
        state.PauseTiming();
        shortModel.replaceAll(prefill.mid(0, 50));
        longModel.replaceAll(prefill);
        bareModel.setStringList(bodies);
        QCoreApplication::processEvents();
        for (QListView* v : {&shortView, &longView, &bareView})
            v->repaint();
        const Api::CommunityChatMessage next = message(5000);
        state.ResumeTiming();
        const Cost s = appendOnce(shortView, [&] { shortModel.append(next); });
        const Cost l = appendOnce(longView, [&] { longModel.append(next); });
        const Cost b = appendOnce(bareView, [&] {
            bareModel.insertRows(bareModel.rowCount(), 1);
            bareModel.setData(bareModel.index(bareModel.rowCount() - 1), next.body);
        });
        shortCost.wall += s.wall, shortCost.cpu += s.cpu;
        longCost.wall += l.wall, longCost.cpu += l.cpu;
        bareCost.wall += b.wall, bareCost.cpu += b.cpu;
    }
    const double n = double(state.iterations());
    state.counters["ms_51st"] = shortCost.wall / n;
    state.counters["ms_5001st"] = longCost.wall / n;
    state.counters["ms_bare_5001st"] = bareCost.wall / n;
    state.counters["ratio_5001st_over_51st"] = longCost.wall / shortCost.wall;
    state.counters["cpu_ratio_5001st_over_51st"] = longCost.cpu / shortCost.cpu;
    state.counters["ratio_over_bare"] = longCost.wall / bareCost.wall;
    state.counters["cpu_ratio_over_bare"] = longCost.cpu / bareCost.cpu;
}

} // namespace

BENCHMARK(BM_AppendOne)->Unit(benchmark::kMillisecond)->Iterations(30);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
