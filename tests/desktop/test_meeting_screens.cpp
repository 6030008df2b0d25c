// The meetings screen and the meeting detail sheet in the headless session,
// light and dark, for people to look at. Set TAVIK_SCREENSHOT_DIR to keep the
// shots (default /tmp/tavik-meeting-screens).
#include "ScreenshotDir.h"
#include "TavikApp/State/MeetingRecordingTesting.h"
#include "Screenshots.h"
#include "support/MeetingBench.h"

#include "TavikApp/Models/MeetingRecordingModel.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikPillButton.h"
#include "TavikApp/UI/MeetingRecorder/MeetingDetailSheet.h"
#include "TavikApp/UI/MeetingRecorder/MeetingsView.h"
#include "TavikApp/Utils/SupportFolder.h"
#include "TavikAppCore/Support/UuidText.h"

#include <QApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolButton>

using namespace Qt::StringLiterals;
using Phase = MeetingRecordingController::RecordingPhase;

namespace {

const QDateTime kNow(QDate(2026, 12, 15), QTime(10, 0), Qt::UTC);

} // namespace

class TestMeetingScreens : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        m_logIntake = MeetingBench::refusingLogIntake();
        QVERIFY(ScreenshotDir::open(m_dir, u"tavik-meeting-screens"_s));
    }
    void init() { m_bench = std::make_unique<MeetingBench>(kNow); }
    void cleanup() { m_bench.reset(); }

    void phasesAndHistory();
    void detailSheet();
    void untitledInListAndSheet();

private:
    std::shared_ptr<MeetingRecordingModel> stored(const std::optional<QString>& title, const QDateTime& start,
                                                  const std::optional<QString>& transcript,
                                                  const std::optional<QString>& minutes, bool withAudio);

    QDir m_dir;
    std::unique_ptr<TestBackend> m_logIntake;
    std::unique_ptr<MeetingBench> m_bench;
};

std::shared_ptr<MeetingRecordingModel> TestMeetingScreens::stored(const std::optional<QString>& title,
                                                                  const QDateTime& start,
                                                                  const std::optional<QString>& transcript,
                                                                  const std::optional<QString>& minutes,
                                                                  bool withAudio)
{
    QString audio;
    if (withAudio) {
        audio = SupportFolder::subfolder(u"recordings"_s) + u'/' + UuidText::format(QUuid::createUuid()) + u".m4a"_s;
        QFile f(audio);
        f.open(QIODevice::WriteOnly);
        f.write("m4a");
    }
    auto record = MeetingRecordingModel::make(audio, 1925, start, start.addSecs(1925), title);
    record->setTranscript(transcript);
    record->setMinutes(minutes);
    m_bench->window->insert(record);
    [&] { QVERIFY(m_bench->window->save()); }();
    return record;
}

void TestMeetingScreens::phasesAndHistory()
{
    const QDate day(2026, 12, 15);
    m_bench->addWebMeeting(u"web-1"_s, u"주간 회의"_s, QDateTime(day, QTime(9, 5), Qt::UTC),
                           QDateTime(day, QTime(10, 0), Qt::UTC));
    stored(u"주간 회의"_s, QDateTime(day, QTime(9, 5), Qt::UTC), u"전사"_s, u"회의록"_s, true);
    const auto done = stored(std::nullopt, QDateTime(day, QTime(8, 30), Qt::UTC), u"전사"_s, std::nullopt, false);
    stored(u"설계 리뷰: 아주 긴 제목이 한 줄을 넘으면 끝이 잘려서 보입니다 — 결제 모듈과 정산 배치의 경계를 다시 "
           u"나누는 이야기"_s,
           QDateTime(day.addDays(-1), QTime(15, 0), Qt::UTC), std::nullopt, std::nullopt, true);

    MeetingsView view(*m_bench->state, *m_bench->window, m_bench->calendar.get());
    view.resize(920, 1000);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view, TestWait::eventuallyMs));
    const QList<std::pair<QString, Phase>> phases = {
        {u"idle"_s, Phase::idle()},
        {u"recording"_s, Phase::recording()},
        {u"transcribing"_s, Phase::transcribing()},
        {u"summarizing"_s, Phase::summarizing()},
        {u"done"_s, Phase::done(done->id())},
        {u"failed"_s, Phase::failed(u"회의록을 만들지 못했습니다. 잠시 후 다시 시도해 주세요. 긴 실패 문구는 여러 줄로 "
                                    u"감싸지고 줄마다 가운데에 놓입니다."_s)}};
    for (const auto& [name, phase] : phases) {
        MeetingRecordingTesting::setRecordingPhase(m_bench->state->meetings(), phase);
        QVERIFY(Screenshots::shoot(view, m_dir, u"meetings-"_s + name));
    }
}

void TestMeetingScreens::detailSheet()
{
    const QDate day(2026, 12, 15);
    const QString transcript = u"오늘은 결제 모듈 일정부터 이야기했습니다. 다음 주 화요일까지 정산 배치를 나누기로 "
                               u"했고, 테스트 환경은 수요일에 열기로 했습니다."_s;
    const auto record = stored(u"주간 회의"_s, QDateTime(day, QTime(9, 5), Qt::UTC), transcript,
                               u"## 결정\n- 정산 배치를 둘로 나눈다\n\n## 할 일\n- 테스트 환경 준비 (수)"_s, true);
    record->setTranscriptEngine(u"whisper.cpp"_s);
    record->setTranscriptDiagnostics(u"whisper_init_from_file: loading model\nsystem_info: n_threads = 4\n"_s
                                     u"main: processing 'meeting.wav' (30800000 samples, 1925.0 sec)\n"_s);
    QVERIFY(m_bench->window->save());

    QWidget window;
    window.resize(1100, 900);
    window.show();
    MeetingDetailSheet sheet(*m_bench->state, *m_bench->window, record, &window);
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet, TestWait::eventuallyMs));
    QVERIFY(Screenshots::shoot(sheet, m_dir, u"meeting-sheet-minutes"_s));

    sheet.tabs()->setCurrentIndex(1);
    sheet.diagnosticsToggle()->click();
    QVERIFY(Screenshots::shoot(sheet, m_dir, u"meeting-sheet-transcript"_s));

    sheet.tabs()->setCurrentIndex(0);
    sheet.pencilButton()->click();
    sheet.minutesSection().edit->click();
    QVERIFY(Screenshots::shoot(sheet, m_dir, u"meeting-sheet-editing"_s));
    sheet.titleCancelButton()->click();
    sheet.minutesSection().cancel->click();

    sheet.requestDeletion(MeetingDeletionTarget::meeting);
    QMessageBox* box = sheet.confirmation();
    QVERIFY(box);
    QVERIFY(QTest::qWaitForWindowExposed(box, TestWait::eventuallyMs));
    QVERIFY(Screenshots::shoot(*box, m_dir, u"meeting-sheet-confirm"_s));
    box->reject();
    QVERIFY(!sheet.pendingDeletion());

    MeetingRecordingTesting::setRecordingPhase(m_bench->state->meetings(), Phase::transcribing());
    sheet.resize(560, 700);
    QVERIFY(Screenshots::shoot(sheet, m_dir, u"meeting-sheet-narrow"_s));
}

// A meeting without a title reads "15:21" in the list and in its sheet's title.
void TestMeetingScreens::untitledInListAndSheet()
{
    const QDateTime start(QDate(2026, 12, 15), QTime(15, 21), Qt::LocalTime);
    const auto record = stored(std::nullopt, start.toUTC(), u"전사"_s, u"## 결정\n- 다음 주에 다시"_s, true);
    MeetingsView view(*m_bench->state, *m_bench->window, m_bench->calendar.get());
    view.resize(1100, 820);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view, TestWait::eventuallyMs));
    QVERIFY(Screenshots::shoot(view, m_dir, u"meetings-untitled-list"_s));
    MeetingDetailSheet sheet(*m_bench->state, *m_bench->window, record, &view);
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet, TestWait::eventuallyMs));
    QVERIFY(sheet.titleLabel()->text().endsWith(u" 15:21"_s));
    QVERIFY(Screenshots::shoot(sheet, m_dir, u"meeting-sheet-untitled"_s));
}

QTEST_MAIN(TestMeetingScreens)
#include "test_meeting_screens.moc"
