#include "TavikApp/Services/Update/UpdateNotifier.h"

#include "TavikApp/Services/Notices/DesktopNotifications.h"
#include "TavikApp/Utils/UserDefaults.h"

using namespace Qt::StringLiterals;

namespace {

const QString kLastNotifiedKey = u"lastNotifiedUpdateVersion"_s;

} // namespace

void UpdateNotifier::requestAuthorizationIfNeeded() {}

UpdateNotifier::Notice UpdateNotifier::notice(const QString& version, bool autoInstall)
{
    if (autoInstall)
        return {u"tavik-app.update.auto."_s + version, u"모르반 앱 업데이트"_s,
                u"새 버전 v"_s + version + u"을 자동으로 다운로드합니다."_s};
    return {u"tavik-app.update."_s + version, u"모르반 앱 업데이트"_s,
            u"새 버전 v"_s + version + u" 사용 가능 — 설정에서 설치하세요."_s};
}

void UpdateNotifier::notifyUpdateAvailable(const QString& version, const QString& notes, bool autoInstall)
{
    Q_UNUSED(notes)
    if (!autoInstall && UserDefaults::string(kLastNotifiedKey) == version)
        return;
    const Notice n = notice(version, autoInstall);
    DesktopNotifications::post({n.identifier, n.title, n.body}, [version, autoInstall] {
        if (!autoInstall)
            UserDefaults::setString(kLastNotifiedKey, version);
    });
}
