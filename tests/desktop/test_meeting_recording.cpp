// The recording pipeline of the central state on the session's virtual
// microphone ("vmic" hears what paplay plays to "vsink"): lengths by the
// fake clock, metering ticks by the fake scheduler, silence when nothing
// plays, fake_whisper as whisper.cpp, the AI and the backend on loopback.
#include "support/AudioFixtures.h"
#include "TavikApp/State/MeetingRecordingController.h"
#include "support/FakeScheduler.h"
#include "support/LogLines.h"
#include "support/MeetingBench.h"
#include "support/RunTask.h"

#include "TavikApp/Models/MeetingRecordingModel.h"
#include "TavikApp/Models/TaskModel.h"
#include "TavikApp/Services/Recording/AudioRecorder.h"
#include "TavikApp/Utils/ChildProcess.h"
#include "TavikApp/Utils/FedChild.h"
#include "TavikApp/Utils/LocaleFormat.h"
#include "TavikAppCore/Support/IsoDate.h"
#include "TavikAppCore/Support/UuidText.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Phase = MeetingRecordingController::RecordingPhase;

namespace {

const QDateTime kNow(QDate(2026, 12, 15), QTime(10, 0), Qt::UTC);

const QString kTooShort2 = u"failed: 녹음이 너무 짧습니다 (2초). 최소 3초 이상 말한 뒤 정지해주세요."_s;
const QString kSilence =
    u"failed: 마이크에서 음성을 거의 잡지 못했습니다 (평균 -60dB). 회의 상대방의 목소리는 보통 헤드폰/스피커로 "
    u"나가서 마이크가 못 잡습니다. 시스템 오디오 캡처(추후 추가 예정) 또는 마이크 가까이서 본인 목소리만 녹음할 때 "
    u"다시 시도해주세요."_s;
const QString kPipelineFailed = u"failed: 회의록을 만들지 못했습니다. 잠시 후 다시 시도해 주세요."_s;
const AudioRecorder& recorderOf(const AppState& state)
{
    return *state.meetings().findChild<AudioRecorder*>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace

class TestMeetingRecording : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void endToEnd();
    void stopTable_data();
    void stopTable();
    void withoutContext();
    void secondContextDuringPipeline_data();
    void secondContextDuringPipeline();
    void guards();
    void shutdownKeepsTheRecording_data();
    void shutdownKeepsTheRecording();

private:
    // Starts a recording: the recorder's wait for its first samples ends
    // once they have come. A start the state refuses ends by itself.
    void start(AppState& state, const std::optional<QString>& title);
    QStringList recordingFiles() const;

    std::unique_ptr<TestBackend> m_logIntake;
    QTemporaryDir m_dir;
    QString m_speech;
    std::unique_ptr<MeetingBench> m_bench;
    std::unique_ptr<FakeScheduler> m_scheduler;
    QStringList m_phases;
};

void TestMeetingRecording::initTestCase()
{
    m_logIntake = MeetingBench::refusingLogIntake();
    QVERIFY2(!QMediaDevices::defaultAudioInput().isNull(), "no audio input: run inside scripts/headless-session");
    m_speech = m_dir.filePath(u"speech.wav"_s);
    QVERIFY(AudioFixtures::koreanSpeech(m_speech));
}

void TestMeetingRecording::init()
{
    m_bench = std::make_unique<MeetingBench>(kNow);
    m_scheduler = std::make_unique<FakeScheduler>(&m_bench->clock);
    m_phases.clear();
    connect(&m_bench->state->meetings(), &MeetingRecordingController::recordingPhaseChanged, this,
            [this] { m_phases.append(MeetingBench::phaseText(m_bench->state->meetings().recordingPhase(), false)); });
    TranscriptionPreferences::setFallbackToAppleSpeech(false);
}

void TestMeetingRecording::cleanup()
{
    m_bench->state->meetings().stopMeetingRecordingAtShutdown();
    m_bench.reset();
    m_scheduler.reset();
}

void TestMeetingRecording::start(AppState& state, const std::optional<QString>& title)
{
    auto started = RunTask::start(state.meetings().startMeetingRecording(title));
    QVERIFY(AudioFixtures::admitFirstSamples(*m_scheduler, recorderOf(state), [&] { return started->finished; }));
    QVERIFY(RunTask::wait(started));
    QVERIFY(!started->error);
}

QStringList TestMeetingRecording::recordingFiles() const
{
    return QDir(m_bench->home.dataHome() + u"/tavik-app/recordings"_s).entryList(QDir::Files);
}

// Speech on the microphone, then the whole pipeline with the AI.
void TestMeetingRecording::endToEnd()
{
    MeetingBench& bench = *m_bench;
    const QString marker = u"[meeting-action:주간 회의]"_s;
    bench.window->insert(TaskModel::make(u"할 일 3"_s, u"회의 액션 아이템\n회의: 주간 회의\n"_s + marker));
    QVERIFY(bench.window->save());
    QString errorText;
    for (int i = 0; i < 1000; ++i)
        errorText.append(i < 200 ? u'앞' : u'뒤');
    bench.whisper.setScript({{"text", u"오늘 회의 내용"_s}, {"stderrText", errorText}});
    bench.enqueueAI(MeetingBench::answer(u"## 회의록\n출시 일정 논의"_s));
    QStringList ten;
    for (int i = 1; i <= 10; ++i)
        ten.append(u"할 일 %1"_s.arg(i));
    bench.enqueueAI(MeetingBench::items(ten));

    auto player = ChildProcess::FedChild::start(u"/usr/bin/paplay"_s, {u"-d"_s, u"vsink"_s, m_speech});
    QVERIFY(AudioFixtures::waitUntilPlaying());
    start(*bench.state, u"주간 회의"_s);
    const QDateTime startedAt = bench.clock.currentDateTimeUtc();
    // Five seconds of ticks, each after 0.2 s of real sound.
    for (int tick = 1; tick <= 25; ++tick) {
        QVERIFY(AudioFixtures::heard(recorderOf(*bench.state), 0.2 * tick));
        m_scheduler->advance(200ms);
    }
    QCOMPARE(bench.state->meetings().recordingElapsed(), 5.0);
    QVERIFY2(bench.state->meetings().audioAverageLevelDb() > -50.0f,
             qPrintable(QString::number(bench.state->meetings().audioAverageLevelDb())));
    QVERIFY(RunTask::wait(RunTask::start(bench.state->meetings().stopMeetingRecording()), 120000));
    player.reset();

    QCOMPARE(m_phases, (QStringList{u"recording"_s, u"transcribing"_s, u"summarizing"_s, u"done"_s}));
    const QUuid id = bench.state->meetings().recordingPhase().recordId;

    // What the tool got: 16 kHz speech.
    QCOMPARE(bench.whisper.runs().size(), 1);
    const QJsonObject wav = bench.whisper.runs().first().value("wav"_L1).toObject();
    QCOMPARE(wav.value("sampleRate"_L1).toInt(), 16000);
    QVERIFY2(wav.value("rmsDb"_L1).toDouble() > -40.0, qPrintable(QString::number(wav.value("rmsDb"_L1).toDouble())));

    const QStringList row = bench
                                .sql(u"SELECT id, audioPath, transcript, minutes, durationSeconds, startedAt, endedAt, "
                                     u"calendarMeetingTitle, linkedTaskId, createdAt, transcriptEngine, "
                                     u"length(transcriptDiagnostics), transcriptDiagnostics = '%1' "
                                     u"FROM MeetingRecordingModel"_s.arg(errorText.right(800)))
                                .split(u'|');
    QCOMPARE(row.size(), 13);
    QCOMPARE(row[0], UuidText::format(id));
    QCOMPARE(QFileInfo(row[1]).path(), bench.home.dataHome() + u"/tavik-app/recordings"_s);
    QVERIFY(QFileInfo(row[1]).isFile());
    QCOMPARE(row[2], u"오늘 회의 내용"_s);
    QCOMPARE(row[3], u"## 회의록\n출시 일정 논의"_s);
    QCOMPARE(row[4], u"5.0"_s);
    QCOMPARE(row[5], IsoDate::format(startedAt));
    QCOMPARE(row[6], IsoDate::format(kNow.addSecs(5)));
    QCOMPARE(row[7], u"주간 회의"_s);
    QCOMPARE(row[9], IsoDate::format(kNow.addSecs(5)));
    QCOMPARE(row[10], u"whisper.cpp"_s);
    QCOMPARE(row[11], u"800"_s);
    QCOMPARE(row[12], u"1"_s);

    // 7 action-item tasks (one of the first 8 was there) and the meeting task.
    RecordContext fresh(*bench.store);
    QStringList made;
    for (const auto& task : fresh.fetch<TaskModel>())
        if (task->notes().value_or(QString()).contains(u"\n\n세부"_s))
            made.append(task->title());
    QCOMPARE(made,
             (QStringList{u"할 일 1"_s, u"할 일 2"_s, u"할 일 4"_s, u"할 일 5"_s, u"할 일 6"_s, u"할 일 7"_s,
                          u"할 일 8"_s}));
    const auto first = fresh.fetchFirst<TaskModel>(Where::eq(u"title"_s, u"할 일 1"_s));
    QCOMPARE(first->notes(),
             std::optional(u"회의 액션 아이템\n회의: 주간 회의\n[meeting-action:주간 회의]\n\n세부 1"_s));
    const auto meetingTask = fresh.fetchFirst<MeetingRecordingModel>()->linkedTaskId();
    QCOMPARE(row[8], UuidText::format(*meetingTask));
    const auto task = fresh.fetchFirst<TaskModel>(Where::eq(u"id"_s, *meetingTask));
    QCOMPARE(task->title(), u"회의: 주간 회의"_s);
    QCOMPARE(task->notes(), std::optional(u"## 회의록\n출시 일정 논의"_s));
    QVERIFY(task->isCompleted());
    QCOMPARE(task->completedAt(), std::optional(kNow.addSecs(5)));
    QCOMPARE(task->estimatedDuration(), std::optional(5.0));
    QCOMPARE(task->planningBucketRaw(), std::optional(u"today"_s));
    QCOMPARE(task->keywords(), QStringList());

    const QStringList lines = LogLines::messages(u"re"_s) + LogLines::messages(u"transcribed"_s)
        + LogLines::messages(u"minutes"_s) + LogLines::messages(u"meeting"_s);
    QVERIFY2(lines.contains(u"recording started linked_meeting=yes"_s), qPrintable(lines.join(u'\n')));
    QVERIFY(lines.contains(u"transcribed 8 chars via whisper.cpp"_s));
    QVERIFY(lines.contains(u"minutes generated"_s));
    QVERIFY(lines.contains(u"meeting action tasks created: 7 (10 suggested, dupes skipped)"_s));
    QVERIFY(std::any_of(lines.begin(), lines.end(), [](const QString& l) {
        return l.startsWith(u"recording stats avg="_s) && l.endsWith(u" duration=5.0s"_s);
    }));
    bench.settlePushes();
    QCOMPARE(bench.taskPosts(), 8);
}

void TestMeetingRecording::stopTable_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<int>("tickMs");  // metering time (ticks every 0.2 s, the clock with it)
    QTest::addColumn<int>("clockMs"); // then the clock alone
    QTest::addColumn<QStringList>("phases");
    QTest::addColumn<QString>("rows"); // records|tasks|files
    QTest::addColumn<QString>("line");

    QTest::newRow("2.9 s: too short, file removed") << u""_s << 0 << 2900 << QStringList{u"recording"_s, kTooShort2}
                                                    << u"0|0|0"_s << u"recording too short: 2.9s"_s;
    QTest::newRow("3.0 s passes") << u""_s << 0 << 3000 << QStringList{u"recording"_s, u"transcribing"_s, u"done"_s}
                                  << u"1|1|1"_s << u"recording stats avg=-160.0dB peak=-160.0dB duration=3.0s"_s;
    QTest::newRow("2 s of silence: too short first") << u""_s << 2000 << 0 << QStringList{u"recording"_s, kTooShort2}
                                                     << u"0|0|0"_s << u"recording too short: 2.0s"_s;
    QTest::newRow("6 silent ticks: kept without transcript")
        << u""_s << 1200 << 1800 << QStringList{u"recording"_s, kSilence} << u"1|0|1"_s
        << u"recording suspected silence avg=-60.0dB peak=-160.0dB samples=6"_s;
    QTest::newRow("5 silent ticks go on")
        << u""_s << 1000 << 2000 << QStringList{u"recording"_s, u"transcribing"_s, u"done"_s} << u"1|1|1"_s
        << u"recording stats avg=-60.0dB peak=-160.0dB duration=3.0s"_s;
    QTest::newRow("transcriber throws: record kept, no task")
        << u"whisper fails"_s << 0 << 4000 << QStringList{u"recording"_s, u"transcribing"_s, kPipelineFailed}
        << u"1|0|1"_s << u"recording pipeline failed: Whisper 종료 코드 2. diagnostic_chars=5"_s;
    QTest::newRow("minutes throw: transcript kept, no task")
        << u"minutes fail"_s << 0 << 4000
        << QStringList{u"recording"_s, u"transcribing"_s, u"summarizing"_s, kPipelineFailed} << u"1|0|1"_s
        << u"recording pipeline failed: Gemini API HTTP 500"_s;
    QTest::newRow("idle stop: idle, no line")
        << u"idle"_s << 0 << 0 << QStringList{u"idle"_s} << u"0|0|0"_s << QString();
}

// AI off unless the row says otherwise; no title, so the meeting task has
// the fallback title and the transcript as notes.
void TestMeetingRecording::stopTable()
{
    QFETCH(QString, situation);
    QFETCH(int, tickMs);
    QFETCH(int, clockMs);
    QFETCH(QStringList, phases);
    QFETCH(QString, rows);
    QFETCH(QString, line);
    MeetingBench& bench = *m_bench;
    MeetingBench::setAI(situation == u"minutes fail");
    if (situation == u"minutes fail")
        bench.enqueueAIFailure();
    bench.whisper.setScript({{"text", u"조용한 회의"_s},
                             {"exitStatus", situation == u"whisper fails" ? 2 : 0},
                             {"stderrText", situation == u"whisper fails" ? u"crash"_s : u""_s}});

    QDateTime startedAt;
    if (situation != u"idle") {
        start(*bench.state, std::nullopt);
        startedAt = bench.clock.currentDateTimeUtc();
        QVERIFY(AudioFixtures::heard(recorderOf(*bench.state), 0.3)); // some sound in the file
        m_scheduler->advance(std::chrono::milliseconds(tickMs));
        bench.clock.advance(clockMs);
    }
    QVERIFY(RunTask::wait(RunTask::start(bench.state->meetings().stopMeetingRecording()), 120000));
    QCOMPARE(m_phases, phases);

    const QString counted = bench.sql(u"SELECT count(*) FROM MeetingRecordingModel"_s) + u'|'
        + bench.sql(u"SELECT count(*) FROM TaskModel"_s) + u'|' + QString::number(recordingFiles().size());
    QCOMPARE(counted, rows);
    if (rows.startsWith(u'1')) {
        RecordContext fresh(*bench.store);
        const auto record = fresh.fetchFirst<MeetingRecordingModel>();
        QCOMPARE(QFileInfo(record->audioPath()).fileName(), recordingFiles().value(0));
        QCOMPARE(record->calendarMeetingTitle(), std::nullopt);
        if (situation.isEmpty() && rows == u"1|0|1")
            QCOMPARE(record->transcript(), std::nullopt);
        if (situation == u"minutes fail")
            QCOMPARE(record->transcript(), std::optional(u"조용한 회의"_s));
        if (const auto task = fresh.fetchFirst<TaskModel>()) {
            QCOMPARE(task->title(), u"회의 - "_s + LocaleFormat::shortTime(startedAt));
            QCOMPARE(task->notes(), std::optional(u"조용한 회의"_s));
            QCOMPARE(record->linkedTaskId(), std::optional(task->id()));
        }
    }
    const QStringList written = LogLines::messages(u"recording"_s);
    if (situation == u"idle") {
        QCOMPARE(written, QStringList());
    } else {
        QCOMPARE(written.value(0), u"recording started linked_meeting=no"_s);
        QVERIFY2(std::any_of(written.begin(), written.end(), [&](const QString& l) { return l.startsWith(line); }),
                 qPrintable(written.join(u'\n')));
    }
    bench.settlePushes();
    QCOMPARE(bench.taskPosts(), rows.split(u'|').at(1).toInt());
}

// No record context: the pipeline runs and ends in done with the unsaved id.
void TestMeetingRecording::withoutContext()
{
    MeetingBench::setAI(false);
    AppState detached({.ai = m_bench->ai.get(), .api = m_bench->api.get(), .calendar = m_bench->calendar.get()});
    start(detached, u"주간"_s);
    m_bench->clock.advance(4000);
    QVERIFY(RunTask::wait(RunTask::start(detached.meetings().stopMeetingRecording()), 120000));
    QCOMPARE(detached.meetings().recordingPhase().kind, Phase::Case::done);
    QVERIFY(!detached.meetings().recordingPhase().recordId.isNull());
    QCOMPARE(m_bench->sql(u"SELECT count(*) FROM MeetingRecordingModel"_s), u"0"_s);
    QVERIFY(LogLines::messages(u"transcribed"_s).size() == 1);
}

void TestMeetingRecording::secondContextDuringPipeline_data()
{
    QTest::addColumn<bool>("deleteIt");
    QTest::newRow("renamed: kept through the saves") << false;
    QTest::newRow("deleted: not brought back") << true;
}

// While fake_whisper runs, the window's context renames or deletes the record.
void TestMeetingRecording::secondContextDuringPipeline()
{
    QFETCH(bool, deleteIt);
    MeetingBench& bench = *m_bench;
    bench.whisper.setScript({{"text", u"새 전사"_s}, {"waitForFile", bench.whisper.releaseFile()}});
    bench.enqueueAI(MeetingBench::answer(u"회의록"_s));
    bench.enqueueAI(MeetingBench::items({u"할 일"_s}));
    start(*bench.state, u"주간"_s);
    bench.clock.advance(4000);
    auto stop = RunTask::start(bench.state->meetings().stopMeetingRecording());
    QTRY_COMPARE_WITH_TIMEOUT(bench.whisper.runs().size(), 1, 60000);
    const auto record = bench.window->fetchFirst<MeetingRecordingModel>();
    QVERIFY(record);
    if (deleteIt)
        bench.window->remove(record);
    else
        record->setCalendarMeetingTitle(u"새 이름"_s);
    QVERIFY(bench.window->save());
    bench.whisper.release();
    QVERIFY(RunTask::wait(stop, 120000));

    QCOMPARE(bench.state->meetings().recordingPhase(), Phase::done(record->id()));
    if (deleteIt) {
        QCOMPARE(bench.sql(u"SELECT count(*) FROM MeetingRecordingModel"_s), u"0"_s);
    } else {
        QCOMPARE(bench.sql(u"SELECT calendarMeetingTitle || '|' || transcript || '|' || minutes || '|' || "
                           u"(linkedTaskId IS NOT NULL) FROM MeetingRecordingModel"_s),
                 u"새 이름|새 전사|회의록|1"_s);
    }
}

// A second stop while the pipeline works, a start while it processes and a
// re-run while it records all leave the phase alone.
void TestMeetingRecording::guards()
{
    MeetingBench& bench = *m_bench;
    MeetingBench::setAI(false);
    auto stored = MeetingRecordingModel::make(AudioFixtures::tone(bench.home.path() + u"/old.m4a"_s, 4), 4, kNow, kNow,
                                              u"지난 회의"_s);
    stored->setTranscript(u"지난 전사"_s);
    bench.window->insert(stored);
    QVERIFY(bench.window->save());

    start(*bench.state, u"주간"_s);
    MeetingBench::setAI(true);
    QVERIFY(RunTask::run(bench.state->meetings().retranscribe(stored->id())).finished);
    QVERIFY(RunTask::run(bench.state->meetings().regenerateMinutes(stored->id())).finished);
    QCOMPARE(bench.state->meetings().recordingPhase(), Phase::recording());
    QCOMPARE(bench.aiServer.requestCount(), 0);
    MeetingBench::setAI(false);

    bench.whisper.setScript({{"text", u"새 전사"_s}, {"waitForFile", bench.whisper.releaseFile()}});
    bench.clock.advance(4000);
    auto first = RunTask::start(bench.state->meetings().stopMeetingRecording());
    QTRY_COMPARE_WITH_TIMEOUT(bench.whisper.runs().size(), 1, 60000);
    QCOMPARE(bench.state->meetings().recordingPhase(), Phase::transcribing());
    QVERIFY(RunTask::run(bench.state->meetings().stopMeetingRecording()).finished);
    start(*bench.state, u"다른 회의"_s);
    QCOMPARE(bench.state->meetings().recordingPhase(), Phase::transcribing());
    QCOMPARE(LogLines::messages(u"recording started"_s).size(), 1);
    QVERIFY(RunTask::run(bench.state->meetings().retranscribe(stored->id())).finished);
    QCOMPARE(bench.state->meetings().recordingPhase(), Phase::transcribing());

    bench.whisper.release();
    QVERIFY(RunTask::wait(first, 120000));
    QCOMPARE(m_phases, (QStringList{u"recording"_s, u"transcribing"_s, u"done"_s}));
    // The next recording starts from done.
    start(*bench.state, std::nullopt);
    QCOMPARE(bench.state->meetings().recordingPhase(), Phase::recording());
}

void TestMeetingRecording::shutdownKeepsTheRecording_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("rows"); // records|files
    QTest::newRow("kept") << 4 << u"1|1"_s;
    QTest::newRow("too short: removed") << 2 << u"0|0"_s;
}

void TestMeetingRecording::shutdownKeepsTheRecording()
{
    QFETCH(int, seconds);
    QFETCH(QString, rows);
    start(*m_bench->state, u"주간"_s);
    QVERIFY(AudioFixtures::heard(recorderOf(*m_bench->state), 0.3)); // some sound in the file
    m_bench->clock.advance(seconds * 1000);
    m_bench->state->stop();
    QCOMPARE(m_bench->sql(u"SELECT count(*) FROM MeetingRecordingModel"_s) + u'|'
                 + QString::number(recordingFiles().size()),
             rows);
    if (seconds >= 3) {
        RecordContext fresh(*m_bench->store);
        const auto record = fresh.fetchFirst<MeetingRecordingModel>();
        QCOMPARE(record->calendarMeetingTitle(), std::optional(u"주간"_s));
        QCOMPARE(record->transcript(), std::nullopt);
        QCOMPARE(record->durationSeconds(), double(seconds));
        QVERIFY(QFileInfo(record->audioPath()).size() > 0);
    }
    // The elapsed time no longer follows the recorder.
    QCOMPARE(m_bench->sql(u"SELECT count(*) FROM TaskModel"_s), u"0"_s);
}

QTEST_GUILESS_MAIN(TestMeetingRecording)
#include "test_meeting_recording.moc"
