#pragma once

#include "TavikApp/UI/Dashboard/TodayKeyedRows.h"

#include <QCoro/QCoroTask>
#include <QUuid>
#include <QWidget>
#include <memory>

class QVBoxLayout;
class TaskOperations;
class TavikEmptyState;
class TavikIconButton;
class TavikLabel;
class TavikPanel;
class TavikSpinner;
class TodayState;
class TodoGroupRow;

// The body of the dashboard's "오늘 해야 할 일" panel and its title-bar
// buttons: the status line of a chat grouping, then today's open tasks as
// grouped rows (at most 40 groups). The buttons start the two AI jobs of
// the central state and open the quick-add sheet.
class TodayTodoPanel : public QWidget
{
    Q_OBJECT

public:
    static constexpr qsizetype maxGroups = 40;
    static inline const QString emptyText =
        QStringLiteral("할 일이 없습니다. ✨로 채팅에서 자동 추출하거나 +로 직접 추가하세요.");
    static inline const QString groupingText = QStringLiteral("오늘 채팅을 업무 단위로 묶는 중입니다.");
    static inline const QString groupedText = QStringLiteral("채팅 그룹화가 완료되었습니다.");
    static inline const QString groupingFailedText =
        QStringLiteral("채팅 그룹화에 실패했습니다. 잠시 후 다시 시도해 주세요.");

    // Fills the content of `frame` and puts the buttons in its header.
    TodayTodoPanel(TodayState& today, TavikPanel* frame);
    ~TodayTodoPanel() override;

    // Groups today's chats into tasks, reporting in the status line; does
    // nothing while an AI job runs. Never throws.
    QCoro::Task<> groupChatsIntoTasks();

    QWidget* accessory() const { return m_accessory; }
    TavikIconButton* scanButton() const { return m_scan; }
    TavikSpinner* scanSpinner() const { return m_scanSpinner; }
    TavikIconButton* groupButton() const { return m_group; }
    TavikIconButton* addButton() const { return m_add; }
    TavikLabel* statusLine() const { return m_status; }
    TavikEmptyState* emptyState() const { return m_empty; }
    const QList<TodoGroupRow*>& groupRows() const;

private:
    void refresh();
    void refreshButtons();
    void refreshStatus();
    void refreshGroups();

    TodayState& m_today;
    std::unique_ptr<TaskOperations> m_ops;
    QWidget* m_accessory;
    TavikIconButton* m_scan;
    TavikSpinner* m_scanSpinner;
    TavikIconButton* m_group;
    TavikIconButton* m_add;
    TavikLabel* m_status;
    TavikEmptyState* m_empty;
    QVBoxLayout* m_groupsLayout;
    std::unique_ptr<TodayKeyedRows<TodoGroupRow, QUuid>> m_groups;
};
