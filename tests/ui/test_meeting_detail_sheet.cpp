// The meeting detail sheet, offscreen, on a real store file with the real
// central state and the fake AI; the screen itself is test_meetings_view.
#include "MeetingScreenFixture.h"
#include "TavikApp/State/MeetingRecordingTesting.h"
#include "support/Settle.h"

using namespace MeetingScreens;
using Phase = MeetingRecordingController::RecordingPhase;

class TestMeetingDetailSheet : public QObject, public MeetingScreenFixture
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { startSuite(); }
    void init() { startTest(); }
    void cleanup() { endTest(); }

    void sheetTitleSaves_data();
    void sheetTitleSaves();
    void sheetMinutesAndTranscriptSaves();
    void cancelAndCloseStoreNothing();
    void copy();
    void quality_data();
    void quality();
    void enableRules_data();
    void enableRules();
    void rerunThroughTheFakeAI();
    void extraction_data();
    void extraction();
    void deletions_data();
    void deletions();
    void deleteMeeting();
    void cancelledDeletion();
    void failingRemoval();
    void failingSave();
    void markupShowsLiterally();
    void nothingBesideEditAndCopy();
};

void TestMeetingDetailSheet::sheetTitleSaves_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("storedTitle");
    QTest::addColumn<QString>("taskTitle"); // "TIME" stands for the start's short time
    QTest::newRow("trimmed") << u"  주간 회의\n"_s << u"주간 회의"_s << u"회의: 주간 회의"_s;
    QTest::newRow("blank") << u"  \n "_s << QString() << u"회의 - TIME"_s;
}

void TestMeetingDetailSheet::sheetTitleSaves()
{
    QFETCH(QString, typed);
    QFETCH(QString, storedTitle);
    QFETCH(QString, taskTitle);
    const auto record = stored(u"옛 제목"_s, u"전사"_s, u"회의록"_s, true, false);
    auto sheet = sheetFor(record);
    QCOMPARE(sheet->titleLabel()->text(), u"옛 제목"_s);
    sheet->pencilButton()->click();
    QVERIFY(sheet->titleField()->isVisible());
    QCOMPARE(sheet->titleField()->text(), u"옛 제목"_s);
    sheet->titleField()->setText(typed);
    QTest::keyClick(sheet->titleField(), Qt::Key_Return);
    QVERIFY(!sheet->editingTitle());

    const QString id = UuidText::format(record->id());
    QCOMPARE(sql(u"SELECT ifnull(calendarMeetingTitle, 'NULL') FROM MeetingRecordingModel WHERE id='%1'"_s.arg(id)),
             storedTitle.isEmpty() ? u"NULL"_s : storedTitle);
    QCOMPARE(sql(u"SELECT title FROM TaskModel WHERE id='%1'"_s.arg(UuidText::format(*record->linkedTaskId()))),
             QString(taskTitle).replace(u"TIME"_s, LocaleFormat::shortTime(record->startedAt())));
    if (storedTitle.isEmpty()) {
        // The time in the meeting list's one style ("09:50", never "오전 9:50").
        QCOMPARE(sheet->titleLabel()->text(),
                 u"회의 "_s + LocaleFormat::abbreviatedDate(record->startedAt()) + u' '
                     + MeetingTexts::clockTime(record->startedAt()));
        QVERIFY(MeetingTexts::dayAndTime(record->startedAt()).endsWith(MeetingTexts::clockTime(record->startedAt())));
        QVERIFY(!sheet->titleLabel()->text().contains(u"오전"_s) && !sheet->titleLabel()->text().contains(u"오후"_s));
    } else
        QCOMPARE(sheet->titleLabel()->text(), storedTitle);
}

void TestMeetingDetailSheet::sheetMinutesAndTranscriptSaves()
{
    const auto record = stored(u"주간"_s, u"전사 원문"_s, u"회의록 원문"_s, true, false);
    auto sheet = sheetFor(record);
    const QString task = UuidText::format(*record->linkedTaskId());
    const QString id = UuidText::format(record->id());

    // Cleared minutes: none stored, the task's notes take the transcript.
    const auto& minutes = sheet->minutesSection();
    minutes.edit->click();
    QCOMPARE(minutes.editor->toPlainText(), u"회의록 원문"_s);
    minutes.editor->setPlainText(u" \n "_s);
    minutes.save->click();
    QCOMPARE(sql(u"SELECT ifnull(minutes, 'NULL') FROM MeetingRecordingModel WHERE id='%1'"_s.arg(id)), u"NULL"_s);
    QCOMPARE(sql(u"SELECT notes FROM TaskModel WHERE id='%1'"_s.arg(task)), u"전사 원문"_s);
    QCOMPARE(minutes.shown->toPlainText(), u"(내용 없음)"_s);

    // A transcript save leaves the task alone.
    sheet->tabs()->setCurrentIndex(1);
    const auto& transcript = sheet->transcriptSection();
    transcript.edit->click();
    transcript.editor->setPlainText(u"  고친 전사\n"_s);
    transcript.save->click();
    QCOMPARE(sql(u"SELECT transcript FROM MeetingRecordingModel WHERE id='%1'"_s.arg(id)), u"고친 전사"_s);
    QCOMPARE(sql(u"SELECT notes FROM TaskModel WHERE id='%1'"_s.arg(task)), u"전사 원문"_s);

    // New minutes go to the task's notes too.
    minutes.edit->click();
    minutes.editor->setPlainText(u"새 회의록"_s);
    minutes.save->click();
    QCOMPARE(sql(u"SELECT notes FROM TaskModel WHERE id='%1'"_s.arg(task)), u"새 회의록"_s);
}

void TestMeetingDetailSheet::cancelAndCloseStoreNothing()
{
    const auto record = stored(u"주간"_s, u"전사"_s, u"회의록"_s, true, false);
    const QString query =
        u"SELECT calendarMeetingTitle || '|' || transcript || '|' || minutes FROM MeetingRecordingModel"_s;
    const QString before = sql(query);
    {
        auto sheet = sheetFor(record);
        const auto& minutes = sheet->minutesSection();
        minutes.edit->click();
        minutes.editor->setPlainText(u"버린 글"_s);
        minutes.cancel->click();
        QVERIFY(!sheet->editingMinutes());
        // The next edit starts from the stored text, not the abandoned one.
        minutes.edit->click();
        QCOMPARE(minutes.editor->toPlainText(), u"회의록"_s);
        // Closing while editing everything stores nothing.
        minutes.editor->setPlainText(u"버린 글"_s);
        sheet->transcriptSection().edit->click();
        sheet->transcriptSection().editor->setPlainText(u"버린 전사"_s);
        sheet->pencilButton()->click();
        sheet->titleField()->setText(u"버린 제목"_s);
        sheet->titleCancelButton()->click();
        QCOMPARE(sheet->titleLabel()->text(), u"주간"_s);
        sheet->pencilButton()->click();
        sheet->titleField()->setText(u"버린 제목"_s);
        QSignalSpy finished(sheet.get(), &QDialog::finished);
        sheet->closeButton()->click();
        QCOMPARE(finished.size(), 1);
    }
    QCOMPARE(sql(query), before);
    QCOMPARE(record->minutes(), std::optional(u"회의록"_s));
}

void TestMeetingDetailSheet::copy()
{
    const auto record = stored(u"주간"_s, std::nullopt, u"회의록 본문"_s, false, false);
    auto sheet = sheetFor(record);
    QClipboard* clipboard = QGuiApplication::clipboard();
    sheet->minutesSection().edit->click();
    sheet->minutesSection().editor->setPlainText(u"저장 안 한 글"_s);
    sheet->minutesSection().cancel->click();
    sheet->minutesSection().copy->click();
    QCOMPARE(clipboard->mimeData()->formats(), QStringList{u"text/plain"_s});
    QCOMPARE(clipboard->text(), u"회의록 본문"_s);
    // No stored transcript: the clipboard holds an empty text.
    sheet->transcriptSection().copy->click();
    QCOMPARE(clipboard->mimeData()->formats(), QStringList{u"text/plain"_s});
    QCOMPARE(clipboard->text(), QString());
}

void TestMeetingDetailSheet::quality_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<int>("characters");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("warns");
    QTest::newRow("61 s, 100 characters") << 61.0 << 100 << u"100자 · 오디오 61초 · 1.6 char/s"_s << true;
    QTest::newRow("61 s, 122 characters") << 61.0 << 122 << u"122자 · 오디오 61초 · 2.0 char/s"_s << false;
    QTest::newRow("60 s, 10 characters") << 60.0 << 10 << u"10자 · 오디오 60초 · 0.2 char/s"_s << false;
    QTest::newRow("no transcript") << 61.0 << -1 << u"0자 · 오디오 61초 · 0.0 char/s"_s << false;
    QTest::newRow("1,234 syllables") << 300.0 << 1234 << u"1,234자 · 오디오 300초 · 4.1 char/s"_s << false;
    QTest::newRow("no duration") << 0.0 << 50 << u"50자 · 오디오 0초 · 0.0 char/s"_s << false;
}

void TestMeetingDetailSheet::quality()
{
    QFETCH(double, seconds);
    QFETCH(int, characters);
    QFETCH(QString, text);
    QFETCH(bool, warns);
    QLocale::setDefault(QLocale(QLocale::Korean, QLocale::SouthKorea));
    // Hangul syllables: three bytes each in UTF-8, one character each.
    const std::optional<QString> transcript =
        characters < 0 ? std::nullopt : std::optional(QString(characters, QChar(0xAC00)));
    const auto record = stored(u"주간"_s, transcript, std::nullopt, false, false, kNow.addSecs(-600), seconds);
    record->setTranscriptEngine(u"whisper.cpp"_s);
    const MeetingDetailSheet::TranscriptQuality q = MeetingDetailSheet::transcriptQuality(*record);
    QCOMPARE(q.text, text);
    QCOMPARE(q.warns, warns);
    auto sheet = sheetFor(record);
    sheet->tabs()->setCurrentIndex(1);
    QCOMPARE(sheet->qualityLabel()->text(), text);
    QCOMPARE(sheet->qualityWarning()->isVisible(), warns);
    // An engine shows even without a transcript; empty diagnostics show no box.
    QVERIFY(sheet->engineLabel()->isVisible());
    QCOMPARE(sheet->engineLabel()->text(), u"whisper.cpp"_s);
    QVERIFY(!sheet->diagnosticsToggle()->isVisible());
    QLocale::setDefault(QLocale::system());
}

void TestMeetingDetailSheet::enableRules_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("enabled"); // retranscribe, regenerate, extract, delete audio, delete minutes
    QTest::newRow("everything") << u"ok"_s << u"11111"_s;
    QTest::newRow("empty path") << u"empty path"_s << u"01101"_s;
    QTest::newRow("blank path") << u"blank path"_s << u"01101"_s;
    QTest::newRow("file removed outside") << u"removed"_s << u"01111"_s;
    QTest::newRow("blank minutes") << u"blank minutes"_s << u"11110"_s;
    QTest::newRow("no transcript") << u"no transcript"_s << u"10111"_s;
    QTest::newRow("transcript of blanks") << u"blank transcript"_s << u"11111"_s;
    QTest::newRow("no AI key") << u"no AI"_s << u"10011"_s;
    QTest::newRow("another record transcribing") << u"transcribing"_s << u"00111"_s;
    QTest::newRow("summarizing") << u"summarizing"_s << u"00111"_s;
    QTest::newRow("a recording running") << u"recording"_s << u"00111"_s;
    QTest::newRow("after a failure") << u"failed"_s << u"11111"_s;
}

void TestMeetingDetailSheet::enableRules()
{
    QFETCH(QString, situation);
    QFETCH(QString, enabled);
    if (situation == u"no AI")
        MeetingBench::setAI(false);
    const bool noTranscript = situation == u"no transcript";
    const auto record = stored(
        u"주간"_s, noTranscript ? std::nullopt : std::optional(situation == u"blank transcript" ? u"  "_s : u"전사"_s),
        situation == u"blank minutes" ? u" \n"_s : u"회의록"_s, false, true);
    if (situation == u"removed")
        QVERIFY(QFile::remove(record->audioPath()));
    if (situation == u"empty path" || situation == u"blank path")
        record->setAudioPath(situation == u"empty path" ? QString() : u"  "_s);
    if (situation == u"transcribing")
        MeetingRecordingTesting::setRecordingPhase(m_bench->state->meetings(), Phase::transcribing());
    if (situation == u"summarizing")
        MeetingRecordingTesting::setRecordingPhase(m_bench->state->meetings(), Phase::summarizing());
    if (situation == u"recording")
        MeetingRecordingTesting::setRecordingPhase(m_bench->state->meetings(), Phase::recording());
    if (situation == u"failed")
        MeetingRecordingTesting::setRecordingPhase(m_bench->state->meetings(), Phase::failed(u"전사 실패"_s));
    auto sheet = sheetFor(record);
    const QList<QWidget*> buttons = {sheet->retranscribeButton(), sheet->regenerateMinutesButton(),
                                     sheet->extractActionsButton(), sheet->deleteAudioButton(),
                                     sheet->deleteMinutesButton()};
    QString got;
    for (QWidget* b : buttons)
        got += b->isEnabled() ? u'1' : u'0';
    QCOMPARE(got, enabled);
    QVERIFY(sheet->deleteMeetingButton()->isEnabled());

    const bool audio = situation != u"removed" && !situation.endsWith(u"path");
    QCOMPARE(sheet->audioBadge()->text(), audio ? u"음성 있음"_s : u"음성 없음"_s);
    QCOMPARE(sheet->minutesBadge()->text(), situation == u"blank minutes" ? u"회의록 없음"_s : u"회의록 있음"_s);
    if (situation == u"transcribing") {
        QCOMPARE(sheet->retranscribeButton()->text(), u"전사 중…"_s);
        QCOMPARE(sheet->statusLabel()->text(), u"전사 중…"_s);
        QCOMPARE(sheet->statusLabel()->color(), Theme::text);
    } else if (situation == u"summarizing") {
        QCOMPARE(sheet->regenerateMinutesButton()->text(), u"회의록 작성 중…"_s);
    } else if (situation == u"failed") {
        QVERIFY(sheet->statusRow()->isVisible());
        QCOMPARE(sheet->statusLabel()->text(), u"전사 실패"_s);
        QCOMPARE(sheet->statusLabel()->color(), Theme::danger);
    } else {
        QVERIFY(!sheet->statusRow()->isVisible());
    }
}

void TestMeetingDetailSheet::rerunThroughTheFakeAI()
{
    const auto record = stored(u"주간"_s, u"저장된 전사"_s, u"옛 회의록"_s, true, false);
    m_bench->aiServer.enqueue({.hang = true});
    auto view = screen();
    view->select(record);
    MeetingDetailSheet* sheet = view->sheet();
    sheet->regenerateMinutesButton()->click();
    QTRY_COMPARE(MeetingBench::phaseText(m_bench->state->meetings().recordingPhase()), u"summarizing"_s);
    QVERIFY(!sheet->regenerateMinutesButton()->isEnabled());
    QCOMPARE(sheet->statusLabel()->text(), u"회의록 작성 중…"_s);
    QCOMPARE(visibleControls(*view), u"processing"_s);
    QTRY_COMPARE(m_bench->aiServer.inFlight(), 1);
    m_bench->aiServer.answerHanging({.body = MeetingBench::answer(u"새 회의록"_s)});
    QTRY_COMPARE(sheet->minutesSection().shown->toPlainText(), u"새 회의록"_s);
    QTRY_COMPARE(visibleControls(*view), u"done"_s);
    QVERIFY(sheet->regenerateMinutesButton()->isEnabled());
    QCOMPARE(view->pipelineStepper()->stepOpacity(2), 1.0);
}

void TestMeetingDetailSheet::extraction_data()
{
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("success");
    QTest::newRow("two tasks") << true << u"✅ 액션 아이템 2개를 오늘 해야 할 일에 추가했습니다."_s << true;
    QTest::newRow("error") << false << QString() << false;
}

void TestMeetingDetailSheet::extraction()
{
    QFETCH(bool, succeeds);
    QFETCH(QString, message);
    QFETCH(bool, success);
    const auto record = stored(u"주간"_s, u"전사"_s, u"회의록"_s, false, false);
    if (succeeds)
        m_bench->aiServer.enqueue({.body = MeetingBench::items({u"보고서 쓰기"_s, u"메일 보내기"_s}), .delayMs = 300});
    else
        m_bench->enqueueAIFailure();
    auto sheet = sheetFor(record);
    sheet->extractActionsButton()->click();
    QVERIFY(sheet->extractingActions());
    QCOMPARE(sheet->extractActionsButton()->text(), u"추출 중…"_s);
    QVERIFY(!sheet->extractActionsButton()->isEnabled());
    QTRY_VERIFY(!sheet->extractingActions());
    QVERIFY(sheet->extractMessageLabel()->isVisible());
    if (!message.isEmpty())
        QCOMPARE(sheet->extractMessageLabel()->text(), message);
    else
        QVERIFY(!sheet->extractMessageLabel()->text().isEmpty());
    QCOMPARE(sheet->extractMessageLabel()->color(), success ? Theme::success : Theme::textMuted);
    QVERIFY(sheet->extractActionsButton()->isEnabled());
}

void TestMeetingDetailSheet::deletions_data()
{
    QTest::addColumn<Target>("target");
    QTest::addColumn<QString>("audio"); // "file", "missing", "outside", "shared"
    QTest::newRow("audio") << Target::audio << u"file"_s;
    QTest::newRow("audio already missing") << Target::audio << u"missing"_s;
    QTest::newRow("audio outside the recordings") << Target::audio << u"outside"_s;
    QTest::newRow("audio in the shared files") << Target::audio << u"shared"_s;
    QTest::newRow("minutes") << Target::minutes << u"file"_s;
}

void TestMeetingDetailSheet::deletions()
{
    QFETCH(Target, target);
    QFETCH(QString, audio);
    const auto record = stored(u"주간"_s, u"전사"_s, u"회의록"_s, true, true);
    const QString path = record->audioPath();
    QString outside;
    if (audio == u"missing")
        QVERIFY(QFile::remove(path));
    if (audio == u"outside" || audio == u"shared") {
        outside = audio == u"shared" ? SupportFolder::subfolder(u"shared-drive"_s) + u"/elsewhere.m4a"_s
                                     : m_bench->home.path() + u"/elsewhere.m4a"_s;
        QFile f(outside);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        record->setAudioPath(outside);
        QVERIFY(m_bench->window->save());
    }
    auto sheet = sheetFor(record);
    confirm(*sheet, target);
    QVERIFY(!sheet->deletionError());
    QVERIFY(sheet->isVisible());
    const QString id = UuidText::format(record->id());
    const QString row = sql(
        u"SELECT audioPath || '|' || ifnull(minutes, 'NULL') || '|' || transcript FROM MeetingRecordingModel WHERE id='%1'"_s
            .arg(id));
    if (target == Target::audio) {
        QCOMPARE(row, u"|회의록|전사"_s);
        QVERIFY(!QFile::exists(path) || !outside.isEmpty());
        QCOMPARE(sheet->audioBadge()->text(), u"음성 없음"_s);
        QVERIFY(!sheet->deleteAudioButton()->isEnabled());
        // A file outside the recordings folder is left where it is.
        if (!outside.isEmpty())
            QVERIFY(QFile::exists(outside));
    } else {
        QCOMPARE(row, path + u"|NULL|전사"_s);
        QVERIFY(QFile::exists(path));
        QCOMPARE(sheet->minutesBadge()->text(), u"회의록 없음"_s);
        QVERIFY(!sheet->extractActionsButton()->isEnabled());
    }
    QCOMPARE(LogLines::messages(u"meeting deletion"_s), QStringList());
}

void TestMeetingDetailSheet::deleteMeeting()
{
    const auto record = stored(u"주간"_s, u"전사"_s, u"회의록"_s, true, true);
    const QString path = record->audioPath();
    const QString task = UuidText::format(*record->linkedTaskId());
    auto view = screen();
    view->select(record);
    QPointer<MeetingDetailSheet> sheet = view->sheet();
    const qsizetype requests = m_bench->backend.requests().size();
    confirm(*sheet, Target::meeting);
    QTRY_VERIFY(!sheet);
    QVERIFY(!view->selected());
    QVERIFY(!QFile::exists(path));
    QCOMPARE(sql(u"SELECT count(*) FROM MeetingRecordingModel"_s), u"0"_s);
    QCOMPARE(sql(u"SELECT count(*) FROM TaskModel WHERE id='%1'"_s.arg(task)), u"1"_s);
    QTRY_COMPARE(view->historyCount()->text(), u"0건"_s);
    // A push would have been queued by the deletion: none is left to come.
    QVERIFY(Settle::pushes({&m_bench->backend}));
    QCOMPARE(m_bench->backend.requests().size(), requests);
}

void TestMeetingDetailSheet::cancelledDeletion()
{
    const auto record = stored(u"주간"_s, u"전사"_s, u"회의록"_s, false, true);
    auto sheet = sheetFor(record);
    const QString before = sql(u"SELECT audioPath || minutes FROM MeetingRecordingModel"_s);
    for (Target target : {Target::audio, Target::minutes, Target::meeting}) {
        sheet->requestDeletion(target);
        QMessageBox* box = sheet->confirmation();
        QVERIFY(box);
        if (target == Target::meeting)
            box->reject(); // dismissed without a button
        else
            boxButton(box, u"취소"_s)->click();
        QVERIFY(!sheet->pendingDeletion());
    }
    QCOMPARE(sql(u"SELECT audioPath || minutes FROM MeetingRecordingModel"_s), before);
    QVERIFY(QFile::exists(record->audioPath()));
    QVERIFY(!sheet->deletionError());
    QVERIFY(sheet->isVisible());
    QCOMPARE(LogLines::messages(u"meeting deletion"_s), QStringList());
}

void TestMeetingDetailSheet::failingRemoval()
{
    const auto record = stored(u"주간"_s, u"전사"_s, u"회의록"_s, false, true);
    const QString path = record->audioPath();
    auto failing = [](const QString&, QString* error) {
        *error = u"Permission denied"_s;
        return RecordFiles::Removal::failed;
    };
    auto view = screen();
    auto sheet = sheetFor(record, failing);
    for (Target target : {Target::audio, Target::meeting}) {
        confirm(*sheet, target);
        QCOMPARE(sheet->deletionError(), MeetingDetailSheet::deletionFailedText);
        QVERIFY(sheet->deletionErrorLabel()->isVisible());
        QCOMPARE(sheet->deletionErrorLabel()->text(),
                 u"회의 기록을 삭제하지 못했습니다. 잠시 후 다시 시도해 주세요."_s);
        QVERIFY(sheet->isVisible());
    }
    QCOMPARE(LogLines::messages(u"meeting deletion"_s),
             (QStringList{u"meeting deletion failed (audio): Permission denied"_s,
                          u"meeting deletion failed (meeting): Permission denied"_s}));
    QCOMPARE(record->audioPath(), path);
    QCOMPARE(sql(u"SELECT audioPath FROM MeetingRecordingModel"_s), path);
    QCOMPARE(view->historyCount()->text(), u"1건"_s);
    // The next deletion clears the error first.
    confirm(*sheet, Target::minutes);
    QVERIFY(!sheet->deletionError());
}

void TestMeetingDetailSheet::failingSave()
{
    const auto record = stored(u"주간"_s, u"전사"_s, u"회의록"_s, false, false);
    auto sheet = sheetFor(record);
    // Another process holds the write lock past the store's busy time-out,
    // until the test lets it go (a minute at most, should the test stop).
    const QString locked = m_bench->home.path() + u"/locked"_s;
    const QString release = m_bench->home.path() + u"/release"_s;
    const QString released = m_bench->home.path() + u"/released"_s;
    ChildProcess::startDetached(
        u"/usr/bin/sqlite3"_s,
        {m_bench->storePath, u"BEGIN IMMEDIATE;"_s, u".shell touch "_s + locked,
         u".shell i=0; while [ ! -e "_s + release + u" ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done"_s,
         u"COMMIT;"_s, u".shell touch "_s + released});
    QTRY_VERIFY(QFile::exists(locked));
    confirm(*sheet, Target::minutes);
    QCOMPARE(sheet->deletionError(), MeetingDetailSheet::deletionFailedText);
    QVERIFY(sheet->isVisible());
    const QStringList lines = LogLines::messages(u"meeting deletion"_s);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().startsWith(u"meeting deletion failed (minutes): "_s), qPrintable(lines.first()));
    QVERIFY(QFile(release).open(QIODevice::WriteOnly));
    QTRY_VERIFY(QFile::exists(released));
    QCOMPARE(sql(u"SELECT minutes FROM MeetingRecordingModel"_s), u"회의록"_s);
}

void TestMeetingDetailSheet::markupShowsLiterally()
{
    const QString bold = u"<b>x</b>"_s;
    const QString image = u"<img src=x>"_s;
    const QDateTime start(QDate(2026, 12, 15), QTime(9, 5), Qt::UTC);
    m_bench->addWebMeeting(u"web-1"_s, bold, start, start.addSecs(3600));
    const auto record = stored(bold, image, bold, false, false);
    record->setTranscriptDiagnostics(image);
    MeetingRecordingTesting::setRecordingPhase(m_bench->state->meetings(), Phase::done(record->id()));
    auto view = screen();
    QTRY_VERIFY(view->meetingPicker()->findText(u"09:05 · "_s + bold) >= 0);
    QCOMPARE(view->doneTitle()->text(), bold);
    QCOMPARE(view->doneTitle()->textFormat(), Qt::PlainText);
    QCOMPARE(MeetingTexts::rowTitle(*record), bold);

    MeetingRecordingTesting::setRecordingPhase(m_bench->state->meetings(), Phase::failed(image));
    QCOMPARE(view->failedMessage()->text(), image);
    QCOMPARE(view->failedMessage()->textFormat(), Qt::PlainText);

    auto sheet = sheetFor(record);
    QCOMPARE(sheet->titleLabel()->text(), bold);
    QCOMPARE(sheet->titleLabel()->textFormat(), Qt::PlainText);
    QCOMPARE(sheet->minutesSection().shown->toPlainText(), bold);
    QCOMPARE(sheet->transcriptSection().shown->toPlainText(), image);
    sheet->tabs()->setCurrentIndex(1);
    QVERIFY(sheet->diagnosticsToggle()->isVisible());
    QVERIFY(!sheet->diagnosticsText()->isVisible());
    sheet->diagnosticsToggle()->click();
    QVERIFY(sheet->diagnosticsText()->isVisible());
    QCOMPARE(sheet->diagnosticsText()->toPlainText(), image);
    QVERIFY(sheet->diagnosticsText()->maximumHeight() <= 120);
    QCOMPARE(sheet->statusLabel()->text(), image);
    QCOMPARE(sheet->statusLabel()->textFormat(), Qt::PlainText);
}

// Beside "수정" and "복사" the sheet is bare: the hidden "저장" leaves no glow.
void TestMeetingDetailSheet::nothingBesideEditAndCopy()
{
    const auto record = stored(u"주간"_s, u"전사"_s, u"회의록"_s, false, false);
    auto sheet = sheetFor(record);
    QVERIFY(QTest::qWaitForWindowExposed(sheet.get()));
    const MeetingDetailSheet::Section& minutes = sheet->minutesSection();
    QVERIFY(!minutes.save->isVisible());
    const QRect copy(minutes.copy->mapTo(sheet.get(), QPoint()), minutes.copy->size());
    const QImage image = sheet->grab().toImage();
    // From just past "복사" to well beyond where "저장" would stand, one colour.
    const QColor bare = image.pixelColor(copy.right() + 200, copy.center().y());
    for (int x = copy.right() + 16; x < copy.right() + 200; x += 4)
        QVERIFY2(image.pixelColor(x, copy.center().y()) == bare, qPrintable(QString::number(x - copy.right())));
}

QTEST_MAIN(TestMeetingDetailSheet)
#include "test_meeting_detail_sheet.moc"
