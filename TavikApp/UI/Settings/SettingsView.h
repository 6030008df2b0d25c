#pragma once

#include "TavikApp/State/Settings/SettingsScreenState.h"

#include <QWidget>

class AboutSettingsTab;
class AccountSettingsTab;
class ExtensionSettingsTab;
class GeneralSettingsTab;
class PrivacySettingsTab;
class QTabWidget;
class ReportSettingsTab;
class SettingsTab;
class SpeechSettingsTab;
class TrackingSettingsTab;

// The settings screen "설정": eight tabs over one SettingsScreenState of its
// own (so its own update service), opening on "일반". Each time it is shown
// it refreshes the extension tab and runs the start-up task; controls fill
// without writing anything and follow the settings record, the user
// defaults and the screen's fields.
class SettingsView : public QWidget
{
    Q_OBJECT

public:
    static constexpr QSize minimumScreenSize{680, 540};
    static constexpr QSize idealScreenSize{760, 640};

    SettingsView(AppState& appState, RecordContext& context, SettingsScreenState::Options options = {},
                 QWidget* parent = nullptr);
    ~SettingsView() override;

    SettingsScreenState& state() const { return *m_state; }
    QTabWidget* tabs() const { return m_tabs; }
    GeneralSettingsTab* generalTab() const { return m_general; }
    ExtensionSettingsTab* extensionTab() const { return m_extension; }
    SpeechSettingsTab* transcriptionTab() const { return m_speech; }
    TrackingSettingsTab* tracingTab() const { return m_tracking; }
    PrivacySettingsTab* privacyTab() const { return m_privacy; }
    ReportSettingsTab* reportTab() const { return m_report; }
    AccountSettingsTab* accountTab() const { return m_account; }
    AboutSettingsTab* aboutTab() const { return m_about; }

    QSize sizeHint() const override { return idealScreenSize; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refreshTabs();

    SettingsScreenState* m_state;
    QTabWidget* m_tabs;
    GeneralSettingsTab* m_general;
    ExtensionSettingsTab* m_extension;
    SpeechSettingsTab* m_speech;
    TrackingSettingsTab* m_tracking;
    PrivacySettingsTab* m_privacy;
    ReportSettingsTab* m_report;
    AccountSettingsTab* m_account;
    AboutSettingsTab* m_about;
    QList<SettingsTab*> m_formTabs;
};
