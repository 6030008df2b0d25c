#pragma once

#include <QString>
#include <QUuid>

// The desktop notice of a memo whose target date has come
// (DesktopNotifications: shown at once with the default sound when the
// notification service answers, nothing when it does not). Main thread;
// returns at once.
namespace MemoLocalNotifier {

// "tavik-app.memo-target." followed by the memo's id, upper-case.
QString identifier(const QUuid& memoId);
// A later notice for the same memo replaces the earlier one.
void notifyMemoTarget(const QString& title, const QString& body, const QUuid& memoId);

} // namespace MemoLocalNotifier
