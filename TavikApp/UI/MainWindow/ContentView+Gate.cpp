// The community gate: the board and the chat need a community identity.
#include "ContentView.h"

#include "TavikApp/Services/Api/ApiService.h"
#include "TavikApp/Services/Community/CommunityIdentity.h"

using namespace Qt::StringLiterals;

QString ContentView::nicknameMessage(const QString& feature)
{
    return feature + u"을 사용하려면 커뮤니티 닉네임을 먼저 설정해야 합니다."_s;
}

QCoro::Task<void> ContentView::activateCommunityIfReady(QPointer<ContentView> self, SidebarItem target,
                                                        quint64 generation)
{
    const bool ready = co_await isCommunityReady(self);
    // Only the latest request applies, and only while nothing moved since.
    if (!self || self->m_selectionGeneration != generation)
        co_return;
    if (ready) {
        if (self->m_selection == target)
            co_return;
        (target == SidebarItem::chat ? self->m_allowNextChatSelection : self->m_allowNextBoardSelection) = true;
        self->select(target, Writer::gate);
        co_return;
    }
    self->m_nicknamePromptFeature = target == SidebarItem::board ? u"게시판"_s : u"채팅"_s;
    self->setShowChatNicknamePrompt(true);
}

QCoro::Task<bool> ContentView::isCommunityReady(QPointer<ContentView> self)
{
    if (CommunityIdentity::hasUsableProfile())
        co_return true;
    if (!self)
        co_return false;
    const QPointer<ApiService> api(&self->api());
    std::optional<Api::ProfileResponse> profile;
    try {
        Api::ProfileResponse answer = co_await api->getProfile();
        profile = std::move(answer);
    } catch (const HttpFailure&) {
        // The client files its own log record; not ready.
    }
    // A content gone (signed out) stores nothing of the old user.
    if (!self || !profile)
        co_return false;
    CommunityIdentity::setProfile(profile->id, profile->nickname, profile->email);
    co_return CommunityIdentity::isUsableNickname(profile->nickname);
}
