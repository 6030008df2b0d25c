#pragma once

#include "TavikApp/UI/Dashboard/TodayKeyedRows.h"

#include <memory>
#include <QUuid>
#include <QWidget>

class QAbstractButton;
class DoneGroupRow;
class QVBoxLayout;
class TaskOperations;
class TavikDivider;
class TavikEmptyState;
class TavikInsetSurface;
class TavikLabel;
class TavikPanel;
class TavikPillButton;
class TavikSpinner;
class TodayBrowserSummary;
class TodayPageRow;
class TodayState;

// The body of the dashboard's "오늘 한 일" panel: today's done tasks as
// grouped rows (at most 30 groups), then the pages visited today (at most
// 10 rows) with their AI summary. Fills the frame's content and follows
// the page state's snapshot; rows keep their widgets across refreshes.
class TodayDonePanel : public QWidget
{
    Q_OBJECT

public:
    static constexpr qsizetype maxGroups = 30;
    static constexpr qsizetype maxPages = 10;
    static inline const QString emptyText =
        QStringLiteral("기록된 작업이 없어요. 태스크를 선택해 ▶로 추적을 시작하면 시간이 자동으로 모입니다.");

    // The summary asks the central state's AI client.
    TodayDonePanel(TodayState& today, TavikPanel* frame);
    ~TodayDonePanel() override;

    TodayBrowserSummary& summary() const { return *m_summary; }
    // The summary button's action: one run at a time.
    void runBrowserSummary();

    TavikEmptyState* emptyState() const { return m_empty; }
    const QList<DoneGroupRow*>& groupRows() const;
    TavikDivider* divider() const { return m_divider; }
    QWidget* pagesHeader() const { return m_pagesHeader; }
    TavikPillButton* summaryButton() const { return m_summaryButton; }
    TavikSpinner* summarySpinner() const { return m_summarySpinner; }
    TavikLabel* pagesTotal() const { return m_pagesTotal; }
    TavikInsetSurface* summaryBox() const { return m_summaryBox; }
    TavikLabel* summaryText() const { return m_summaryText; }
    QAbstractButton* hideSummaryButton() const { return m_hideSummary; }
    TavikLabel* errorLine() const { return m_error; }
    const QList<TodayPageRow*>& pageRows() const;

private:
    void refresh();
    void refreshGroups();
    void refreshPages();
    void refreshSummary();

    TodayState& m_today;
    std::unique_ptr<TaskOperations> m_ops;
    TodayBrowserSummary* m_summary;
    TavikEmptyState* m_empty;
    QVBoxLayout* m_groupsLayout;
    std::unique_ptr<TodayKeyedRows<DoneGroupRow, QUuid>> m_groups;
    TavikDivider* m_divider;
    QWidget* m_pagesHeader;
    TavikPillButton* m_summaryButton;
    TavikSpinner* m_summarySpinner;
    TavikLabel* m_pagesTotal;
    TavikInsetSurface* m_summaryBox;
    TavikLabel* m_summaryText;
    QAbstractButton* m_hideSummary;
    TavikLabel* m_error;
    QVBoxLayout* m_pagesLayout;
    std::unique_ptr<TodayKeyedRows<TodayPageRow, QString>> m_pages;
};
