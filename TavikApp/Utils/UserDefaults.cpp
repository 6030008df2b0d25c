#include "UserDefaults.h"

#include <QCoreApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {

void tell(const QString& key)
{
    Q_EMIT UserDefaultsChanges::shared().changed(key);
}

} // namespace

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

std::optional<bool> boolean(const QString& key)
{
    const std::optional<QString> text = string(key);
    if (text == u"true"_s)
        return true;
    if (text == u"false"_s)
        return false;
    return std::nullopt;
}

void setString(const QString& key, const QString& value)
{
    QSettings(filePath(), QSettings::IniFormat).setValue(key, value);
    tell(key);
}

void setBoolean(const QString& key, bool value)
{
    setString(key, value ? u"true"_s : u"false"_s);
}

void remove(const QString& key)
{
    QSettings(filePath(), QSettings::IniFormat).remove(key);
    tell(key);
}

} // namespace UserDefaults

UserDefaultsChanges& UserDefaultsChanges::shared()
{
    // Never destroyed: a write may come from a thread that outlives the
    // application object.
    static UserDefaultsChanges* const instance = [] {
        auto* changes = new UserDefaultsChanges;
        if (QCoreApplication* app = QCoreApplication::instance())
            changes->moveToThread(app->thread());
        return changes;
    }();
    return *instance;
}
