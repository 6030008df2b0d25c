// The meetings screen and the meeting detail sheet, offscreen, on a real
// store file with the real central state and the fake AI.
#include "support/LogLines.h"
#include "support/MeetingBench.h"

#include "TavikApp/Models/HiddenMeetingModel.h"
#include "TavikApp/Models/MeetingRecordingModel.h"
#include "TavikApp/Models/Store/RecordListModel.h"
#include "TavikApp/Models/TaskModel.h"
#include "TavikApp/UI/Components/TavikBadge.h"
#include "TavikApp/UI/Components/TavikEmptyState.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikPillButton.h"
#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/UI/MeetingRecorder/MeetingDetailSheet.h"
#include "TavikApp/UI/MeetingRecorder/MeetingTexts.h"
#include "TavikApp/UI/MeetingRecorder/MeetingsView.h"
#include "TavikApp/UI/MeetingRecorder/RecorderWidgets.h"
#include "TavikApp/UI/MeetingRecorder/RecordingRow.h"
#include "TavikApp/Utils/ChildProcess.h"
#include "TavikApp/Utils/LocaleFormat.h"
#include "TavikApp/Utils/SupportFolder.h"
#include "TavikApp/Utils/UserDefaults.h"
#include "TavikAppCore/Support/UuidText.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QToolButton>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;
using Phase = AppState::RecordingPhase;
using Target = MeetingDeletionTarget;

namespace {

const QDateTime kNow(QDate(2026, 12, 15), QTime(10, 0), Qt::UTC);
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

QStringList pickerEntries(const QComboBox* picker)
{
    QStringList out;
    const auto* model = qobject_cast<const QStandardItemModel*>(picker->model());
    for (int i = 0; i < picker->count(); ++i) {
        const bool separator = model->item(i)->data(Qt::AccessibleDescriptionRole).toString() == u"separator"_s;
        out.append(separator ? u"—"_s : picker->itemText(i));
    }
    return out;
}

QString visibleControls(const MeetingsView& view)
{
    QStringList shown;
    const QList<std::pair<QString, QWidget*>> all = {{u"idle"_s, view.idleControls()},
                                                     {u"recording"_s, view.recordingControls()},
                                                     {u"processing"_s, view.processingControls()},
                                                     {u"done"_s, view.doneControls()},
                                                     {u"failed"_s, view.failedControls()}};
    for (const auto& [name, widget] : all)
        if (widget->isVisibleTo(const_cast<MeetingsView*>(&view)))
            shown.append(name);
    return shown.join(u',');
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

QPushButton* boxButton(QMessageBox* box, const QString& text)
{
    for (QAbstractButton* b : box->buttons())
        if (b->text() == text)
            return qobject_cast<QPushButton*>(b);
    return nullptr;
}

} // namespace

class TestMeetingsView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        m_logIntake = MeetingBench::refusingLogIntake();
        QApplication::setStyle(u"Fusion"_s);
    }
    void init()
    {
        m_bench = std::make_unique<MeetingBench>(kNow);
        TranscriptionPreferences::setOnDeviceOnly(true);
    }
    void cleanup() { m_bench.reset(); }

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

private:
    std::shared_ptr<MeetingRecordingModel> stored(const std::optional<QString>& title,
                                                  const std::optional<QString>& transcript,
                                                  const std::optional<QString>& minutes, bool withTask, bool withAudio,
                                                  const QDateTime& start = kNow.addSecs(-600), double seconds = 61);
    std::unique_ptr<MeetingDetailSheet> sheetFor(const std::shared_ptr<MeetingRecordingModel>& record,
                                                 MeetingDetailSheet::Remover remover = {});
    std::unique_ptr<MeetingsView> screen();
    QString sql(const QString& query) const { return m_bench->sql(query); }
    static void confirm(MeetingDetailSheet& sheet, Target target);

    std::unique_ptr<TestBackend> m_logIntake;
    std::unique_ptr<MeetingBench> m_bench;
};

std::shared_ptr<MeetingRecordingModel> TestMeetingsView::stored(const std::optional<QString>& title,
                                                                const std::optional<QString>& transcript,
                                                                const std::optional<QString>& minutes, bool withTask,
                                                                bool withAudio, const QDateTime& start, double seconds)
{
    QString audio;
    if (withAudio) {
        audio = SupportFolder::subfolder(u"recordings"_s) + u'/' + UuidText::format(QUuid::createUuid()) + u".m4a"_s;
        QFile f(audio);
        [&] { QVERIFY(f.open(QIODevice::WriteOnly) && f.write("m4a") == 3); }();
    }
    auto record = MeetingRecordingModel::make(audio, seconds, start, start.addSecs(qint64(seconds)), title);
    record->setTranscript(transcript);
    record->setMinutes(minutes);
    m_bench->window->insert(record);
    if (withTask) {
        auto task = TaskModel::make(u"회의: 옛 제목"_s, u"옛 메모"_s, true);
        m_bench->window->insert(task);
        record->setLinkedTaskId(task->id());
    }
    [&] { QVERIFY(m_bench->window->save()); }();
    return record;
}

std::unique_ptr<MeetingDetailSheet> TestMeetingsView::sheetFor(const std::shared_ptr<MeetingRecordingModel>& record,
                                                               MeetingDetailSheet::Remover remover)
{
    auto sheet =
        std::make_unique<MeetingDetailSheet>(*m_bench->state, *m_bench->window, record, nullptr, std::move(remover));
    sheet->show();
    return sheet;
}

std::unique_ptr<MeetingsView> TestMeetingsView::screen()
{
    auto view = std::make_unique<MeetingsView>(*m_bench->state, *m_bench->window, m_bench->calendar.get());
    view->resize(900, 900);
    view->show();
    return view;
}

void TestMeetingsView::confirm(MeetingDetailSheet& sheet, Target target)
{
    sheet.requestDeletion(target);
    QMessageBox* box = sheet.confirmation();
    QVERIFY(box);
    QCOMPARE(box->windowTitle(), MeetingDeletionTargets::title(target));
    QCOMPARE(box->text(), MeetingDeletionTargets::message(target));
    QCOMPARE(sheet.pendingDeletion(), target);
    QPushButton* button = boxButton(box, MeetingDeletionTargets::confirmTitle(target));
    QVERIFY(button);
    button->click();
    QVERIFY(!sheet.pendingDeletion());
}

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
    AppState::MeetingScreenTesting::setRecordingPhase(*m_bench->state, phase);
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
        QCOMPARE(MeetingBench::phaseText(m_bench->state->recordingPhase()), u"idle"_s);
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
    m_bench->state->hideMeeting(view->todaysMeetings().first().id, u"주간 회의"_s);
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
    AppState::MeetingScreenTesting::setRecordingPhase(*m_bench->state, Phase::failed(u"x"_s));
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
    AppState::MeetingScreenTesting::setRecordingPhase(*m_bench->state, Phase::done(record->id()));
    QVERIFY(view->doneTitle()->isVisible());
    QCOMPARE(view->doneTitle()->text(), u"회의 "_s + LocaleFormat::shortTime(record->startedAt()));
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

void TestMeetingsView::sheetTitleSaves_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("storedTitle");
    QTest::addColumn<QString>("taskTitle"); // "TIME" stands for the start's short time
    QTest::newRow("trimmed") << u"  주간 회의\n"_s << u"주간 회의"_s << u"회의: 주간 회의"_s;
    QTest::newRow("blank") << u"  \n "_s << QString() << u"회의 - TIME"_s;
}

void TestMeetingsView::sheetTitleSaves()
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
    if (storedTitle.isEmpty())
        QCOMPARE(sheet->titleLabel()->text(),
                 u"회의 "_s + MeetingTexts::abbreviatedDate(record->startedAt()) + u' '
                     + LocaleFormat::shortTime(record->startedAt()));
    else
        QCOMPARE(sheet->titleLabel()->text(), storedTitle);
}

void TestMeetingsView::sheetMinutesAndTranscriptSaves()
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

void TestMeetingsView::cancelAndCloseStoreNothing()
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

void TestMeetingsView::copy()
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

void TestMeetingsView::quality_data()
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

void TestMeetingsView::quality()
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

void TestMeetingsView::enableRules_data()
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

void TestMeetingsView::enableRules()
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
        AppState::MeetingScreenTesting::setRecordingPhase(*m_bench->state, Phase::transcribing());
    if (situation == u"summarizing")
        AppState::MeetingScreenTesting::setRecordingPhase(*m_bench->state, Phase::summarizing());
    if (situation == u"recording")
        AppState::MeetingScreenTesting::setRecordingPhase(*m_bench->state, Phase::recording());
    if (situation == u"failed")
        AppState::MeetingScreenTesting::setRecordingPhase(*m_bench->state, Phase::failed(u"전사 실패"_s));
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

void TestMeetingsView::rerunThroughTheFakeAI()
{
    const auto record = stored(u"주간"_s, u"저장된 전사"_s, u"옛 회의록"_s, true, false);
    m_bench->aiServer.enqueue({.body = MeetingBench::answer(u"새 회의록"_s), .delayMs = 500});
    auto view = screen();
    view->select(record);
    MeetingDetailSheet* sheet = view->sheet();
    sheet->regenerateMinutesButton()->click();
    QTRY_COMPARE(MeetingBench::phaseText(m_bench->state->recordingPhase()), u"summarizing"_s);
    QVERIFY(!sheet->regenerateMinutesButton()->isEnabled());
    QCOMPARE(sheet->statusLabel()->text(), u"회의록 작성 중…"_s);
    QCOMPARE(visibleControls(*view), u"processing"_s);
    QTRY_COMPARE(sheet->minutesSection().shown->toPlainText(), u"새 회의록"_s);
    QTRY_COMPARE(visibleControls(*view), u"done"_s);
    QVERIFY(sheet->regenerateMinutesButton()->isEnabled());
    QCOMPARE(view->pipelineStepper()->stepOpacity(2), 1.0);
}

void TestMeetingsView::extraction_data()
{
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("success");
    QTest::newRow("two tasks") << true << u"✅ 액션 아이템 2개를 오늘 해야 할 일에 추가했습니다."_s << true;
    QTest::newRow("error") << false << QString() << false;
}

void TestMeetingsView::extraction()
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

void TestMeetingsView::deletions_data()
{
    QTest::addColumn<Target>("target");
    QTest::addColumn<QString>("audio"); // "file", "missing", "outside", "shared"
    QTest::newRow("audio") << Target::audio << u"file"_s;
    QTest::newRow("audio already missing") << Target::audio << u"missing"_s;
    QTest::newRow("audio outside the recordings") << Target::audio << u"outside"_s;
    QTest::newRow("audio in the shared files") << Target::audio << u"shared"_s;
    QTest::newRow("minutes") << Target::minutes << u"file"_s;
}

void TestMeetingsView::deletions()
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

void TestMeetingsView::deleteMeeting()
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
    QTest::qWait(50);
    QCOMPARE(m_bench->backend.requests().size(), requests);
}

void TestMeetingsView::cancelledDeletion()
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

void TestMeetingsView::failingRemoval()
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

void TestMeetingsView::failingSave()
{
    const auto record = stored(u"주간"_s, u"전사"_s, u"회의록"_s, false, false);
    auto sheet = sheetFor(record);
    // Another process holds the write lock past the store's busy time-out.
    const QString locked = m_bench->home.path() + u"/locked"_s;
    const QString released = m_bench->home.path() + u"/released"_s;
    ChildProcess::startDetached(u"/usr/bin/sqlite3"_s,
                                {m_bench->storePath, u"BEGIN IMMEDIATE;"_s, u".shell touch "_s + locked,
                                 u".shell sleep 8"_s, u"COMMIT;"_s, u".shell touch "_s + released});
    QTRY_VERIFY(QFile::exists(locked));
    confirm(*sheet, Target::minutes);
    QCOMPARE(sheet->deletionError(), MeetingDetailSheet::deletionFailedText);
    QVERIFY(sheet->isVisible());
    const QStringList lines = LogLines::messages(u"meeting deletion"_s);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().startsWith(u"meeting deletion failed (minutes): "_s), qPrintable(lines.first()));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(released), 20000);
    QCOMPARE(sql(u"SELECT minutes FROM MeetingRecordingModel"_s), u"회의록"_s);
}

void TestMeetingsView::markupShowsLiterally()
{
    const QString bold = u"<b>x</b>"_s;
    const QString image = u"<img src=x>"_s;
    const QDateTime start(QDate(2026, 12, 15), QTime(9, 5), Qt::UTC);
    m_bench->addWebMeeting(u"web-1"_s, bold, start, start.addSecs(3600));
    const auto record = stored(bold, image, bold, false, false);
    record->setTranscriptDiagnostics(image);
    AppState::MeetingScreenTesting::setRecordingPhase(*m_bench->state, Phase::done(record->id()));
    auto view = screen();
    QTRY_VERIFY(view->meetingPicker()->findText(u"09:05 · "_s + bold) >= 0);
    QCOMPARE(view->doneTitle()->text(), bold);
    QCOMPARE(view->doneTitle()->textFormat(), Qt::PlainText);
    QCOMPARE(MeetingTexts::rowTitle(*record), bold);

    AppState::MeetingScreenTesting::setRecordingPhase(*m_bench->state, Phase::failed(image));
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

QTEST_MAIN(TestMeetingsView)
#include "test_meetings_view.moc"
