#pragma once

#include "TavikApp/UI/Components/TavikWallpaper.h"
#include "TavikApp/Utils/LocaleFormat.h"

#include <QDateTime>
#include <QLocale>

class AppState;
class QScrollArea;
class ReportTextView;
class TavikBadge;
class TavikEmptyState;
class TavikHeroBanner;
class TavikLabel;
class TavikPillButton;
class TavikSpinner;

// The daily report screen: generate today's report, copy it, see that an
// automatic report is scheduled and when one last came, and read the last
// report. Everything shown comes from the central state and is redrawn on
// each of its changes and whenever the screen is shown (which also reads
// again whether the AI is configured).
class ReportView : public TavikWallpaper
{
    Q_OBJECT

public:
    explicit ReportView(AppState& state, QWidget* parent = nullptr);

    static QString title();
    // "최근 자동 생성: " and the locale's short date with a four-digit year and
    // its short time with seconds.
    static QString autoReportText(const QDateTime& moment, const QLocale& locale = LocaleFormat::korean());

    void refresh();

    bool isCopied() const { return m_copied; }
    QScrollArea* scrollArea() const { return m_scroll; }
    TavikHeroBanner* hero() const { return m_hero; }
    TavikPillButton* generateButton() const { return m_generate; }
    TavikSpinner* buttonSpinner() const { return m_buttonSpinner; }
    TavikPillButton* copyButton() const { return m_copy; }
    TavikBadge* aiBadge() const { return m_badge; }
    TavikLabel* autoReportLabel() const { return m_autoReport; }
    QWidget* busyPanel() const { return m_busy; }
    TavikLabel* failureLabel() const { return m_failure; }
    QWidget* reportSurface() const { return m_reportSurface; }
    ReportTextView* reportText() const { return m_report; }
    TavikEmptyState* emptyState() const { return m_empty; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void generate();
    void copy();

    AppState& m_state;
    bool m_copied = false;
    QScrollArea* m_scroll;
    TavikHeroBanner* m_hero;
    TavikPillButton* m_generate;
    TavikSpinner* m_buttonSpinner;
    TavikPillButton* m_copy;
    TavikBadge* m_badge;
    TavikLabel* m_autoReport;
    QWidget* m_busy;
    TavikSpinner* m_busySpinner;
    TavikLabel* m_failure;
    QWidget* m_reportSurface;
    ReportTextView* m_report;
    TavikEmptyState* m_empty;
};
