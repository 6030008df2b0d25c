#include "UserDefaults.h"

#include <QSettings>
#include <QStandardPaths>

namespace UserDefaults {

QString filePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/tavik-app/tavik-app.ini");
}

std::optional<QString> string(const QString& key)
{
    const QVariant value = QSettings(filePath(), QSettings::IniFormat).value(key);
    if (!value.isValid() || value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

void setString(const QString& key, const QString& value)
{
    QSettings(filePath(), QSettings::IniFormat).setValue(key, value);
}

std::optional<bool> boolean(const QString& key)
{
    const QVariant value = QSettings(filePath(), QSettings::IniFormat).value(key);
    if (!value.isValid())
        return std::nullopt;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    const QString text = value.toString().trimmed();
    if (text.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0
        || text.compare(QStringLiteral("yes"), Qt::CaseInsensitive) == 0)
        return true;
    bool isNumber = false;
    const qlonglong number = text.toLongLong(&isNumber);
    return isNumber && number != 0;
}

void setBoolean(const QString& key, bool value)
{
    QSettings(filePath(), QSettings::IniFormat).setValue(key, value);
}

void remove(const QString& key)
{
    QSettings(filePath(), QSettings::IniFormat).remove(key);
}

} // namespace UserDefaults
