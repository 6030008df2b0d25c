#include "UserDefaults.h"

#include "UniqueFd.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>
#include <fcntl.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

void tell(const QString& key)
{
    Q_EMIT UserDefaultsChanges::shared().changed(key);
}

void restrict(int fd, mode_t type, mode_t mode)
{
    struct stat st;
    if (::fstat(fd, &st) == 0 && (st.st_mode & S_IFMT) == type && st.st_uid == ::geteuid()
        && (st.st_mode & 07777) != mode)
        ::fchmod(fd, mode);
}

// The file holds the e-mail, the name and the running task: its folder is
// made 0700 and the file 0600, also those an earlier version left 0755 and
// 0644. QSettings saves through a new file renamed over the old one, which
// keeps the old one's mode; so before a first write the file is made here,
// empty and 0600. A read makes nothing.
QSettings settings(bool writing)
{
    const QString path = UserDefaults::filePath();
    const QFileInfo info(path);
    const QByteArray folder = QFile::encodeName(info.path());
    if (writing && QDir().mkpath(QFileInfo(info.path()).path()))
        ::mkdir(folder.constData(), 0700);
    const UniqueFd dir(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.isOpen()) {
        restrict(dir.get(), S_IFDIR, 0700);
        const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (writing ? O_CREAT : 0);
        const UniqueFd file(::openat(dir.get(), QFile::encodeName(info.fileName()).constData(), flags, 0600));
        if (file.isOpen())
            restrict(file.get(), S_IFREG, 0600);
    }
    return QSettings(path, QSettings::IniFormat);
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
    const QVariant value = settings(false).value(key);
    if (!value.isValid() || value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

void setString(const QString& key, const QString& value)
{
    settings(true).setValue(key, value);
    tell(key);
}

void setBoolean(const QString& key, bool value)
{
    setString(key, value ? u"true"_s : u"false"_s);
}

std::optional<bool> boolean(const QString& key)
{
    const QVariant value = settings(false).value(key);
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
    settings(true).remove(key);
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
