// The central state's in-app notifications (read marks, deletion) and the
// memo target alarm, their only producer. Nothing here is shown or logged:
// a failed fetch counts as none, a failed save leaves the changes pending
// in the context for the next save.
#include "AppState.h"

#include "TavikApp/Models/AppNotificationModel.h"
#include "TavikApp/Models/MemoModel.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Services/MemoLocalNotifier.h"
#include "TavikAppCore/Support/Clock.h"
#include "TavikAppCore/Support/Graphemes.h"

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kMemoBodyLength = 200;

} // namespace

void AppState::markNotificationRead(const QUuid& id)
{
    if (!m_context)
        return;
    if (const auto notification = m_context->fetchFirst<AppNotificationModel>(Where::eq(u"id"_s, id))) {
        // Also when already read: the later time replaces the earlier.
        notification->setReadAt(Clock::now());
        m_context->save();
    }
}

void AppState::markAllNotificationsRead()
{
    if (!m_context)
        return;
    const QDateTime now = Clock::now();
    for (const auto& notification : m_context->fetch<AppNotificationModel>(FetchDescriptor{Where::isNull(u"readAt"_s)}))
        notification->setReadAt(now);
    m_context->save();
}

void AppState::deleteNotification(const QUuid& id)
{
    if (!m_context)
        return;
    if (const auto notification = m_context->fetchFirst<AppNotificationModel>(Where::eq(u"id"_s, id))) {
        m_context->remove(notification);
        m_context->save();
    }
}

void AppState::checkMemoTargets()
{
    if (!m_context)
        return;
    const QDateTime now = Clock::now();
    QString error;
    const auto armed = m_context->fetch<MemoModel>(
        FetchDescriptor{Where::allOf({Where::notNull(u"targetDate"_s), Where::eq(u"targetNotified"_s, false)})},
        &error);
    if (!error.isEmpty())
        return;
    for (const auto& memo : armed) {
        const std::optional<QDateTime> target = memo->targetDate();
        if (!target || *target > now)
            continue;
        const QString body =
            Graphemes::prefix(memo->bodyText().isEmpty() ? memo->title() : memo->bodyText(), kMemoBodyLength);
        const QString title =
            u"메모 목표일이 도래했습니다: "_s + (memo->title().isEmpty() ? u"(제목 없음)"_s : memo->title());
        m_context->insert(AppNotificationModel::make(memoTargetKind, title, body, memo->id()));
        MemoLocalNotifier::notifyMemoTarget(title, body, memo->id());
        // Saved with the notification: the alarm fires once.
        memo->setTargetNotified(true);
    }
    m_context->save();
}
