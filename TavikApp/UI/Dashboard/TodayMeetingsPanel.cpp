#include "TodayMeetingsPanel.h"

#include "TavikApp/Services/Calendar/CalendarService.h"
#include "TavikApp/State/Today/TodayState.h"
#include "TavikApp/State/AIAutomationController.h"
#include "TavikApp/State/AppState.h"
#include "TavikApp/State/MeetingRecordingController.h"
#include "TavikApp/State/WorkspaceSyncSource.h"
#include "TavikApp/UI/Components/TavikBadge.h"
#include "TavikApp/UI/Components/TavikEmptyState.h"
#include "TavikApp/UI/Components/TavikIconButton.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikPanel.h"
#include "TavikApp/UI/Components/TavikPillButton.h"
#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/UI/Dashboard/MeetingRow.h"
#include "TavikAppCore/Services/ReportBuilder.h"

#include <QHBoxLayout>
#include <QMessageBox> // MeetingRow::deleteDialog() converts its QPointer inline
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

TavikLabel* wrappedText(const QString& text, const QFont& font)
{
    auto* label = new TavikLabel(text, font, Theme::textMuted);
    label->setWordWrap(true);
    return label;
}

} // namespace

TodayMeetingsPanel::TodayMeetingsPanel(TodayState& today, TavikPanel* frame)
    : QWidget(frame->content())
    , m_today(today)
    , m_hint(new QWidget)
    , m_hintText(wrappedText(defaultHint, Theme::body()))
    , m_request(new TavikPillButton(requestTitle, Theme::Tone::secondary))
    , m_empty(new TavikEmptyState(emptyText, TavikEmptyState::Options{.sleeping = true}))
    , m_list(new QWidget)
    , m_caption(wrappedText(captionText, Theme::caption()))
    , m_noEvents(new TavikBadge(noEventsText, Theme::warning))
    , m_attended(new TavikBadge(QString(), Theme::success))
    , m_count(new TavikBadge(QString(), Theme::lagoon))
    , m_refresh(new TavikIconButton(u"arrow.clockwise"_s, Theme::leafDeep))
{
    setObjectName(u"TodayMeetingsPanel"_s);
    auto* accessory = new QWidget;
    auto* header = new QHBoxLayout(accessory);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(int(Theme::Space::md));
    header->addWidget(m_noEvents, 0, Qt::AlignVCenter);
    header->addWidget(m_attended, 0, Qt::AlignVCenter);
    header->addWidget(m_count, 0, Qt::AlignVCenter);
    header->addWidget(m_refresh, 0, Qt::AlignVCenter);
    m_refresh->setToolTip(u"새로고침"_s);
    m_refresh->setAccessibleName(u"새로고침"_s);
    frame->setAccessory(accessory);

    auto* hint = new QVBoxLayout(m_hint);
    hint->setContentsMargins(0, 0, 0, 0);
    hint->setSpacing(int(Theme::Space::md));
    hint->addWidget(m_hintText);
    hint->addWidget(m_request, 0, Qt::AlignLeft);

    auto* list = new QVBoxLayout(m_list);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(int(Theme::Layout::rowCardSpacing));
    list->addWidget(m_caption);
    auto* rows = new QVBoxLayout;
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(int(Theme::Layout::rowCardSpacing));
    list->addLayout(rows);
    m_rows = std::make_unique<TodayKeyedRows<MeetingRow, QString>>(rows);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_hint);
    column->addWidget(m_empty);
    column->addWidget(m_list);
    frame->content()->layout()->addWidget(this);

    connect(m_request, &QPushButton::clicked, this, &TodayMeetingsPanel::requestCalendarAccess);
    connect(m_refresh, &QAbstractButton::clicked, this, [this] { m_today.refreshMeetings(); });
    connect(&m_today, &TodayState::snapshotChanged, this, &TodayMeetingsPanel::refresh);
    connect(&m_today, &TodayState::meetingsChanged, this, &TodayMeetingsPanel::readWorkspace);
    connect(&m_today, &TodayState::meetingsChanged, this, &TodayMeetingsPanel::refresh);
    refresh();
}

TodayMeetingsPanel::~TodayMeetingsPanel() = default;

const QList<MeetingRow*>& TodayMeetingsPanel::rows() const
{
    return m_rows->rows();
}

void TodayMeetingsPanel::refresh()
{
    CalendarService& reader = m_today.calendarReader();
    const QList<Meeting>& meetings = m_today.meetings();
    const bool authorized = reader.authorized();
    m_state = !meetings.isEmpty() ? State::list : authorized ? State::empty : State::hint;
    m_hint->setVisible(m_state == State::hint);
    m_empty->setVisible(m_state == State::empty);
    m_list->setVisible(m_state == State::list);

    if (m_state == State::hint) {
        m_hintText->setText(m_workspaceConnected ? workspaceHint : reader.lastError().value_or(defaultHint));
        m_request->setVisible(!m_workspaceConnected);
    }
    m_caption->setVisible(!authorized);
    m_noEvents->setVisible(meetings.isEmpty() && !authorized
                           && !reader.hasWebCalendarEventsToday(&m_today.context()));
    const double attended = m_today.attendedMeetingSeconds();
    m_attended->setVisible(attended > 0);
    m_attended->setText(u"참석 "_s + ReportBuilder::format(attended));
    m_count->setText(QString::number(meetings.size()) + u"건"_s);
    refreshRows();
}

void TodayMeetingsPanel::refreshRows()
{
    // The toggle acts on the marks as they were when the rows were drawn.
    const QSet<QString> marked = m_today.attendedIds();
    AppState& state = m_today.appState();
    auto actions = [this, &state, &marked](MeetingRow* row, const Meeting& m) {
        const bool isMarked = marked.contains(m.id);
        row->setActions(
            [&state, m, isMarked] {
                if (isMarked)
                    state.meetings().unmarkAttended(m.id);
                else
                    state.meetings().markAttended(m.id, m.title, m.start, m.end);
            },
            // The stored mark refreshes the meetings (TodayState).
            [&state, m] { state.meetings().hideMeeting(m.id, m.title); },
            [&state, m] { state.meetings().deleteMeeting(m.id, m.title); });
    };
    m_rows->sync(
        m_today.meetings(), m_today.meetings().size(), [](const Meeting& m) { return m.id; },
        [&](const Meeting& m) {
            const bool locked = m_today.hasRecording(m);
            auto* row = new MeetingRow(m, locked || marked.contains(m.id), locked, {}, {}, {});
            actions(row, m);
            return row;
        },
        [&](MeetingRow* row, const Meeting& m) {
            const bool locked = m_today.hasRecording(m);
            row->setMeeting(m, locked || marked.contains(m.id), locked);
            actions(row, m);
        });
}

void TodayMeetingsPanel::requestCalendarAccess()
{
    askForAccess(QPointer<TodayState>(&m_today), QPointer<CalendarService>(&m_today.calendarReader()));
}

QCoro::Task<void> TodayMeetingsPanel::askForAccess(QPointer<TodayState> today, QPointer<CalendarService> reader)
{
    if (reader)
        co_await reader->requestAccess();
    // Whatever the answer: the stored web events show without access too.
    if (today)
        today->refreshMeetings();
}

void TodayMeetingsPanel::readWorkspace()
{
    WorkspaceSyncSource* source = m_today.appState().automation().workspaceSyncSource();
    if (!source)
        return;
    ++m_workspaceReads;
    readConnection(QPointer<TodayMeetingsPanel>(this), source, ++m_workspaceGeneration);
}

QCoro::Task<void> TodayMeetingsPanel::readConnection(QPointer<TodayMeetingsPanel> self, WorkspaceSyncSource* source,
                                                     quint64 generation)
{
    bool connected = false;
    try {
        const GoogleWorkspaceConnectionState state = co_await source->getConnectionState();
        connected = state.isConnected;
    } catch (...) {
        // Unreadable: shown as not connected, as the settings screen does.
    }
    if (!self || generation != self->m_workspaceGeneration)
        co_return;
    self->m_workspaceConnected = connected;
    self->refresh();
}
