// Costs of the strict JSON tree on large outside input: turning a big object
// into a QJsonObject, and decoding a line whose keys are all escaped.
#include "TavikAppCore/Models/BrowserEvent.h"
#include "TavikAppCore/Support/Json.h"
#include "TavikAppCore/Support/JsonTree.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>

namespace {

// {"k<random>":i,...}: members in no order, as a peer may send them.
QByteArray bigObject(int members)
{
    QRandomGenerator rng(11);
    QByteArray text = "{";
    for (int i = 0; i < members; ++i)
        text += (i ? ",\"k" : "\"k") + QByteArray::number(rng.generate()) + "\":" + QByteArray::number(i);
    return text + '}';
}

// A heartbeat followed by unknown members whose keys are written with \u escapes.
QByteArray escapedKeysLine(int members)
{
    QByteArray text = R"({"type":"heartbeat","timestamp":"2026-12-15T09:00:00Z")";
    for (int i = 0; i < members; ++i)
        text += ",\"\\u0078" + QByteArray::number(i) + "\":1";
    return text + '}';
}

void BM_TreeToQJsonObject(benchmark::State& state)
{
    const QByteArray text = bigObject(int(state.range(0)));
    const auto tree = Json::Tree::parse(text);
    for (auto _ : state)
        benchmark::DoNotOptimize(Json::Object(&*tree, Json::Tree::root()).toQJsonObject());
}
BENCHMARK(BM_TreeToQJsonObject)->Arg(80000)->Unit(benchmark::kMillisecond);

// The same object through Qt's parser, for scale.
void BM_QtParseObject(benchmark::State& state)
{
    const QByteArray text = bigObject(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument::fromJson(text));
}
BENCHMARK(BM_QtParseObject)->Arg(80000)->Unit(benchmark::kMillisecond);

void BM_EscapedKeysLine(benchmark::State& state)
{
    const QByteArray line = escapedKeysLine(int(state.range(0)));
    state.SetLabel((QByteArray::number(line.size() / 1024) + " KiB").constData());
    for (auto _ : state) {
        auto event = BrowserEvent::fromJsonLine(line);
        if (!event)
            state.SkipWithError("line refused");
        benchmark::DoNotOptimize(event);
    }
}
BENCHMARK(BM_EscapedKeysLine)->Arg(90000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
