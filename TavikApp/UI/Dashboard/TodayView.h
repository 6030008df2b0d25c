#pragma once

#include "TavikApp/UI/Components/AdaptiveColor.h"
#include "TavikApp/UI/Components/TavikWallpaper.h"

#include <QBoxLayout>
#include <QPointer>
#include <memory>

class ApiService;
class AppState;
class CalendarService;
class NaturalTaskAddSheet;
class QDialog;
class QScrollArea;
class RecordContext;
class TavikBadge;
class TavikIcon;
class TavikLabel;
class TavikMetricPill;
class TavikPanel;
class TavikPillButton;
class TodayState;

// A rounded strip filled with its tint at low opacity, optionally outlined.
class TodayTintedStrip : public QWidget
{
    Q_OBJECT

public:
    explicit TodayTintedStrip(bool outlined, QWidget* parent = nullptr);
    void setTint(const AdaptiveColor& tint);
    AdaptiveColor tint() const { return m_tint; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AdaptiveColor m_tint;
    bool m_outlined;
};

// The Today dashboard: greeting, punch panel, active task, the four list
// panels in two pairs and the day's totals, over its TodayState.
class TodayView : public TavikWallpaper
{
    Q_OBJECT

public:
    static constexpr int compactWidth = 820;
    static inline const QString missingTaskText = QStringLiteral("태스크를 찾을 수 없습니다.");
    enum class Slot { done, todo, documents, meetings };

    TodayView(AppState& state, RecordContext& context, CalendarService* calendar = nullptr, ApiService* api = nullptr,
              QWidget* parent = nullptr);
    ~TodayView() override;

    TodayState& todayState() const { return *m_today; }
    // The framed panel of a slot; its content() is the body the list fills.
    TavikPanel* panel(Slot slot) const;
    QBoxLayout* pairRow(int index) const { return index == 0 ? m_firstPair : m_secondPair; }

    QWidget* briefing() const { return m_briefingHolder; }
    TodayTintedStrip* punchPanel() const { return m_punchPanel; }
    TavikLabel* punchStatus() const { return m_punchStatus; }
    TavikLabel* punchCompleted() const { return m_punchCompleted; }
    TavikIcon* punchIcon() const { return m_punchIcon; }
    TavikPillButton* punchButton() const { return m_punchButton; }
    TodayTintedStrip* activeBanner() const { return m_activeBanner; }
    TavikLabel* activeTitle() const { return m_activeTitle; }
    TavikLabel* activeElapsed() const { return m_activeElapsed; }
    TavikPillButton* stopButton() const { return m_stopButton; }
    QList<TavikMetricPill*> briefingPills() const;
    QList<TavikMetricPill*> summaryPills() const;
    // The open detail sheet (a TodayTaskDetailSheet, or the not-found text
    // once its task is gone) and the open quick-add sheet; null when closed.
    QDialog* detailSheet() const;
    NaturalTaskAddSheet* manualAddSheet() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void refreshBriefing();
    void refreshPunchPanel();
    void refreshActiveBanner();
    void refreshSummary();
    void applyCompact();
    void syncDetailSheet();
    void syncManualAdd();

    std::unique_ptr<TodayState> m_today;
    QScrollArea* m_scroll;
    QWidget* m_briefingHolder;
    QWidget* m_summaryHolder;
    TodayTintedStrip* m_punchPanel;
    TavikIcon* m_punchIcon;
    TavikLabel* m_punchStatus;
    TavikLabel* m_punchCompleted;
    TavikPillButton* m_punchButton;
    TodayTintedStrip* m_activeBanner;
    TavikLabel* m_activeTitle;
    TavikLabel* m_activeElapsed;
    TavikPillButton* m_stopButton;
    TavikBadge* m_doneBadge;
    QBoxLayout* m_firstPair;
    QBoxLayout* m_secondPair;
    TavikPanel* m_panels[4];
    QPointer<QDialog> m_detailSheet;
    QPointer<NaturalTaskAddSheet> m_addSheet;
};
