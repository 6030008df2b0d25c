#pragma once

#include <QString>

// Tells the user of a new version through the desktop's notification
// service (org.freedesktop.Notifications). "Available" notices are posted
// once per version: the last one the service accepted is remembered under
// "lastNotifiedUpdateVersion". Main thread; both return at once.
namespace UpdateNotifier {

// The desktop asks no permission: a service that answers on the bus counts
// as allowed. Nothing to do here.
void requestAuthorizationIfNeeded();

// Posts "tavik-app.update.<version>" (or "tavik-app.update.auto.<version>"
// when `autoInstall`), replacing the earlier notice of that identifier.
// `notes` is not shown.
void notifyUpdateAvailable(const QString& version, const QString& notes = {}, bool autoInstall = false);

// The identifier, title and body of a notice.
struct Notice
{
    QString identifier;
    QString title;
    QString body;
};
Notice notice(const QString& version, bool autoInstall);

} // namespace UpdateNotifier
