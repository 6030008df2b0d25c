#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

// The appearance the user chose, stored as its raw value under the user
// default "themeMode"; the settings screen offers every case by its label.
enum class ThemeMode { system, light, dark };

enum class ColorScheme { light, dark };

QString toRaw(ThemeMode mode);
// Exact and case-sensitive: "Dark" is no theme mode.
std::optional<ThemeMode> themeModeFromRaw(QStringView raw);

namespace ThemeModes {

inline const QString defaultsKey = QStringLiteral("themeMode");

// system, light, dark.
const QList<ThemeMode>& allCases();
QString label(ThemeMode mode);
// None for system: the desktop's preference is followed.
std::optional<ColorScheme> colorScheme(ThemeMode mode);

// The stored choice as the appearance code takes it: the raw value, or
// "system" when nothing is stored.
QString storedRaw();

} // namespace ThemeModes
