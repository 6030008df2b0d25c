#include "TodayTodoPanel.h"

#include "TavikApp/Services/Ai/AIService.h"
#include "TavikApp/State/Today/TodayState.h"
#include "TavikApp/State/AIAutomationController.h"
#include "TavikApp/State/AppState.h"
#include "TavikApp/State/EventIntakeController.h"
#include "TavikApp/UI/Components/TavikEmptyState.h"
#include "TavikApp/UI/Components/TavikIconButton.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikPanel.h"
#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/UI/Dashboard/TodayGroupGestures.h"
#include "TavikApp/UI/Dashboard/TodoGroupRow.h"
#include "TavikApp/UI/Components/TavikSpinner.h"
#include "TavikApp/UI/Tasks/TaskOperations.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr qreal spinnerSize = 14;

TavikIconButton* titleButton(const QString& symbol, const AdaptiveColor& tint, const QString& help)
{
    TavikIconButton* button = tavikIconButton(symbol, tint);
    button->setToolTip(help);
    button->setAccessibleName(help);
    return button;
}

QCoro::Task<> scanChats(QPointer<AppState> state)
{
    if (!state)
        co_return;
    try {
        co_await state->automation().autoAnalyzeChatsForTasks(true);
    } catch (...) {
        // The scan writes its own diagnostic line; the panel shows nothing.
    }
}

} // namespace

TodayTodoPanel::TodayTodoPanel(TodayState& today, TavikPanel* frame)
    : m_today(today)
    , m_ops(std::make_unique<TaskOperations>(today.appState(), today.context(), today.api()))
    , m_accessory(new QWidget)
    , m_scan(titleButton(u"sparkles"_s, Theme::berry, u"AI로 새 채팅에서 액션 아이템 추출"_s))
    , m_group(titleButton(u"rectangle.stack.badge.plus"_s, Theme::link, u"AI로 오늘 채팅을 업무 단위로 그룹화"_s))
    , m_add(titleButton(u"plus"_s, Theme::leafDeep, u"붙여넣기로 태스크 추가"_s))
{
    setObjectName(u"TodayTodoPanel"_s);
    auto* buttons = new QHBoxLayout(m_accessory);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(int(Theme::Space::md));
    buttons->addWidget(m_scan);
    buttons->addWidget(m_group);
    buttons->addWidget(m_add);
    m_scanSpinner = new TavikSpinner(spinnerSize, m_scan);
    const QRectF square = TavikIconButton::square();
    m_scanSpinner->move(int(square.center().x() - spinnerSize / 2), int(square.center().y() - spinnerSize / 2));
    m_scanSpinner->hide();

    connect(m_scan, &QAbstractButton::clicked, this, [this] { scanChats(QPointer<AppState>(&m_today.appState())); });
    connect(m_group, &QAbstractButton::clicked, this, [this] { groupChatsIntoTasks(); });
    connect(m_add, &QAbstractButton::clicked, this, [this] { m_today.setShowManualAdd(true); });

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(int(Theme::Layout::rowCardSpacing));
    m_status = new TavikLabel(QString(), Theme::caption(), Theme::textMuted);
    m_status->setWordWrap(true);
    stack->addWidget(m_status);
    m_empty = new TavikEmptyState(emptyText);
    stack->addWidget(m_empty);
    m_groupsLayout = new QVBoxLayout;
    m_groupsLayout->setContentsMargins(0, 0, 0, 0);
    m_groupsLayout->setSpacing(int(Theme::Layout::rowCardSpacing));
    stack->addLayout(m_groupsLayout);
    m_groups = std::make_unique<TodayKeyedRows<TodoGroupRow, QUuid>>(m_groupsLayout);

    if (frame) {
        frame->setAccessory(m_accessory);
        frame->content()->layout()->addWidget(this);
    }
    connect(&today, &TodayState::snapshotChanged, this, &TodayTodoPanel::refresh);
    connect(&today.appState().automation(), &AIAutomationController::isAIBusyChanged, this,
            &TodayTodoPanel::refreshButtons);
    refresh();
}

TodayTodoPanel::~TodayTodoPanel()
{
    m_groups->clear(); // before the operations they use
    // Not in a header: the buttons go with the panel.
    if (!m_accessory->parent())
        delete m_accessory;
}

const QList<TodoGroupRow*>& TodayTodoPanel::groupRows() const
{
    return m_groups->rows();
}

QCoro::Task<> TodayTodoPanel::groupChatsIntoTasks()
{
    // Only these reach the page after the wait: the panel and its state may
    // be gone by then, the task runs to its end regardless.
    const QPointer<TodayTodoPanel> self(this);
    const QPointer<TodayState> today(&m_today);
    const QPointer<AppState> state(&m_today.appState());
    if (state->automation().isAIBusy())
        co_return;
    today->chatGroupStatus = groupingText;
    refreshStatus();
    auto outcome = AIAutomationController::ChatGroupingOutcome::failed;
    try {
        outcome = co_await state->automation().groupTodaysChatsIntoTasks();
    } catch (...) {
        // Counted as failed.
    }
    if (!today)
        co_return;
    const bool grouped = outcome == AIAutomationController::ChatGroupingOutcome::made
        || outcome == AIAutomationController::ChatGroupingOutcome::nothingToGroup;
    today->chatGroupStatus = grouped ? groupedText : groupingFailedText;
    if (self)
        self->refreshStatus();
}

void TodayTodoPanel::refresh()
{
    refreshButtons();
    refreshStatus();
    refreshGroups();
}

void TodayTodoPanel::refreshButtons()
{
    const bool available = AIService::isAvailable();
    const bool busy = m_today.appState().automation().isAIBusy();
    m_scan->setVisible(available);
    m_group->setVisible(available);
    m_scan->setEnabled(!busy);
    m_group->setEnabled(!busy);
    m_scan->setSystemImage(busy ? QString() : u"sparkles"_s);
    m_scanSpinner->setVisible(busy);
}

void TodayTodoPanel::refreshStatus()
{
    const std::optional<QString>& status = m_today.chatGroupStatus;
    m_status->setText(status.value_or(QString()));
    m_status->setVisible(status.has_value());
}

void TodayTodoPanel::refreshGroups()
{
    const TodayData& s = m_today.snapshot();
    m_empty->setVisible(s.todoTasks.isEmpty());
    const std::optional<QUuid> active = m_today.appState().intake().activeTaskId();
    m_groups->sync(
        s.todoGroups, maxGroups, [](const TodayData::TaskGroup& g) { return g.id(); },
        [this, &s, &active](const TodayData::TaskGroup& g) {
            // The first chat linked to the task in store order, from the
            // snapshot of the moment the row asks.
            const QPointer<TodayState> today(&m_today);
            auto lookup = [today](const QUuid& id) { return today ? today->snapshot().links.chat.value(id) : nullptr; };
            auto* row = new TodoGroupRow(*m_ops, g, s.sessionSecondsByTask, lookup, active);
            TodayGroupGestures::bind(row, m_today);
            return row;
        },
        [&s, &active](TodoGroupRow* row, const TodayData::TaskGroup& g) {
            row->setGroup(g, s.sessionSecondsByTask, active);
        });
}
