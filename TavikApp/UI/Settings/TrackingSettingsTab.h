#pragma once

#include "SettingsForm.h"

class SettingsScreenState;
class SettingsStepper;

// "추적": the minimum session, the idle threshold and the idle time after
// which the active task stops, each handed to the central state at once.
class TrackingSettingsTab : public SettingsTab
{
    Q_OBJECT

public:
    explicit TrackingSettingsTab(SettingsScreenState& state, QWidget* parent = nullptr);

    void refresh() override;

    SettingsStepper* minSessionStepper() const { return m_minSession; }
    SettingsStepper* idleThresholdStepper() const { return m_idleThreshold; }
    SettingsStepper* autoUnlinkStepper() const { return m_autoUnlink; }

private:
    SettingsScreenState& m_state;
    SettingsStepper* m_minSession;
    SettingsStepper* m_idleThreshold;
    SettingsStepper* m_autoUnlink;
};
