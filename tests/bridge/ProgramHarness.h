#pragma once

// The program's central state taking real hosts' lines, and the pages it
// stores: shared by the tests of hosts handing their lines to the program.
#include "bridge/NativeHostHarness.h"

#include "TavikApp/Models/ActivitySessionModel.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/State/AppState.h"
#include "TavikApp/State/EventIntakeController.h"
#include "support/FakeClock.h"
#include "support/FakeScheduler.h"
#include "support/StoreFixtures.h"
#include "support/TraceLines.h"

namespace NativeHostTest {

// The program's central state on a store of the home, started; the
// pages of these tests lie inside one work day.
struct RunningState
{
    // `ownTime`: the state's jobs (the journal's look among them) run only
    // when the test fires them.
    explicit RunningState(const QString& home, IntakeLimits limits = {}, bool ownTime = false)
        : scheduler(ownTime ? std::make_unique<FakeScheduler>() : nullptr)
        , state(StateServices{.intakeLimits = limits})
    {
        TempHome::setTimeZone(TempHome::middayZone());
        store = openStore(home + u"/tavik.store"_s);
        state.attach(*store);
        state.start();
    }
    bool listening()
    {
        return TestWait::until([this] { return state.socketServer()->isListening(); });
    }
    void lookForAJournal() { QVERIFY(scheduler->fire(u"EventIntakeController.journalWatch"_s)); }

    std::unique_ptr<FakeScheduler> scheduler;
    std::unique_ptr<RecordStore> store;
    AppState state;
};

using Span = std::pair<QDateTime, QDateTime>;

// The stored pages and their spans, in time order; the last end is given
// when it lies at or after `lastEndsFrom`.
inline QList<std::pair<QString, Span>> pagesOf(RecordContext& context, const QDateTime& lastEndsFrom = {})
{
    QList<std::pair<QString, Span>> out;
    for (const auto& s : context.fetch<ActivitySessionModel>(FetchDescriptor{Where::all(), {SortBy{u"startTime"_s}}}))
        out.append({s->url().value_or(QString()), {s->startTime(), s->endTime()}});
    if (!out.isEmpty() && lastEndsFrom.isValid() && out.last().second.second >= lastEndsFrom)
        out.last().second.second = lastEndsFrom;
    return out;
}

// Pages of `prefix` a second apart from `first`, each as long as until the
// next one, the last until `lastEnd`.
inline QList<std::pair<QString, Span>> secondApart(const QString& prefix, const QDateTime& first, int count,
                                                   const QDateTime& lastEnd)
{
    QList<std::pair<QString, Span>> out;
    for (int i = 0; i < count; ++i)
        out.append({u"https://%1%2.example/"_s.arg(prefix).arg(i),
                    {first.addSecs(i), i + 1 < count ? first.addSecs(i + 1) : lastEnd}});
    return out;
}

inline QByteArray page(const QString& prefix, int i, const QDateTime& first, qsizetype padding = 0)
{
    const QString url = u"https://%1%2.example/"_s.arg(prefix).arg(i);
    if (padding == 0)
        return pageEvent(url, first.addSecs(i));
    return u"{\"type\":\"tabActivated\",\"timestamp\":\"%1\",\"url\":\"%2\",\"title\":\"%3\"}"_s
        .arg(IsoDate::format(first.addSecs(i)), url, QString(padding, u't'))
        .toUtf8();
}

// The state's stored sessions, oldest first.
inline QList<std::shared_ptr<ActivitySessionModel>> sessionsOf(AppState& state)
{
    return state.recordContext()->fetch<ActivitySessionModel>(FetchDescriptor{Where::all(), {SortBy{u"startTime"_s}}});
}

// Every line of the hosts that have ended is taken: `clients` are left on
// the server, and its queue is empty.
inline bool allTaken(AppState& state, qsizetype clients)
{
    return TestWait::until(
        [&] { return state.socketServer()->clientCount() == clients && state.intake().queuedEventLines() == 0; });
}

// The intake's trace of each event it decodes, kept for the whole run: the
// log service keeps only its latest lines.
inline TraceLines& intakeTrace()
{
    static TraceLines trace(u"tavik.bridge.intake"_s);
    return trace;
}

// The events the intake has taken.
inline qsizetype eventsTaken()
{
    return intakeTrace().lines(u"event="_s).size();
}

// Sends the reports through the host and waits until the intake has taken them.
inline bool sendTaken(Host& host, const QList<QByteArray>& reports)
{
    const qsizetype before = eventsTaken();
    for (const QByteArray& line : reports)
        host.send(line);
    return TestWait::until([&] { return eventsTaken() >= before + reports.size(); });
}

// Pages of `prefix` a second apart from `first`, each sent through the host
// and taken as the program's clock reaches it; then the clock stands a
// second after the last.
inline bool showPages(Host& host, FakeClock& clock, const QString& prefix, const QDateTime& first, int count)
{
    for (int i = 0; i < count; ++i) {
        clock.set(first.addSecs(i));
        if (!sendTaken(host, {page(prefix, i, first)}))
            return false;
    }
    clock.set(first.addSecs(count));
    return true;
}

// Each stored page is the one expected, its span within 0.1 s of the
// expected one; the last one ends at `lastEndsFrom` or later.
inline bool spansNear(const QList<std::pair<QString, Span>>& stored, const QList<std::pair<QString, Span>>& expected,
                      const QDateTime& lastEndsFrom)
{
    const auto text = [](const QList<std::pair<QString, Span>>& pages) {
        QStringList out;
        for (const auto& [url, span] : pages)
            out.append(url + u' ' + IsoDate::format(span.first) + u'-' + IsoDate::format(span.second));
        return out.join(u", "_s);
    };
    bool near = stored.size() == expected.size();
    for (qsizetype i = 0; near && i < stored.size(); ++i) {
        const bool last = i + 1 == stored.size();
        near = stored[i].first == expected[i].first
            && std::abs(stored[i].second.first.msecsTo(expected[i].second.first)) <= 100
            && (last ? stored[i].second.second >= lastEndsFrom
                     : std::abs(stored[i].second.second.msecsTo(expected[i].second.second)) <= 100);
    }
    if (!near)
        qWarning().noquote() << "stored:" << text(stored) << "\nexpected:" << text(expected);
    return near;
}

} // namespace NativeHostTest
