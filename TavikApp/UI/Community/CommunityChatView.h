#pragma once

#include "ChatLayout.h"
#include "TavikApp/UI/Components/TavikWallpaper.h"

#include <QCoro/QCoroTask>
#include <QMessageBox>
#include <QPointer>
#include <functional>
#include <optional>

class ApiService;
class ChatHubConnection;
class QLineEdit;
class QListView;
class QMessageBox;
class TavikIconButton;
class TavikLabel;
class TavikPillButton;

// The community group chat: the nickname gate, the last 50 messages, the
// live hub and the composer. Appearing (not a restore from minimised) starts
// it; disappearing stops the hub. "설정 열기" posts the shell's open-settings
// command. Main thread; a coroutine that outlives the page touches nothing.
class CommunityChatView : public TavikWallpaper
{
    Q_OBJECT

public:
    static const QString nicknameNotice;  // the notice row's and the alert's text
    static const QString nicknameMissing; // the error line after a blank fetched nickname

    // Makes the hub connection for an origin and an e-mail (tests aim it at their own hub).
    using HubFactory = std::function<ChatHubConnection*(const QUrl& origin, const QString& email)>;

    // `api` must outlive the page and every operation it starts.
    explicit CommunityChatView(ApiService& api, HubFactory makeHub = {}, QWidget* parent = nullptr);
    CommunityChatView();
    ~CommunityChatView() override;

    const QList<Api::CommunityChatMessage>& messages() const { return m_model->messages(); }
    ChatLayout::MessageModel* model() const { return m_model; }
    QListView* listView() const { return m_list; }
    QLineEdit* input() const { return m_input; }
    TavikIconButton* sendButton() const { return m_send; }
    TavikLabel* errorLabel() const { return m_error; }
    QWidget* noticeRow() const { return m_notice; }
    TavikPillButton* recheckButton() const { return m_recheck; }
    QMessageBox* nicknameAlert() const { return m_alert; }
    ChatHubConnection* hub() const;
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    bool nicknameRequired() const { return m_nicknameRequired; }
    bool isSending() const { return m_sending; }
    bool isPreparing() const { return m_preparing; }
    bool isConnected() const { return m_connected; }

    // The rules' pieces, for the page and its tests.
    void connectChat();
    void disconnectChat();
    QCoro::Task<void> prepareAndConnect();
    QCoro::Task<bool> ensureChatProfile(bool showAlert);
    QCoro::Task<void> loadHistory();
    QCoro::Task<void> send();
    void append(const Api::CommunityChatMessage& message);
    static void openSettings();
    static void copyBody(const QString& body);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();
    void setError(std::optional<QString> message);
    void showAlertIfAsked();
    void onConnectedChanged(bool connected);
    QCoro::Task<void> catchUp();
    void scrollToEnd();

    ApiService& m_api;
    HubFactory m_makeHub;
    ChatLayout::MessageModel* m_model;
    QListView* m_list;
    QWidget* m_empty;
    QWidget* m_notice;
    TavikPillButton* m_openSettings;
    TavikPillButton* m_recheck;
    TavikLabel* m_error;
    QLineEdit* m_input;
    TavikIconButton* m_send;
    QPointer<QMessageBox> m_alert;
    QPointer<ChatHubConnection> m_hub;
    std::optional<QString> m_errorMessage;
    bool m_sending = false;
    bool m_connected = false;
    bool m_preparing = false;
    bool m_nicknameRequired = false;
    bool m_showNicknameAlert = false;
    int m_shownCount = 0;
};
