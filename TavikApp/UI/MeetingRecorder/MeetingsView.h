#pragma once

#include "TavikApp/Models/Store/RecordQuery.h"
#include "TavikApp/Services/Calendar/Meeting.h"
#include "TavikApp/Services/Recording/TranscriptionPreferences.h"
#include "TavikApp/UI/Components/TavikWallpaper.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <memory>
#include <optional>

class AppState;
class CalendarService;
class HiddenMeetingModel;
class MeetingDetailSheet;
class MeetingRecordingModel;
class MicLevelMeter;
class PipelineStepper;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListView;
class QScrollArea;
class RecordContext;
class StopButton;
class TavikBadge;
class TavikEmptyState;
class TavikLabel;
class TavikPillButton;
template <typename T>
class TypedRecordListModel;

// The meetings screen: the header, the recording panel ("지금 녹음") whose
// body follows the central state's recording phase, and the history of
// every meeting record, newest first. A row opens the meeting's detail
// sheet. The screen writes nothing itself but the two speech preferences,
// and those only on the user's changes.
class MeetingsView : public TavikWallpaper
{
    Q_OBJECT

public:
    // How the next recording is titled (the meeting picker's selection).
    struct RecordingTitleChoice
    {
        // `automatic` is the picker's "auto" entry: the pipeline's choice.
        enum class Kind { meeting, automatic, custom, noTitle };
        Kind kind = Kind::automatic;
        QString id;    // meeting: the calendar meeting's identifier
        QString title; // meeting: its title
        bool operator==(const RecordingTitleChoice&) const = default;
    };

    // `calendar`: where today's meetings come from; the program's reader when null.
    MeetingsView(AppState& appState, RecordContext& context, CalendarService* calendar = nullptr,
                 QWidget* parent = nullptr);
    ~MeetingsView() override;

    static QString title() { return QStringLiteral("회의록"); }
    // The elapsed recording time: "%02d:%02d:%02d"; non-finite or negative: 0.
    static QString formatHMS(double seconds);
    // "HH:mm · <title>" of a picker entry.
    static QString pickerEntryText(const Meeting& meeting);

    // The explicit title for the next recording (absent: the pipeline's own).
    std::optional<QString> resolvedRecordingTitle() const;
    RecordingTitleChoice titleChoice() const { return m_titleChoice; }
    // Asks the calendar again for today's meetings, without the hidden ones.
    void refreshTodaysMeetings();
    const QList<Meeting>& todaysMeetings() const { return m_todaysMeetings; }
    // The record whose sheet is open; null while none is.
    std::shared_ptr<MeetingRecordingModel> selected() const;
    MeetingDetailSheet* sheet() const;
    // Opens the detail sheet of `recording` (closing one that is open).
    void select(const std::shared_ptr<MeetingRecordingModel>& recording);

    QScrollArea* scrollArea() const { return m_scroll; }
    QWidget* phaseBadge() const { return m_phaseBadge; }
    TavikBadge* phaseTextBadge() const { return m_phaseText; }
    PipelineStepper* pipelineStepper() const { return m_stepper; }
    QWidget* idleControls() const { return m_idle; }
    QWidget* recordingControls() const { return m_recording; }
    QWidget* processingControls() const { return m_processing; }
    QWidget* doneControls() const { return m_done; }
    QWidget* failedControls() const { return m_failed; }
    TavikPillButton* startButton() const { return m_start; }
    QComboBox* meetingPicker() const { return m_meetingPicker; }
    QLineEdit* titleField() const { return m_titleField; }
    QComboBox* languagePicker() const { return m_languagePicker; }
    QCheckBox* onDeviceBox() const { return m_onDevice; }
    StopButton* stopButton() const { return m_stop; }
    TavikLabel* elapsedLabel() const { return m_elapsed; }
    MicLevelMeter* levelMeter() const { return m_meter; }
    TavikLabel* processingMessage() const { return m_processingMessage; }
    TavikLabel* doneTitle() const { return m_doneTitle; }
    TavikPillButton* openButton() const { return m_openRecord; }
    TavikPillButton* newRecordingButton() const { return m_newRecording; }
    TavikLabel* failedMessage() const { return m_failedMessage; }
    TavikPillButton* retryButton() const { return m_retry; }
    TavikBadge* historyCount() const { return m_historyCount; }
    TavikEmptyState* emptyState() const { return m_empty; }
    QListView* historyList() const { return m_history; }
    // The history's live list: the newest `rows` records.
    static FetchDescriptor historyFetch(qsizetype rows);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildIdleControls();
    QWidget* buildRecordingControls();
    QWidget* buildProcessingControls();
    QWidget* buildDoneControls();
    QWidget* buildFailedControls();
    QWidget* buildHistory();
    void applyPhase();
    void applyLevels();
    void refreshHistory();
    // Reads the next page of the history once its last rows come near view.
    void extendHistoryNearView();
    void rebuildMeetingPicker();
    void choose(int pickerIndex);
    void onHiddenMarksChanged();
    std::shared_ptr<MeetingRecordingModel> findRecording(const QUuid& id) const;
    static QCoro::Task<void> readTodaysMeetings(QPointer<MeetingsView> self, quint64 generation);

    AppState& m_state;
    RecordContext& m_context;
    CalendarService& m_calendar;
    std::unique_ptr<TypedRecordListModel<MeetingRecordingModel>> m_recordings;
    std::unique_ptr<TypedRecordListModel<HiddenMeetingModel>> m_hiddenMeetings;
    int m_hiddenCount = 0;
    QList<Meeting> m_todaysMeetings;
    quint64 m_meetingsGeneration = 0;
    QList<RecordingTitleChoice> m_pickerChoices; // by picker index; separators have none
    RecordingTitleChoice m_titleChoice;
    QPointer<MeetingDetailSheet> m_sheet;

    QScrollArea* m_scroll;
    QWidget* m_phaseBadge;
    TavikBadge* m_phaseText;
    PipelineStepper* m_stepper;
    QWidget* m_idle;
    QWidget* m_recording;
    QWidget* m_processing;
    QWidget* m_done;
    QWidget* m_failed;
    TavikPillButton* m_start = nullptr;
    QComboBox* m_meetingPicker = nullptr;
    QLineEdit* m_titleField = nullptr;
    QComboBox* m_languagePicker = nullptr;
    QCheckBox* m_onDevice = nullptr;
    StopButton* m_stop = nullptr;
    TavikLabel* m_elapsed = nullptr;
    MicLevelMeter* m_meter = nullptr;
    TavikLabel* m_processingMessage = nullptr;
    TavikLabel* m_doneTitle = nullptr;
    TavikPillButton* m_openRecord = nullptr;
    TavikPillButton* m_newRecording = nullptr;
    TavikLabel* m_failedMessage = nullptr;
    TavikPillButton* m_retry = nullptr;
    TavikBadge* m_historyCount = nullptr;
    qint64 m_historyTotal = 0;
    TavikEmptyState* m_empty = nullptr;
    QListView* m_history = nullptr;
};
