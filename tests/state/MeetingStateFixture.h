// What the tests of the central state's meeting work share: the bench
// (MeetingBench) with a log intake that refuses, stored meetings and the
// tasks read back from the store file.
#pragma once

#include "support/AudioFixtures.h"
#include "TavikApp/State/MeetingRecordingController.h"
#include "support/LogLines.h"
#include "support/MeetingBench.h"
#include "support/RunTask.h"

#include "TavikApp/Models/AttendedMeetingModel.h"
#include "TavikApp/Models/HiddenMeetingModel.h"
#include "TavikApp/Models/MeetingRecordingModel.h"
#include "TavikApp/Models/SettingsModel.h"
#include "TavikApp/Models/TaskModel.h"
#include "TavikApp/Services/Recording/AudioRecorder.h"
#include "TavikApp/Services/Recording/MicrophoneAccess.h"
#include "TavikApp/Utils/LocaleFormat.h"
#include "TavikAppCore/Support/UuidText.h"

#include <QSignalSpy>

using namespace Qt::StringLiterals;

namespace MeetingStateTests {

class DeniedMicrophone : public MicrophoneAccess
{
public:
    Status authorizationStatus() override { return Status::denied; }
    QCoro::Task<bool> requestAccess() override { co_return false; }
};

// Every phase the state passes through while it lives.
class PhaseLog
{
public:
    explicit PhaseLog(AppState& state)
    {
        QObject::connect(&state.meetings(), &MeetingRecordingController::recordingPhaseChanged, &m_guard,
                         [this, &state] { phases.append(MeetingBench::phaseText(state.meetings().recordingPhase())); });
    }
    QStringList phases;

private:
    QObject m_guard;
};

inline QString sentPrompt(const TestBackend::Request& request)
{
    return request.json()["contents"_L1][0]["parts"_L1][0]["text"_L1].toString();
}

inline const QDateTime kNow(QDate(2026, 12, 15), QTime(10, 0), Qt::UTC);

} // namespace MeetingStateTests

// Each test class derives from it beside QObject; their slots call these.
class MeetingStateFixture
{
protected:
    void startSuite() { m_logIntake = MeetingBench::refusingLogIntake(); }
    void startTest() { m_bench = std::make_unique<MeetingBench>(MeetingStateTests::kNow); }
    void endTest() { m_bench.reset(); }

    std::shared_ptr<MeetingRecordingModel> storedMeeting(const std::optional<QString>& title,
                                                         const std::optional<QString>& transcript,
                                                         const std::optional<QString>& minutes, bool withTask,
                                                         bool withAudio);
    std::shared_ptr<TaskModel> taskWithId(const std::optional<QUuid>& id);
    QList<std::shared_ptr<TaskModel>> tasksWithNotesContaining(const QString& text);

    std::unique_ptr<TestBackend> m_logIntake;
    std::unique_ptr<MeetingBench> m_bench;
};

inline std::shared_ptr<MeetingRecordingModel> MeetingStateFixture::storedMeeting(
    const std::optional<QString>& title, const std::optional<QString>& transcript,
    const std::optional<QString>& minutes, bool withTask, bool withAudio)
{
    const QString audio = withAudio ? AudioFixtures::tone(m_bench->home.path() + u"/meeting.m4a"_s, 4) : QString();
    auto record =
        MeetingRecordingModel::make(audio, 4, MeetingStateTests::kNow.addSecs(-60), MeetingStateTests::kNow, title);
    record->setTranscript(transcript);
    record->setMinutes(minutes);
    m_bench->window->insert(record);
    if (withTask) {
        auto task = TaskModel::make(u"회의: 주간"_s, u"옛 메모"_s, true);
        m_bench->window->insert(task);
        record->setLinkedTaskId(task->id());
    }
    [&] { QVERIFY(m_bench->window->save()); }();
    return record;
}

inline std::shared_ptr<TaskModel> MeetingStateFixture::taskWithId(const std::optional<QUuid>& id)
{
    RecordContext fresh(*m_bench->store);
    return id ? fresh.fetchFirst<TaskModel>(Where::eq(u"id"_s, *id)) : nullptr;
}

inline QList<std::shared_ptr<TaskModel>> MeetingStateFixture::tasksWithNotesContaining(const QString& text)
{
    RecordContext fresh(*m_bench->store);
    QList<std::shared_ptr<TaskModel>> out;
    for (const auto& task : fresh.fetch<TaskModel>())
        if (task->notes().value_or(QString()).contains(text))
            out.append(task);
    return out;
}
