// One account's Workspace sync (100 events, 25 messages) into a store
// holding 100k e-mail and 50k web calendar rows, against a stand-in for
// Google that answers at once from a thread of its own; beside the floor:
// the same 27 requests by a bare QNetworkAccessManager and the same rows by
// prepared inserts in one transaction. Runs inside scripts/headless-session,
// whose keyring holds the account.
#include "TavikApp/Models/EmailMessageModel.h"
#include "TavikApp/Models/TavikAppContainer.h"
#include "TavikApp/Models/WebCalendarEventModel.h"
#include "TavikApp/Services/Workspace/GoogleWorkspaceSyncService.h"
#include "TavikAppCore/Support/Clock.h"
#include "TavikAppCore/Support/IsoDate.h"
#include "TavikAppCore/Support/UuidText.h"
#include "support/TestBackend.h"
#include "support/WorkspacePulls.h"

#include <QCoreApplication>
#include <QCoro/QCoroNetworkReply>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <ctime>

using namespace Qt::StringLiterals;
using namespace WorkspacePulls;

namespace {

constexpr int kEmailRows = 100'000;
constexpr int kCalendarRows = 50'000;
constexpr int kMessages = 25;
constexpr int kEvents = 100;

class FixedClock : public Clock
{
public:
    QDateTime currentDateTimeUtc() const override { return WorkspacePulls::now; }
};

QJsonArray events()
{
    QJsonArray items;
    for (int i = 0; i < kEvents; ++i) {
        const QDateTime start = now.addSecs(qint64(i - 20) * 3600);
        items.append(QJsonObject{
            {"id", u"evt"_s + QString::number(i)},
            {"summary", u"주간 회의 "_s + QString::number(i)},
            {"htmlLink", u"https://calendar.google.com/event?eid="_s + QString::number(i)},
            {"description", u"<p>안건</p>"_s.repeated(20)},
            {"start", QJsonObject{{"dateTime", IsoDate::formatWholeSeconds(start)}}},
            {"end", QJsonObject{{"dateTime", IsoDate::formatWholeSeconds(start.addSecs(1800))}}},
            {"attendees",
             QJsonArray{QJsonObject{{"email", u"a@example.com"_s}}, QJsonObject{{"email", u"b@example.com"_s}}}}});
    }
    return items;
}

QString messageId(int i)
{
    return u"18e1f"_s + QString::number(i);
}

// The store of a year of use, written once through the store layer.
bool seed(RecordStore& store)
{
    RecordContext context(store);
    const QDateTime start(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    for (int i = 0; i < kEmailRows; ++i) {
        context.insert(EmailMessageModel::make(u"gmail:old@example.com:"_s + QString::number(i), u"t"_s,
                                               u"Subject "_s + QString::number(i), u"snippet"_s.repeated(10),
                                               u"x@example.com"_s, {u"a@example.com"_s}, start.addSecs(i * 300),
                                               EmailDirection::inbound, std::nullopt));
        if (i % 10'000 == 9'999 && !context.save())
            return false;
    }
    for (int i = 0; i < kCalendarRows; ++i) {
        const QDateTime at = start.addSecs(i * 600);
        context.insert(WebCalendarEventModel::make(u"google-api:old@example.com:"_s + QString::number(i), u"Event"_s,
                                                   at, at.addSecs(1800), u"Google Calendar"_s, {}, std::nullopt, false,
                                                   std::nullopt, std::nullopt, std::nullopt, std::nullopt));
        if (i % 10'000 == 9'999 && !context.save())
            return false;
    }
    return context.save();
}

struct Fixture
{
    QTemporaryDir dir;
    QThread serverThread;
    QObject* serverAnchor = nullptr;
    TestBackend* google = nullptr;
    QUrl origin;
    QNetworkAccessManager network;
    std::unique_ptr<RecordStore> store;
    std::unique_ptr<GoogleWorkspaceSyncService> service;
    QSqlDatabase floorDb;
    QList<QUrl> urls;
    int round = 0;
    QString error;

    Fixture()
    {
        Clock::setInstance(std::make_shared<const FixedClock>());
        serverThread.start();
        serverAnchor = new QObject;
        serverAnchor->moveToThread(&serverThread);
        QMetaObject::invokeMethod(
            serverAnchor,
            [this] {
                google = new TestBackend;
                google->setAnswer("GET", calendarPath, {.body = calendarItems(events())});
                QStringList ids;
                for (int i = 0; i < kMessages; ++i) {
                    ids.append(messageId(i));
                    google->setAnswer(
                        "GET", gmailDetailPath(messageId(i)),
                        {.body = json(gmailMessage(
                             messageId(i),
                             {{u"Subject"_s, u"제목"_s}, {u"From"_s, u"Kim <k@x>"_s}, {u"To"_s, u"a@x, b@x"_s}}))});
                }
                google->setAnswer("GET", gmailListPath, {.body = gmailList(ids)});
                origin = google->originUrl();
            },
            Qt::BlockingQueuedConnection);

        std::fputs("writing 100k e-mail and 50k calendar rows...\n", stderr);
        const QString path = dir.filePath(u"default.store"_s);
        store =
            TavikAppContainer::build(path, [](const QString& line) { std::fprintf(stderr, "%s\n", qPrintable(line)); });
        if (!store || !seed(*store)) {
            error = u"the store could not be written"_s;
            return;
        }
        service = std::make_unique<GoogleWorkspaceSyncService>(&network, options(*google));
        urls = {service->buildCalendarEventsURL(), service->buildGmailListURL()};
        for (int i = 0; i < kMessages; ++i)
            urls.append(service->buildGmailDetailURL(messageId(i)));

        floorDb = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"floor"_s);
        floorDb.setDatabaseName(path);
        if (!floorDb.open())
            error = floorDb.lastError().text();
    }

    ~Fixture()
    {
        service.reset();
        QMetaObject::invokeMethod(
            serverAnchor, [this] { delete google; }, Qt::BlockingQueuedConnection);
        serverAnchor->deleteLater();
        serverThread.quit();
        serverThread.wait();
    }

    // A new account for each round, so that every sync creates its 125 rows.
    QString nextAccount()
    {
        const QString email = u"bench"_s + QString::number(++round) + u"@example.com"_s;
        GoogleStoredToken token;
        token.accessToken = u"ya29.bench"_s;
        token.refreshToken = u"1//bench"_s;
        token.accountEmail = email;
        token.expiresAtUtc = now.addSecs(3600);
        GoogleStoredTokenStore tokens;
        tokens.upsert(token);
        QCoro::waitFor(service->saveTokenStore(tokens));
        return email;
    }

    qint64 sync()
    {
        RecordContext context(*store);
        const GoogleWorkspaceSyncResult result = QCoro::waitFor(service->sync(&context));
        return result.emailCount + result.calendarEventCount;
    }

    static QCoro::Task<qint64> fetchAll(QNetworkAccessManager* network, QList<QUrl> urls)
    {
        qint64 bytes = 0;
        for (const QUrl& url : urls) {
            QNetworkRequest request(url);
            request.setRawHeader("Authorization", "Bearer ya29.bench");
            QNetworkReply* reply = network->get(request);
            co_await reply;
            bytes += reply->readAll().size();
            reply->deleteLater();
        }
        co_return bytes;
    }

    // The rows ready for SQL, as the sync would write them.
    struct FloorRows
    {
        QList<QVariantList> emails, events;
    };

    FloorRows floorRows() const
    {
        FloorRows rows;
        const QString stamp = IsoDate::format(now);
        for (int i = 0; i < kMessages; ++i)
            rows.emails.append({UuidText::format(QUuid::createUuid()),
                                u"gmail:floor"_s + QString::number(round) + u':' + messageId(i), u"T"_s, u"제목"_s,
                                u"snippet"_s, u"Kim <k@x>"_s, u"a@x\nb@x"_s, stamp, u"inbound"_s,
                                u"https://mail.google.com/mail/u/x/#inbox/T"_s, QVariant(), 0, QVariant()});
        for (int i = 0; i < kEvents; ++i)
            rows.events.append({u"google-api:floor"_s + QString::number(round) + u':' + QString::number(i),
                                UuidText::format(QUuid::createUuid()), u"주간 회의"_s, stamp, stamp, QVariant(),
                                u"<p>안건</p>"_s.repeated(20), u"Google Calendar (x)"_s,
                                u"a@example.com\nb@example.com"_s, u"https://calendar.google.com/event"_s, QVariant(),
                                0, QVariant(), stamp});
        return rows;
    }

    qint64 floor(const FloorRows& rows)
    {
        qint64 bytes = QCoro::waitFor(fetchAll(&network, urls));
        QSqlQuery begin(floorDb);
        begin.exec(u"BEGIN IMMEDIATE"_s);
        QSqlQuery email(floorDb);
        email.prepare(u"INSERT INTO EmailMessageModel (id, messageId, threadId, subject, snippet, \"from\", "
                      u"participantsBlob, receivedAt, directionRaw, url, taskId, taskAutoGenerated, lastAnalyzedAt) "
                      u"VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)"_s);
        for (const QVariantList& row : rows.emails) {
            for (const QVariant& value : row)
                email.addBindValue(value);
            if (!email.exec())
                error = email.lastError().text();
        }
        QSqlQuery event(floorDb);
        event.prepare(u"INSERT INTO WebCalendarEventModel (sourceKey, id, title, startDate, endDate, location, notes, "
                      u"calendarName, participantsBlob, url, meetLink, isAllDay, status, capturedAt) "
                      u"VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)"_s);
        for (const QVariantList& row : rows.events) {
            for (const QVariant& value : row)
                event.addBindValue(value);
            if (!event.exec())
                error = event.lastError().text();
        }
        QSqlQuery(floorDb).exec(u"COMMIT"_s);
        return bytes;
    }
};

Fixture* fixture = nullptr;

qint64 threadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// The main loop's heartbeat every 10 ms while it lives: the longest it came
// late (wall time) and the most thread CPU spent between two beats.
class Heartbeat
{
public:
    Heartbeat()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { beat(); });
        m_sinceBeat.start();
        m_lastCpu = threadCpuNs();
        m_timer.start();
    }
    void beat()
    {
        const qint64 cpu = threadCpuNs();
        lateMs = std::max(lateMs, double(m_sinceBeat.nsecsElapsed()) / 1e6 - 10.0);
        busyMs = std::max(busyMs, double(cpu - m_lastCpu) / 1e6);
        m_lastCpu = cpu;
        m_sinceBeat.restart();
    }

    double lateMs = 0;
    double busyMs = 0;

private:
    QTimer m_timer;
    QElapsedTimer m_sinceBeat;
    qint64 m_lastCpu = 0;
};

void BM_Sync(benchmark::State& state)
{
    double late = 0, busy = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fixture->nextAccount();
        state.ResumeTiming();
        Heartbeat heartbeat;
        benchmark::DoNotOptimize(fixture->sync());
        heartbeat.beat();
        late = std::max(late, heartbeat.lateMs);
        busy = std::max(busy, heartbeat.busyMs);
    }
    state.counters["main_late_ms"] = late;
    state.counters["main_busy_ms"] = busy;
}

void BM_Floor(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        ++fixture->round;
        const Fixture::FloorRows rows = fixture->floorRows();
        state.ResumeTiming();
        benchmark::DoNotOptimize(fixture->floor(rows));
    }
}

// Both in turn, so the shared machine's load falls on each alike.
void BM_Ratio(benchmark::State& state)
{
    using Steady = std::chrono::steady_clock;
    std::chrono::nanoseconds floorTime{0}, syncTime{0};
    double late = 0, busy = 0;
    for (auto _ : state) {
        fixture->nextAccount();
        const Fixture::FloorRows rows = fixture->floorRows();
        const auto t0 = Steady::now();
        benchmark::DoNotOptimize(fixture->floor(rows));
        const auto t1 = Steady::now();
        Heartbeat heartbeat;
        benchmark::DoNotOptimize(fixture->sync());
        heartbeat.beat();
        const auto t2 = Steady::now();
        floorTime += t1 - t0;
        syncTime += t2 - t1;
        late = std::max(late, heartbeat.lateMs);
        busy = std::max(busy, heartbeat.busyMs);
    }
    state.counters["sync_over_floor"] = double(syncTime.count()) / double(floorTime.count());
    state.counters["main_late_ms"] = late;
    state.counters["main_busy_ms"] = busy;
}

} // namespace

BENCHMARK(BM_Floor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Sync)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Ratio)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("SESSION_HOME")) {
        std::fputs("bench_workspace_sync stores an account in the keyring: run it under scripts/headless-session\n",
                   stderr);
        return 1;
    }
    // User defaults and the log service's uploads stay out of the real home and off the network.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(config.path()));
    qputenv("TZ", "Asia/Seoul");
    qputenv("TAVIK_APP_API_BASE_URL", "http://127.0.0.1:9/api");
    qputenv("TAVIK_APP_GOOGLE_OAUTH_CLIENT_ID", "1234-abc.apps.googleusercontent.com");
    qputenv("TAVIK_APP_GOOGLE_OAUTH_CLIENT_SECRET", "GOCSPX-bench");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    {
        Fixture f;
        if (!f.error.isEmpty()) {
            std::fprintf(stderr, "setup failed: %s\n", qPrintable(f.error));
            return 1;
        }
        fixture = &f;
        benchmark::RunSpecifiedBenchmarks();
        fixture = nullptr;
        if (!f.error.isEmpty())
            std::fprintf(stderr, "the floor failed: %s\n", qPrintable(f.error));
        QCoro::waitFor(f.service->disconnectAll());
    }
    benchmark::Shutdown();
    return 0;
}
