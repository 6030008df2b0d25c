#pragma once

#include "SettingsForm.h"

#include <QHash>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class SettingsScreenState;

// "보고": the automatic daily report (switch, time, weekdays) and the
// report template.
class ReportSettingsTab : public SettingsTab
{
    Q_OBJECT

public:
    struct DayOption
    {
        QString code;
        QString label;
    };
    // Monday to Sunday.
    static const QList<DayOption>& reportDayOptions();

    explicit ReportSettingsTab(SettingsScreenState& state, QWidget* parent = nullptr);

    void refresh() override;

    QCheckBox* autoReportSwitch() const { return m_autoReport; }
    QLineEdit* timeField() const { return m_time; }
    QCheckBox* dayBox(const QString& code) const { return m_days.value(code); }
    QPlainTextEdit* templateEditor() const { return m_template; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SettingsScreenState& m_state;
    QCheckBox* m_autoReport;
    QLineEdit* m_time;
    QHash<QString, QCheckBox*> m_days;
    QPlainTextEdit* m_template;
};
