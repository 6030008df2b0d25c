#include "TavikApp/Services/Update/UpdatePreferences.h"

#include "TavikApp/Utils/UserDefaults.h"

bool UpdatePreferences::autoInstallUpdates()
{
    return UserDefaults::boolean(autoInstallUpdatesKey).value_or(defaultAutoInstallUpdates);
}

void UpdatePreferences::setAutoInstallUpdates(bool value)
{
    UserDefaults::setBoolean(autoInstallUpdatesKey, value);
}
