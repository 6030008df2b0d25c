#include "MeetingDetailSheet.h"

#include "MeetingFitRow.h"
#include "MeetingTexts.h"
#include "MeetingWidgets.h"
#include "MeetingsLayout.h"
#include "TavikApp/Models/MeetingRecordingModel.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Models/TaskModel.h"
#include "TavikApp/State/AppState.h"
#include "TavikApp/State/MeetingRecordingController.h"
#include "TavikApp/UI/Components/TavikIcon.h"
#include "TavikApp/UI/Components/TavikInsetSurface.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikPillButton.h"
#include "TavikApp/UI/Components/TavikSymbolView.h"
#include "TavikApp/UI/Components/TavikSymbols.h"
#include "TavikApp/UI/Components/TavikWallpaper.h"
#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/UI/Components/ThemeController.h"
#include "TavikApp/UI/Manual/ManualRows.h"
#include "TavikApp/Utils/LocaleFormat.h"
#include "TavikApp/Utils/OutsideText.h"
#include "TavikApp/Utils/StringExtras.h"
#include "TavikAppCore/Support/Graphemes.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QStackedLayout>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using MeetingWidgets::columnOf;
using MeetingWidgets::pill;

namespace {

// Style sheets hold resolved colours: they are set again on each change of appearance.
void styleWithTokens(QPlainTextEdit* edit, bool outlined)
{
    const auto apply = [edit, outlined] {
        const QString text = Theme::text.current().name(QColor::HexArgb);
        if (outlined)
            edit->setStyleSheet(
                u"QPlainTextEdit { border: 1px solid %1; border-radius: %2px; background: %3; color: %4; }"_s.arg(
                    Theme::link.current().name(QColor::HexArgb), QString::number(int(Theme::Radius::card)),
                    Theme::surface.current().name(QColor::HexArgb), text));
        else
            edit->setStyleSheet(u"QPlainTextEdit { background: transparent; border: none; color: %1; }"_s.arg(text));
    };
    apply();
    QObject::connect(&ThemeController::shared(), &ThemeController::appearanceChanged, edit, apply);
}

// A plain-text box that shows a stored text, selectable, never editable.
QPlainTextEdit* textViewer(const QFont& font)
{
    auto* view = new QPlainTextEdit;
    view->setReadOnly(true);
    view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    view->setFrameShape(QFrame::NoFrame);
    view->setFont(font);
    view->viewport()->setAutoFillBackground(false);
    styleWithTokens(view, false);
    return view;
}

} // namespace

MeetingDetailSheet::MeetingDetailSheet(AppState& appState, RecordContext& context,
                                       std::shared_ptr<MeetingRecordingModel> recording, QWidget* parent,
                                       Remover remover)
    : QDialog(parent)
    , m_state(appState)
    , m_context(context)
    , m_recording(std::move(recording))
    , m_detail(context, m_recording, std::move(remover))
{
    setObjectName(u"MeetingDetailSheet"_s);
    setWindowTitle(OutsideText::shown(headingTitle(*m_recording)));
    setWindowModality(Qt::WindowModal);
    setMinimumSize(MeetingsLayout::detailSheetMinWidth, MeetingsLayout::detailSheetMinHeight);
    setMaximumSize(MeetingsLayout::detailSheetMaxWidth, MeetingsLayout::detailSheetMaxHeight);
    resize(MeetingsLayout::detailSheetIdealWidth, MeetingsLayout::detailSheetIdealHeight);

    auto* wallpaper = new TavikWallpaper(TavikWallpaper::Density::quiet);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(wallpaper);
    auto* column = new QVBoxLayout(wallpaper);
    const int inset = int(Theme::Layout::screenPadding);
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(int(Theme::Layout::sectionSpacing));
    column->addWidget(buildHeader());
    column->addWidget(tavikInsetSurface(buildAssetControls(), Theme::Space::lg, Theme::surface));

    m_tabs = new QTabWidget;
    m_tabs->setDocumentMode(true);
    m_tabs->addTab(editableSection(
                       m_minutes, [this] { return m_recording->minutes(); }, [this] { saveMinutes(); }),
                   TavikSymbols::icon(u"doc.text"_s, Theme::text), u"회의록"_s);
    auto* transcriptTab = new QWidget;
    auto* transcriptColumn = columnOf(transcriptTab, Theme::Space::md);
    transcriptColumn->addWidget(buildTranscriptBanner());
    transcriptColumn->addWidget(
        editableSection(
            m_transcript, [this] { return m_recording->transcript(); }, [this] { saveTranscript(); }),
        1);
    m_tabs->addTab(transcriptTab, TavikSymbols::icon(u"text.bubble"_s, Theme::text), u"전사"_s);
    column->addWidget(m_tabs, 1);

    connect(&m_state.meetings(), &MeetingRecordingController::recordingPhaseChanged, this,
            &MeetingDetailSheet::refresh);
    connect(&m_context, &RecordContext::fieldChanged, this, [this](Record* record, int) {
        if (record == m_recording.get())
            refresh();
    });
    connect(&m_context, &RecordContext::changed, this, &MeetingDetailSheet::refresh);
    refresh();
}

MeetingDetailSheet::~MeetingDetailSheet() = default;

QString MeetingDetailSheet::formatDuration(double seconds)
{
    return MeetingTexts::minutesAndSeconds(seconds);
}

QString MeetingDetailSheet::headingTitle(const MeetingRecordingModel& recording)
{
    if (const auto title = recording.calendarMeetingTitle())
        return *title;
    // The time as the meeting list writes it.
    return u"회의 "_s + LocaleFormat::abbreviatedDate(recording.startedAt()) + u' '
        + MeetingTexts::clockTime(recording.startedAt());
}

MeetingDetailSheet::TranscriptQuality MeetingDetailSheet::transcriptQuality(const MeetingRecordingModel& recording,
                                                                            const QLocale& locale)
{
    TranscriptQuality q;
    const auto transcript = recording.transcript();
    q.characters = transcript ? Graphemes::count(*transcript) : 0;
    const double duration = recording.durationSeconds();
    q.rate = duration > 0 ? double(q.characters) / duration : 0;
    if (!std::isfinite(q.rate))
        q.rate = 0;
    q.seconds = MeetingTexts::wholeSeconds(duration);
    q.warns = duration > 60.0 && q.rate < 2.0 && q.characters > 0;
    q.text = locale.toString(q.characters) + u"자 · 오디오 "_s + QString::number(q.seconds) + u"초 · "_s
        + QString::number(q.rate, 'f', 1) + u" char/s"_s;
    return q;
}

bool MeetingDetailSheet::isProcessing() const
{
    using C = MeetingRecordingController::RecordingPhase::Case;
    const auto kind = m_state.meetings().recordingPhase().kind;
    return kind == C::transcribing || kind == C::summarizing;
}

std::optional<QString> MeetingDetailSheet::processingLabel() const
{
    using C = MeetingRecordingController::RecordingPhase::Case;
    const MeetingRecordingController::RecordingPhase phase = m_state.meetings().recordingPhase();
    switch (phase.kind) {
    case C::failed: return phase.text;
    case C::transcribing: return u"전사 중…"_s;
    case C::summarizing: return u"회의록 작성 중…"_s;
    default: return std::nullopt;
    }
}

QWidget* MeetingDetailSheet::buildHeader()
{
    auto* header = new QWidget;
    m_headerRow = new MeetingFitRow(int(Theme::Space::xl), int(Theme::Space::md), header);

    auto* lead = new QWidget;
    auto* leadRow = new QHBoxLayout(lead);
    leadRow->setContentsMargins(0, 0, 0, 0);
    leadRow->setSpacing(int(Theme::Space::xl));
    leadRow->addWidget(new TavikIcon(u"doc.text"_s, 30, Theme::leafDeep), 0, Qt::AlignTop);

    auto* details = new QVBoxLayout;
    details->setSpacing(int(Theme::Space::xs));
    // The title, or its field while it is edited.
    m_titleView = new QWidget;
    auto* viewRow = new QHBoxLayout(m_titleView);
    viewRow->setContentsMargins(0, 0, 0, 0);
    viewRow->setSpacing(int(Theme::Space::xs));
    m_titleLabel = ManualRows::wrapping(new TavikLabel(QString(), Theme::title(), Theme::text));
    m_pencil = new QToolButton;
    m_pencil->setAutoRaise(true);
    m_pencil->setIcon(TavikSymbols::icon(u"pencil"_s, Theme::textMuted));
    m_pencil->setAccessibleName(u"회의 제목 수정"_s);
    m_pencil->setToolTip(u"회의 제목 수정"_s);
    connect(m_pencil, &QToolButton::clicked, this, &MeetingDetailSheet::beginTitleEdit);
    viewRow->addWidget(m_titleLabel, 1);
    viewRow->addWidget(m_pencil, 0, Qt::AlignTop);

    m_titleEdit = new QWidget;
    auto* editRow = new MeetingFitRow(int(Theme::Space::md), int(Theme::Space::sm), m_titleEdit);
    m_titleField = new QLineEdit;
    m_titleField->setPlaceholderText(u"회의 제목"_s);
    m_titleField->setFont(Theme::title());
    m_titleField->setMinimumWidth(MeetingsLayout::detailTitleMinWidth);
    connect(m_titleField, &QLineEdit::returnPressed, this, &MeetingDetailSheet::saveTitle);
    m_titleSave = pill(u"저장"_s, Theme::Tone::primary);
    m_titleCancel = pill(u"취소"_s, Theme::Tone::quiet);
    connect(m_titleSave, &QPushButton::clicked, this, &MeetingDetailSheet::saveTitle);
    connect(m_titleCancel, &QPushButton::clicked, this, [this] {
        m_editingTitle = false;
        refresh();
    });
    auto* editButtons = new QHBoxLayout;
    editButtons->setSpacing(int(Theme::Space::md));
    editButtons->addWidget(m_titleSave);
    editButtons->addWidget(m_titleCancel);
    editRow->addWidget(m_titleField);
    editRow->addLayout(editButtons);
    m_titleEdit->hide();

    m_durationLabel = new TavikLabel(QString(), Theme::caption(), Theme::textMuted);
    details->addWidget(m_titleView);
    details->addWidget(m_titleEdit);
    details->addWidget(m_durationLabel);
    leadRow->addLayout(details, 1);

    m_close = pill(u"닫기"_s, Theme::Tone::quiet);
    // Closing saves nothing: the editors' texts go with the sheet.
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    m_headerRow->addWidget(lead);
    m_headerRow->addWidget(m_close, Qt::AlignRight);
    return header;
}

void MeetingDetailSheet::beginTitleEdit()
{
    m_titleField->setText(m_recording->calendarMeetingTitle().value_or(QString()));
    m_editingTitle = true;
    refresh();
    m_titleField->setFocus();
}

QWidget* MeetingDetailSheet::buildTranscriptBanner()
{
    auto* banner = new QWidget;
    auto* column = columnOf(banner, Theme::Space::sm);
    auto* line = new QHBoxLayout;
    line->setSpacing(int(Theme::Space::md));
    m_engine = new QWidget;
    auto* engineRow = new QHBoxLayout(m_engine);
    engineRow->setContentsMargins(0, 0, 0, 0);
    engineRow->setSpacing(int(Theme::Space::xs));
    engineRow->addWidget(
        new TavikSymbolView(u"waveform.badge.magnifyingglass"_s, Theme::caption().pixelSize(), Theme::lagoon));
    m_engineLabel = new TavikLabel(QString(), Theme::caption(), Theme::lagoon);
    engineRow->addWidget(m_engineLabel);
    m_qualityLabel = new TavikLabel(QString(), Theme::caption(), Theme::textMuted);
    m_qualityWarning = new QWidget;
    auto* warningRow = new QHBoxLayout(m_qualityWarning);
    warningRow->setContentsMargins(0, 0, 0, 0);
    warningRow->setSpacing(int(Theme::Space::xs));
    const QFont semibold = Theme::font(Theme::TextStyle::caption, Theme::Design::rounded, QFont::DemiBold);
    warningRow->addWidget(
        new TavikSymbolView(u"exclamationmark.triangle.fill"_s, semibold.pixelSize(), Theme::warning));
    warningRow->addWidget(new TavikLabel(u"부분 결과 의심"_s, semibold, Theme::warning));
    m_qualityWarning->setToolTip(u"오디오 길이 대비 전사 글자 수가 매우 적습니다. AI 엔진 또는 기본 음성 인식 폴백 "
                                 u"상태를 확인하세요."_s);
    line->addWidget(m_engine);
    line->addWidget(m_qualityLabel);
    line->addStretch(1);
    line->addWidget(m_qualityWarning);
    column->addLayout(line);

    // The diagnostics: collapsed until opened.
    m_diagnosticsBox = new QWidget;
    auto* diagnosticsColumn = columnOf(m_diagnosticsBox, Theme::Space::xs);
    m_diagnosticsToggle = new QToolButton;
    m_diagnosticsToggle->setText(u"진단 정보 (stderr 마지막 일부)"_s);
    m_diagnosticsToggle->setFont(Theme::caption());
    m_diagnosticsToggle->setCheckable(true);
    m_diagnosticsToggle->setAutoRaise(true);
    m_diagnosticsToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_diagnosticsToggle->setArrowType(Qt::RightArrow);
    m_diagnostics = textViewer(Theme::monoSmall());
    m_diagnostics->setMaximumHeight(MeetingsLayout::diagnosticsMaxHeight);
    auto* diagnosticsSurface = tavikInsetSurface(m_diagnostics, Theme::Space::sm, Theme::surface);
    diagnosticsSurface->hide();
    connect(m_diagnosticsToggle, &QToolButton::toggled, this, [this, diagnosticsSurface](bool open) {
        m_diagnosticsToggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        diagnosticsSurface->setVisible(open);
    });
    diagnosticsColumn->addWidget(m_diagnosticsToggle, 0, Qt::AlignLeft);
    diagnosticsColumn->addWidget(diagnosticsSurface);
    column->addWidget(m_diagnosticsBox);
    return banner;
}

QWidget* MeetingDetailSheet::editableSection(Section& section, std::function<std::optional<QString>()> stored,
                                             std::function<void()> onSave)
{
    auto* w = new QWidget;
    auto* column = columnOf(w, Theme::Space::md);
    column->setContentsMargins(0, int(Theme::Space::md), 0, 0);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(int(Theme::Space::md));
    section.edit = pill(u"수정"_s, Theme::Tone::secondary, u"pencil"_s);
    section.copy = pill(u"복사"_s, Theme::Tone::quiet, u"doc.on.doc"_s);
    section.save = pill(u"저장"_s, Theme::Tone::primary, u"checkmark.circle.fill"_s);
    section.cancel = pill(u"취소"_s, Theme::Tone::quiet, u"xmark.circle"_s);
    for (TavikPillButton* b : {section.edit, section.copy, section.save, section.cancel})
        buttons->addWidget(b);
    buttons->addStretch(1);
    column->addLayout(buttons);

    section.shown = textViewer(Theme::body());
    section.viewer = tavikInsetSurface(section.shown, Theme::Space::xl, Theme::surface);
    section.editor = new QPlainTextEdit;
    section.editor->setFont(Theme::body());
    styleWithTokens(section.editor, true);
    column->addWidget(section.viewer, 1);
    column->addWidget(section.editor, 1);

    Section* s = &section;
    connect(section.edit, &QPushButton::clicked, this, [this, s, stored] {
        s->editor->setPlainText(stored().value_or(QString()));
        s->editing = true;
        refresh();
        s->editor->setFocus();
    });
    connect(section.save, &QPushButton::clicked, this, [onSave] { onSave(); });
    connect(section.cancel, &QPushButton::clicked, this, [this, s] {
        s->editing = false;
        refresh();
    });
    connect(section.copy, &QPushButton::clicked, this, [this, stored] { copyText(stored()); });
    return w;
}

void MeetingDetailSheet::copyText(const std::optional<QString>& text)
{
    // The stored text alone, as text/plain; never the editor's unsaved text.
    auto* data = new QMimeData;
    data->setData(u"text/plain"_s, text.value_or(QString()).toUtf8());
    QGuiApplication::clipboard()->setMimeData(data);
}

void MeetingDetailSheet::saveTitle()
{
    m_detail.saveTitle(m_titleField->text());
    m_editingTitle = false;
    refresh();
}

void MeetingDetailSheet::saveMinutes()
{
    m_detail.saveMinutes(m_minutes.editor->toPlainText());
    m_minutes.editing = false;
    refresh();
}

void MeetingDetailSheet::saveTranscript()
{
    m_detail.saveTranscript(m_transcript.editor->toPlainText());
    m_transcript.editing = false;
    refresh();
}

void MeetingDetailSheet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    refresh();
}

void MeetingDetailSheet::refreshSection(Section& section, const std::optional<QString>& stored)
{
    section.viewer->setVisible(!section.editing);
    section.editor->setVisible(section.editing);
    section.edit->setVisible(!section.editing);
    section.copy->setVisible(!section.editing);
    section.save->setVisible(section.editing);
    section.cancel->setVisible(section.editing);
    const QString text = OutsideText::shown(stored ? *stored : u"(내용 없음)"_s);
    if (section.shown->toPlainText() != text)
        section.shown->setPlainText(text);
}

void MeetingDetailSheet::refreshBanner()
{
    const TranscriptQuality q = transcriptQuality(*m_recording);
    const auto engine = m_recording->transcriptEngine();
    m_engine->setVisible(engine.has_value());
    m_engineLabel->setText(engine.value_or(QString()));
    m_qualityLabel->setText(q.text);
    m_qualityWarning->setVisible(q.warns);
    const auto diagnostics = m_recording->transcriptDiagnostics();
    m_diagnosticsBox->setVisible(diagnostics && !diagnostics->isEmpty());
    const QString text = OutsideText::shown(diagnostics.value_or(QString()));
    if (m_diagnostics->toPlainText() != text)
        m_diagnostics->setPlainText(text);
}

void MeetingDetailSheet::refresh()
{
    m_titleLabel->setText(headingTitle(*m_recording));
    m_titleView->setVisible(!m_editingTitle);
    m_titleEdit->setVisible(m_editingTitle);
    m_durationLabel->setText(formatDuration(MeetingTexts::effectiveDuration(*m_recording)));
    refreshSection(m_minutes, m_recording->minutes());
    refreshSection(m_transcript, m_recording->transcript());
    refreshBanner();
    refreshAssets();
}
