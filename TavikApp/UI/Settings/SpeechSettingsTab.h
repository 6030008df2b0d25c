#pragma once

#include "SettingsForm.h"

class QCheckBox;
class SettingsScreenState;
class TavikLabel;
class TavikSymbolView;

// "음성인식": whether an AI engine is installed and where (looked for each
// time the tab is shown), and the two speech preferences.
class SpeechSettingsTab : public SettingsTab
{
    Q_OBJECT

public:
    explicit SpeechSettingsTab(SettingsScreenState& state, QWidget* parent = nullptr);

    void refresh() override;
    // Looks for the engine again and shows what it found.
    void detectEngine();

    TavikLabel* engineLabel() const { return m_engineLabel; }
    TavikLabel* enginePath() const { return m_enginePath; }
    QCheckBox* preferredEngineSwitch() const { return m_preferred; }
    QCheckBox* fallbackSwitch() const { return m_fallback; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    SettingsScreenState& m_state;
    TavikSymbolView* m_engineSymbol;
    TavikLabel* m_engineLabel;
    TavikLabel* m_enginePath;
    TavikLabel* m_noEngineText;
    QCheckBox* m_preferred;
    QCheckBox* m_fallback;
};
