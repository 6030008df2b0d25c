#pragma once

#include "support/BackendFixtures.h"
#include "support/FakeClock.h"
#include "support/FakeScheduler.h"
#include "support/LogLines.h"
#include "support/Settle.h"
#include "support/StoreFixtures.h"
#include "support/TempHome.h"
#include "support/TestBackend.h"

#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Services/Api/ApiService.h"
#include "TavikApp/Services/Diagnostics/AppLogService.h"
#include "TavikApp/State/AppState.h"
#include "TavikAppCore/Services/WorkDay.h"
#include "TavikAppCore/Support/IsoDate.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTest>

// The central state on a store file of a temporary home, pushing to the test
// backend, under a fixed clock (10:00 UTC on 15 December 2026, UTC zone: the
// work day began at 06:00) and the test scheduler.
namespace StateTest {

using namespace Qt::StringLiterals;

// Free-text log lines stay queued: the log intake refuses. Once per process.
inline void refuseLogUploads()
{
    static TestBackend intake;
    intake.setRefusing(true);
    qputenv("TAVIK_APP_API_BASE_URL", intake.baseUrl().toEncoded());
}

inline QStringList logLines(const QString& startingWith = {})
{
    if (!TestWait::until([] { return !AppLogService::Testing::busy(); }))
        qWarning("the log service is still busy");
    return LogLines::messages(startingWith);
}

// Bounds small enough that a few hundred lines fill the socket's queue and
// take several slices.
inline IntakeLimits smallIntake()
{
    IntakeLimits limits;
    limits.socket.maxQueuedLines = 200;
    limits.maxLinesPerSlice = 20;
    return limits;
}

inline QDateTime at(int hour, int minute, int second = 0, int msec = 0)
{
    return QDateTime(QDate(2026, 12, 15), QTime(hour, minute, second, msec), Qt::UTC);
}

// One line of the host: a browser event as JSON, with `extra` members.
inline QByteArray eventLine(const QString& type, const QDateTime& when, const QString& url = {},
                            const QJsonObject& extra = {})
{
    QJsonObject event = extra;
    event.insert(u"type"_s, type);
    event.insert(u"timestamp"_s, IsoDate::format(when));
    if (!url.isEmpty())
        event.insert(u"url"_s, url);
    return QJsonDocument(event).toJson(QJsonDocument::Compact);
}

struct Fixture
{
    TempHome home;
    FakeClock clock{at(10, 0)};
    FakeScheduler scheduler{&clock};
    TestBackend backend;
    QNetworkAccessManager network;
    ApiService api{&network, backend.baseUrl(), ApiService::TokenSource{}};
    QString storePath = home.dataHome() + u"/state.store"_s;
    std::unique_ptr<RecordStore> store = openStore(storePath);
    AppState state;

    explicit Fixture(bool attached = true, IntakeLimits limits = {}) : state({.api = &api, .intakeLimits = limits})
    {
        WorkDay::resetConfiguration();
        backend.setDefaultAnswer({.body = "{}"});
        backend.setAnswer("POST", u"/api/activity-sessions"_s,
                          {.body = BackendFixtures::bytes(u"ActivitySessionPayload"_s)});
        backend.setAnswer("POST", u"/api/work-punches"_s, {.body = BackendFixtures::bytes(u"WorkPunchPayload"_s)});
        if (attached)
            state.attach(*store);
        logLines();
        AppLogService::Testing::clear();
    }

    ~Fixture()
    {
        // The pushes end before the backend goes.
        if (!Settle::pushes({&backend}))
            qWarning("pushes still under way");
        WorkDay::resetConfiguration();
    }

    RecordContext& context() { return *state.recordContext(); }

    // Rows of a table as a second process sees them.
    QString rows(const QString& table, const QString& where = {}) const { return count(storePath, table, where); }

    // The bodies of the requests to `path` ("/api/activity-sessions"), once
    // every push made so far has been answered.
    QList<QJsonObject> posted(const QString& path, qsizetype expected)
    {
        (void)TestWait::until([&] { return backend.requests(path).size() >= expected; });
        (void)Settle::pushes({&backend});
        QList<QJsonObject> out;
        for (const TestBackend::Request& request : backend.requests(path))
            out.append(request.json());
        return out;
    }
};

} // namespace StateTest
