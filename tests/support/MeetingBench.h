#pragma once

#include "ai/AiTestSupport.h"
#include "support/FakeClock.h"
#include "support/FakeWhisper.h"
#include "support/Settle.h"
#include "support/ScriptedCalendarStore.h"
#include "support/StoreFixtures.h"
#include "support/TempHome.h"
#include "support/TestBackend.h"

#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Models/WebCalendarEventModel.h"
#include "TavikApp/Services/Ai/AIService.h"
#include "TavikApp/Services/Diagnostics/AppLogService.h"
#include "TavikApp/Services/Api/ApiService.h"
#include "TavikApp/Services/Calendar/CalendarService.h"
#include "TavikApp/Services/Recording/TranscriptionPreferences.h"
#include "TavikApp/State/AppState.h"
#include "TavikApp/State/MeetingRecordingController.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTest>
#include <memory>

// The central state's meeting work on a real store file under a temporary
// home: the AI on a TestBackend of its own, task pushes counted at a second
// one, the calendar reader over the stored web rows only (no desktop
// access), and fake_whisper installed as whisper.cpp. Log lines stay queued
// (the log intake refuses) for LogLines.
class MeetingBench
{
public:
    // Once per process, before the first log line.
    static std::unique_ptr<TestBackend> refusingLogIntake()
    {
        auto intake = std::make_unique<TestBackend>();
        intake->setRefusing(true);
        qputenv("TAVIK_APP_API_BASE_URL", intake->baseUrl().toEncoded());
        return intake;
    }

    explicit MeetingBench(const QDateTime& now) : clock(now)
    {
        QDir().mkpath(home.path() + QStringLiteral("/tmp"));
        m_savedTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(home.path() + QStringLiteral("/tmp")));
        QTRY_VERIFY(!AppLogService::Testing::busy());
        AppLogService::Testing::clear();
        setAI(true);

        FakeWhisper::install(home.path() + QStringLiteral("/.local/bin"), QStringLiteral("whisper-cli"));
        const QString model = home.path() + QStringLiteral("/ggml-base.bin");
        QFile(model).open(QIODevice::WriteOnly);
        qputenv("TAVIK_APP_WHISPER_MODEL", QFile::encodeName(model));
        TranscriptionPreferences::setUseWhisperIfAvailable(true);
        TranscriptionPreferences::setLanguage(TranscriptionLanguage::korean);

        storePath = home.dataHome() + QStringLiteral("/tavik-app/default.store");
        QDir().mkpath(home.dataHome() + QStringLiteral("/tavik-app"));
        store = openStore(storePath);
        window = std::make_unique<RecordContext>(*store);
        backend.setDefaultAnswer({.body = "{}"});
        api = std::make_unique<ApiService>(&network, backend.baseUrl(), ApiService::TokenSource{});
        ai = std::make_unique<AIService>(aiServer.originUrl());
        auto scripted = std::make_unique<ScriptedCalendarStore>();
        scripted->status = CalendarAuthorizationStatus::denied;
        calendar = std::make_unique<CalendarService>(std::move(scripted));
        state = std::make_unique<AppState>(StateServices{.ai = ai.get(), .api = api.get(), .calendar = calendar.get()});
        state->attach(*store);
    }

    ~MeetingBench()
    {
        settlePushes();
        state.reset();
        calendar.reset();
        ai.reset();
        api.reset();
        window.reset();
        store.reset();
        qunsetenv("TAVIK_APP_WHISPER_MODEL");
        if (m_savedTmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_savedTmp);
    }

    static void setAI(bool available) { AiTest::setKey(available ? QByteArray("test-key") : QByteArray()); }

    static QByteArray answer(const QString& text) { return AiTest::answer(text); }

    // The AI's action items: one per title, the n-th with the details "세부 <n>".
    static QByteArray items(const QStringList& titles)
    {
        QJsonArray tasks;
        for (qsizetype i = 0; i < titles.size(); ++i)
            tasks.append(QJsonObject{{QStringLiteral("title"), titles.at(i)},
                                     {QStringLiteral("details"), QStringLiteral("세부 %1").arg(i + 1)}});
        return answer(QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("tasks"), tasks}}).toJson()));
    }

    // "idle", "recording", ..., "done(<id>)" (or "done"), "failed: <text>".
    static QString phaseText(const MeetingRecordingController::RecordingPhase& phase, bool withId = true)
    {
        using C = MeetingRecordingController::RecordingPhase::Case;
        switch (phase.kind) {
        case C::idle: return QStringLiteral("idle");
        case C::recording: return QStringLiteral("recording");
        case C::transcribing: return QStringLiteral("transcribing");
        case C::summarizing: return QStringLiteral("summarizing");
        case C::done:
            return withId ? QStringLiteral("done(") + phase.recordId.toString(QUuid::WithoutBraces).toUpper() + u')'
                          : QStringLiteral("done");
        case C::failed: return QStringLiteral("failed: ") + phase.text;
        }
        return {};
    }

    void enqueueAI(const QByteArray& body) { aiServer.enqueue({.body = body}); }
    void enqueueAIFailure(int status = 500) { aiServer.enqueue({.status = status, .body = "{}"}); }

    // A web calendar row of today.
    void addWebMeeting(const QString& key, const QString& title, const QDateTime& start, const QDateTime& end)
    {
        window->insert(WebCalendarEventModel::make(key, title, start, end, std::nullopt, {}, std::nullopt, false,
                                                   std::nullopt, std::nullopt, std::nullopt, std::nullopt));
        QVERIFY(window->save());
    }

    // POSTs of new tasks that reached the backend so far.
    int taskPosts() const
    {
        int n = 0;
        for (const TestBackend::Request& request : backend.requests())
            n += request.method == "POST" && request.path.endsWith(QStringLiteral("/tasks"));
        return n;
    }
    // Waits until every push made so far has been answered.
    void settlePushes() { QVERIFY(Settle::pushes({&backend, &aiServer})); }

    QString sql(const QString& query) const { return SqliteShell::query(storePath, query); }

    TempHome home;
    FakeClock clock;
    FakeWhisper whisper;
    QString storePath;
    std::unique_ptr<RecordStore> store;
    std::unique_ptr<RecordContext> window; // the screens' context
    TestBackend aiServer;
    TestBackend backend;
    QNetworkAccessManager network;
    std::unique_ptr<ApiService> api;
    std::unique_ptr<AIService> ai;
    std::unique_ptr<CalendarService> calendar;
    std::unique_ptr<AppState> state;

private:
    QByteArray m_savedTmp;
};
