#pragma once

#include "SettingsForm.h"

#include <QHash>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLineEdit;
class SettingsModel;
class SettingsScreenState;
class TavikBadge;
class TavikLabel;
class TavikPillButton;

// "일반": the appearance, the three collection switches, the e-mail and
// chat analysis with its analyse-now action, and the work-day bounds.
class GeneralSettingsTab : public SettingsTab
{
    Q_OBJECT

public:
    explicit GeneralSettingsTab(SettingsScreenState& state, QWidget* parent = nullptr);

    void refresh() override;

    QAbstractButton* themeButton(const QString& raw) const;
    QCheckBox* trackingSwitch() const { return m_tracking; }
    QCheckBox* chatCollectionSwitch() const { return m_chatCollection; }
    QCheckBox* summarizationSwitch() const { return m_summarization; }
    QCheckBox* autoTaskSwitch() const { return m_autoTask; }
    QLineEdit* displayNameField() const { return m_displayName; }
    TavikPillButton* analyzeButton() const { return m_analyze; }
    TavikBadge* aiBadge() const { return m_aiBadge; }
    TavikLabel* analysisMessage() const { return m_analysisMessage; }
    QLineEdit* workDayStartField() const { return m_workDayStart; }
    QLineEdit* workDayEndField() const { return m_workDayEnd; }

private:
    QCheckBox* recordSwitch(const QString& label, void (*write)(SettingsModel&, bool), bool syncCore);
    QLineEdit* recordField(const QString& title, void (*write)(SettingsModel&, const QString&), bool syncCore);

    SettingsScreenState& m_state;
    QButtonGroup* m_theme = nullptr;
    QHash<QString, QAbstractButton*> m_themeButtons;
    QCheckBox* m_tracking;
    QCheckBox* m_chatCollection;
    QCheckBox* m_summarization;
    QCheckBox* m_autoTask;
    QLineEdit* m_displayName;
    TavikPillButton* m_analyze;
    TavikBadge* m_aiBadge;
    TavikLabel* m_analysisMessage;
    QLineEdit* m_workDayStart;
    QLineEdit* m_workDayEnd;
};
