#include "ThemeMode.h"

#include "UserDefaults.h"

using namespace Qt::StringLiterals;

QString toRaw(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::system: return u"system"_s;
    case ThemeMode::light: return u"light"_s;
    case ThemeMode::dark: return u"dark"_s;
    }
    return {};
}

std::optional<ThemeMode> themeModeFromRaw(QStringView raw)
{
    for (const ThemeMode mode : ThemeModes::allCases()) {
        if (raw == toRaw(mode))
            return mode;
    }
    return std::nullopt;
}

namespace ThemeModes {

const QList<ThemeMode>& allCases()
{
    static const QList<ThemeMode> cases{ThemeMode::system, ThemeMode::light, ThemeMode::dark};
    return cases;
}

QString label(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::system: return u"시스템"_s;
    case ThemeMode::light: return u"라이트"_s;
    case ThemeMode::dark: return u"다크"_s;
    }
    return {};
}

std::optional<ColorScheme> colorScheme(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::system: return std::nullopt;
    case ThemeMode::light: return ColorScheme::light;
    case ThemeMode::dark: return ColorScheme::dark;
    }
    return std::nullopt;
}

QString storedRaw()
{
    return UserDefaults::string(defaultsKey).value_or(toRaw(ThemeMode::system));
}

} // namespace ThemeModes
