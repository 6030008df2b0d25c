#pragma once

#include "SettingsForm.h"

class QComboBox;
class QLineEdit;
class SettingsScreenState;
class TavikBadge;
class TavikLabel;
class TavikPillButton;
class TavikSymbolView;

// "계정": the community nickname, the Google Workspace client and accounts,
// and sign-out and withdrawal.
class AccountSettingsTab : public SettingsTab
{
    Q_OBJECT

public:
    explicit AccountSettingsTab(SettingsScreenState& state, QWidget* parent = nullptr);

    void refresh() override;

    QLineEdit* nicknameField() const { return m_nickname; }
    TavikPillButton* nicknameSaveButton() const { return m_saveNickname; }
    TavikLabel* nicknameMessage() const { return m_nicknameMessage; }
    QLineEdit* clientIdField() const { return m_clientId; }
    QLineEdit* clientSecretField() const { return m_clientSecret; }
    TavikPillButton* clientSaveButton() const { return m_saveClient; }
    TavikLabel* clientStatus() const { return m_clientStatus; }
    TavikBadge* connectionBadge() const { return m_connection; }
    QComboBox* accountPicker() const { return m_picker; }
    TavikLabel* lastSyncText() const { return m_lastSync; }
    TavikPillButton* connectButton() const { return m_connect; }
    TavikPillButton* syncButton() const { return m_sync; }
    TavikPillButton* disconnectButton() const { return m_disconnect; }
    TavikLabel* workspaceStatus() const { return m_workspaceStatus; }
    TavikLabel* accountStatus() const { return m_accountStatus; }
    TavikPillButton* logoutButton() const { return m_logout; }
    TavikPillButton* withdrawButton() const { return m_withdraw; }
    TavikLabel* accountMessage() const { return m_accountMessage; }

private:
    QWidget* nicknameSection();
    QWidget* workspaceSection();
    QWidget* accountSection();

    SettingsScreenState& m_state;
    QLineEdit* m_nickname = nullptr;
    TavikPillButton* m_saveNickname = nullptr;
    TavikLabel* m_nicknameMessage = nullptr;
    QLineEdit* m_clientId = nullptr;
    QLineEdit* m_clientSecret = nullptr;
    TavikPillButton* m_saveClient = nullptr;
    TavikLabel* m_clientStatus = nullptr;
    TavikBadge* m_connection = nullptr;
    QWidget* m_pickerBlock = nullptr;
    QComboBox* m_picker = nullptr;
    TavikLabel* m_lastSync = nullptr;
    TavikPillButton* m_connect = nullptr;
    TavikPillButton* m_sync = nullptr;
    TavikPillButton* m_disconnect = nullptr;
    TavikLabel* m_workspaceStatus = nullptr;
    TavikSymbolView* m_accountSymbol = nullptr;
    TavikLabel* m_accountStatus = nullptr;
    TavikPillButton* m_logout = nullptr;
    TavikPillButton* m_withdraw = nullptr;
    TavikLabel* m_accountMessage = nullptr;
};
