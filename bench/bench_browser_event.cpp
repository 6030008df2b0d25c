// Decoding cost of the strict browser-event decoder against a bare JSON parse
// of the same lines. Goal: at most 1.5x the bare parse.
#include "TavikAppCore/Models/BrowserEvent.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTemporaryFile>
#include <benchmark/benchmark.h>

namespace {

constexpr int kLines = 100000;

QByteArray eventLine(QRandomGenerator& rng, int i)
{
    const QByteArray ts = QDateTime(QDate(2026, 12, 15), QTime(9, 0), Qt::UTC)
                              .addMSecs(qint64(i) * 1500 + rng.bounded(1000))
                              .toString(i % 2 ? QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ") : QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"))
                              .toUtf8();
    const QByteArray head = "{\"timestamp\":\"" + ts + "\",";
    const QByteArray page = "\"url\":\"https://docs.example.com/d/" + QByteArray::number(rng.bounded(5000))
        + "/edit?tab=t." + QByteArray::number(i) + "\",\"title\":\"문서 제목 " + QByteArray::number(i)
        + "\",\"tabId\":" + QByteArray::number(rng.bounded(400)) + ",\"windowId\":" + QByteArray::number(rng.bounded(5));
    switch (i % 9) {
    case 0:
        return head + "\"type\":\"chatMessage\"," + page
            + ",\"chat\":{\"threadId\":\"spaces/AAA/threads/" + QByteArray::number(i % 300)
            + "\",\"roomName\":\"팀 채팅\",\"participants\":[\"김민수\",\"이지은\",\"Alex Kim\"],\"author\":\"김민수\","
              "\"messageText\":\"내일 회의 자료 공유 부탁드립니다 please review the draft\",\"messageTimestamp\":\""
            + ts + "\",\"url\":\"https://chat.example.com/room/AAA\"}}";
    case 1:
        return head + "\"type\":\"jiraIssue\"," + page + ",\"jira\":{\"key\":\"PROJ-" + QByteArray::number(i % 900)
            + "\",\"title\":\"로그인 오류 수정\",\"status\":\"In Progress\",\"assignee\":\"이지은\",\"issueType\":\"Bug\"}}";
    case 2:
        return head + "\"type\":\"emailMessage\"," + page + ",\"email\":{\"messageId\":\"m" + QByteArray::number(i)
            + "\",\"threadId\":\"t" + QByteArray::number(i % 500)
            + "\",\"subject\":\"주간 보고\",\"snippet\":\"이번 주 진행 상황을 정리했습니다\",\"from\":\"boss@example.com\","
              "\"to\":[\"me@example.com\"],\"receivedAt\":\""
            + ts + "\",\"direction\":\"inbound\"}}";
    case 3:
        return head + "\"type\":\"heartbeat\"}";
    case 4:
        return head + "\"type\":\"tabUpdated\"," + page + "}";
    case 5:
        return head + "\"type\":\"windowFocusChanged\"," + page + "}";
    case 6:
        return head + "\"type\":\"userIdle\"}";
    case 7:
        return head + "\"type\":\"userActive\"}";
    default:
        return head + "\"type\":\"tabActivated\"," + page + "}";
    }
}

// The lines are written to a file and read back, as the journal would be.
const QList<QByteArray>& lines()
{
    static const QList<QByteArray> all = [] {
        QRandomGenerator rng(42);
        QTemporaryFile file;
        if (!file.open())
            qFatal("cannot create the event file");
        for (int i = 0; i < kLines; ++i)
            file.write(eventLine(rng, i) + '\n');
        file.seek(0);
        QList<QByteArray> out;
        out.reserve(kLines);
        while (!file.atEnd())
            out.append(file.readLine().chopped(1));
        return out;
    }();
    return all;
}

void BM_BareParse(benchmark::State& state)
{
    const auto& all = lines();
    for (auto _ : state) {
        qsizetype objects = 0;
        for (const QByteArray& line : all)
            objects += QJsonDocument::fromJson(line).isObject();
        benchmark::DoNotOptimize(objects);
    }
    state.SetItemsProcessed(state.iterations() * all.size());
}

void BM_StrictDecode(benchmark::State& state)
{
    const auto& all = lines();
    for (auto _ : state) {
        qsizetype decoded = 0;
        for (const QByteArray& line : all)
            decoded += BrowserEvent::fromJsonLine(line).has_value();
        if (decoded != all.size())
            state.SkipWithError("a generated line did not decode");
        benchmark::DoNotOptimize(decoded);
    }
    state.SetItemsProcessed(state.iterations() * all.size());
}

} // namespace

BENCHMARK(BM_BareParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StrictDecode)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
