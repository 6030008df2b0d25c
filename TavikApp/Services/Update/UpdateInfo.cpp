#include "TavikApp/Services/Update/UpdateInfo.h"

#include "TavikApp/Services/Update/UpdateService.h"

bool UpdateInfo::isForceful(const QString& current) const
{
    if (forceUpdate && UpdateService::isNewer(version, current))
        return true;
    return minVersion && !minVersion->isEmpty() && UpdateService::isNewer(*minVersion, current);
}
