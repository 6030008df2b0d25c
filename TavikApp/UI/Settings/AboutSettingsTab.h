#pragma once

#include "SettingsForm.h"

#include "TavikApp/Services/Update/UpdateInfo.h"

#include <optional>

class QCheckBox;
class QWidget;
class SettingsScreenState;
class TavikLabel;
class TavikPillButton;

// "정보": the application, where its data lives and which backend it talks
// to, and the in-settings update, which installs a newer version at once.
class AboutSettingsTab : public SettingsTab
{
    Q_OBJECT

public:
    explicit AboutSettingsTab(SettingsScreenState& state, QWidget* parent = nullptr);

    void refresh() override;

    // Under the offer of a version that the installer put back after it
    // failed at its start.
    static inline const QString startFailedText =
        QStringLiteral("지난번 설치 때 이 버전이 시작되지 않아 이전 버전으로 되돌렸습니다.");

    TavikPillButton* checkButton() const { return m_check; }
    TavikPillButton* installButton() const { return m_install; }
    QWidget* availableRows() const { return m_available; }
    TavikLabel* availableVersion() const { return m_version; }
    QWidget* availableBadge() const { return m_badge; }
    TavikLabel* releaseNotes() const { return m_notes; }
    TavikLabel* startFailedLine() const { return m_startFailed; }
    TavikLabel* statusLine() const { return m_status; }
    QCheckBox* autoUpdateSwitch() const { return m_autoUpdate; }
    TavikLabel* dataLocation() const { return m_dataLocation; }

private:
    SettingsScreenState& m_state;
    QCheckBox* m_autoUpdate;
    TavikPillButton* m_check;
    QWidget* m_available = nullptr;
    TavikLabel* m_version;
    QWidget* m_badge;
    TavikLabel* m_notes;
    TavikLabel* m_startFailed;
    std::optional<UpdateInfo> m_shownUpdate;
    TavikPillButton* m_install;
    TavikLabel* m_status;
    TavikLabel* m_dataLocation;
};
