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

void remove(const QString& key)
{
    QSettings(filePath(), QSettings::IniFormat).remove(key);
}

} // namespace UserDefaults
