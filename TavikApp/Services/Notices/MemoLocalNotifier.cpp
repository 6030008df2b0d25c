#include "TavikApp/Services/Notices/MemoLocalNotifier.h"

#include "TavikApp/Services/Notices/DesktopNotifications.h"
#include "TavikAppCore/Support/UuidText.h"

using namespace Qt::StringLiterals;

QString MemoLocalNotifier::identifier(const QUuid& memoId)
{
    return u"tavik-app.memo-target."_s + UuidText::format(memoId);
}

void MemoLocalNotifier::notifyMemoTarget(const QString& title, const QString& body, const QUuid& memoId)
{
    DesktopNotifications::post({identifier(memoId), title, body, true});
}
