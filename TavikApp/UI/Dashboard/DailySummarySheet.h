#pragma once

#include <QDialog>

class AppState;
class QPlainTextEdit;
class TavikLabel;
class TavikPillButton;
class TavikSpinner;

// The AI daily report of the central state: shown as typed (markdown marks
// included), copied, regenerated. It holds no report of its own and starts
// none when shown. A failure of the last run shows above a kept report.
class DailySummarySheet : public QDialog
{
    Q_OBJECT

public:
    explicit DailySummarySheet(AppState& state, QWidget* parent = nullptr);

    // A window-modal sheet over `parent`, deleted when closed.
    static DailySummarySheet* present(AppState& state, QWidget* parent);

    enum class Content { busy, report, nothing };
    Content content() const { return m_content; }
    bool copied() const { return m_copied; }

    QPlainTextEdit* reportView() const { return m_report; }
    TavikLabel* failureLabel() const { return m_failure; }
    TavikPillButton* copyButton() const { return m_copy; }
    TavikPillButton* regenerateButton() const { return m_regenerate; }
    TavikPillButton* closeButton() const { return m_close; }

    void copy();
    void regenerate();

private:
    void refresh();
    void setCopied(bool copied);

    AppState& m_state;
    Content m_content = Content::nothing;
    bool m_copied = false;
    QString m_shown;
    TavikPillButton* m_close;
    QWidget* m_busy;
    QWidget* m_reportBox;
    TavikLabel* m_failure;
    QPlainTextEdit* m_report;
    TavikPillButton* m_copy;
    TavikPillButton* m_regenerate;
    TavikLabel* m_nothing;
};
