// The meetings screen, offscreen, on a real store file with the real central
// state and the fake AI; the detail sheet is test_meeting_detail_sheet.
#include "MeetingScreenFixture.h"
#include "TavikApp/State/MeetingRecordingTesting.h"

#include "TavikApp/UI/MeetingRecorder/MeetingWidgets.h"
#include "support/PlatformTexts.h"

using namespace MeetingScreens;
using Phase = MeetingRecordingController::RecordingPhase;

class TestMeetingsView : public QObject, public MeetingScreenFixture
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { startSuite(); }
    void init() { startTest(); }
    void cleanup() { endTest(); }

    void texts_data();
    void texts();
    void effectiveDuration_data();
    void effectiveDuration();
    void rowMarks_data();
    void rowMarks();
    void phases_data();
    void phases();
    void titleChoice_data();
    void titleChoice();
    void pickerEntriesAndHiddenMarks();
    void customFieldKeepsItsText();
    void preferencesWrittenOnChangesOnly();
    void historyNewestFirst();
    void doneAfterRecordIsGone();
    void noWhisperNamesTheRecordsButton();
};

void TestMeetingsView::texts_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("hms");
    QTest::addColumn<QString>("duration");
    QTest::newRow("0") << 0.0 << u"00:00:00"_s << u"0초"_s;
    QTest::newRow("59.9") << 59.9 << u"00:00:59"_s << u"59초"_s;
    QTest::newRow("60") << 60.0 << u"00:01:00"_s << u"1분 0초"_s;
    QTest::newRow("61") << 61.0 << u"00:01:01"_s << u"1분 1초"_s;
    QTest::newRow("125.7") << 125.7 << u"00:02:05"_s << u"2분 5초"_s;
    QTest::newRow("3599") << 3599.0 << u"00:59:59"_s << u"59분 59초"_s;
    QTest::newRow("3600") << 3600.0 << u"01:00:00"_s << u"60분 0초"_s;
    QTest::newRow("3661.5") << 3661.5 << u"01:01:01"_s << u"61분 1초"_s;
    QTest::newRow("3725") << 3725.0 << u"01:02:05"_s << u"62분 5초"_s;
    QTest::newRow("4500") << 4500.0 << u"01:15:00"_s << u"75분 0초"_s;
    QTest::newRow("100 hours") << 360000.0 << u"100:00:00"_s << u"6000분 0초"_s;
    QTest::newRow("NaN") << kNaN << u"00:00:00"_s << u"0초"_s;
    QTest::newRow("-5") << -5.0 << u"00:00:00"_s << u"0초"_s;
    QTest::newRow("infinite") << kInf << u"00:00:00"_s << u"0초"_s;
    QTest::newRow("beyond the integers") << 1e300 << u"2562047788015215:30:07"_s << u"153722867280912930분 7초"_s;
}

void TestMeetingsView::texts()
{
    QFETCH(double, seconds);
    QFETCH(QString, hms);
    QFETCH(QString, duration);
    QCOMPARE(MeetingsView::formatHMS(seconds), hms);
    QCOMPARE(RecordingRow::formatDuration(seconds), duration);
    QCOMPARE(MeetingDetailSheet::formatDuration(seconds), duration);
}

void TestMeetingsView::effectiveDuration_data()
{
    QTest::addColumn<double>("stored");
    QTest::addColumn<int>("span");
    QTest::addColumn<double>("effective");
    QTest::addColumn<QString>("shown");
    QTest::newRow("stored") << 125.7 << 10 << 125.7 << u"2분 5초"_s;
    QTest::newRow("zero: the dates") << 0.0 << 90 << 90.0 << u"1분 30초"_s;
    QTest::newRow("zero, end before start") << 0.0 << -30 << 0.0 << u"0초"_s;
    QTest::newRow("negative: the dates") << -3.0 << 125 << 125.0 << u"2분 5초"_s;
    QTest::newRow("NaN: the dates") << kNaN << 45 << 45.0 << u"45초"_s;
}

void TestMeetingsView::effectiveDuration()
{
    QFETCH(double, stored);
    QFETCH(int, span);
    QFETCH(double, effective);
    QFETCH(QString, shown);
    const QDateTime start(QDate(2026, 12, 15), QTime(10, 0), Qt::UTC);
    const auto record = MeetingRecordingModel::make(QString(), stored, start, start.addSecs(span), std::nullopt);
    QCOMPARE(RecordingRow::effectiveDuration(*record), effective);
    QCOMPARE(RecordingRow::infoTexts(*record), (QStringList{u"12월 15일 10:00"_s, u"·"_s, shown}));
    auto sheet = sheetFor(record);
    QCOMPARE(sheet->durationLabel()->text(), shown);
}

void TestMeetingsView::rowMarks_data()
{
    QTest::addColumn<std::optional<QString>>("minutes");
    QTest::addColumn<std::optional<QString>>("transcript");
    QTest::addColumn<QString>("audio"); // "file", "deleted", "blank", "none"
    QTest::addColumn<QStringList>("marks");
    const std::optional<QString> none;
    QTest::newRow("transcript only") << none << std::optional(u"몇 마디"_s) << u"none"_s << QStringList{u"전사 ✓"_s};
    QTest::newRow("both empty") << std::optional(QString()) << std::optional(QString()) << u"none"_s << QStringList();
    QTest::newRow("minutes of a space") << std::optional(u" "_s) << std::optional(u"전사"_s) << u"none"_s
                                        << QStringList{u"회의록 ✓"_s};
    QTest::newRow("audio file") << std::optional(u"회의록"_s) << none << u"file"_s
                                << QStringList{u"회의록 ✓"_s, u"음성 ✓"_s};
    QTest::newRow("audio deleted") << none << none << u"deleted"_s << QStringList();
    QTest::newRow("audio path of spaces") << none << none << u"blank"_s << QStringList();
}

void TestMeetingsView::rowMarks()
{
    QFETCH(std::optional<QString>, minutes);
    QFETCH(std::optional<QString>, transcript);
    QFETCH(QString, audio);
    QFETCH(QStringList, marks);
    const auto record = stored(std::nullopt, transcript, minutes, false, audio == u"file" || audio == u"deleted");
    if (audio == u"deleted")
        QVERIFY(QFile::remove(record->audioPath()));
    if (audio == u"blank")
        record->setAudioPath(u"   "_s);
    QStringList texts;
    for (const RecordingRow::Mark& mark : RecordingRow::marks(*record))
        texts.append(mark.text);
    QCOMPARE(texts, marks);
    if (!marks.isEmpty() && marks.first() == u"전사 ✓")
        QCOMPARE(RecordingRow::marks(*record).first().color, Theme::lagoon);
    // Without a calendar title the row is titled by its start.
    QCOMPARE(MeetingTexts::rowTitle(*record), u"회의 12월 15일 09:50"_s);
}

void TestMeetingsView::phases_data()
{
    QTest::addColumn<Phase>("phase");
    QTest::addColumn<QString>("controls");
    QTest::addColumn<QString>("badge"); // text badge, or "step <n>"
    QTest::addColumn<QString>("message");
    QTest::newRow("idle") << Phase::idle() << u"idle"_s << u"대기"_s << QString();
    QTest::newRow("recording") << Phase::recording() << u"recording"_s << u"녹음 중"_s << QString();
    QTest::newRow("transcribing") << Phase::transcribing() << u"processing"_s << u"step 0"_s << u"전사 중…"_s;
    QTest::newRow("summarizing") << Phase::summarizing() << u"processing"_s << u"step 1"_s
                                 << u"AI가 회의록을 작성 중…"_s;
    QTest::newRow("done") << Phase::done(QUuid::createUuid()) << u"done"_s << u"step 2"_s << QString();
    QTest::newRow("failed") << Phase::failed(u"회의록을 만들지 못했습니다."_s) << u"failed"_s << u"실패"_s
                            << u"회의록을 만들지 못했습니다."_s;
}

void TestMeetingsView::phases()
{
    QFETCH(Phase, phase);
    QFETCH(QString, controls);
    QFETCH(QString, badge);
    QFETCH(QString, message);
    auto view = screen();
    MeetingRecordingTesting::setRecordingPhase(m_bench->state->meetings(), phase);
    QCOMPARE(visibleControls(*view), controls);
    if (badge.startsWith(u"step")) {
        const int active = badge.back().digitValue();
        QVERIFY(view->pipelineStepper()->isVisible());
        QVERIFY(!view->phaseTextBadge()->isVisible());
        for (int i = 0; i < 3; ++i)
            QCOMPARE(view->pipelineStepper()->stepOpacity(i), i == active ? 1.0 : 0.35);
    } else {
        QVERIFY(!view->pipelineStepper()->isVisible());
        QCOMPARE(view->phaseTextBadge()->text(), badge);
        QCOMPARE(view->phaseTextBadge()->color(), badge == u"대기" ? Theme::lagoon : Theme::danger);
    }
    if (controls == u"processing")
        QCOMPARE(view->processingMessage()->text(), message);
    if (controls == u"failed") {
        QCOMPARE(view->failedMessage()->text(), message);
        view->retryButton()->click();
        QCOMPARE(MeetingBench::phaseText(m_bench->state->meetings().recordingPhase()), u"idle"_s);
    }
    // The ring swings only while the stop button is shown.
    QCOMPARE(view->stopButton()->isAnimating(), controls == u"recording");
    QCOMPARE(view->stopButton()->pulse(), controls == u"recording");
}

void TestMeetingsView::titleChoice_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<std::optional<QString>>("title");
    QTest::newRow("auto") << u"자동 (지금 진행 중인 일정)"_s << QString() << std::optional<QString>();
    QTest::newRow("custom, trimmed") << u"직접 입력…"_s << u"  주간 회의 \t"_s << std::optional(u"주간 회의"_s);
    QTest::newRow("custom of spaces") << u"직접 입력…"_s << u"   "_s << std::optional<QString>();
    QTest::newRow("no title") << u"(제목 없이)"_s << QString() << std::optional(QString());
    QTest::newRow("meeting, untrimmed") << u"09:05 ·  주간 회의"_s << QString() << std::optional(u" 주간 회의"_s);
}

void TestMeetingsView::titleChoice()
{
    QFETCH(QString, entry);
    QFETCH(QString, typed);
    QFETCH(std::optional<QString>, title);
    const QDateTime start(QDate(2026, 12, 15), QTime(9, 5), Qt::UTC);
    m_bench->addWebMeeting(u"web-1"_s, u" 주간 회의"_s, start, start.addSecs(3600));
    auto view = screen();
    QTRY_COMPARE(view->todaysMeetings().size(), 1);
    const int index = view->meetingPicker()->findText(entry);
    QVERIFY2(index >= 0, qPrintable(pickerEntries(view->meetingPicker()).join(u'|')));
    view->meetingPicker()->setCurrentIndex(index);
    Q_EMIT view->meetingPicker()->activated(index);
    view->titleField()->setText(typed);
    QCOMPARE(view->resolvedRecordingTitle(), title);
}

void TestMeetingsView::pickerEntriesAndHiddenMarks()
{
    auto view = screen();
    const QStringList fixed = {u"자동 (지금 진행 중인 일정)"_s, u"—"_s, u"직접 입력…"_s, u"(제목 없이)"_s};
    QCOMPARE(pickerEntries(view->meetingPicker()), fixed);

    const QDateTime start(QDate(2026, 12, 15), QTime(9, 5), Qt::UTC);
    m_bench->addWebMeeting(u"web-1"_s, u"주간 회의"_s, start, start.addSecs(3600));
    view->refreshTodaysMeetings();
    QTRY_COMPARE(pickerEntries(view->meetingPicker()),
                 (QStringList{u"자동 (지금 진행 중인 일정)"_s, u"—"_s, u"09:05 · 주간 회의"_s, u"—"_s, u"직접 입력…"_s,
                              u"(제목 없이)"_s}));

    // Chosen, then hidden through the central state's own context: the entry
    // goes at once, the choice keeps its title.
    const int index = view->meetingPicker()->findText(u"09:05 · 주간 회의"_s);
    Q_EMIT view->meetingPicker()->activated(index);
    m_bench->state->meetings().hideMeeting(view->todaysMeetings().first().id, u"주간 회의"_s);
    QTRY_COMPARE(pickerEntries(view->meetingPicker()), fixed);
    QCOMPARE(view->resolvedRecordingTitle(), std::optional(u"주간 회의"_s));
}

void TestMeetingsView::customFieldKeepsItsText()
{
    auto view = screen();
    QComboBox* picker = view->meetingPicker();
    const auto choose = [picker](const QString& text) { Q_EMIT picker->activated(picker->findText(text)); };
    QVERIFY(!view->titleField()->isVisible());
    choose(u"직접 입력…"_s);
    QVERIFY(view->titleField()->isVisible());
    QCOMPARE(view->titleField()->placeholderText(), u"회의 제목"_s);
    view->titleField()->setText(u"설계 리뷰"_s);
    choose(u"(제목 없이)"_s);
    QVERIFY(!view->titleField()->isVisible());
    choose(u"직접 입력…"_s);
    QVERIFY(view->titleField()->isVisible());
    QCOMPARE(view->titleField()->text(), u"설계 리뷰"_s);
    // A new recording after a finished one keeps the choice.
    MeetingRecordingTesting::setRecordingPhase(m_bench->state->meetings(), Phase::failed(u"x"_s));
    view->retryButton()->click();
    QCOMPARE(view->resolvedRecordingTitle(), std::optional(u"설계 리뷰"_s));
}

void TestMeetingsView::preferencesWrittenOnChangesOnly()
{
    const QString ini = UserDefaults::filePath();
    const QByteArray before = fileBytes(ini);
    {
        auto view = screen();
        const auto record = stored(u"주간"_s, u"전사"_s, u"회의록"_s, false, false);
        view->select(record);
        QVERIFY(view->sheet());
        QCOMPARE(view->sheet()->languagePicker()->currentText(), u"한국어"_s);
        // The help says what the switch does on this desktop.
        QCOMPARE(view->sheet()->onDeviceBox()->toolTip(), MeetingWidgets::onDeviceHelp);
        QCOMPARE(view->onDeviceBox()->toolTip(), MeetingWidgets::onDeviceHelp);
        QCOMPARE(PlatformTexts::foreignTexts(view.get()), QStringList());
        QCOMPARE(PlatformTexts::foreignTexts(view->sheet()), QStringList());
    }
    QCOMPARE(fileBytes(ini), before);

    auto view = screen();
    QComboBox* picker = view->languagePicker();
    QCOMPARE(picker->width(), 140);
    const int english = picker->findText(u"English"_s);
    picker->setCurrentIndex(english);
    Q_EMIT picker->activated(english);
    QVERIFY(QString::fromUtf8(fileBytes(ini)).contains(u"tavik-app.transcription.locale=en-US"_s));
    view->onDeviceBox()->click();
    QCOMPARE(TranscriptionPreferences::onDeviceOnly(), false);

    // The next screen and sheet start from the stored choice.
    auto next = screen();
    QCOMPARE(next->languagePicker()->currentText(), u"English"_s);
    QVERIFY(!next->onDeviceBox()->isChecked());
}

void TestMeetingsView::historyNewestFirst()
{
    auto view = screen();
    QCOMPARE(view->historyCount()->text(), u"0건"_s);
    QVERIFY(view->emptyState()->isVisible());
    QVERIFY(!view->historyList()->isVisible());

    const QDate day(2026, 12, 15);
    for (int hour : {9, 11, 10})
        stored(u"%1시 회의"_s.arg(hour), std::nullopt, std::nullopt, false, false,
               QDateTime(day, QTime(hour, 0), Qt::UTC));
    QTRY_COMPARE(view->historyCount()->text(), u"3건"_s);
    QVERIFY(!view->emptyState()->isVisible());
    QVERIFY(view->historyList()->isVisible());
    auto* list = view->historyList();
    auto* model = static_cast<RecordListModel*>(list->model());
    QStringList order;
    for (int row = 0; row < model->rowCount(); ++row)
        order.append(*static_cast<MeetingRecordingModel&>(*model->recordAt(row)).calendarMeetingTitle());
    QCOMPARE(order, (QStringList{u"11시 회의"_s, u"10시 회의"_s, u"9시 회의"_s}));
    // As tall as its rows: the page scrolls, not the list.
    QCOMPARE(list->height(), 3 * (RecordingRow::height() + RecordingRowDelegate::gap));

    // A row opens its sheet; closing it clears the selection, and the row opens again.
    QTRY_VERIFY(list->viewport()->height() >= list->height() - 2);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(model->index(1, 0)).center());
    QVERIFY(view->sheet());
    QCOMPARE(*view->selected()->calendarMeetingTitle(), u"10시 회의"_s);
    view->sheet()->closeButton()->click();
    QTRY_VERIFY(!view->sheet());
    QVERIFY(!view->selected());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(model->index(1, 0)).center());
    QVERIFY(view->sheet());
}

void TestMeetingsView::doneAfterRecordIsGone()
{
    auto view = screen();
    const auto record = stored(std::nullopt, u"전사"_s, u"회의록"_s, false, false);
    MeetingRecordingTesting::setRecordingPhase(m_bench->state->meetings(), Phase::done(record->id()));
    QVERIFY(view->doneTitle()->isVisible());
    QCOMPARE(view->doneTitle()->text(), u"회의 "_s + MeetingTexts::clockTime(record->startedAt()));
    view->openButton()->click();
    QVERIFY(view->sheet());
    view->sheet()->closeButton()->click();
    QTRY_VERIFY(!view->sheet());

    m_bench->window->remove(record);
    QVERIFY(m_bench->window->save());
    QTRY_VERIFY(!view->doneTitle()->isVisible());
    view->openButton()->click();
    QVERIFY(!view->sheet());
    view->newRecordingButton()->click();
    QCOMPARE(visibleControls(*view), u"idle"_s);
}

void TestMeetingsView::noWhisperNamesTheRecordsButton()
{
    // No Whisper program and no recogniser of this desktop's own.
    TranscriptionPreferences::setFallbackToAppleSpeech(false);
    QVERIFY(QFile::remove(m_bench->home.path() + u"/.local/bin/whisper-cli"_s));
    auto view = screen();
    view->select(stored(u"주간"_s, u"옛 전사"_s, std::nullopt, false, true));
    QVERIFY(view->sheet());
    view->sheet()->retranscribeButton()->click();
    QTRY_COMPARE(visibleControls(*view), u"failed"_s);
    // The recorder's button beside the text is not the one it names: the
    // text says where that one is, and it is there.
    const QString message = view->failedMessage()->text();
    const QString named = u"'"_s + view->sheet()->retranscribeButton()->text() + u"'"_s;
    QVERIFY2(message.contains(u"회의 기록에서 "_s + named), qPrintable(message));
    QVERIFY(!message.contains(u"'"_s + view->retryButton()->text() + u"'"_s));
    // What it names installs here.
    QCOMPARE(PlatformTexts::foreignTexts(view.get()), QStringList());
    QVERIFY2(message.contains(u"whisper-cli"_s) && message.contains(u"openai-whisper"_s), qPrintable(message));
}

QTEST_MAIN(TestMeetingsView)
#include "test_meetings_view.moc"
