// The background pushes. Each takes its wire record at the call and queues
// one step on the chain of its record; a chain runs its steps one at a time
// from the event loop and goes away when it is empty. Steps catch and log
// their own failures, so a chain always goes on. While a client's backend
// cannot be reached, its pushes fail without a request (below).
#include "CloudDataSyncService.h"

#include "TavikApp/Services/Diagnostics/VQLog.h"
#include "TavikApp/Models/ActivitySessionModel.h"
#include "TavikApp/Models/MemoModel.h"
#include "TavikApp/Models/SettingsModel.h"
#include "TavikApp/Models/TaskModel.h"
#include "TavikApp/Models/WorkPunchModel.h"
#include "TavikAppCore/Support/Clock.h"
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

// One push's request(s), with what names it in its line.
struct Step
{
    QPointer<ApiService> client;
    QString operation;
    std::function<QCoro::Task<void>()> send;
};

// Waiting steps per record ("task:<id>", "settings", ...); a key is present
// while its chain waits or runs. Thousands of chains may wait at once (a
// flood while the backend is slow): a tree, whose every insert costs alike
// (a hash table growing inside an intake slice held it 50-100 ms), and a
// list of steps, not a deque (whose first block alone is 512 bytes).
struct Chain
{
    QList<Step> steps;
    QPointer<ApiService> client; // of its latest step
    bool started = false;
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
            co_await step.send();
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
        if (chain == chains().end())
            continue;
        chain->second.started = true;
        s.running.push_back({key, chain->second.client});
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

void enqueue(const QString& key, Step step)
{
    Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
    const bool idle = !chains().contains(key);
    Chain& chain = chains()[key];
    chain.client = step.client;
    chain.steps.push_back(std::move(step));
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

// A client whose last request found no backend (no connection, no answer):
// each push is tried once, and while the backend stays away a request would
// only fail as the last did. So, until one of the client's requests is
// answered, its pushes fail at the call with their line, without a request
// and holding nothing, and those waiting fail the same way. A second after
// that failure the next push tries the backend again, and the pushes after
// it go out as usual until one finds the backend away again. A flood made
// offline then costs neither memory nor requests on the main thread.
constexpr qint64 retryAfterMs = 1000;

struct Unreachable
{
    QPointer<ApiService> client;
    QString why;         // the failure that found the backend away
    QDateTime retryAt;   // the next push from then on tries again
    bool trying = false; // a push is trying again
};

std::vector<Unreachable>& unreachable()
{
    static std::vector<Unreachable> all;
    return all;
}

Unreachable* unreachableOf(const ApiService* client)
{
    auto& all = unreachable();
    std::erase_if(all, [](const Unreachable& u) { return !u.client; });
    const auto it = std::find_if(all.begin(), all.end(), [&](const Unreachable& u) { return u.client == client; });
    return it == all.end() ? nullptr : &*it;
}

QString notSent(const QString& why)
{
    return u"not sent while the backend cannot be reached ("_s + why + u')';
}

// Whether a push of `client` may go out now; if not, its line is written.
bool mayPush(ApiService& client, const QString& operation)
{
    Unreachable* away = unreachableOf(&client);
    if (!away || away->trying)
        return true;
    if (Clock::now() >= away->retryAt) {
        away->trying = true;
        return true;
    }
    logFailure(operation, notSent(away->why));
    return false;
}

// The waiting steps of `client` fail without a request; chains left empty
// that have not started go.
void failWaiting(const ApiService* client, const QString& why)
{
    auto& all = chains();
    for (auto it = all.begin(); it != all.end();) {
        QList<Step>& steps = it->second.steps;
        steps.removeIf([&](const Step& step) {
            if (step.client != client)
                return false;
            logFailure(step.operation, notSent(why));
            return true;
        });
        if (steps.isEmpty() && !it->second.started)
            it = all.erase(it);
        else
            ++it;
    }
    std::erase_if(starts().keys, [&](const QString& key) { return !all.contains(key); });
}

// A transport failure before any answer: the backend is not there. Not a
// cancelled request, which is the client's own doing.
bool foundNoBackend(const HttpFailure& failure)
{
    const auto* transport = dynamic_cast<const HttpTransportError*>(&failure);
    return transport && !transport->status() && transport->code() != QNetworkReply::OperationCanceledError;
}

void backendAnswered(const ApiService* client)
{
    std::erase_if(unreachable(), [&](const Unreachable& u) { return !u.client || u.client == client; });
}

void backendAway(ApiService* client, const QString& why)
{
    Unreachable* away = unreachableOf(client);
    if (!away) {
        unreachable().push_back({.client = client});
        away = &unreachable().back();
    }
    away->why = why;
    away->retryAt = Clock::now().addMSecs(retryAfterMs);
    away->trying = false;
    failWaiting(client, why);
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
QCoro::Task<Outcome> attempt(QPointer<ApiService> client, QString operation, Report report, Call call)
{
    QString why;
    bool away = false;
    try {
        co_await call();
        backendAnswered(client);
        co_return Outcome::done;
    } catch (const HttpFailure& failure) {
        why = failure.description();
        away = foundNoBackend(failure);
        if (!away)
            backendAnswered(client);
        const std::optional<HttpFailure::Status> status = failure.httpStatus();
        if (status && status->code == 404 && report == Report::notFoundIsAnswer)
            co_return Outcome::notFound;
    } catch (const Json::EncodeError& failure) { // a record that cannot be encoded
        why = failure.description();
    }
    if (report != Report::nothing)
        logFailure(operation, why);
    if (away && client)
        backendAway(client, why);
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
    const Outcome outcome = co_await attempt(api, operation, Report::notFoundIsAnswer, first);
    if (outcome != Outcome::notFound || !api)
        co_return;
    const auto second = [&] { return discard(create(*api, payload)); };
    co_await attempt(api, operation, Report::nothing, second);
}

template <typename Call>
QCoro::Task<void> sendOnce(QPointer<ApiService> api, QString operation, Report report, Call call)
{
    if (!api)
        co_return;
    const auto start = [&] { return call(*api); };
    co_await attempt(api, operation, report, start);
}

// Queues a replace on the chain of its record.
template <typename Payload, typename Update, typename Create>
void replace(const char* kind, const QString& operation, const Payload& payload, ApiService& api, Update update,
             Create create)
{
    const QPointer<ApiService> client(&api);
    enqueue(recordKey(kind, payload.id), {client, operation, [client, operation, payload, update, create] {
                                              return sendReplace(client, operation, payload, update, create);
                                          }});
}

// Queues one request on the chain `key`.
template <typename Call>
void once(const QString& key, ApiService& api, QString operation, Report report, Call call)
{
    const QPointer<ApiService> client(&api);
    enqueue(key, {client, operation, [client, operation, report, call] {
                      return sendOnce(client, operation, report, call);
                  }});
}

} // namespace

namespace CloudDataSyncService {

// Each push asks first whether its backend is there, so that one made while
// it is not builds nothing.

void pushTask(const TaskModel& task, ApiService& api)
{
    const QString operation = u"pushTask"_s;
    if (mayPush(api, operation))
        replace(
            "task", operation, Api::fromModel(task), api,
            [](ApiService& a, const Api::TaskPayload& t) { return a.updateTask(t.id, t); },
            [](ApiService& a, const Api::TaskPayload& t) { return a.createTask(t); });
}

void createTask(const TaskModel& task, ApiService& api)
{
    const QString operation = u"createTask"_s;
    if (!mayPush(api, operation))
        return;
    const Api::TaskPayload payload = Api::fromModel(task);
    once(recordKey("task", payload.id), api, operation, Report::everything,
         [payload](ApiService& a) { return discard(a.createTask(payload)); });
}

void deleteTask(const QUuid& id, ApiService& api)
{
    const QString operation = u"deleteTask"_s;
    if (mayPush(api, operation))
        once(recordKey("task", id), api, operation, Report::notFoundIsAnswer,
             [id](ApiService& a) { return a.deleteTask(id); });
}

void pushMemo(const MemoModel& memo, ApiService& api)
{
    const QString operation = u"pushMemo"_s;
    if (mayPush(api, operation))
        replace(
            "memo", operation, Api::fromModel(memo), api,
            [](ApiService& a, const Api::MemoPayload& m) { return a.updateMemo(m.id, m); },
            [](ApiService& a, const Api::MemoPayload& m) { return a.createMemo(m); });
}

void createMemo(const MemoModel& memo, ApiService& api)
{
    const QString operation = u"createMemo"_s;
    if (!mayPush(api, operation))
        return;
    const Api::MemoPayload payload = Api::fromModel(memo);
    once(recordKey("memo", payload.id), api, operation, Report::everything,
         [payload](ApiService& a) { return discard(a.createMemo(payload)); });
}

void deleteMemo(const QUuid& id, ApiService& api)
{
    const QString operation = u"deleteMemo"_s;
    if (mayPush(api, operation))
        once(recordKey("memo", id), api, operation, Report::notFoundIsAnswer,
             [id](ApiService& a) { return a.deleteMemo(id); });
}

void pushSettings(const SettingsModel& settings, ApiService& api)
{
    const QString operation = u"pushSettings"_s;
    if (!mayPush(api, operation))
        return;
    const Api::SettingsPayload payload = Api::fromModel(settings);
    // There is one settings record, so one chain.
    once(u"settings"_s, api, operation, Report::everything,
         [payload](ApiService& a) { return a.updateSettings(payload); });
}

void createActivitySession(const ActivitySessionModel& session, ApiService& api)
{
    const QString operation = u"createActivitySession"_s;
    if (!mayPush(api, operation))
        return;
    const Api::ActivitySessionPayload payload = Api::fromModel(session);
    once(recordKey("session", payload.id), api, operation, Report::everything,
         [payload](ApiService& a) { return discard(a.createActivitySession(payload)); });
}

void pushActivitySession(const ActivitySessionModel& session, ApiService& api)
{
    const QString operation = u"pushActivitySession"_s;
    if (mayPush(api, operation))
        replace(
            "session", operation, Api::fromModel(session), api,
            [](ApiService& a, const Api::ActivitySessionPayload& s) { return a.updateActivitySession(s.id, s); },
            [](ApiService& a, const Api::ActivitySessionPayload& s) { return a.createActivitySession(s); });
}

void deleteActivitySession(const QUuid& id, ApiService& api)
{
    const QString operation = u"deleteActivitySession"_s;
    if (mayPush(api, operation))
        once(recordKey("session", id), api, operation, Report::notFoundIsAnswer,
             [id](ApiService& a) { return a.deleteActivitySession(id); });
}

// Both rows of a punch share its chain, so the "out" row never overtakes the "in" row.
void createPunchIn(const WorkPunchModel& punch, ApiService& api)
{
    const QString operation = u"createPunchIn"_s;
    if (!mayPush(api, operation))
        return;
    const Api::WorkPunchPayload row = Api::punchInRow(punch);
    once(recordKey("punch", punch.id()), api, operation, Report::everything,
         [row](ApiService& a) { return discard(a.createWorkPunch(row)); });
}

void createPunchOut(const WorkPunchModel& punch, ApiService& api)
{
    const QString operation = u"createPunchOut"_s;
    if (!punch.punchOutAt() || !mayPush(api, operation))
        return;
    const Api::WorkPunchPayload row = *Api::punchOutRow(punch);
    once(recordKey("punch", punch.id()), api, operation, Report::everything,
         [row](ApiService& a) { return discard(a.createWorkPunch(row)); });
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
