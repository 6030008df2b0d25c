// The central state's meeting work that needs no microphone: the title of a
// recording, action items, the re-runs of a stored meeting and a second
// record context working beside them. The calendar meeting marks are
// test_meeting_marks.
#include "MeetingStateFixture.h"
#include "TavikApp/State/MeetingRecordingTesting.h"

using namespace MeetingStateTests;
using Phase = MeetingRecordingController::RecordingPhase;

class TestMeetingState : public QObject, public MeetingStateFixture
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { startSuite(); }
    void init() { startTest(); }
    void cleanup() { endTest(); }

    void phaseEquality();
    void titles_data();
    void titles();
    void actionItems_data();
    void actionItems();
    void actionItemTaskFields();
    void actionItemsEarlyReturns();
    void retranscribe_data();
    void retranscribe();
    void regenerateMinutes_data();
    void regenerateMinutes();
    void rerunsWithoutContext();
    void secondContextDuringRerun_data();
    void secondContextDuringRerun();
};

void TestMeetingState::phaseEquality()
{
    const QUuid a = QUuid::createUuid();
    QCOMPARE(Phase::done(a), Phase::done(a));
    QVERIFY(Phase::done(a) != Phase::done(QUuid::createUuid()));
    QVERIFY(Phase::failed(u"x"_s) != Phase::failed(u"y"_s));
    QVERIFY(Phase::idle() != Phase::recording());
    QCOMPARE(m_bench->state->meetings().recordingPhase(), Phase::idle());
    QCOMPARE(m_bench->state->meetings().audioInputLevelDb(), -160.0f);
    QCOMPARE(m_bench->state->property("recordingPhase").value<Phase>(), Phase::idle());
}

void TestMeetingState::titles_data()
{
    QTest::addColumn<std::optional<QString>>("explicitTitle");
    QTest::addColumn<QStringList>("meetings"); // key|title|start offset min|end offset min
    QTest::addColumn<QStringList>("hidden");   // key|kind
    QTest::addColumn<std::optional<QString>>("title");

    const QStringList running{u"m1|주간 회의|-30|30"_s};
    QTest::newRow("explicit, trimmed") << std::optional(u"  기획 \n"_s) << running << QStringList()
                                       << std::optional(u"기획"_s);
    QTest::newRow("empty takes the running meeting")
        << std::optional(QString()) << running << QStringList() << std::optional(u"주간 회의"_s);
    QTest::newRow("blanks take the running meeting")
        << std::optional(u"  \t"_s) << running << QStringList() << std::optional(u"주간 회의"_s);
    QTest::newRow("none takes the running meeting")
        << std::optional<QString>() << running << QStringList() << std::optional(u"주간 회의"_s);
    QTest::newRow("hidden skipped") << std::optional<QString>() << running << QStringList{u"m1|hide"_s}
                                    << std::optional<QString>();
    QTest::newRow("deleted skipped, next one taken")
        << std::optional<QString>() << QStringList{u"m1|첫째|-30|30"_s, u"m2|둘째|-10|30"_s}
        << QStringList{u"m1|deleted"_s} << std::optional(u"둘째"_s);
    QTest::newRow("start = now runs") << std::optional<QString>() << QStringList{u"m1|지금|0|30"_s} << QStringList()
                                      << std::optional(u"지금"_s);
    QTest::newRow("end = now does not") << std::optional<QString>() << QStringList{u"m1|끝남|-30|0"_s} << QStringList()
                                        << std::optional<QString>();
    QTest::newRow("the earlier of two") << std::optional<QString>()
                                        << QStringList{u"m2|나중|-10|30"_s, u"m1|먼저|-40|30"_s} << QStringList()
                                        << std::optional(u"먼저"_s);
    QTest::newRow("no meeting") << std::optional<QString>() << QStringList() << QStringList()
                                << std::optional<QString>();
}

// A refused start keeps the title it resolved; its text and line.
void TestMeetingState::titles()
{
    QFETCH(std::optional<QString>, explicitTitle);
    QFETCH(QStringList, meetings);
    QFETCH(QStringList, hidden);
    QFETCH(std::optional<QString>, title);
    for (const QString& m : meetings) {
        const QStringList f = m.split(u'|');
        m_bench->addWebMeeting(f[0], f[1], kNow.addSecs(f[2].toInt() * 60), kNow.addSecs(f[3].toInt() * 60));
    }
    for (const QString& h : hidden) {
        const QStringList f = h.split(u'|');
        m_bench->window->insert(HiddenMeetingModel::make(f[0], std::nullopt, *hiddenMeetingKindFromRaw(f[1])));
    }
    QVERIFY(m_bench->window->save());
    MeetingRecordingTesting::useMicrophoneAccess(m_bench->state->meetings(), std::make_shared<DeniedMicrophone>());

    PhaseLog log(*m_bench->state);
    const auto started = RunTask::run(m_bench->state->meetings().startMeetingRecording(explicitTitle));
    QVERIFY(started.finished && !started.error);
    QCOMPARE(m_bench->state->meetings().pendingMeetingTitle(), title);
    QCOMPARE(log.phases,
             QStringList{u"failed: 녹음을 시작하지 못했습니다. 마이크 권한을 확인한 뒤 다시 시도해 주세요."_s});
    QCOMPARE(LogLines::messages(u"recording"_s),
             QStringList{u"recording start failed: "_s
                         + RecorderError(RecorderError::Kind::permissionDenied).description()});

    m_bench->state->meetings().resetRecordingPhase();
    QCOMPARE(m_bench->state->meetings().recordingPhase(), Phase::idle());
    QCOMPARE(m_bench->state->meetings().pendingMeetingTitle(), std::nullopt);
}

void TestMeetingState::actionItems_data()
{
    QTest::addColumn<std::optional<QString>>("title");
    QTest::addColumn<QStringList>("existing"); // titles already under the marker
    QTest::addColumn<QStringList>("answer");
    QTest::addColumn<QStringList>("created");
    QTest::addColumn<QString>("line");

    QStringList ten;
    for (int i = 1; i <= 10; ++i)
        ten.append(u"할 일 %1"_s.arg(i));
    QTest::newRow("over 8: 8 made, the full count logged")
        << std::optional(u"주간"_s) << QStringList() << ten << ten.mid(0, 8)
        << u"meeting action tasks created: 8 (10 suggested, dupes skipped)"_s;
    QTest::newRow("exact duplicate skipped, other capitalisation made")
        << std::optional(u"주간"_s) << QStringList{u"Report"_s} << QStringList{u"Report"_s, u"report"_s}
        << QStringList{u"report"_s} << u"meeting action tasks created: 1 (2 suggested, dupes skipped)"_s;
    QTest::newRow("equal titles in one answer both made")
        << std::optional(u"주간"_s) << QStringList() << QStringList{u"같음"_s, u"같음"_s}
        << QStringList{u"같음"_s, u"같음"_s} << u"meeting action tasks created: 2 (2 suggested, dupes skipped)"_s;
    QTest::newRow("untitled marker") << std::optional<QString>() << QStringList{u"이미"_s}
                                     << QStringList{u"이미"_s, u"새것"_s} << QStringList{u"새것"_s}
                                     << u"meeting action tasks created: 1 (2 suggested, dupes skipped)"_s;
    QTest::newRow("all present") << std::optional(u"주간"_s) << QStringList{u"A"_s} << QStringList{u"A"_s}
                                 << QStringList() << u"meeting action tasks created: 0 (1 suggested, dupes skipped)"_s;
    QTest::newRow("empty answer") << std::optional(u"주간"_s) << QStringList() << QStringList() << QStringList()
                                  << u"meeting action tasks: none"_s;
    QTest::newRow("AI error") << std::optional(u"주간"_s) << QStringList() << QStringList{u"!500"_s} << QStringList()
                              << u"meeting action task extraction failed: "_s;
}

void TestMeetingState::actionItems()
{
    QFETCH(std::optional<QString>, title);
    QFETCH(QStringList, existing);
    QFETCH(QStringList, answer);
    QFETCH(QStringList, created);
    QFETCH(QString, line);
    const QString marker = u"[meeting-action:"_s + title.value_or(u"untitled"_s) + u']';
    for (const QString& t : existing)
        m_bench->window->insert(TaskModel::make(t, u"회의 액션 아이템\n"_s + marker));
    // A task of another meeting with an equal title is no duplicate.
    m_bench->window->insert(TaskModel::make(u"report"_s, u"[meeting-action:다른 회의]"_s));
    const auto record = storedMeeting(title, u"전사"_s, u"회의록"_s, false, false);

    if (answer == QStringList{u"!500"_s})
        m_bench->enqueueAIFailure();
    else
        m_bench->enqueueAI(MeetingBench::items(answer));
    const auto outcome = RunTask::run(m_bench->state->meetings().extractActionItems(record->id()));
    QVERIFY(outcome.finished && !outcome.error);
    const std::optional<QString> noItems =
        u"추출된 액션 아이템이 없습니다 (이미 추출했거나 회의록에 해당 사항이 없음)"_s;
    QCOMPARE(*outcome.value,
             (MeetingRecordingController::ActionItemsOutcome{int(created.size()),
                                                             created.isEmpty() ? noItems : std::nullopt}));

    QStringList madeNow;
    for (const auto& task : tasksWithNotesContaining(u"회의 액션 아이템\n회의: "_s))
        madeNow.append(task->title());
    QCOMPARE(madeNow, created);
    const QStringList lines = LogLines::messages(u"meeting action"_s);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().startsWith(line), qPrintable(lines.first()));
    m_bench->settlePushes();
    QCOMPARE(m_bench->taskPosts(), created.size());
    // The phase is the caller's business, never this operation's.
    QCOMPARE(m_bench->state->meetings().recordingPhase(), Phase::idle());
}

// Fields of one action-item task, the hint from the settings and what the AI was sent.
void TestMeetingState::actionItemTaskFields()
{
    RecordContext settingsContext(*m_bench->store);
    auto settings = settingsContext.firstOrCreate<SettingsModel>([] { return SettingsModel::make(); });
    settings->setUserDisplayName(u"김하늘"_s);
    QVERIFY(settingsContext.save());
    const auto titled = storedMeeting(u"주간 <b>회의</b>"_s, u"전사"_s, u"회의록"_s, false, false);

    m_bench->enqueueAI(MeetingBench::items({u"자료 $(rm -rf) 정리"_s}));
    QCOMPARE(RunTask::run(m_bench->state->meetings().extractActionItems(titled->id())).value->created, 1);
    const QString prompt = sentPrompt(m_bench->aiServer.requests().last());
    QVERIFY(prompt.contains(u"김하늘"_s));
    QVERIFY(prompt.contains(u"주간 <b>회의</b>"_s));

    const auto tasks = tasksWithNotesContaining(u"[meeting-action:주간 <b>회의</b>]"_s);
    QCOMPARE(tasks.size(), 1);
    const auto& task = tasks.first();
    QCOMPARE(task->title(), u"자료 $(rm -rf) 정리"_s);
    QCOMPARE(task->notes(),
             std::optional(u"회의 액션 아이템\n회의: 주간 <b>회의</b>\n[meeting-action:주간 <b>회의</b>]\n\n세부 1"_s));
    QCOMPARE(task->isCompleted(), false);
    QCOMPARE(task->dueDate(), std::nullopt);
    QCOMPARE(task->planningBucketRaw(), std::optional(u"today"_s));
    QCOMPARE(task->priorityRaw(), 0);
    QCOMPARE(task->estimatedDuration(), std::nullopt);
    QCOMPARE(task->keywords(), QStringList{u"주간 <b>회의</b>"_s});
    QCOMPARE(task->relatedDomains(), QStringList());
    QVERIFY(!task->project());

    // Without a title: "제목 없음" and no keyword.
    const auto untitled = storedMeeting(std::nullopt, u"전사"_s, u"회의록"_s, false, false);
    m_bench->enqueueAI(MeetingBench::items({u"무제 할 일"_s}));
    QCOMPARE(RunTask::run(m_bench->state->meetings().extractActionItems(untitled->id())).value->created, 1);
    const auto plain = tasksWithNotesContaining(u"[meeting-action:untitled]"_s);
    QCOMPARE(plain.size(), 1);
    QCOMPARE(plain.first()->notes(),
             std::optional(u"회의 액션 아이템\n회의: 제목 없음\n[meeting-action:untitled]\n\n세부 1"_s));
    QCOMPARE(plain.first()->keywords(), QStringList());
}

void TestMeetingState::actionItemsEarlyReturns()
{
    AppState detached;
    QCOMPARE(*RunTask::run(detached.meetings().extractActionItems(QUuid::createUuid())).value,
             (MeetingRecordingController::ActionItemsOutcome{0, u"modelContext 없음"_s}));
    QCOMPARE(*RunTask::run(m_bench->state->meetings().extractActionItems(QUuid::createUuid())).value,
             (MeetingRecordingController::ActionItemsOutcome{0, u"회의 녹음을 찾을 수 없습니다"_s}));
    const auto blank = storedMeeting(u"주간"_s, u"전사"_s, u" \n "_s, false, false);
    QCOMPARE(
        *RunTask::run(m_bench->state->meetings().extractActionItems(blank->id())).value,
        (MeetingRecordingController::ActionItemsOutcome{0, u"회의록이 비어있습니다. 먼저 회의록을 생성해주세요."_s}));
    QCOMPARE(m_bench->aiServer.requestCount(), 0);
    QCOMPARE(LogLines::messages(u"meeting"_s), QStringList());
}

void TestMeetingState::retranscribe_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QStringList>("phases");
    QTest::addColumn<QString>("stored"); // transcript|engine|minutes|task notes
    QTest::addColumn<QStringList>("lines");

    const QString failed = u"failed: 전사를 다시 실행하지 못했습니다. 잠시 후 다시 시도해 주세요."_s;
    QTest::newRow("record missing") << u"missing"_s << QStringList{u"failed: 회의 기록을 찾을 수 없습니다."_s}
                                    << u"옛 전사|-|옛 회의록|옛 메모"_s << QStringList();
    QTest::newRow("audio deleted")
        << u"no audio"_s << QStringList{u"failed: 오디오 파일을 찾을 수 없습니다. 녹음 파일 위치를 확인해 주세요."_s}
        << u"옛 전사|-|옛 회의록|옛 메모"_s << QStringList();
    QTest::newRow("AI on") << u"ok"_s << QStringList{u"transcribing"_s, u"summarizing"_s, u"done"_s}
                           << u"새 전사|whisper.cpp|새 회의록|새 회의록"_s
                           << QStringList{u"retranscribed 4 chars via whisper.cpp id=ID"_s,
                                          u"minutes regenerated id=ID"_s};
    QTest::newRow("AI off: old minutes kept, to the task")
        << u"AI off"_s << QStringList{u"transcribing"_s, u"done"_s} << u"새 전사|whisper.cpp|옛 회의록|옛 회의록"_s
        << QStringList{u"retranscribed 4 chars via whisper.cpp id=ID"_s};
    QTest::newRow("AI off, no minutes: the new transcript to the task")
        << u"AI off, no minutes"_s << QStringList{u"transcribing"_s, u"done"_s} << u"새 전사|whisper.cpp|-|새 전사"_s
        << QStringList{u"retranscribed 4 chars via whisper.cpp id=ID"_s};
    QTest::newRow("no task: none made") << u"no task"_s << QStringList{u"transcribing"_s, u"summarizing"_s, u"done"_s}
                                        << u"새 전사|whisper.cpp|새 회의록|-"_s
                                        << QStringList{u"retranscribed 4 chars via whisper.cpp id=ID"_s,
                                                       u"minutes regenerated id=ID"_s};
    QTest::newRow("transcription fails: nothing changes")
        << u"whisper fails"_s << QStringList{u"transcribing"_s, failed} << u"옛 전사|-|옛 회의록|옛 메모"_s
        << QStringList{u"retranscribe failed: Whisper 종료 코드 2. diagnostic_chars=5"_s};
    // This desktop has no recogniser: the text says what to install or switch on.
    const QString head = u"failed: 전사를 다시 실행하지 못했습니다. "_s;
    QTest::newRow("no Whisper program")
        << u"no whisper"_s
        << QStringList{u"transcribing"_s,
                       head
                           + u"전사 프로그램(Whisper)을 찾지 못했습니다. whisper.cpp의 whisper-cli 또는 "
                             u"openai-whisper의 whisper를 설치한 뒤 회의 기록에서 '다시 전사'를 눌러 주세요."_s}
        << u"옛 전사|-|옛 회의록|옛 메모"_s
        << QStringList{u"retranscribe failed: 이 시스템이 ko-KR 음성 인식기를 지원하지 않습니다."_s};
    QTest::newRow("Whisper switched off")
        << u"whisper off"_s
        << QStringList{u"transcribing"_s,
                       head
                           + u"'AI 엔진 우선 사용'이 꺼져 있고 이 시스템에는 기본 음성 인식기가 "
                             u"없습니다. 설정 → 음성인식에서 켜 주세요."_s}
        << u"옛 전사|-|옛 회의록|옛 메모"_s
        << QStringList{u"retranscribe failed: 이 시스템이 ko-KR 음성 인식기를 지원하지 않습니다."_s};
    QTest::newRow("minutes fail: new transcript, old minutes, task untouched")
        << u"minutes fail"_s << QStringList{u"transcribing"_s, u"summarizing"_s, failed}
        << u"새 전사|whisper.cpp|옛 회의록|옛 메모"_s
        << QStringList{u"retranscribed 4 chars via whisper.cpp id=ID"_s, u"retranscribe failed: "_s};
}

void TestMeetingState::retranscribe()
{
    QFETCH(QString, situation);
    QFETCH(QStringList, phases);
    QFETCH(QString, stored);
    QFETCH(QStringList, lines);
    TranscriptionPreferences::setFallbackToAppleSpeech(false);
    m_bench->whisper.setScript({{"text", situation == u"whisper fails" ? u""_s : u"새 전사"_s},
                                {"exitStatus", situation == u"whisper fails" ? 2 : 0},
                                {"stderrText", situation == u"whisper fails" ? u"crash"_s : u""_s}});
    if (situation.startsWith(u"AI off"))
        MeetingBench::setAI(false);
    if (situation == u"no whisper")
        QVERIFY(QFile::remove(m_bench->home.path() + u"/.local/bin/whisper-cli"_s));
    if (situation == u"whisper off")
        TranscriptionPreferences::setUseWhisperIfAvailable(false);
    const bool minutes = situation != u"AI off, no minutes";
    const auto record = storedMeeting(u"주간"_s, u"옛 전사"_s, minutes ? std::optional(u"옛 회의록"_s) : std::nullopt,
                                      situation != u"no task", situation != u"no audio");
    if (situation == u"minutes fail")
        m_bench->enqueueAIFailure();
    else
        m_bench->enqueueAI(MeetingBench::answer(u"새 회의록"_s));
    const QUuid id = situation == u"missing" ? QUuid::createUuid() : record->id();

    PhaseLog log(*m_bench->state);
    QVERIFY(RunTask::run(m_bench->state->meetings().retranscribe(id), 60000).finished);
    QStringList expected = phases;
    expected.replaceInStrings(u"done"_s, u"done("_s + UuidText::format(record->id()) + u')');
    QCOMPARE(log.phases, expected);

    RecordContext fresh(*m_bench->store);
    const auto after = fresh.fetchFirst<MeetingRecordingModel>(Where::eq(u"id"_s, record->id()));
    const auto task = taskWithId(after->linkedTaskId());
    const QString got = QStringList{after->transcript().value_or(u"-"_s), after->transcriptEngine().value_or(u"-"_s),
                                    after->minutes().value_or(u"-"_s), task ? task->notes().value_or(u"-"_s) : u"-"_s}
                            .join(u'|');
    QCOMPARE(got, stored);
    QCOMPARE(after->calendarMeetingTitle(), std::optional(u"주간"_s));

    QStringList written = LogLines::messages(u"re"_s) + LogLines::messages(u"minutes"_s);
    QCOMPARE(written.size(), lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString want = QString(lines.at(i)).replace(u"ID"_s, UuidText::format(record->id()));
        QVERIFY2(written.at(i).startsWith(want), qPrintable(written.at(i)));
    }
    // None of them makes a task or pushes one.
    m_bench->settlePushes();
    QCOMPARE(m_bench->taskPosts(), 0);
}

void TestMeetingState::regenerateMinutes_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QStringList>("phases");
    QTest::addColumn<QString>("stored"); // minutes|task notes
    QTest::addColumn<QString>("line");

    QTest::newRow("AI off, even for an unknown id")
        << u"AI off"_s << QStringList{u"failed: Gemini API 키가 설정돼 있지 않습니다."_s} << u"옛 회의록|옛 메모"_s
        << QString();
    QTest::newRow("record missing") << u"missing"_s << QStringList{u"failed: 회의 기록을 찾을 수 없습니다."_s}
                                    << u"옛 회의록|옛 메모"_s << QString();
    QTest::newRow("only white space")
        << u"blank"_s
        << QStringList{u"failed: 전사된 내용이 없어 회의록을 다시 만들 수 없습니다. '다시 전사'를 먼저 실행해주세요."_s}
        << u"옛 회의록|옛 메모"_s << QString();
    QTest::newRow("done") << u"ok"_s << QStringList{u"summarizing"_s, u"done"_s} << u"새 회의록|새 회의록"_s
                          << u"minutes regenerated id=ID (transcript reused)"_s;
    QTest::newRow("minutes fail: nothing changes")
        << u"fails"_s
        << QStringList{u"summarizing"_s, u"failed: 회의록을 다시 만들지 못했습니다. 잠시 후 다시 시도해 주세요."_s}
        << u"옛 회의록|옛 메모"_s << u"regenerateMinutes failed: "_s;
}

void TestMeetingState::regenerateMinutes()
{
    QFETCH(QString, situation);
    QFETCH(QStringList, phases);
    QFETCH(QString, stored);
    QFETCH(QString, line);
    if (situation == u"AI off")
        MeetingBench::setAI(false);
    const auto record = storedMeeting(u"주간"_s, situation == u"blank" ? u" \n\t"_s : u"  저장된 전사 \n"_s,
                                      u"옛 회의록"_s, true, false);
    if (situation == u"fails")
        m_bench->enqueueAIFailure();
    else
        m_bench->enqueueAI(MeetingBench::answer(u"새 회의록"_s));
    const bool unknown = situation == u"missing" || situation == u"AI off";

    PhaseLog log(*m_bench->state);
    QVERIFY(RunTask::run(m_bench->state->meetings().regenerateMinutes(unknown ? QUuid::createUuid() : record->id()))
                .finished);
    QStringList expected = phases;
    expected.replaceInStrings(u"done"_s, u"done("_s + UuidText::format(record->id()) + u')');
    QCOMPARE(log.phases, expected);

    RecordContext fresh(*m_bench->store);
    const auto after = fresh.fetchFirst<MeetingRecordingModel>(Where::eq(u"id"_s, record->id()));
    QCOMPARE(after->minutes().value_or(u"-"_s) + u'|' + taskWithId(after->linkedTaskId())->notes().value_or(u"-"_s),
             stored);
    const QStringList written = LogLines::messages(u"minutes"_s) + LogLines::messages(u"regenerate"_s);
    if (line.isEmpty()) {
        QCOMPARE(written, QStringList());
    } else {
        QCOMPARE(written.size(), 1);
        QVERIFY2(written.first().startsWith(QString(line).replace(u"ID"_s, UuidText::format(record->id()))),
                 qPrintable(written.first()));
    }
    if (situation == u"ok") { // the stored transcript, trimmed
        const QString prompt = sentPrompt(m_bench->aiServer.requests().last());
        QVERIFY(prompt.contains(u"저장된 전사"_s));
        QVERIFY(!prompt.contains(u"  저장된 전사 \n"_s));
    }
}

void TestMeetingState::rerunsWithoutContext()
{
    AppState detached;
    PhaseLog log(detached);
    QVERIFY(RunTask::run(detached.meetings().retranscribe(QUuid::createUuid())).finished);
    QVERIFY(RunTask::run(detached.meetings().regenerateMinutes(QUuid::createUuid())).finished);
    QCOMPARE(log.phases, QStringList());
}

void TestMeetingState::secondContextDuringRerun_data()
{
    QTest::addColumn<bool>("deleteIt");
    QTest::newRow("renamed: kept through the saves") << false;
    QTest::newRow("deleted: not brought back") << true;
}

// The window's context changes the record while fake_whisper runs.
void TestMeetingState::secondContextDuringRerun()
{
    QFETCH(bool, deleteIt);
    const auto record = storedMeeting(u"주간"_s, u"옛 전사"_s, u"옛 회의록"_s, true, true);
    m_bench->whisper.setScript({{"text", u"새 전사"_s}, {"waitForFile", m_bench->whisper.releaseFile()}});
    m_bench->enqueueAI(MeetingBench::answer(u"새 회의록"_s));

    auto run = RunTask::start(m_bench->state->meetings().retranscribe(record->id()));
    QTRY_COMPARE_WITH_TIMEOUT(m_bench->whisper.runs().size(), 1, 30000);
    if (deleteIt)
        m_bench->window->remove(record);
    else
        record->setCalendarMeetingTitle(u"새 이름"_s);
    QVERIFY(m_bench->window->save());
    m_bench->whisper.release();
    QVERIFY(RunTask::wait(run, 60000));

    const QString id = UuidText::format(record->id());
    if (deleteIt) {
        QCOMPARE(m_bench->sql(u"SELECT count(*) FROM MeetingRecordingModel"_s), u"0"_s);
    } else {
        QCOMPARE(m_bench->sql(u"SELECT calendarMeetingTitle || '|' || transcript || '|' || minutes FROM "
                              u"MeetingRecordingModel"_s),
                 u"새 이름|새 전사|새 회의록"_s);
    }
    Q_UNUSED(id);
}

QTEST_MAIN(TestMeetingState)
#include "test_meeting_state.moc"
