// A shown chat list (the page's model, painting delegate and list view,
// offscreen) takes one message more: the 51st beside the 5,001st, laid out
// and painted. Ids are kept in a set and the place found by binary search;
// row heights are measured once, so the longer list costs little more.
#include "TavikApp/UI/Community/ChatLayout.h"

#include <QApplication>
#include <QListView>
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

void BM_AppendOne(benchmark::State& state)
{
    const int before = int(state.range(0));
    QList<Api::CommunityChatMessage> prefill;
    for (int i = 0; i < before; ++i)
        prefill.append(message(i));
    ChatLayout::MessageModel model;
    QListView view;
    view.setModel(&model);
    view.setItemDelegate(new ChatLayout::BubbleDelegate(&view));
    view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view.setResizeMode(QListView::Adjust);
    view.resize(700, 700);
    view.show();
    for (auto _ : state) {
        state.PauseTiming();
        model.replaceAll(prefill);
        QCoreApplication::processEvents();
        view.repaint();
        const Api::CommunityChatMessage next = message(before);
        state.ResumeTiming();
        model.append(next);
        QCoreApplication::processEvents(); // the delayed layout
        view.scrollToBottom();
        view.repaint();
    }
}

} // namespace

BENCHMARK(BM_AppendOne)->Arg(50)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
