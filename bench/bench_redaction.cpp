// SecretRedaction::redact over the texts the log service sees: every record's
// source, message and detail pass it when the record is made; and
// SecretRedaction::redactAddress over the pages the intake stores.
#include "TavikAppCore/Support/SecretRedaction.h"

#include <QString>
#include <QStringList>
#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

// Lines without any mark of a secret: the pre-check alone.
const QStringList& plainLines()
{
    static const QStringList lines = {
        u"socket got 412 bytes"_s,
        u"AppState.start() socket server started"_s,
        u"서버 진단 로그 수집이 시작되었습니다."_s,
        u"Saved 3 tasks, 2 sessions and 1 punch"_s,
    };
    return lines;
}

// The intake's per-event lines and other texts with "name=value" pairs.
const QStringList& pairLines()
{
    static const QStringList lines = {
        u"event=page_visit url=https://docs.example.com"_s,
        u"  emitted=1 sessions"_s,
        u"  persist session domain=docs.example.com dur=42.5 task=8C2B44E1-3F7A-4D0E-9F6B-2A1C5D7E9B10"_s,
        u"jira comment captured key=PROJ-142 mine=true"_s,
        u"pushTask failed: HTTP 500 at 10:30 for https://api.example.com/api/tasks?page=2"_s,
    };
    return lines;
}

// An error answer's body as the backend client files it (about 2 KB of JSON).
QString errorBody()
{
    QString body = u"{\"type\":\"https://tools.ietf.org/html/rfc7231#section-6.5.1\",\"title\":\"Bad Request\","_s
                   u"\"status\":400,\"traceId\":\"00-4bf92f3577b34da6a3ce929d0e0e4736-00f067aa0ba902b7-00\","_s
                   u"\"errors\":{"_s;
    for (int i = 0; i < 24; ++i)
        body += u"\"field%1\":[\"The field%1 field is required.\",\"It must be at most 200 characters.\"],"_s.arg(i);
    body += u"\"last\":[\"done\"]}}"_s;
    return body;
}

void run(benchmark::State& state, const QStringList& texts, QString (*redact)(const QString&) = SecretRedaction::redact)
{
    qsizetype kept = 0;
    for (auto _ : state) {
        for (const QString& text : texts)
            kept += redact(text).size();
    }
    benchmark::DoNotOptimize(kept);
    state.SetItemsProcessed(state.iterations() * texts.size());
}

void BM_RedactPlain(benchmark::State& state)
{
    run(state, plainLines());
}

void BM_RedactPairs(benchmark::State& state)
{
    run(state, pairLines());
}

void BM_RedactErrorBody(benchmark::State& state)
{
    run(state, {errorBody()});
}

// Page addresses as the intake stores them (SecretRedaction::redactAddress,
// once per stored session): the bench intake's page, a page without a query,
// an OAuth answer and a sign-in page with the address it returns to.
const QStringList& addresses()
{
    static const QStringList list = {
        u"https://site12.example.com/workspace/projects/4711/documents/view?tab=overview&section=3"
        u"&utm_source=internal&utm_medium=browser"_s,
        u"https://docs.example.com/document/d/1AbCdEfGhIjKlMnOpQrStUvWxYz/edit"_s,
        u"http://127.0.0.1:53682/oauth2redirect/?state=Zk3Jq9Lm2Np8&code=4/0AX4XfWh7Ab-cD_eF9gHiJ&scope=email"_s,
        u"https://accounts.example.com/signin?continue=https%3A%2F%2Fwiki.example.com%2Fpages%3FspaceKey%3DDEV"
        u"%26pageId%3D42&hl=ko&flowName=GlifWebSignIn"_s,
    };
    return list;
}

void BM_RedactAddress(benchmark::State& state)
{
    run(state, addresses(), SecretRedaction::redactAddress);
}

BENCHMARK(BM_RedactPlain);
BENCHMARK(BM_RedactPairs);
BENCHMARK(BM_RedactErrorBody);
BENCHMARK(BM_RedactAddress);

} // namespace

BENCHMARK_MAIN();
