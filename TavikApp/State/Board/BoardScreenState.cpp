#include "BoardScreenState.h"

#include "TavikApp/Services/Api/ApiService.h"
#include "TavikApp/Services/Community/CommunityIdentity.h"
#include "TavikApp/Utils/UserFacingError.h"

#include <QLocale>
#include <QPointer>

using namespace Qt::StringLiterals;

const QString BoardScreenState::nicknameMissingMessage = u"게시판을 사용하려면 닉네임을 먼저 설정해야 합니다."_s;
const QString BoardScreenState::nicknamePanelText = u"게시판을 사용하려면 커뮤니티 닉네임을 먼저 설정해야 합니다."_s;

BoardScreenState::BoardScreenState(ApiService& api, QObject* parent) : QObject(parent), m_api(api) {}

void BoardScreenState::dismissNicknameAlert()
{
    if (!m_showNicknameAlert)
        return;
    m_showNicknameAlert = false;
    emit changed();
}

void BoardScreenState::setError(std::optional<QString> message)
{
    m_errorMessage = std::move(message);
}

QString BoardScreenState::dateText(const QDateTime& date)
{
    return QLocale(QLocale::Korean).toString(date.toLocalTime(), u"M월 d일 HH:mm"_s);
}

QCoro::Task<bool> BoardScreenState::ensureBoardProfile(bool showAlert)
{
    if (CommunityIdentity::hasUsableProfile()) {
        m_nicknameRequired = false;
        emit changed();
        co_return true;
    }
    const QPointer<BoardScreenState> self(this);
    ApiService& api = m_api;
    std::optional<Api::ProfileResponse> profile;
    try {
        Api::ProfileResponse answer = co_await api.getProfile();
        profile = std::move(answer);
    } catch (const HttpFailure&) {
        // The client files its own log record; the screen shows its own text.
    }
    if (!self)
        co_return false;
    if (!profile) {
        m_nicknameRequired = true;
        setError(UserFacingError::load(u"프로필"_s));
        if (showAlert)
            m_showNicknameAlert = true;
        emit changed();
        co_return false;
    }
    CommunityIdentity::setProfile(profile->id, profile->nickname, profile->email);
    if (!CommunityIdentity::isUsableNickname(profile->nickname)) {
        m_nicknameRequired = true;
        setError(nicknameMissingMessage);
        if (showAlert)
            m_showNicknameAlert = true;
        emit changed();
        co_return false;
    }
    m_nicknameRequired = false;
    setError(std::nullopt);
    emit changed();
    co_return true;
}

QCoro::Task<void> BoardScreenState::loadPosts(bool showPrompt)
{
    const QPointer<BoardScreenState> self(this);
    const bool ready = co_await ensureBoardProfile(showPrompt);
    if (!self || !ready)
        co_return;
    const quint64 ticket = ++m_listRequests;
    ++m_loading;
    emit changed();
    ApiService& api = m_api;
    std::optional<QList<Api::BoardPostSummary>> posts;
    try {
        QList<Api::BoardPostSummary> answer = co_await api.getBoardPosts(30, 0);
        posts = std::move(answer);
    } catch (const HttpFailure&) {
    }
    if (!self)
        co_return;
    --m_loading;
    // A newer answer is on show already: this one says nothing new.
    if (ticket > m_listApplied) {
        if (posts) {
            m_listApplied = ticket;
            m_posts = std::move(*posts);
            setError(std::nullopt);
        } else if (ticket == m_listRequests) {
            setError(UserFacingError::load(u"게시글 목록"_s));
        }
    }
    emit changed();
}

QCoro::Task<void> BoardScreenState::openPost(QUuid id)
{
    const QPointer<BoardScreenState> self(this);
    const bool ready = co_await ensureBoardProfile(true);
    if (!self || !ready)
        co_return;
    ApiService& api = m_api;
    std::optional<Api::BoardPostDetail> detail;
    try {
        Api::BoardPostDetail answer = co_await api.getBoardPost(id);
        detail = std::move(answer);
    } catch (const HttpFailure&) {
    }
    if (!self)
        co_return;
    if (!detail) {
        setError(UserFacingError::load(u"게시글"_s));
        emit changed();
        co_return;
    }
    emit postOpened(*detail);
}

QCoro::Task<bool> BoardScreenState::submitNewPost(QString title, QString body)
{
    const QPointer<BoardScreenState> self(this);
    const bool ready = co_await ensureBoardProfile(true);
    if (!self || !ready)
        co_return false;
    ApiService& api = m_api;
    bool created = false;
    try {
        co_await api.createBoardPost(title, body);
        created = true;
    } catch (const HttpFailure&) {
    }
    if (!self)
        co_return created;
    if (!created) {
        setError(UserFacingError::save(u"게시글"_s));
        emit changed();
        co_return false;
    }
    co_await loadPosts(false);
    co_return true;
}
