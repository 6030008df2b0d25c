#pragma once

#include "support/BackendFixtures.h"
#include "support/FakeClock.h"
#include "support/FakeScheduler.h"
#include "support/LogLines.h"
#include "support/Settle.h"
#include "support/StoreFixtures.h"
#include "support/TempHome.h"
#include "support/TestBackend.h"

#include "TavikApp/Models/GoogleDocActivityModel.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Services/Api/ApiService.h"
#include "TavikApp/Services/Diagnostics/AppLogService.h"
#include "TavikApp/State/AppState.h"
#include "TavikApp/State/CaptureController.h"
#include "TavikAppCore/Models/BrowserEvent.h"
#include "TavikAppCore/Services/WorkDay.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QTest>

// The central state on a real store file for the captures: the test backend
// takes the task pushes, the clock stands at 10:00 UTC on 15 December (the
// default work day began at 06:00) and the test scheduler holds the
// debounced save until the test moves time on.
namespace CaptureTest {

using namespace Qt::StringLiterals;

// Free-text log lines stay queued: the log intake refuses. Call once per process.
inline void refuseLogUploads()
{
    static TestBackend intake;
    intake.setRefusing(true);
    qputenv("TAVIK_APP_API_BASE_URL", intake.baseUrl().toEncoded());
}

inline QStringList logLines(const QString& startingWith)
{
    if (!TestWait::until([] { return !AppLogService::Testing::busy(); }))
        qWarning("the log service is still busy");
    return LogLines::messages(startingWith);
}

// One payload-carrying event line as the extension writes it.
inline QByteArray eventLine(const QString& type, const QString& payloadKey, const QJsonObject& payload,
                            const QString& timestamp = u"2026-12-15T10:00:00Z"_s)
{
    const QJsonObject event{{u"type"_s, type}, {u"timestamp"_s, timestamp}, {payloadKey, payload}};
    return QJsonDocument(event).toJson(QJsonDocument::Compact);
}

// A time on a day of December 2026, UTC.
inline QDateTime at(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 12, day), QTime(hour, minute), Qt::UTC);
}

inline QString render(const GoogleDocActivityModel& d)
{
    return u"%1 %2 '%3' %4 edit=%5 active=%6 opened=%7 last=%8"_s.arg(
        d.docId(), d.kind(), d.title(), d.url().value_or(u"-"_s), d.didEdit() ? u"yes"_s : u"no"_s,
        QString::number(d.activeSeconds()), d.openedAt().toString(u"dd HH:mm"_s),
        d.lastActiveAt().toString(u"dd HH:mm"_s));
}

struct Fixture
{
    TempHome home;
    FakeClock clock{QDateTime(QDate(2026, 12, 15), QTime(10, 0), Qt::UTC)};
    FakeScheduler scheduler{&clock};
    TestBackend backend;
    QNetworkAccessManager network;
    ApiService api{&network, backend.baseUrl(), ApiService::TokenSource{}};
    QString storePath = home.dataHome() + u"/capture.store"_s;
    std::unique_ptr<RecordStore> store = openStore(storePath);
    // What the Office scan sees running; none unless a test says so.
    RunningApplications running;
    AppState state{{.api = &api, .runningApplications = [this] { return running; }}};

    Fixture()
    {
        WorkDay::resetConfiguration();
        backend.setDefaultAnswer({.body = BackendFixtures::bytes(u"TaskPayload"_s)});
        state.attach(*store);
        AppLogService::Testing::clear();
    }

    ~Fixture()
    {
        // The pushes end before their server goes.
        if (!Settle::pushes({&backend}))
            qWarning("pushes still under way");
        WorkDay::resetConfiguration();
    }

    RecordContext& context() { return *state.recordContext(); }
    QDateTime now() const { return clock.currentDateTimeUtc(); }

    // Rows as a second process sees them.
    QString stored(const QString& table, const QString& where = {}) const { return count(storePath, table, where); }
    QString query(const QString& sql) const { return SqliteShell::query(storePath, sql); }

    qsizetype taskPosts() const { return backend.requests(u"/api/tasks"_s).size(); }

    // Whatever the debounce holds, saved.
    void settle() { scheduler.advance(CaptureController::saveDebounce); }
};

} // namespace CaptureTest
