// The background pushes. Each takes its wire record at the call and queues
// one step on the chain of its record; a chain runs its steps one at a time
// from the event loop and goes away when it is empty. Steps catch and log
// their own failures, so a chain always goes on.
#include "CloudDataSyncService.h"

#include "TavikApp/Services/Diagnostics/VQLog.h"
#include "TavikApp/Models/ActivitySessionModel.h"
#include "TavikApp/Models/MemoModel.h"
#include "TavikApp/Models/SettingsModel.h"
#include "TavikApp/Models/TaskModel.h"
#include "TavikApp/Models/WorkPunchModel.h"
#include "TavikAppCore/Support/Json.h"
#include "TavikAppCore/Support/UuidText.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <deque>
#include <functional>
#include <map>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcSync, "tavik.sync", QtInfoMsg)

namespace {

using Step = std::function<QCoro::Task<void>()>;

// Waiting steps per record ("task:<id>", "settings", ...); a key is present
// while its chain runs. While the backend cannot be reached, tens of
// thousands of chains may wait at once: a tree, whose every insert costs
// alike (a hash table growing inside an intake slice held it 50-100 ms),
// and a list of steps, not a deque (whose first block alone is 512 bytes).
struct Chain
{
    QList<Step> steps;
    QPointer<ApiService> client; // of its latest step
};

std::map<QString, Chain>& chains()
{
    static std::map<QString, Chain> all;
    return all;
}

void chainEnded(const QString& key);

QCoro::Task<void> runChain(QString key)
{
    for (;;) {
        auto& waiting = chains()[key].steps;
        if (waiting.isEmpty())
            break;
        const Step step = waiting.takeFirst();
        try {
            co_await step();
        } catch (...) {
            // Steps catch their own failures; this keeps the chain going whatever comes.
            qCWarning(lcSync) << "a push of" << key << "ended with an unexpected failure";
        }
    }
    chains().erase(key);
    chainEnded(key);
}

// New chains start together from one zero-delay timer: a slice of the
// intake pushes each session it stored, and a call posted per chain ran
// them all back to back with whatever else was posted. A timer, not a posted
// call, so that timers that fell due meanwhile run first. A start costs
// about 0.1-0.2 ms (the request made and handed to the network), so a turn
// takes a few milliseconds of them and leaves the rest to the next.
constexpr qsizetype minStartsPerTurn = 8;
constexpr qint64 startsPerTurnNs = 5'000'000;
// Chains running at once. While the backend refuses, every request fails
// at once and its failure (the reply, the exception, the log line) costs
// the main thread as much as its start: the failures of all the chains
// started came back together in one turn of the event loop, beside the
// intake's slice. The network runs six requests to a host at a time, so
// more in flight only wait there. Once the chains are all running, starts
// wait until half have ended, so that a turn still starts many.
using CloudDataSyncService::maxRunningChains;

struct Starts
{
    QPointer<QTimer> timer; // the application's child
    std::deque<QString> keys;
    qsizetype turns = 0;
    // The chains running, with their clients. One whose client has gone
    // holds no place: a request whose network manager was deleted never ends.
    struct Running
    {
        QString key;
        QPointer<ApiService> client;
    };
    std::vector<Running> running;

    qsizetype placesTaken()
    {
        std::erase_if(running, [](const Running& r) { return !r.client; });
        return qsizetype(running.size());
    }
};

Starts& starts()
{
    static Starts all;
    return all;
}

void startWaitingChains()
{
    Starts& s = starts();
    ++s.turns;
    QElapsedTimer turn;
    turn.start();
    qsizetype taken = s.placesTaken();
    for (qsizetype n = 0;
         !s.keys.empty() && taken < maxRunningChains && (n < minStartsPerTurn || turn.nsecsElapsed() < startsPerTurnNs);
         ++n) {
        const QString key = std::move(s.keys.front());
        s.keys.pop_front();
        const auto chain = chains().find(key);
        s.running.push_back({key, chain == chains().end() ? nullptr : chain->second.client});
        runChain(key);
        taken = qsizetype(s.running.size());
    }
    if (!s.keys.empty() && taken < maxRunningChains)
        s.timer->start();
}

void chainEnded(const QString& key)
{
    Starts& s = starts();
    const auto it = std::find_if(s.running.begin(), s.running.end(), [&](const auto& r) { return r.key == key; });
    if (it != s.running.end())
        s.running.erase(it);
    if (!s.keys.empty() && s.placesTaken() <= maxRunningChains / 2 && s.timer && !s.timer->isActive())
        s.timer->start();
}

void enqueue(const QString& key, const QPointer<ApiService>& client, Step step)
{
    Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
    const bool idle = !chains().contains(key);
    Chain& chain = chains()[key];
    chain.steps.push_back(std::move(step));
    chain.client = client;
    if (!idle)
        return;
    // The caller's work on the main thread ends before the first step runs.
    Starts& s = starts();
    s.keys.push_back(key);
    if (!s.timer) {
        s.timer = new QTimer(QCoreApplication::instance());
        s.timer->setSingleShot(true);
        s.timer->setInterval(0);
        QObject::connect(s.timer, &QTimer::timeout, s.timer, &startWaitingChains);
    }
    if (!s.timer->isActive())
        s.timer->start();
}

QString recordKey(const char* kind, const QUuid& id)
{
    return QString::fromLatin1(kind) + u':' + UuidText::format(id);
}

void logFailure(const QString& operation, const QString& why)
{
    VQLog::write(u"CloudDataSyncService."_s + operation + u" failed: "_s + why);
}

enum class Outcome { done, notFound, failed };
// What a failure leaves: a line for every failure; a line for every failure
// but a 404, which is the server's answer that it lacks the record; no line.
enum class Report { everything, notFoundIsAnswer, nothing };

template <typename T>
QCoro::Task<void> discard(QCoro::Task<T> task)
{
    co_await std::move(task);
}

// One request of a step. `call` starts it; it is called once.
template <typename Call>
QCoro::Task<Outcome> attempt(QString operation, Report report, Call call)
{
    QString why;
    try {
        co_await call();
        co_return Outcome::done;
    } catch (const HttpFailure& failure) {
        const std::optional<HttpFailure::Status> status = failure.httpStatus();
        if (status && status->code == 404 && report == Report::notFoundIsAnswer)
            co_return Outcome::notFound;
        why = failure.description();
    } catch (const Json::EncodeError& failure) { // a record that cannot be encoded
        why = failure.description();
    }
    if (report != Report::nothing)
        logFailure(operation, why);
    co_return Outcome::failed;
}

// The steps take everything by value; the client may be gone by their turn.
// Lambdas are named before an await (see docs/architecture.md, Coroutines).

// A replace that the server answers 404 for becomes a create of the same
// record, whose failure leaves no line.
template <typename Payload, typename Replace, typename Create>
QCoro::Task<void> sendReplace(QPointer<ApiService> api, QString operation, Payload payload, Replace replace,
                              Create create)
{
    if (!api)
        co_return;
    const auto first = [&] { return replace(*api, payload); };
    const Outcome outcome = co_await attempt(operation, Report::notFoundIsAnswer, first);
    if (outcome != Outcome::notFound || !api)
        co_return;
    const auto second = [&] { return discard(create(*api, payload)); };
    co_await attempt(operation, Report::nothing, second);
}

template <typename Call>
QCoro::Task<void> sendOnce(QPointer<ApiService> api, QString operation, Report report, Call call)
{
    if (!api)
        co_return;
    const auto start = [&] { return call(*api); };
    co_await attempt(operation, report, start);
}

void replaceTask(const Api::TaskPayload& payload, ApiService& api)
{
    const QPointer<ApiService> client(&api);
    enqueue(recordKey("task", payload.id), client, [client, payload] {
        return sendReplace(
            client, u"pushTask"_s, payload,
            [](ApiService& a, const Api::TaskPayload& t) { return a.updateTask(t.id, t); },
            [](ApiService& a, const Api::TaskPayload& t) { return a.createTask(t); });
    });
}

void replaceMemo(const Api::MemoPayload& payload, ApiService& api)
{
    const QPointer<ApiService> client(&api);
    enqueue(recordKey("memo", payload.id), client, [client, payload] {
        return sendReplace(
            client, u"pushMemo"_s, payload,
            [](ApiService& a, const Api::MemoPayload& m) { return a.updateMemo(m.id, m); },
            [](ApiService& a, const Api::MemoPayload& m) { return a.createMemo(m); });
    });
}

// Queues one request on the chain `key`.
template <typename Call>
void once(const QString& key, ApiService& api, QString operation, Report report, Call call)
{
    const QPointer<ApiService> client(&api);
    enqueue(key, client, [client, operation, report, call] { return sendOnce(client, operation, report, call); });
}

} // namespace

namespace CloudDataSyncService {

void pushTask(const TaskModel& task, ApiService& api)
{
    replaceTask(Api::fromModel(task), api);
}

void createTask(const TaskModel& task, ApiService& api)
{
    const Api::TaskPayload payload = Api::fromModel(task);
    once(recordKey("task", payload.id), api, u"createTask"_s, Report::everything,
         [payload](ApiService& a) { return discard(a.createTask(payload)); });
}

void deleteTask(const QUuid& id, ApiService& api)
{
    once(recordKey("task", id), api, u"deleteTask"_s, Report::notFoundIsAnswer,
         [id](ApiService& a) { return a.deleteTask(id); });
}

void pushMemo(const MemoModel& memo, ApiService& api)
{
    replaceMemo(Api::fromModel(memo), api);
}

void createMemo(const MemoModel& memo, ApiService& api)
{
    const Api::MemoPayload payload = Api::fromModel(memo);
    once(recordKey("memo", payload.id), api, u"createMemo"_s, Report::everything,
         [payload](ApiService& a) { return discard(a.createMemo(payload)); });
}

void deleteMemo(const QUuid& id, ApiService& api)
{
    once(recordKey("memo", id), api, u"deleteMemo"_s, Report::notFoundIsAnswer,
         [id](ApiService& a) { return a.deleteMemo(id); });
}

void pushSettings(const SettingsModel& settings, ApiService& api)
{
    const Api::SettingsPayload payload = Api::fromModel(settings);
    // There is one settings record, so one chain.
    once(u"settings"_s, api, u"pushSettings"_s, Report::everything,
         [payload](ApiService& a) { return a.updateSettings(payload); });
}

void createActivitySession(const ActivitySessionModel& session, ApiService& api)
{
    const Api::ActivitySessionPayload payload = Api::fromModel(session);
    once(recordKey("session", payload.id), api, u"createActivitySession"_s, Report::everything,
         [payload](ApiService& a) { return discard(a.createActivitySession(payload)); });
}

// Both rows of a punch share its chain, so the "out" row never overtakes the "in" row.
void createPunchIn(const WorkPunchModel& punch, ApiService& api)
{
    const Api::WorkPunchPayload row = Api::punchInRow(punch);
    once(recordKey("punch", punch.id()), api, u"createPunchIn"_s, Report::everything,
         [row](ApiService& a) { return discard(a.createWorkPunch(row)); });
}

void createPunchOut(const WorkPunchModel& punch, ApiService& api)
{
    const auto row = Api::punchOutRow(punch);
    if (!row)
        return;
    once(recordKey("punch", punch.id()), api, u"createPunchOut"_s, Report::everything,
         [row = *row](ApiService& a) { return discard(a.createWorkPunch(row)); });
}

bool pushesPending()
{
    return !chains().empty();
}

qsizetype Testing::startTurns()
{
    return starts().turns;
}

qsizetype Testing::chainsStarted()
{
    return qsizetype(starts().running.size());
}

} // namespace CloudDataSyncService
