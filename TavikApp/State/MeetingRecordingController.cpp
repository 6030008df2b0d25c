// The recording pipeline of the central state and the re-runs on a stored
// meeting record.
#include "MeetingRecordingController.h"
#include "AppState.h"
#include "MeetingActionTasks.h"

#include "TavikApp/Models/HiddenMeetingModel.h"
#include "TavikApp/Models/MeetingRecordingModel.h"
#include "TavikApp/Models/RecordFiles.h"
#include "TavikApp/Models/SettingsModel.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Models/TaskModel.h"
#include "TavikApp/Services/Ai/AIService.h"
#include "TavikApp/Services/Api/ApiService.h"
#include "TavikApp/Services/Recording/AudioRecorder.h"
#include "TavikApp/Services/Calendar/CalendarService.h"
#include "TavikApp/Services/Sync/CloudDataSyncService.h"
#include "TavikApp/Services/Recording/SpeechTranscriber.h"
#include "TavikApp/Services/Recording/TranscriptionPreferences.h"
#include "TavikApp/Services/Recording/WhisperService.h"
#include "TavikApp/Services/Diagnostics/VQLog.h"
#include "TavikApp/Utils/LocaleFormat.h"
#include "TavikApp/Utils/StringExtras.h"
#include "TavikAppCore/Support/Clock.h"
#include "TavikAppCore/Support/Graphemes.h"
#include "TavikAppCore/Support/UuidText.h"

#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <charconv>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr double kMinimumSeconds = 3.0;
constexpr qsizetype kMaxActionItems = 8;

const QString kStartFailedText = u"녹음을 시작하지 못했습니다. 마이크 권한을 확인한 뒤 다시 시도해 주세요."_s;
const QString kPipelineFailedHead = u"회의록을 만들지 못했습니다."_s;
const QString kPipelineFailedText = kPipelineFailedHead + u" 잠시 후 다시 시도해 주세요."_s;
const QString kRecordMissingText = u"회의 기록을 찾을 수 없습니다."_s;
const QString kAudioMissingText = u"오디오 파일을 찾을 수 없습니다. 녹음 파일 위치를 확인해 주세요."_s;
const QString kRetranscribeFailedHead = u"전사를 다시 실행하지 못했습니다."_s;
const QString kRetranscribeFailedText = kRetranscribeFailedHead + u" 잠시 후 다시 시도해 주세요."_s;
// The platform path was taken, and this desktop has no recogniser of its own.
// It names what installs here (mlx_whisper runs on Apple Silicon only) and
// the button of the meeting record, which the recorder's "다시 시도" is not.
const QString kNoWhisperText =
    u" 전사 프로그램(Whisper)을 찾지 못했습니다. whisper.cpp의 whisper-cli 또는 openai-whisper의 whisper를 "
    u"설치한 뒤 회의 기록에서 '다시 전사'를 눌러 주세요."_s;
const QString kWhisperOffText =
    u" 'AI 엔진 우선 사용'이 꺼져 있고 이 시스템에는 기본 음성 인식기가 없습니다. 설정 → 음성인식에서 켜 주세요."_s;
const QString kNoAIText = u"Gemini API 키가 설정돼 있지 않습니다."_s;
const QString kNoTranscriptText =
    u"전사된 내용이 없어 회의록을 다시 만들 수 없습니다. '다시 전사'를 먼저 실행해주세요."_s;
const QString kMinutesAgainFailedText = u"회의록을 다시 만들지 못했습니다. 잠시 후 다시 시도해 주세요."_s;

// Shortest text that reads back as the same value, ".0" for whole values.
template <typename T>
QString shortest(T value)
{
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = ec == std::errc() ? QString::fromLatin1(buffer, end - buffer) : QString::number(double(value));
    if (std::isfinite(value) && !text.contains(u'.') && !text.contains(u'e'))
        text += u".0"_s;
    return text;
}

QString describe(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        // DescribedError and AIService::Failure give their description here.
        return QString::fromUtf8(e.what());
    } catch (...) {
        return u"unknown error"_s;
    }
}

QString trimmedText(const std::optional<QString>& text)
{
    return text ? text->trimmed() : QString();
}

void saveIgnoringFailure(RecordContext& context)
{
    context.save();
}

std::shared_ptr<MeetingRecordingModel> findRecording(RecordContext& context, const QUuid& id)
{
    return context.fetchFirst<MeetingRecordingModel>(Where::eq(u"id"_s, id));
}

std::shared_ptr<TaskModel> findTask(RecordContext& context, const std::optional<QUuid>& id)
{
    if (!id)
        return nullptr;
    return context.fetchFirst<TaskModel>(Where::eq(u"id"_s, *id));
}

// The meeting task's notes: the minutes just written, else the record's
// minutes, else its transcript.
std::optional<QString> taskNotes(const std::optional<QString>& minutesWritten, const MeetingRecordingModel& record)
{
    if (minutesWritten)
        return minutesWritten;
    return record.minutes() ? record.minutes() : record.transcript();
}

// Local only: a changed meeting task is never pushed.
void setMeetingTaskNotes(RecordContext* context, const MeetingRecordingModel& record,
                         const std::optional<QString>& notes)
{
    if (!context)
        return;
    if (const auto task = findTask(*context, record.linkedTaskId())) {
        task->setNotes(notes);
        saveIgnoringFailure(*context);
    }
}

// A transcription's text, engine and diagnostics onto its record, saved.
void storeTranscript(RecordContext* context, MeetingRecordingModel& record, const SpeechTranscriber::Result& result)
{
    record.setTranscript(result.text);
    record.setTranscriptEngine(result.engine);
    record.setTranscriptDiagnostics(result.diagnostics);
    if (context)
        saveIgnoringFailure(*context);
}

bool fileExists(const QString& path)
{
    return !path.trimmed().isEmpty() && QFileInfo(path).isFile();
}

// A transcription's failure text: `retry` after `head`, unless it failed for
// want of any recogniser, which waiting does not mend.
QString transcriptionFailedText(const std::exception_ptr& failure, const QString& head, const QString& retry)
{
    try {
        std::rethrow_exception(failure);
    } catch (const SpeechTranscriber::TranscriberError& e) {
        if (e.kind() == SpeechTranscriber::TranscriberError::Kind::recognizerUnsupported)
            return head + (WhisperService::detect() ? kWhisperOffText : kNoWhisperText);
    } catch (...) {
    }
    return retry;
}

} // namespace

void MeetingRecordingController::recordingStepFailed(const QPointer<MeetingRecordingController>& self,
                                                     const QString& failedText, const QString& step)
{
    const QString why = describe(std::current_exception());
    if (!self)
        return;
    self->setRecordingPhase(RecordingPhase::failed(failedText));
    VQLog::write(step + u" failed: "_s + why);
}

AudioRecorder* MeetingRecordingController::newAudioRecorder(QObject* parent, std::shared_ptr<MicrophoneAccess> access)
{
    auto* recorder = access ? new AudioRecorder(std::move(access)) : new AudioRecorder();
    recorder->setParent(parent);
    return recorder;
}

MeetingRecordingController::MeetingRecordingController(AppState& state, AIService& ai, ApiService* api,
                                                       CalendarService* calendar)
    : m_state(state)
    , m_ai(ai)
    , m_api(api)
    , m_calendar(calendar)
{
}

RecordContext* MeetingRecordingController::context() const
{
    return m_state.recordContext();
}

ApiService& MeetingRecordingController::backendClient() const
{
    return m_api ? *m_api : ApiService::shared();
}

CalendarService& MeetingRecordingController::calendar() const
{
    return m_calendar ? *m_calendar : CalendarService::shared();
}

void MeetingRecordingController::setRecordingPhase(const RecordingPhase& phase)
{
    m_recordingPhase = phase;
    Q_EMIT recordingPhaseChanged();
}

bool MeetingRecordingController::meetingWorkRunning() const
{
    using C = RecordingPhase::Case;
    const C kind = m_recordingPhase.kind;
    return m_recordingStarting || kind == C::recording || kind == C::transcribing || kind == C::summarizing;
}

void MeetingRecordingController::resetRecordingPhase()
{
    setRecordingPhase(RecordingPhase::idle());
    m_pendingMeetingTitle.reset();
}

void MeetingRecordingController::cancelRecordingSubscriptions()
{
    if (m_recordingElapsedSub)
        disconnect(m_recordingElapsedSub);
    m_recordingElapsedSub = {};
    for (const QMetaObject::Connection& sub : std::as_const(m_recordingLevelSubs))
        disconnect(sub);
    m_recordingLevelSubs.clear();
}

QCoro::Task<std::optional<QString>> MeetingRecordingController::resolveMeetingTitle(
    std::optional<QString> explicitTitle)
{
    if (explicitTitle) {
        const QString trimmed = explicitTitle->trimmed();
        if (!trimmed.isEmpty())
            co_return trimmed;
    }
    CalendarService& calendar = this->calendar();
    calendar.refreshAuthorizationStatus();
    const QDateTime now = Clock::now();
    QSet<QString> hidden;
    if (context()) {
        for (const auto& mark : context()->fetch<HiddenMeetingModel>())
            hidden.insert(mark->meetingId());
    }
    const QPointer<MeetingRecordingController> self(this);
    const QList<Meeting> meetings = co_await calendar.todaysEvents(context());
    if (!self)
        co_return std::nullopt;
    for (const Meeting& meeting : meetings) {
        if (meeting.start <= now && meeting.end > now && !hidden.contains(meeting.id))
            co_return meeting.title;
    }
    co_return std::nullopt;
}

QCoro::Task<> MeetingRecordingController::startMeetingRecording(std::optional<QString> explicitTitle)
{
    using C = RecordingPhase::Case;
    const C kind = m_recordingPhase.kind;
    if (m_recordingStarting || !(kind == C::idle || kind == C::done || kind == C::failed))
        co_return;
    m_recordingStarting = true;
    const QPointer<MeetingRecordingController> self(this);
    try {
        cancelRecordingSubscriptions();
        std::optional<QString> title = co_await resolveMeetingTitle(std::move(explicitTitle));
        if (!self)
            co_return;
        m_pendingMeetingTitle = title;
        const QPointer<AudioRecorder> recorder(m_audioRecorder);
        co_await recorder->start();
        if (!self)
            co_return;
        m_recordingStarting = false;
        setRecordingPhase(RecordingPhase::recording());
        m_recordingElapsed = 0;
        Q_EMIT recordingElapsedChanged();

        // Direct connections: each value arrives on the main thread with the
        // recorder's tick, and nothing arrives once disconnected.
        const auto elapsed = [this](double value) {
            m_recordingElapsed = value;
            Q_EMIT recordingElapsedChanged();
        };
        const auto current = [this](float value) {
            m_audioInputLevelDb = value;
            Q_EMIT audioInputLevelDbChanged();
        };
        const auto average = [this](float value) {
            m_audioAverageLevelDb = value;
            Q_EMIT audioAverageLevelDbChanged();
        };
        m_recordingElapsedSub = connect(m_audioRecorder, &AudioRecorder::elapsedChanged, this, elapsed);
        elapsed(m_audioRecorder->elapsed());
        m_recordingLevelSubs.append(connect(m_audioRecorder, &AudioRecorder::currentLevelDbChanged, this, current));
        current(m_audioRecorder->currentLevelDb());
        m_recordingLevelSubs.append(connect(m_audioRecorder, &AudioRecorder::averageLevelDbChanged, this, average));
        average(m_audioRecorder->averageLevelDb());

        VQLog::write(m_pendingMeetingTitle ? u"recording started linked_meeting=yes"_s
                                           : u"recording started linked_meeting=no"_s);
    } catch (...) {
        const QString why = describe(std::current_exception());
        if (!self)
            co_return;
        m_recordingStarting = false;
        setRecordingPhase(RecordingPhase::failed(kStartFailedText));
        VQLog::write(u"recording start failed: "_s + why);
    }
}

QCoro::Task<> MeetingRecordingController::stopMeetingRecording()
{
    using C = RecordingPhase::Case;
    // A second stop must not reset a pipeline that is still at work.
    if (m_recordingPhase.kind == C::transcribing || m_recordingPhase.kind == C::summarizing)
        co_return;
    const QPointer<MeetingRecordingController> self(this);
    try {
        const AudioRecorder::LevelStats stats = m_audioRecorder->levelStats();
        const std::optional<AudioRecorder::Recording> recording = m_audioRecorder->stop();
        cancelRecordingSubscriptions();
        if (!recording) {
            setRecordingPhase(RecordingPhase::idle());
            co_return;
        }
        const double duration = recording->duration;
        if (duration < kMinimumSeconds) {
            setRecordingPhase(
                RecordingPhase::failed(u"녹음이 너무 짧습니다 (%1초). 최소 3초 이상 말한 뒤 정지해주세요."_s.arg(
                    qint64(std::trunc(duration)))));
            VQLog::write(u"recording too short: "_s + shortest(duration) + u"s"_s);
            // Nothing will ever name this file.
            RecordFiles::remove(recording->path);
            co_return;
        }
        const std::optional<QString> title = m_pendingMeetingTitle;
        if (stats.suspectsSilence()) {
            setRecordingPhase(RecordingPhase::failed(
                u"마이크에서 음성을 거의 잡지 못했습니다 (평균 %1dB). 회의 상대방의 목소리는 보통 헤드폰/스피커로 "
                u"나가서 마이크가 못 잡습니다. 시스템 오디오 캡처(추후 추가 예정) 또는 마이크 가까이서 본인 목소리만 "
                u"녹음할 때 다시 시도해주세요."_s.arg(qint64(std::trunc(stats.averageDb)))));
            VQLog::write(u"recording suspected silence avg=%1dB peak=%2dB samples=%3"_s.arg(
                shortest(stats.averageDb), shortest(stats.peakDb), QString::number(stats.samples)));
            // A quiet meeting may still hold speech: kept for the sheet to
            // transcribe or delete, as after a failed transcription.
            if (context()) {
                context()->insert(
                    MeetingRecordingModel::make(recording->path, duration, recording->startedAt, Clock::now(), title));
                saveIgnoringFailure(*context());
            }
            co_return;
        }

        VQLog::write(u"recording stats avg=%1dB peak=%2dB duration=%3s"_s.arg(
            shortest(stats.averageDb), shortest(stats.peakDb), shortest(duration)));
        setRecordingPhase(RecordingPhase::transcribing());
        const std::shared_ptr<MeetingRecordingModel> record =
            MeetingRecordingModel::make(recording->path, duration, recording->startedAt, Clock::now(), title);
        const QUuid recordId = record->id();
        if (context()) {
            context()->insert(record);
            saveIgnoringFailure(*context());
        }

        std::optional<QString> minutesWritten;
        try {
            const SpeechTranscriber::Result result = co_await SpeechTranscriber::transcribeDetailed(
                recording->path, TranscriptionPreferences::language(), TranscriptionPreferences::onDeviceOnly());
            if (!self)
                co_return;
            storeTranscript(context(), *record, result);
            VQLog::write(
                u"transcribed %1 chars via %2"_s.arg(QString::number(Graphemes::count(result.text)), result.engine));

            if (AIService::isAvailable() && !result.text.isEmpty()) {
                setRecordingPhase(RecordingPhase::summarizing());
                const QString minutes = co_await m_ai.generateMeetingMinutes(result.text, title, {});
                if (!self)
                    co_return;
                record->setMinutes(minutes);
                if (context())
                    saveIgnoringFailure(*context());
                VQLog::write(u"minutes generated"_s);
                minutesWritten = minutes;
                co_await createActionTasksFromMeeting(minutes, result.text, title);
                if (!self)
                    co_return;
            }
        } catch (...) {
            recordingStepFailed(
                self, transcriptionFailedText(std::current_exception(), kPipelineFailedHead, kPipelineFailedText),
                u"recording pipeline"_s);
            co_return;
        }

        if (context()) {
            const QString taskTitle =
                title ? u"회의: "_s + *title : u"회의 - "_s + LocaleFormat::shortTime(record->startedAt());
            const std::shared_ptr<TaskModel> task =
                TaskModel::make(taskTitle, taskNotes(minutesWritten, *record), true, std::nullopt,
                                TaskPlanningBucket::today, VQTask::Priority::none, duration);
            task->setCompletedAt(Clock::now());
            context()->insert(task);
            CloudDataSyncService::createTask(*task, backendClient());
            record->setLinkedTaskId(task->id());
            saveIgnoringFailure(*context());
        }
        setRecordingPhase(RecordingPhase::done(recordId));
    } catch (...) {
        recordingStepFailed(self,
                            transcriptionFailedText(std::current_exception(), kPipelineFailedHead, kPipelineFailedText),
                            u"recording pipeline"_s);
    }
}

void MeetingRecordingController::stopMeetingRecordingAtShutdown()
{
    cancelRecordingSubscriptions();
    if (!m_audioRecorder->isRecording())
        return;
    const std::optional<AudioRecorder::Recording> recording = m_audioRecorder->stop();
    if (!recording)
        return;
    if (recording->duration < kMinimumSeconds) {
        RecordFiles::remove(recording->path);
        return;
    }
    if (!context())
        return;
    context()->insert(MeetingRecordingModel::make(recording->path, recording->duration, recording->startedAt,
                                                  Clock::now(), m_pendingMeetingTitle));
    saveIgnoringFailure(*context());
}

QCoro::Task<int> MeetingRecordingController::createActionTasksFromMeeting(QString minutes, QString transcript,
                                                                          std::optional<QString> meetingTitle)
{
    if (!context())
        co_return 0;
    std::optional<QString> hint;
    if (const auto settings = context()->fetchFirst<SettingsModel>())
        hint = nilIfEmpty(settings->userDisplayName());

    const QPointer<MeetingRecordingController> self(this);
    QList<AIService::MeetingActionItem> items;
    try {
        items = co_await m_ai.actionItemsFromMeeting(minutes, transcript, meetingTitle, hint);
    } catch (...) {
        const QString why = describe(std::current_exception());
        VQLog::write(u"meeting action task extraction failed: "_s + why);
        co_return 0;
    }
    if (!self || !context())
        co_return 0;
    if (items.isEmpty()) {
        VQLog::write(u"meeting action tasks: none"_s);
        co_return 0;
    }

    const QString mark = MeetingActionTasks::marker(meetingTitle);
    const QSet<QString> taken = MeetingActionTasks::takenTitles(*context(), mark);
    const QString meetingLine = u"회의: "_s + meetingTitle.value_or(u"제목 없음"_s);
    const QStringList keywords = meetingTitle ? QStringList{*meetingTitle} : QStringList{};
    int created = 0;
    for (qsizetype i = 0; i < std::min(items.size(), kMaxActionItems); ++i) {
        const AIService::MeetingActionItem& item = items.at(i);
        if (taken.contains(item.title))
            continue;
        const QString notes =
            QStringList{u"회의 액션 아이템"_s, meetingLine, mark, QString(), item.details}.join(u'\n');
        const std::shared_ptr<TaskModel> task =
            TaskModel::make(item.title, notes, false, std::nullopt, TaskPlanningBucket::today, VQTask::Priority::none,
                            std::nullopt, keywords);
        context()->insert(task);
        CloudDataSyncService::createTask(*task, backendClient());
        ++created;
    }
    saveIgnoringFailure(*context());
    VQLog::write(u"meeting action tasks created: %1 (%2 suggested, dupes skipped)"_s.arg(created).arg(items.size()));
    co_return created;
}

QCoro::Task<> MeetingRecordingController::retranscribe(QUuid recordingId)
{
    if (!context() || meetingWorkRunning())
        co_return;
    const std::shared_ptr<MeetingRecordingModel> record = findRecording(*context(), recordingId);
    if (!record) {
        setRecordingPhase(RecordingPhase::failed(kRecordMissingText));
        co_return;
    }
    const QString path = record->audioPath();
    if (!fileExists(path)) {
        setRecordingPhase(RecordingPhase::failed(kAudioMissingText));
        co_return;
    }
    const QPointer<MeetingRecordingController> self(this);
    try {
        setRecordingPhase(RecordingPhase::transcribing());
        const SpeechTranscriber::Result result = co_await SpeechTranscriber::transcribeDetailed(
            path, TranscriptionPreferences::language(), TranscriptionPreferences::onDeviceOnly());
        if (!self)
            co_return;
        storeTranscript(context(), *record, result);
        const QString id = UuidText::format(record->id());
        VQLog::write(u"retranscribed %1 chars via %2 id=%3"_s.arg(QString::number(Graphemes::count(result.text)),
                                                                  result.engine, id));

        std::optional<QString> minutesWritten;
        if (AIService::isAvailable() && !result.text.isEmpty()) {
            setRecordingPhase(RecordingPhase::summarizing());
            const QString minutes =
                co_await m_ai.generateMeetingMinutes(result.text, record->calendarMeetingTitle(), {});
            if (!self)
                co_return;
            record->setMinutes(minutes);
            if (context())
                saveIgnoringFailure(*context());
            VQLog::write(u"minutes regenerated id="_s + id);
            minutesWritten = minutes;
        }
        setMeetingTaskNotes(context(), *record, taskNotes(minutesWritten, *record));
        setRecordingPhase(RecordingPhase::done(record->id()));
    } catch (...) {
        recordingStepFailed(
            self, transcriptionFailedText(std::current_exception(), kRetranscribeFailedHead, kRetranscribeFailedText),
            u"retranscribe"_s);
    }
}

QCoro::Task<> MeetingRecordingController::regenerateMinutes(QUuid recordingId)
{
    if (!context() || meetingWorkRunning())
        co_return;
    if (!AIService::isAvailable()) {
        setRecordingPhase(RecordingPhase::failed(kNoAIText));
        co_return;
    }
    const std::shared_ptr<MeetingRecordingModel> record = findRecording(*context(), recordingId);
    if (!record) {
        setRecordingPhase(RecordingPhase::failed(kRecordMissingText));
        co_return;
    }
    const QString transcript = trimmedText(record->transcript());
    if (transcript.isEmpty()) {
        setRecordingPhase(RecordingPhase::failed(kNoTranscriptText));
        co_return;
    }
    const QPointer<MeetingRecordingController> self(this);
    try {
        setRecordingPhase(RecordingPhase::summarizing());
        const QString minutes = co_await m_ai.generateMeetingMinutes(transcript, record->calendarMeetingTitle(), {});
        if (!self)
            co_return;
        record->setMinutes(minutes);
        if (context())
            saveIgnoringFailure(*context());
        VQLog::write(u"minutes regenerated id=%1 (transcript reused)"_s.arg(UuidText::format(record->id())));
        setMeetingTaskNotes(context(), *record, minutes);
        setRecordingPhase(RecordingPhase::done(record->id()));
    } catch (...) {
        recordingStepFailed(self, kMinutesAgainFailedText, u"regenerateMinutes"_s);
    }
}

QCoro::Task<MeetingRecordingController::ActionItemsOutcome> MeetingRecordingController::extractActionItems(
    QUuid recordingId)
{
    if (!context()) {
        const ActionItemsOutcome outcome{0, u"modelContext 없음"_s};
        co_return outcome;
    }
    const std::shared_ptr<MeetingRecordingModel> record = findRecording(*context(), recordingId);
    if (!record) {
        const ActionItemsOutcome outcome{0, u"회의 녹음을 찾을 수 없습니다"_s};
        co_return outcome;
    }
    const QString minutes = trimmedText(record->minutes());
    if (minutes.isEmpty()) {
        const ActionItemsOutcome outcome{0, u"회의록이 비어있습니다. 먼저 회의록을 생성해주세요."_s};
        co_return outcome;
    }
    const int created = co_await createActionTasksFromMeeting(minutes, record->transcript().value_or(QString()),
                                                              record->calendarMeetingTitle());
    if (created > 0) {
        const ActionItemsOutcome outcome{created, std::nullopt};
        co_return outcome;
    }
    const ActionItemsOutcome outcome{0, u"추출된 액션 아이템이 없습니다 (이미 추출했거나 회의록에 해당 사항이 없음)"_s};
    co_return outcome;
}
