#pragma once

#include "SettingsForm.h"

class QPlainTextEdit;
class SettingsModel;
class SettingsScreenState;
class SettingsStepper;
class TavikLabel;
class TavikPillButton;

// "개인정보": the retention period, the excluded and idle-exempt domains
// (handed to the central state at once) and the purge of old records.
class PrivacySettingsTab : public SettingsTab
{
    Q_OBJECT

public:
    explicit PrivacySettingsTab(SettingsScreenState& state, QWidget* parent = nullptr);

    void refresh() override;

    SettingsStepper* retentionStepper() const { return m_retention; }
    QPlainTextEdit* excludedDomainsEditor() const { return m_excluded; }
    QPlainTextEdit* idleExemptDomainsEditor() const { return m_idleExempt; }
    TavikPillButton* purgeButton() const { return m_purge; }
    TavikLabel* purgeMessage() const { return m_purgeMessage; }

private:
    QPlainTextEdit* domainEditor(void (*write)(SettingsModel&, const QString&));

    SettingsScreenState& m_state;
    SettingsStepper* m_retention;
    QPlainTextEdit* m_excluded;
    QPlainTextEdit* m_idleExempt;
    TavikPillButton* m_purge;
    TavikLabel* m_purgeMessage;
};
