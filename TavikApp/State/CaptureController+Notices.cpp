// The central state's in-app notifications (read marks, deletion) and the
// memo target alarm, their only producer. Nothing here is shown or logged:
// a failed fetch counts as none, a failed save leaves the changes pending
// in the context for the next save.
#include "CaptureController.h"
#include "AppState.h"

#include "TavikApp/Models/AppNotificationModel.h"
#include "TavikApp/Models/MemoModel.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Services/Notices/MemoLocalNotifier.h"
#include "TavikAppCore/Support/Clock.h"
#include "TavikAppCore/Support/Graphemes.h"

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kMemoBodyLength = 200;

} // namespace

void CaptureController::markNotificationRead(const QUuid& id)
{
    if (!context())
        return;
    if (const auto notification = context()->fetchFirst<AppNotificationModel>(Where::eq(u"id"_s, id))) {
        // Also when already read: the later time replaces the earlier.
        notification->setReadAt(Clock::now());
        context()->save();
    }
}

void CaptureController::markAllNotificationsRead()
{
    if (!context())
        return;
    const QDateTime now = Clock::now();
    for (const auto& notification : context()->fetch<AppNotificationModel>(FetchDescriptor{Where::isNull(u"readAt"_s)}))
        notification->setReadAt(now);
    context()->save();
}

void CaptureController::deleteNotification(const QUuid& id)
{
    if (!context())
        return;
    if (const auto notification = context()->fetchFirst<AppNotificationModel>(Where::eq(u"id"_s, id))) {
        context()->remove(notification);
        context()->save();
    }
}

void CaptureController::checkMemoTargets()
{
    if (!context())
        return;
    const QDateTime now = Clock::now();
    QString error;
    const auto armed = context()->fetch<MemoModel>(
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
        context()->insert(AppNotificationModel::make(memoTargetKind, title, body, memo->id()));
        MemoLocalNotifier::notifyMemoTarget(title, body, memo->id());
        // Saved with the notification: the alarm fires once.
        memo->setTargetNotified(true);
    }
    context()->save();
}
