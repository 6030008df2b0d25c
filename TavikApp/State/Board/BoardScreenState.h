#pragma once

#include "TavikApp/Services/Api/ApiCommunityRecords.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <optional>

class ApiService;

// What the board screen shows and does, without widgets: the community
// nickname gate, one page of the newest posts, opening a post and writing
// a new one. Main thread. Operations that wait keep nothing of the object
// once it is gone. Every change emits changed().
class BoardScreenState : public QObject
{
    Q_OBJECT

public:
    static const QString nicknameMissingMessage; // the gate's text after an empty fetched nickname
    static const QString nicknamePanelText;      // the panel's and the alert's text

    // `api` must outlive every operation started here.
    explicit BoardScreenState(ApiService& api, QObject* parent = nullptr);

    ApiService& api() const { return m_api; }
    const QList<Api::BoardPostSummary>& posts() const { return m_posts; }
    bool isLoading() const { return m_loading > 0; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    bool nicknameRequired() const { return m_nicknameRequired; }
    bool showNicknameAlert() const { return m_showNicknameAlert; }
    void dismissNicknameAlert();

    // True when the board may be used: a stored profile id (not all zeros)
    // and nickname, else a fetched profile (stored as it comes) with a nickname.
    QCoro::Task<bool> ensureBoardProfile(bool showAlert);
    // Gate, then the first page of 30. An answer older than one already
    // applied is dropped, so a slow reload never hides a newer list.
    QCoro::Task<void> loadPosts(bool showPrompt = false);
    // Gate, then the post's detail (postOpened).
    QCoro::Task<void> openPost(QUuid id);
    // Gate, create with the texts as given, reload; true when stored.
    QCoro::Task<bool> submitNewPost(QString title, QString body);

    // "M월 d일 HH:mm" in the Korean locale and local time.
    static QString dateText(const QDateTime& date);

Q_SIGNALS:
    void changed();
    void postOpened(const Api::BoardPostDetail& detail);

private:
    void setError(std::optional<QString> message);

    ApiService& m_api;
    QList<Api::BoardPostSummary> m_posts;
    int m_loading = 0;
    quint64 m_listRequests = 0; // list requests made
    quint64 m_listApplied = 0;  // the newest request whose answer is on show
    std::optional<QString> m_errorMessage;
    bool m_nicknameRequired = false;
    bool m_showNicknameAlert = false;
};
