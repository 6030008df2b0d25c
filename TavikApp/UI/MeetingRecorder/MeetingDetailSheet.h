#pragma once

#include "TavikApp/Services/Recording/TranscriptionPreferences.h"
#include "TavikApp/State/Meetings/MeetingDetailState.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QLocale>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class AppState;
class MeetingFitRow;
class MeetingRecordingModel;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QMessageBox;
class QPlainTextEdit;
class QTabWidget;
class QToolButton;
class RecordContext;
class TavikBadge;
class TavikLabel;
class TavikPillButton;
class TavikSpinner;
class TaskModel;

namespace MeetingDeletionTargets {
QString title(MeetingDeletionTarget target);
QString confirmTitle(MeetingDeletionTarget target);
QString message(MeetingDeletionTarget target);
} // namespace MeetingDeletionTargets

// The sheet of one meeting record: its title and length, the audio and
// minutes it still has, the re-runs and the deletions, and the minutes and
// the transcript in two tabs with their editors and the transcript's
// quality line. Edits and deletions go through the screen's state object
// (MeetingDetailState). Every text of a record is shown as plain text.
class MeetingDetailSheet : public QDialog
{
    Q_OBJECT

public:
    using Remover = MeetingDetailState::Remover;

    struct TranscriptQuality
    {
        qint64 characters = 0;
        qint64 seconds = 0;
        double rate = 0;
        bool warns = false;
        QString text; // "<chars>자 · 오디오 <seconds>초 · <rate> char/s"
        bool operator==(const TranscriptQuality&) const = default;
    };

    static const QString deletionFailedText;

    MeetingDetailSheet(AppState& appState, RecordContext& context, std::shared_ptr<MeetingRecordingModel> recording,
                       QWidget* parent = nullptr, Remover remover = {});
    ~MeetingDetailSheet() override;

    const std::shared_ptr<MeetingRecordingModel>& recording() const { return m_recording; }

    static QString formatDuration(double seconds);
    static TranscriptQuality transcriptQuality(const MeetingRecordingModel& recording,
                                               const QLocale& locale = QLocale());
    // The heading: the calendar title when one is stored (empty too), else
    // "회의 ", the abbreviated date and the short time.
    static QString headingTitle(const MeetingRecordingModel& recording);

    // While the pipeline transcribes or summarises, whichever record it works on.
    bool isProcessing() const;
    // The failure's text, "전사 중…", "회의록 작성 중…", or none.
    std::optional<QString> processingLabel() const;

    void saveTitle();
    void saveMinutes();
    void saveTranscript();
    // Asks for the confirmation of a deletion (window-modal).
    void requestDeletion(MeetingDeletionTarget target);
    void performDeletion(MeetingDeletionTarget target);
    // Shows the record, the phase and the AI's availability again.
    void refresh();

    std::optional<MeetingDeletionTarget> pendingDeletion() const { return m_pendingDeletion; }
    QMessageBox* confirmation() const;
    std::optional<QString> deletionError() const { return m_deletionError; }
    std::optional<QString> extractActionMessage() const { return m_extractActionMessage; }
    bool extractingActions() const { return m_extractingActions; }
    bool editingTitle() const { return m_editingTitle; }
    bool editingMinutes() const { return m_minutes.editing; }
    bool editingTranscript() const { return m_transcript.editing; }

    TavikLabel* titleLabel() const { return m_titleLabel; }
    QToolButton* pencilButton() const { return m_pencil; }
    QLineEdit* titleField() const { return m_titleField; }
    TavikPillButton* titleSaveButton() const { return m_titleSave; }
    TavikPillButton* titleCancelButton() const { return m_titleCancel; }
    TavikLabel* durationLabel() const { return m_durationLabel; }
    TavikPillButton* closeButton() const { return m_close; }
    QTabWidget* tabs() const { return m_tabs; }
    TavikBadge* audioBadge() const { return m_audioBadge; }
    TavikBadge* minutesBadge() const { return m_minutesBadge; }
    TavikPillButton* deleteAudioButton() const { return m_deleteAudio; }
    TavikPillButton* deleteMinutesButton() const { return m_deleteMinutes; }
    TavikPillButton* deleteMeetingButton() const { return m_deleteMeeting; }
    QComboBox* languagePicker() const { return m_languagePicker; }
    QCheckBox* onDeviceBox() const { return m_onDevice; }
    TavikPillButton* retranscribeButton() const { return m_retranscribe; }
    TavikPillButton* regenerateMinutesButton() const { return m_regenerate; }
    TavikPillButton* extractActionsButton() const { return m_extract; }
    QWidget* statusRow() const { return m_statusRow; }
    TavikLabel* statusLabel() const { return m_statusLabel; }
    TavikLabel* deletionErrorLabel() const { return m_deletionErrorLabel; }
    TavikLabel* extractMessageLabel() const { return m_extractMessageLabel; }
    TavikLabel* engineLabel() const { return m_engineLabel; }
    TavikLabel* qualityLabel() const { return m_qualityLabel; }
    QWidget* qualityWarning() const { return m_qualityWarning; }
    QToolButton* diagnosticsToggle() const { return m_diagnosticsToggle; }
    QPlainTextEdit* diagnosticsText() const { return m_diagnostics; }
    MeetingFitRow* headerRow() const { return m_headerRow; }

    // One editable text of a tab: the stored text shown, or its editor.
    struct Section
    {
        bool editing = false;
        QWidget* viewer = nullptr;
        QPlainTextEdit* shown = nullptr;
        QPlainTextEdit* editor = nullptr;
        TavikPillButton* edit = nullptr;
        TavikPillButton* copy = nullptr;
        TavikPillButton* save = nullptr;
        TavikPillButton* cancel = nullptr;
    };
    const Section& minutesSection() const { return m_minutes; }
    const Section& transcriptSection() const { return m_transcript; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildAssetControls();
    QWidget* buildTranscriptBanner();
    QWidget* editableSection(Section& section, std::function<std::optional<QString>()> stored,
                             std::function<void()> onSave);
    void refreshSection(Section& section, const std::optional<QString>& stored);
    void refreshAssets();
    void refreshBanner();
    void beginTitleEdit();
    void copyText(const std::optional<QString>& text);
    static QCoro::Task<void> extractActions(QPointer<MeetingDetailSheet> self);

    AppState& m_state;
    RecordContext& m_context;
    std::shared_ptr<MeetingRecordingModel> m_recording;
    MeetingDetailState m_detail;

    std::optional<MeetingDeletionTarget> m_pendingDeletion;
    QPointer<QMessageBox> m_confirmation;
    std::optional<QString> m_deletionError;
    bool m_extractingActions = false;
    std::optional<QString> m_extractActionMessage;
    bool m_editingTitle = false;
    Section m_minutes;
    Section m_transcript;

    MeetingFitRow* m_headerRow = nullptr;
    TavikLabel* m_titleLabel = nullptr;
    QToolButton* m_pencil = nullptr;
    QWidget* m_titleView = nullptr;
    QWidget* m_titleEdit = nullptr;
    QLineEdit* m_titleField = nullptr;
    TavikPillButton* m_titleSave = nullptr;
    TavikPillButton* m_titleCancel = nullptr;
    TavikLabel* m_durationLabel = nullptr;
    TavikPillButton* m_close = nullptr;
    QTabWidget* m_tabs = nullptr;
    TavikBadge* m_audioBadge = nullptr;
    TavikBadge* m_minutesBadge = nullptr;
    TavikPillButton* m_deleteAudio = nullptr;
    TavikPillButton* m_deleteMinutes = nullptr;
    TavikPillButton* m_deleteMeeting = nullptr;
    QComboBox* m_languagePicker = nullptr;
    QCheckBox* m_onDevice = nullptr;
    TavikPillButton* m_retranscribe = nullptr;
    TavikPillButton* m_regenerate = nullptr;
    TavikPillButton* m_extract = nullptr;
    QWidget* m_statusRow = nullptr;
    TavikSpinner* m_statusSpinner = nullptr;
    TavikLabel* m_statusLabel = nullptr;
    TavikLabel* m_deletionErrorLabel = nullptr;
    TavikLabel* m_extractMessageLabel = nullptr;
    TavikLabel* m_engineLabel = nullptr;
    QWidget* m_engine = nullptr;
    TavikLabel* m_qualityLabel = nullptr;
    QWidget* m_qualityWarning = nullptr;
    QWidget* m_diagnosticsBox = nullptr;
    QToolButton* m_diagnosticsToggle = nullptr;
    QPlainTextEdit* m_diagnostics = nullptr;
};
