#pragma once

#include "TavikApp/UI/Dashboard/TodayKeyedRows.h"

#include <QUuid>
#include <QWidget>
#include <memory>

class GwsDocRow;
class QVBoxLayout;
class TavikBadge;
class TavikEmptyState;
class TavikPanel;
struct TodayData;
class TodayState;

// The body of the dashboard's "오늘 작업한 문서" panel: today's documents
// (at most 12 rows, most time first) with the day's total time and their
// count in the header. Fills the frame's content and follows the page
// state's snapshot; a document listed again keeps its row.
class TodayDocsPanel : public QWidget
{
    Q_OBJECT

public:
    static constexpr qsizetype maxRows = 12;
    static inline const QString emptyText = QStringLiteral("오늘 사용한 문서가 있으면 시간순으로 정리됩니다.");

    TodayDocsPanel(TodayState& today, TavikPanel* frame);
    ~TodayDocsPanel() override;

    // The time of every document of today, not only the rows shown.
    static double totalSeconds(const TodayData& snapshot);

    TavikBadge* totalBadge() const { return m_total; }
    TavikBadge* countBadge() const { return m_count; }
    TavikEmptyState* emptyState() const { return m_empty; }
    const QList<GwsDocRow*>& rows() const;

private:
    void refresh();

    TodayState& m_today;
    TavikBadge* m_total;
    TavikBadge* m_count;
    TavikEmptyState* m_empty;
    std::unique_ptr<TodayKeyedRows<GwsDocRow, QUuid>> m_rows;
};
