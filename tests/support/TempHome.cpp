#include "TempHome.h"

#include <QDateTime>
#include <QDir>
#include <QtGlobal>
#include <cstdlib>
#include <ctime>

namespace {
const char* const kVariables[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "TZ"};
}

TempHome::TempHome(const QByteArray& timeZone)
{
    for (const char* name : kVariables) {
        if (qEnvironmentVariableIsSet(name))
            m_saved.append({name, qgetenv(name)});
        else
            m_unset.append(name);
    }
    const QByteArray home = QFile::encodeName(m_dir.path());
    qputenv("HOME", home);
    qputenv("XDG_DATA_HOME", home + "/.local/share");
    qputenv("XDG_CONFIG_HOME", home + "/.config");
    qputenv("XDG_CACHE_HOME", home + "/.cache");
    QDir(m_dir.path()).mkpath(QStringLiteral(".local/share"));
    QDir(m_dir.path()).mkpath(QStringLiteral(".config"));
    setTimeZone(timeZone);
}

TempHome::~TempHome()
{
    for (const auto& [name, value] : m_saved)
        qputenv(name.constData(), value);
    for (const QByteArray& name : m_unset)
        qunsetenv(name.constData());
    tzset();
}

QString TempHome::dataHome() const
{
    return m_dir.path() + QStringLiteral("/.local/share");
}

QString TempHome::configHome() const
{
    return m_dir.path() + QStringLiteral("/.config");
}

void TempHome::setTimeZone(const QByteArray& tz)
{
    qputenv("TZ", tz);
    tzset();
}

QByteArray TempHome::middayZone()
{
    int hours = 12 - QDateTime::currentDateTimeUtc().time().hour();
    if (hours > 12)
        hours -= 24;
    // The signs of the Etc zones are POSIX's: "Etc/GMT-5" is five hours ahead.
    if (hours == 0)
        return "Etc/GMT";
    return (hours > 0 ? "Etc/GMT-" : "Etc/GMT+") + QByteArray::number(std::abs(hours));
}
