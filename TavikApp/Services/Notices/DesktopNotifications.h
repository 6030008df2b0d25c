#pragma once

#include <QString>
#include <functional>

// Notices through the desktop's notification service
// (org.freedesktop.Notifications). The desktop asks no permission: a service
// that answers GetCapabilities counts as allowed, one that does not as
// denied, and then nothing is shown. Main thread; returns at once.
namespace DesktopNotifications {

struct Notice
{
    QString identifier; // a later notice of the same identifier replaces it
    QString title;
    QString body;
    bool sound = false; // the default sound, where the service plays sounds
};

// `accepted` runs on the main thread once the service has taken the notice.
void post(const Notice& notice, std::function<void()> accepted = {});

} // namespace DesktopNotifications
