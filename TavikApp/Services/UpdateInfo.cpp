#include "TavikApp/Services/UpdateInfo.h"

#include "TavikApp/Services/UpdateService.h"

bool UpdateInfo::isForceful(const QString& current) const
{
    if (forceUpdate && UpdateService::isNewer(version, current))
        return true;
    return minVersion && !minVersion->isEmpty() && UpdateService::isNewer(*minVersion, current);
}
