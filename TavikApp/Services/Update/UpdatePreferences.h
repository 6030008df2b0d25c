#pragma once

#include <QString>

// The stored auto-install preference. No update flow reads it; the settings
// screen binds its switch to the key.
namespace UpdatePreferences {

inline const QString autoInstallUpdatesKey = QStringLiteral("tavik-app.update.autoInstallUpdates");
inline constexpr bool defaultAutoInstallUpdates = true;

bool autoInstallUpdates();
void setAutoInstallUpdates(bool value);

} // namespace UpdatePreferences
