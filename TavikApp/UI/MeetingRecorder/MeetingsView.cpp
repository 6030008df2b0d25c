#include "MeetingsView.h"

#include "MeetingDetailSheet.h"
#include "MeetingTexts.h"
#include "MeetingWidgets.h"
#include "MeetingsLayout.h"
#include "RecorderWidgets.h"
#include "RecordingRow.h"
#include "TavikApp/Models/HiddenMeetingModel.h"
#include "TavikApp/Models/MeetingRecordingModel.h"
#include "TavikApp/Models/Store/RecordListModel.h"
#include "TavikApp/Services/Calendar/CalendarService.h"
#include "TavikApp/State/AppState.h"
#include "TavikApp/State/MeetingRecordingController.h"
#include "TavikApp/UI/Components/MicLevelMeter.h"
#include "TavikApp/UI/Components/TavikBadge.h"
#include "TavikApp/UI/Components/TavikEmptyState.h"
#include "TavikApp/UI/Components/TavikHeroBanner.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikPanel.h"
#include "TavikApp/UI/Components/TavikPillButton.h"
#include "TavikApp/UI/Components/TavikScrollingScreen.h"
#include "TavikApp/UI/Components/TavikSymbolView.h"
#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/UI/Manual/ManualRows.h"
#include "TavikApp/UI/Components/TavikSpinner.h"
#include "TavikApp/Utils/LocaleFormat.h"
#include "TavikApp/Utils/OutsideText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using MeetingWidgets::columnOf;
using MeetingWidgets::symbolLabel;

namespace {

QHBoxLayout* rowLayout(qreal spacing)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(int(spacing));
    return row;
}

// The history: as tall as its rows, so the page scrolls, not the list.
class HistoryList : public QListView
{
public:
    HistoryList()
    {
        setFrameShape(QFrame::NoFrame);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setUniformItemSizes(true);
        setMouseTracking(true);
        setSelectionMode(QAbstractItemView::NoSelection);
        setFocusPolicy(Qt::NoFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        viewport()->setAutoFillBackground(false);
        setAutoFillBackground(false);
        setAttribute(Qt::WA_Hover);
        setStyleSheet(u"QListView { background: transparent; }"_s);
    }

    // Rows keep their height, so a changed record repaints its own row only
    // (QListView would lay out and repaint every row in view).
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>&) override
    {
        for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
            viewport()->update(visualRect(model()->index(row, 0)));
    }

    void fitRows()
    {
        const int rows = model() ? model()->rowCount() : 0;
        setFixedHeight(rows * (RecordingRow::height() + RecordingRowDelegate::gap));
    }
};

} // namespace

MeetingsView::MeetingsView(AppState& appState, RecordContext& context, CalendarService* calendar, QWidget* parent)
    : TavikWallpaper(Density::standard, parent)
    , m_state(appState)
    , m_context(context)
    , m_calendar(calendar ? *calendar : CalendarService::shared())
    , m_recordings(std::make_unique<TypedRecordListModel<MeetingRecordingModel>>(
          context, historyFetch(MeetingsLayout::historyPage)))
    , m_hiddenMeetings(std::make_unique<TypedRecordListModel<HiddenMeetingModel>>(context, FetchDescriptor{}))
    , m_scroll(new QScrollArea)
{
    setObjectName(u"MeetingsView"_s);
    setWindowTitle(title());
    m_hiddenCount = m_hiddenMeetings->rowCount();

    auto* hero = new TavikHeroBanner(title(), u"녹음하면 자동으로 전사 → AI가 회의록을 정리합니다."_s,
                                     TavikHeroBanner::Mascot::sleeping, TavikIllustration::storybook);

    // The phase badge: a text badge, or the stepper while processing and done.
    m_phaseBadge = new QWidget;
    auto* badgeRow = rowLayout(0);
    m_phaseBadge->setLayout(badgeRow);
    m_phaseText = tavikBadge(u"대기"_s, Theme::lagoon);
    m_stepper = new PipelineStepper;
    badgeRow->addWidget(m_phaseText);
    badgeRow->addWidget(m_stepper);

    auto* body = new QWidget;
    auto* bodyColumn = columnOf(body, Theme::Space::section);
    bodyColumn->setContentsMargins(0, int(Theme::Space::md), 0, int(Theme::Space::md));
    m_idle = buildIdleControls();
    m_recording = buildRecordingControls();
    m_processing = buildProcessingControls();
    m_done = buildDoneControls();
    m_failed = buildFailedControls();
    for (QWidget* controls : {m_idle, m_recording, m_processing, m_done, m_failed}) {
        controls->hide();
        bodyColumn->addWidget(controls);
    }

    m_historyCount = tavikBadge(QString(), Theme::lagoon);
    QVBoxLayout* stack = tavikSectionStack(
        {hero, new TavikPanel(u"지금 녹음"_s, u"mic.circle.fill"_s, m_phaseBadge, body),
         new TavikPanel(u"지난 회의록"_s, u"clock.arrow.circlepath"_s, m_historyCount, buildHistory())});

    tavikScrollingScreen(this, m_scroll, stack, Theme::Layout::roomyScreenPadding);

    connect(&m_state.meetings(), &MeetingRecordingController::recordingPhaseChanged, this, &MeetingsView::applyPhase);
    connect(&m_state.meetings(), &MeetingRecordingController::recordingElapsedChanged, this,
            &MeetingsView::applyLevels);
    connect(&m_state.meetings(), &MeetingRecordingController::audioInputLevelDbChanged, this,
            &MeetingsView::applyLevels);
    connect(&m_state.meetings(), &MeetingRecordingController::audioAverageLevelDbChanged, this,
            &MeetingsView::applyLevels);
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(m_recordings.get(), signal, this, &MeetingsView::refreshHistory);
    connect(m_recordings.get(), &QAbstractItemModel::modelReset, this, &MeetingsView::refreshHistory);
    // Whatever the done controls show may have changed with any record.
    connect(m_recordings.get(), &QAbstractItemModel::dataChanged, this, [this] {
        if (m_state.meetings().recordingPhase().kind == MeetingRecordingController::RecordingPhase::Case::done)
            applyPhase();
    });
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(m_hiddenMeetings.get(), signal, this, &MeetingsView::onHiddenMarksChanged);
    connect(m_hiddenMeetings.get(), &QAbstractItemModel::modelReset, this, &MeetingsView::onHiddenMarksChanged);

    QScrollBar* bar = m_scroll->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &MeetingsView::extendHistoryNearView);
    connect(bar, &QScrollBar::rangeChanged, this, &MeetingsView::extendHistoryNearView);

    rebuildMeetingPicker();
    refreshHistory();
    applyPhase();
    applyLevels();
}

MeetingsView::~MeetingsView()
{
    if (m_sheet)
        delete m_sheet.data();
}

QString MeetingsView::formatHMS(double seconds)
{
    return MeetingTexts::hoursMinutesSeconds(seconds);
}

QString MeetingsView::pickerEntryText(const Meeting& meeting)
{
    return MeetingTexts::clockTime(meeting.start) + u" · "_s + meeting.title;
}

std::optional<QString> MeetingsView::resolvedRecordingTitle() const
{
    using K = RecordingTitleChoice::Kind;
    switch (m_titleChoice.kind) {
    case K::automatic: return std::nullopt;
    case K::custom: {
        const QString t = m_titleField->text().trimmed();
        if (t.isEmpty())
            return std::nullopt;
        return t;
    }
    case K::noTitle: return QString();
    case K::meeting: return m_titleChoice.title;
    }
    return std::nullopt;
}

QWidget* MeetingsView::buildIdleControls()
{
    auto* w = new QWidget;
    auto* column = columnOf(w, Theme::Space::lg);

    auto* row1 = rowLayout(Theme::Space::xl);
    m_start = new TavikPillButton(u"녹음 시작"_s, Theme::Tone::primary);
    m_start->setSystemImage(u"mic.fill"_s);
    connect(m_start, &QPushButton::clicked, this,
            [this] { m_state.meetings().startMeetingRecording(resolvedRecordingTitle()); });
    auto* lines = new QVBoxLayout;
    lines->setSpacing(int(Theme::Space::xxs));
    lines->addWidget(ManualRows::wrapping(
        new TavikLabel(u"회의 음성을 녹음하고 자동으로 회의록을 만듭니다."_s, Theme::body(), Theme::text)));
    lines->addWidget(new TavikLabel(u"선택한 언어로 전사 · AI 회의록 생성"_s, Theme::caption(), Theme::textMuted));
    row1->addWidget(m_start, 0, Qt::AlignVCenter);
    row1->addLayout(lines, 1);
    column->addLayout(row1);

    auto* row2 = rowLayout(Theme::Space::md);
    row2->addWidget(symbolLabel(u"calendar.badge.checkmark"_s, u"회의 선택"_s));
    m_meetingPicker = new QComboBox;
    m_meetingPicker->setMaximumWidth(MeetingsLayout::titlePickerMaxWidth);
    m_meetingPicker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_meetingPicker->setToolTip(u"숨김 처리한 \"참고 스케줄\"은 목록에 안 나옵니다."_s);
    connect(m_meetingPicker, &QComboBox::activated, this, &MeetingsView::choose);
    row2->addWidget(m_meetingPicker);
    row2->addStretch(1);
    column->addLayout(row2);

    m_titleField = new QLineEdit;
    m_titleField->setPlaceholderText(u"회의 제목"_s);
    m_titleField->setMaximumWidth(MeetingsLayout::titlePickerMaxWidth);
    m_titleField->hide();
    column->addWidget(m_titleField);

    auto* row4 = rowLayout(Theme::Space::lg);
    row4->addWidget(symbolLabel(u"globe"_s, u"전사 언어"_s));
    m_languagePicker = MeetingWidgets::languagePicker();
    m_onDevice = MeetingWidgets::onDeviceBox();
    row4->addWidget(m_languagePicker);
    row4->addWidget(m_onDevice);
    row4->addStretch(1);
    column->addLayout(row4);
    return w;
}

QWidget* MeetingsView::buildRecordingControls()
{
    auto* w = new QWidget;
    auto* column = columnOf(w, Theme::Space::md);
    auto* row = rowLayout(Theme::Space::xxl);
    m_stop = new StopButton;
    connect(m_stop, &QAbstractButton::clicked, this, [this] { m_state.meetings().stopMeetingRecording(); });
    auto* lines = new QVBoxLayout;
    lines->setSpacing(int(Theme::Space::xxs));
    m_elapsed = new TavikLabel(formatHMS(0), Theme::monoTimer(), Theme::text);
    lines->addWidget(m_elapsed);
    lines->addWidget(ManualRows::wrapping(
        new TavikLabel(u"녹음 중... 정지하면 자동으로 전사 + 회의록 작성"_s, Theme::caption(), Theme::textMuted)));
    row->addWidget(m_stop, 0, Qt::AlignVCenter);
    row->addLayout(lines, 1);
    column->addLayout(row);
    m_meter = new MicLevelMeter;
    column->addWidget(m_meter);
    return w;
}

QWidget* MeetingsView::buildProcessingControls()
{
    auto* w = new QWidget;
    auto* column = columnOf(w, Theme::Space::xxl);
    auto* spinner = new TavikSpinner(28);
    m_processingMessage = new TavikLabel(QString(), Theme::body(), Theme::text);
    column->addWidget(spinner, 0, Qt::AlignHCenter);
    column->addWidget(m_processingMessage, 0, Qt::AlignHCenter);
    column->addWidget(new TavikLabel(u"길이에 따라 1~3분 소요됩니다."_s, Theme::caption(), Theme::textMuted), 0,
                      Qt::AlignHCenter);
    return w;
}

QWidget* MeetingsView::buildDoneControls()
{
    auto* w = new QWidget;
    auto* column = columnOf(w, Theme::Space::xxl);
    column->addWidget(new TavikSymbolView(u"checkmark.seal.fill"_s, 50, Theme::success), 0, Qt::AlignHCenter);
    column->addWidget(new TavikLabel(u"회의록 작성 완료"_s, Theme::title(), Theme::text), 0, Qt::AlignHCenter);
    m_doneTitle = new TavikLabel(QString(), Theme::body(), Theme::textMuted);
    column->addWidget(m_doneTitle, 0, Qt::AlignHCenter);
    auto* buttons = rowLayout(Theme::Space::lg);
    m_openRecord = new TavikPillButton(u"회의록 보기"_s, Theme::Tone::primary);
    m_newRecording = new TavikPillButton(u"새 녹음"_s, Theme::Tone::quiet);
    connect(m_openRecord, &QPushButton::clicked, this, [this] {
        const MeetingRecordingController::RecordingPhase phase = m_state.meetings().recordingPhase();
        if (phase.kind != MeetingRecordingController::RecordingPhase::Case::done)
            return;
        if (const auto record = findRecording(phase.recordId))
            select(record);
    });
    connect(m_newRecording, &QPushButton::clicked, this, [this] { m_state.meetings().resetRecordingPhase(); });
    buttons->addStretch(1);
    buttons->addWidget(m_openRecord);
    buttons->addWidget(m_newRecording);
    buttons->addStretch(1);
    column->addLayout(buttons);
    return w;
}

QWidget* MeetingsView::buildFailedControls()
{
    auto* w = new QWidget;
    auto* column = columnOf(w, Theme::Space::lg);
    column->addWidget(
        new TavikSymbolView(u"exclamationmark.triangle.fill"_s, Theme::hero().pixelSize(), Theme::warning), 0,
        Qt::AlignHCenter);
    column->addWidget(new TavikLabel(u"처리 실패"_s, Theme::heading(), Theme::text), 0, Qt::AlignHCenter);
    m_failedMessage = ManualRows::wrapping(new TavikLabel(QString(), Theme::caption(), Theme::textMuted));
    m_failedMessage->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_failedMessage->setContentsMargins(int(Theme::Space::screen), 0, int(Theme::Space::screen), 0);
    column->addWidget(m_failedMessage);
    m_retry = new TavikPillButton(u"다시 시도"_s, Theme::Tone::secondary);
    connect(m_retry, &QPushButton::clicked, this, [this] { m_state.meetings().resetRecordingPhase(); });
    column->addWidget(m_retry, 0, Qt::AlignHCenter);
    return w;
}

QWidget* MeetingsView::buildHistory()
{
    auto* w = new QWidget;
    auto* column = columnOf(w, 0);
    m_empty = new TavikEmptyState(u"아직 녹음된 회의가 없어요. 위에서 녹음을 시작해보세요."_s, {.sleeping = true});
    auto* list = new HistoryList;
    list->setModel(m_recordings.get());
    list->setItemDelegate(new RecordingRowDelegate(list));
    connect(list, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            select(m_recordings->at(index.row()));
    });
    m_history = list;
    column->addWidget(m_empty);
    column->addWidget(m_history);
    return w;
}

FetchDescriptor MeetingsView::historyFetch(qsizetype rows)
{
    return FetchDescriptor{Where::all(), {{u"startedAt"_s, false}}, rows};
}

void MeetingsView::refreshHistory()
{
    m_historyTotal = std::max<qint64>(m_recordings->rowCount(),
                                      m_context.fetchCount(MeetingRecordingModel::description()));
    m_historyCount->setText(QString::number(m_historyTotal) + u"건"_s);
    m_empty->setVisible(m_historyTotal == 0);
    m_history->setVisible(m_historyTotal > 0);
    static_cast<HistoryList*>(m_history)->fitRows();
    // Not from inside the model's own signal.
    QMetaObject::invokeMethod(this, &MeetingsView::extendHistoryNearView, Qt::QueuedConnection);
    if (m_state.meetings().recordingPhase().kind == MeetingRecordingController::RecordingPhase::Case::done)
        applyPhase();
}

void MeetingsView::extendHistoryNearView()
{
    const int listed = m_recordings->rowCount();
    if (listed >= m_historyTotal || !m_history->isVisible())
        return;
    // The listed rows' end (as tall as they will be once laid out) against
    // the scroll area's visible bottom, a screen ahead.
    QWidget* viewport = m_scroll->viewport();
    const int end = m_history->mapTo(viewport, QPoint(0, 0)).y()
        + listed * (RecordingRow::height() + RecordingRowDelegate::gap);
    if (end > 2 * viewport->height())
        return;
    m_recordings->setLimit(listed + MeetingsLayout::historyPage);
}

std::shared_ptr<MeetingRecordingModel> MeetingsView::findRecording(const QUuid& id) const
{
    for (int row = 0; row < m_recordings->rowCount(); ++row)
        if (m_recordings->at(row)->id() == id)
            return m_recordings->at(row);
    // Older than the rows read so far.
    return m_context.fetchFirst<MeetingRecordingModel>(Where::eq(u"id"_s, id));
}

void MeetingsView::applyPhase()
{
    using C = MeetingRecordingController::RecordingPhase::Case;
    const MeetingRecordingController::RecordingPhase phase = m_state.meetings().recordingPhase();
    QWidget* shown = m_idle;
    switch (phase.kind) {
    case C::idle: shown = m_idle; break;
    case C::recording: shown = m_recording; break;
    case C::transcribing:
    case C::summarizing:
        shown = m_processing;
        m_processingMessage->setText(phase.kind == C::transcribing ? u"전사 중…"_s : u"AI가 회의록을 작성 중…"_s);
        break;
    case C::done: {
        shown = m_done;
        const auto record = findRecording(phase.recordId);
        m_doneTitle->setVisible(record != nullptr);
        if (record)
            m_doneTitle->setText(
                record->calendarMeetingTitle().value_or(u"회의 "_s + MeetingTexts::clockTime(record->startedAt())));
        break;
    }
    case C::failed:
        shown = m_failed;
        m_failedMessage->setText(phase.text);
        break;
    }
    for (QWidget* controls : {m_idle, m_recording, m_processing, m_done, m_failed})
        if (controls != shown)
            controls->hide();
    shown->show();

    const bool stepper = phase.kind == C::transcribing || phase.kind == C::summarizing || phase.kind == C::done;
    m_stepper->setVisible(stepper);
    m_phaseText->setVisible(!stepper);
    if (stepper)
        m_stepper->setActive(phase.kind == C::transcribing ? 0 : phase.kind == C::summarizing ? 1 : 2);
    else if (phase.kind == C::idle) {
        m_phaseText->setText(u"대기"_s);
        m_phaseText->setColor(Theme::lagoon);
    } else {
        m_phaseText->setText(phase.kind == C::recording ? u"녹음 중"_s : u"실패"_s);
        m_phaseText->setColor(Theme::danger);
    }
}

void MeetingsView::applyLevels()
{
    m_elapsed->setText(formatHMS(m_state.meetings().recordingElapsed()));
    m_meter->setLevels(m_state.meetings().audioInputLevelDb(), m_state.meetings().audioAverageLevelDb());
}

void MeetingsView::rebuildMeetingPicker()
{
    using K = RecordingTitleChoice::Kind;
    m_meetingPicker->clear();
    m_pickerChoices.clear();
    const auto add = [this](const QString& text, const RecordingTitleChoice& choice) {
        m_meetingPicker->addItem(OutsideText::shown(text));
        m_pickerChoices.append(choice);
    };
    const auto divider = [this] {
        m_meetingPicker->insertSeparator(m_meetingPicker->count());
        m_pickerChoices.append({K::automatic, u"-"_s, u"-"_s}); // never chosen
    };
    add(u"자동 (지금 진행 중인 일정)"_s, {K::automatic, {}, {}});
    if (!m_todaysMeetings.isEmpty()) {
        divider();
        for (const Meeting& meeting : m_todaysMeetings)
            add(pickerEntryText(meeting), {K::meeting, meeting.id, meeting.title});
    }
    divider();
    add(u"직접 입력…"_s, {K::custom, {}, {}});
    add(u"(제목 없이)"_s, {K::noTitle, {}, {}});
    // The choice holds its title: a meeting that left the list keeps it, shown as no entry.
    m_meetingPicker->setCurrentIndex(int(m_pickerChoices.indexOf(m_titleChoice)));
}

void MeetingsView::choose(int pickerIndex)
{
    if (pickerIndex < 0 || pickerIndex >= m_pickerChoices.size())
        return;
    m_titleChoice = m_pickerChoices.at(pickerIndex);
    m_titleField->setVisible(m_titleChoice.kind == RecordingTitleChoice::Kind::custom);
}

void MeetingsView::onHiddenMarksChanged()
{
    const int count = m_hiddenMeetings->rowCount();
    if (count == m_hiddenCount)
        return;
    m_hiddenCount = count;
    if (isVisible())
        refreshTodaysMeetings();
}

void MeetingsView::showEvent(QShowEvent* event)
{
    TavikWallpaper::showEvent(event);
    extendHistoryNearView();
    m_calendar.refreshAuthorizationStatus();
    refreshTodaysMeetings();
}

void MeetingsView::refreshTodaysMeetings()
{
    readTodaysMeetings(this, ++m_meetingsGeneration);
}

QCoro::Task<void> MeetingsView::readTodaysMeetings(QPointer<MeetingsView> self, quint64 generation)
{
    const QList<Meeting> meetings = co_await self->m_calendar.todaysEvents(&self->m_context);
    // An older read never replaces a newer one; a screen gone takes nothing.
    if (!self || generation != self->m_meetingsGeneration)
        co_return;
    self->m_todaysMeetings = CalendarService::withoutHidden(meetings, self->m_context);
    self->rebuildMeetingPicker();
}

MeetingDetailSheet* MeetingsView::sheet() const
{
    return m_sheet;
}

std::shared_ptr<MeetingRecordingModel> MeetingsView::selected() const
{
    return m_sheet ? m_sheet->recording() : nullptr;
}

void MeetingsView::select(const std::shared_ptr<MeetingRecordingModel>& recording)
{
    if (m_sheet)
        delete m_sheet.data();
    if (!recording)
        return;
    auto* sheet = new MeetingDetailSheet(m_state, m_context, recording, this);
    m_sheet = sheet;
    // Closing, the deletion of the meeting and any other dismissal end here.
    connect(sheet, &QDialog::finished, sheet, &QObject::deleteLater);
    sheet->open();
}
