// The detail sheet's asset status, re-runs and deletions.
#include "MeetingDetailSheet.h"

#include "MeetingFitRow.h"
#include "MeetingWidgets.h"
#include "MeetingsLayout.h"
#include "TavikApp/Models/MeetingRecordingModel.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Services/Ai/AIService.h"
#include "TavikApp/Services/Diagnostics/VQLog.h"
#include "TavikApp/State/AppState.h"
#include "TavikApp/State/MeetingRecordingController.h"
#include "TavikApp/UI/Components/TavikBadge.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikPillButton.h"
#include "TavikApp/UI/Components/TavikSymbolView.h"
#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/UI/Manual/ManualRows.h"
#include "TavikApp/UI/Components/TavikSpinner.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <stdexcept>

using namespace Qt::StringLiterals;
using MeetingWidgets::pill;

namespace {

QWidget* fitRowWidget(MeetingFitRow** row, int rowSpacing, int columnSpacing)
{
    auto* w = new QWidget;
    *row = new MeetingFitRow(rowSpacing, columnSpacing, w);
    return w;
}

void setAssetBadge(TavikBadge* badge, const QString& title, const AdaptiveColor& tint)
{
    badge->setText(title);
    badge->setColor(tint);
}

} // namespace

const QString MeetingDetailSheet::deletionFailedText =
    u"회의 기록을 삭제하지 못했습니다. 잠시 후 다시 시도해 주세요."_s;

namespace MeetingDeletionTargets {

QString title(MeetingDeletionTarget target)
{
    switch (target) {
    case MeetingDeletionTarget::audio: return u"음성 파일 삭제"_s;
    case MeetingDeletionTarget::minutes: return u"회의록 문서 삭제"_s;
    case MeetingDeletionTarget::meeting: return u"회의 삭제"_s;
    }
    return u"삭제"_s;
}

QString confirmTitle(MeetingDeletionTarget target)
{
    switch (target) {
    case MeetingDeletionTarget::audio: return u"음성 삭제"_s;
    case MeetingDeletionTarget::minutes: return u"회의록 삭제"_s;
    case MeetingDeletionTarget::meeting: return u"회의 삭제"_s;
    }
    return {};
}

QString message(MeetingDeletionTarget target)
{
    switch (target) {
    case MeetingDeletionTarget::audio: return u"녹음 음성 파일만 삭제합니다. 전사와 회의록은 유지됩니다."_s;
    case MeetingDeletionTarget::minutes: return u"정리된 회의록 문서만 삭제합니다. 음성과 전사는 유지됩니다."_s;
    case MeetingDeletionTarget::meeting: return u"이 회의 기록을 삭제합니다. 연결된 음성 파일도 함께 삭제됩니다."_s;
    }
    return {};
}

} // namespace MeetingDeletionTargets

QWidget* MeetingDetailSheet::buildAssetControls()
{
    auto* panel = new QWidget;
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(int(Theme::Space::lg));

    // Asset row: the two badges, the three deletions.
    MeetingFitRow* assetRow = nullptr;
    QWidget* assets = fitRowWidget(&assetRow, int(Theme::Space::md), int(Theme::Space::md));
    auto* badges = new QHBoxLayout;
    badges->setSpacing(int(Theme::Space::md));
    m_audioBadge = tavikBadge(QString());
    m_minutesBadge = tavikBadge(QString());
    badges->addWidget(m_audioBadge);
    badges->addWidget(m_minutesBadge);
    MeetingFitRow* deletionRow = nullptr;
    QWidget* deletions = fitRowWidget(&deletionRow, int(Theme::Space::md), int(Theme::Space::sm));
    m_deleteAudio = pill(u"음성 삭제"_s, Theme::Tone::quiet, u"waveform.slash"_s);
    m_deleteMinutes = pill(u"회의록 삭제"_s, Theme::Tone::quiet, u"doc.badge.minus"_s);
    m_deleteMeeting = pill(u"회의 삭제"_s, Theme::Tone::destructive, u"trash"_s);
    deletionRow->addWidget(m_deleteAudio);
    deletionRow->addWidget(m_deleteMinutes);
    deletionRow->addWidget(m_deleteMeeting);
    connect(m_deleteAudio, &QPushButton::clicked, this, [this] { requestDeletion(MeetingDeletionTarget::audio); });
    connect(m_deleteMinutes, &QPushButton::clicked, this, [this] { requestDeletion(MeetingDeletionTarget::minutes); });
    connect(m_deleteMeeting, &QPushButton::clicked, this, [this] { requestDeletion(MeetingDeletionTarget::meeting); });
    assetRow->addLayout(badges);
    assetRow->addWidget(deletions, Qt::AlignRight);
    column->addWidget(assets);

    // Language and on-device choice, for the next transcription of any recording.
    auto* languageRow = new QHBoxLayout;
    languageRow->setSpacing(int(Theme::Space::lg));
    m_languagePicker = MeetingWidgets::languagePicker();
    m_onDevice = MeetingWidgets::onDeviceBox();
    languageRow->addWidget(MeetingWidgets::symbolLabel(u"globe"_s, u"언어"_s));
    languageRow->addWidget(m_languagePicker);
    languageRow->addWidget(m_onDevice);
    languageRow->addStretch(1);
    column->addLayout(languageRow);

    // Re-runs and the status of the pipeline.
    auto* regeneration = new QVBoxLayout;
    regeneration->setSpacing(int(Theme::Space::md));
    MeetingFitRow* rerunRow = nullptr;
    QWidget* reruns = fitRowWidget(&rerunRow, int(Theme::Space::md), int(Theme::Space::sm));
    m_retranscribe = pill(u"다시 전사"_s, Theme::Tone::primary, u"waveform.path.ecg.rectangle"_s);
    m_retranscribe->setToolTip(u"선택한 언어로 오디오 전사를 다시 실행하고 회의록도 재작성합니다."_s);
    m_regenerate = pill(u"회의록만 재생성"_s, Theme::Tone::secondary, u"sparkles"_s);
    m_regenerate->setToolTip(u"기존 전사를 그대로 두고 AI 회의록만 새로 만듭니다."_s);
    m_extract = pill(u"액션 아이템 → 할 일"_s, Theme::Tone::primary, u"checklist"_s);
    m_extract->setToolTip(u"회의록에서 실행 항목을 뽑아 \"오늘 해야 할 일\"에 추가합니다."_s);
    rerunRow->addWidget(m_retranscribe);
    rerunRow->addWidget(m_regenerate);
    rerunRow->addWidget(m_extract);
    // The outcome of the re-runs shows through the recording phase.
    connect(m_retranscribe, &QPushButton::clicked, this,
            [this] { m_state.meetings().retranscribe(m_recording->id()); });
    connect(m_regenerate, &QPushButton::clicked, this,
            [this] { m_state.meetings().regenerateMinutes(m_recording->id()); });
    connect(m_extract, &QPushButton::clicked, this, [this] { extractActions(this); });
    regeneration->addWidget(reruns);
    m_statusRow = new QWidget;
    auto* status = new QHBoxLayout(m_statusRow);
    status->setContentsMargins(0, 0, 0, 0);
    status->setSpacing(int(Theme::Space::sm));
    m_statusSpinner = new TavikSpinner(14);
    m_statusLabel = ManualRows::wrapping(new TavikLabel(QString(), Theme::caption(), Theme::text));
    status->addWidget(m_statusSpinner, 0, Qt::AlignTop);
    status->addWidget(m_statusLabel, 1);
    regeneration->addWidget(m_statusRow);
    column->addLayout(regeneration);

    m_deletionErrorLabel = ManualRows::wrapping(new TavikLabel(QString(), Theme::caption(), Theme::danger));
    m_extractMessageLabel = ManualRows::wrapping(new TavikLabel(QString(), Theme::caption(), Theme::textMuted));
    column->addWidget(m_deletionErrorLabel);
    column->addWidget(m_extractMessageLabel);
    return panel;
}

void MeetingDetailSheet::refreshAssets()
{
    using C = MeetingRecordingController::RecordingPhase::Case;
    const MeetingRecordingModel& r = *m_recording;
    const bool audioFile = hasAudioFile(r);
    if (audioFile)
        setAssetBadge(m_audioBadge, u"음성 있음"_s, Theme::honey);
    else
        setAssetBadge(m_audioBadge, u"음성 없음"_s, Theme::textMuted);
    if (hasMinutesDocument(r))
        setAssetBadge(m_minutesBadge, u"회의록 있음"_s, Theme::success);
    else
        setAssetBadge(m_minutesBadge, u"회의록 없음"_s, Theme::textMuted);
    m_deleteAudio->setEnabled(hasAudioReference(r));
    m_deleteMinutes->setEnabled(hasMinutesDocument(r));

    const MeetingRecordingController::RecordingPhase phase = m_state.meetings().recordingPhase();
    const bool processing = isProcessing();
    // The pipeline refuses both re-runs while a recording runs.
    const bool recordingRuns = phase.kind == C::recording;
    const bool ai = AIService::isAvailable();
    const auto transcript = r.transcript();
    const auto minutes = r.minutes();
    m_retranscribe->setEnabled(!processing && !recordingRuns && audioFile);
    m_regenerate->setEnabled(!processing && !recordingRuns && ai && transcript && !transcript->isEmpty());
    m_extract->setEnabled(!m_extractingActions && ai && minutes && !minutes->isEmpty());
    const bool transcribing = phase.kind == C::transcribing;
    const bool summarizing = phase.kind == C::summarizing;
    m_retranscribe->setText(transcribing ? u"전사 중…"_s : u"다시 전사"_s);
    m_retranscribe->setSystemImage(transcribing ? u"ellipsis"_s : u"waveform.path.ecg.rectangle"_s);
    m_regenerate->setText(summarizing ? u"회의록 작성 중…"_s : u"회의록만 재생성"_s);
    m_regenerate->setSystemImage(summarizing ? u"ellipsis"_s : u"sparkles"_s);
    m_extract->setText(m_extractingActions ? u"추출 중…"_s : u"액션 아이템 → 할 일"_s);
    m_extract->setSystemImage(m_extractingActions ? u"ellipsis"_s : u"checklist"_s);

    const std::optional<QString> label = processingLabel();
    m_statusRow->setVisible(label.has_value());
    m_statusSpinner->setVisible(processing);
    m_statusLabel->setText(label.value_or(QString()));
    m_statusLabel->setColor(processing ? Theme::text : Theme::danger);

    m_deletionErrorLabel->setVisible(m_deletionError.has_value());
    m_deletionErrorLabel->setText(m_deletionError.value_or(QString()));
    m_extractMessageLabel->setVisible(m_extractActionMessage.has_value());
    m_extractMessageLabel->setText(m_extractActionMessage.value_or(QString()));
    m_extractMessageLabel->setColor(
        m_extractActionMessage && m_extractActionMessage->startsWith(u"✅"_s) ? Theme::success : Theme::textMuted);
}

QCoro::Task<void> MeetingDetailSheet::extractActions(QPointer<MeetingDetailSheet> self)
{
    self->m_extractingActions = true;
    self->m_extractActionMessage.reset();
    self->refresh();
    const QUuid id = self->m_recording->id();
    const MeetingRecordingController::ActionItemsOutcome outcome =
        co_await self->m_state.meetings().extractActionItems(id);
    // A sheet closed meanwhile shows nothing.
    if (!self)
        co_return;
    self->m_extractingActions = false;
    self->m_extractActionMessage = outcome.error
        ? *outcome.error
        : u"✅ 액션 아이템 "_s + QString::number(outcome.created) + u"개를 오늘 해야 할 일에 추가했습니다."_s;
    self->refresh();
}

QMessageBox* MeetingDetailSheet::confirmation() const
{
    return m_confirmation;
}

void MeetingDetailSheet::requestDeletion(MeetingDeletionTarget target)
{
    if (m_confirmation)
        return;
    m_pendingDeletion = target;
    auto* box = new QMessageBox(QMessageBox::Warning, MeetingDeletionTargets::title(target),
                                MeetingDeletionTargets::message(target), QMessageBox::NoButton, this);
    box->setTextFormat(Qt::PlainText);
    box->setWindowModality(Qt::WindowModal);
    QPushButton* confirm = box->addButton(MeetingDeletionTargets::confirmTitle(target), QMessageBox::DestructiveRole);
    QPushButton* cancel = box->addButton(u"취소"_s, QMessageBox::RejectRole);
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    m_confirmation = box;
    // Any way the box closes clears the pending target; only the confirm button deletes.
    connect(box, &QMessageBox::finished, this, [this, box, confirm] {
        const bool confirmed = box->clickedButton() == confirm;
        const auto pending = m_pendingDeletion;
        m_pendingDeletion.reset();
        m_confirmation = nullptr;
        box->deleteLater();
        if (confirmed && pending)
            performDeletion(*pending);
    });
    box->open();
}

void MeetingDetailSheet::performDeletion(MeetingDeletionTarget target)
{
    m_deletionError.reset();
    if (const std::optional<QString> failure = m_detail.remove(target)) {
        m_deletionError = deletionFailedText;
        VQLog::write(u"meeting deletion failed ("_s + toRaw(target) + u"): "_s + *failure);
        refresh();
        return;
    }
    const bool closes = target == MeetingDeletionTarget::meeting;
    refresh();
    if (closes)
        accept();
}
