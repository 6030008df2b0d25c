// Decoding cost of a long list answer through the backend's record codecs
// against a bare JSON parse of the same body. Goal: at most 2x the bare parse.
#include "TavikApp/Services/Api/ApiJson.h"
#include "TavikApp/Services/Api/ApiWorkRecords.h"
#include "bench/BenchTimes.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QUuid>
#include <benchmark/benchmark.h>

namespace {

constexpr int kRecords = 50000;

QByteArray uuid(QRandomGenerator& rng)
{
    quint32 words[4];
    rng.fillRange(words);
    const QByteArray raw(reinterpret_cast<const char*>(words), sizeof words);
    return QUuid::fromRfc4122(raw).toByteArray(QUuid::WithoutBraces).toUpper();
}

// About 300 bytes per session, 15 MB in all, as GET "activity-sessions" answers.
const QByteArray& body()
{
    static const QByteArray all = [] {
        QRandomGenerator rng(12);
        const QDateTime start(QDate(2026, 12, 1), QTime(9, 0), Qt::UTC);
        QByteArray out = "[";
        for (int i = 0; i < kRecords; ++i) {
            const QDateTime from = start.addMSecs(qint64(i) * 61'500);
            const QDateTime to = from.addMSecs(30'000 + rng.bounded(30'000));
            if (i > 0)
                out += ',';
            out += "{\"id\":\"" + uuid(rng) + "\",\"appName\":\"Google Chrome\",\"url\":\"https://docs.example.com/d/"
                + QByteArray::number(rng.bounded(5000)) + "\",\"domain\":\"docs.example.com\",\"title\":\"보고서 "
                + QByteArray::number(i)
                + "\",\"startTime\":\"" + from.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")).toUtf8()
                + "\",\"endTime\":\"" + to.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")).toUtf8()
                + "\",\"duration\":" + QByteArray::number(from.msecsTo(to) / 1000.0)
                + ",\"isFiltered\":" + (i % 7 ? "false" : "true") + ",\"taskId\":\"" + uuid(rng)
                + "\",\"linkSource\":\"activeTask\"}";
        }
        return out + "]";
    }();
    return all;
}

void BM_BareParse(benchmark::State& state)
{
    const QByteArray& bytes = body();
    const double faults = BenchTimes::threadPageFaults();
    for (auto _ : state) {
        QJsonDocument document = QJsonDocument::fromJson(bytes);
        benchmark::DoNotOptimize(document);
    }
    state.counters["page_faults"] = (BenchTimes::threadPageFaults() - faults) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * kRecords);
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_BareParse)->Unit(benchmark::kMillisecond);

// What ApiService::getActivitySessions() does with the answer's body.
void BM_DecodeSessions(benchmark::State& state)
{
    const QByteArray& bytes = body();
    const double faults = BenchTimes::threadPageFaults();
    for (auto _ : state) {
        QString error;
        auto sessions = Api::decodeArray<Api::ActivitySessionPayload>(bytes, &error);
        if (!sessions || sessions->size() != kRecords)
            state.SkipWithError("decoding failed");
        benchmark::DoNotOptimize(sessions);
    }
    state.counters["page_faults"] = (BenchTimes::threadPageFaults() - faults) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * kRecords);
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_DecodeSessions)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
