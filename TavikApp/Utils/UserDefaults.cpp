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

void setString(const QString& key, const QString& value)
{
    QSettings(filePath(), QSettings::IniFormat).setValue(key, value);
    tell(key);
}

void setBoolean(const QString& key, bool value)
{
    setString(key, value ? u"true"_s : u"false"_s);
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
