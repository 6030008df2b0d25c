#include "TavikApp/Services/Update/UpdateCache.h"

#include "TavikApp/Services/Update/UpdateService.h"
#include "TavikApp/Utils/Sha256.h"
#include "TavikApp/Utils/SupportFolder.h"
#include "TavikAppCore/Support/Json.h"
#include "TavikAppCore/Support/UuidText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUuid>
#include <cerrno>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace UpdateCache {

namespace {

const QString kState = u"package.json"_s;

struct State
{
    QString version;
    bool offered = false;
};

bool isDigest(const std::optional<QString>& digest)
{
    static const QRegularExpression pattern(u"^[0-9a-f]{64}$"_s);
    return digest && pattern.match(*digest).hasMatch();
}

std::optional<State> readState(const QString& folder)
{
    QFile file(folder + u'/' + kState);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(file.read(65'536));
    if (!document.isObject())
        return std::nullopt;
    Json::Reader r(document.object());
    State state{r.string("version"_L1), r.boolean("offered"_L1)};
    if (!r.ok())
        return std::nullopt;
    return state;
}

bool writeState(const QString& folder, const State& state)
{
    QJsonObject object;
    Json::put(object, "version"_L1, state.version);
    Json::put(object, "offered"_L1, state.offered);
    QSaveFile file(folder + u'/' + kState);
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(object).toJson(QJsonDocument::Compact)) >= 0
        && file.commit();
}

QString folderOf(const UpdateInfo& info)
{
    if (!isDigest(info.sha256))
        return {};
    const QString base = root();
    return base.isEmpty() ? QString() : base + u'/' + *info.sha256;
}

} // namespace

QString root(QString* why)
{
    return SupportFolder::cacheSubfolder(u"updates"_s, why);
}

std::optional<Entry> prepare(const UpdateInfo& info, QString* why)
{
    if (!isDigest(info.sha256)) {
        if (why)
            *why = u"no digest"_s;
        return std::nullopt;
    }
    const QString base = root(why);
    if (base.isEmpty())
        return std::nullopt;
    const QDir dir(base);
    for (const QString& other : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (other == *info.sha256)
            continue;
        const QString path = dir.filePath(other);
        if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
            QDir(path).removeRecursively();
        else
            QFile::remove(path);
    }
    const QString folder = dir.filePath(*info.sha256);
    const QByteArray native = QFile::encodeName(folder);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        if (why)
            *why = PlatformError::fromErrno(u"Could not create "_s + folder, errno).description();
        return std::nullopt;
    }
    const QFileInfo made(folder);
    if (!made.isDir() || made.isSymLink()) {
        if (why)
            *why = folder + u": not a folder"_s;
        return std::nullopt;
    }
    const std::optional<State> state = readState(folder);
    if (!state || state->version != info.version) {
        if (!writeState(folder, {info.version, false})) {
            if (why)
                *why = u"Could not write "_s + folder + u'/' + kState;
            return std::nullopt;
        }
    }
    return Entry{folder, folder + u'/' + info.fileName};
}

QString partialPath(const Entry& entry)
{
    return entry.folder + u"/download-"_s + UuidText::format(QUuid::createUuid()) + u".part"_s;
}

bool isOffered(const UpdateInfo& info)
{
    const QString folder = folderOf(info);
    if (folder.isEmpty())
        return false;
    const std::optional<State> state = readState(folder);
    return state && state->offered && state->version == info.version;
}

void markOffered(const UpdateInfo& info)
{
    const QString folder = folderOf(info);
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        writeState(folder, {info.version, true});
}

void prune(const QString& running)
{
    const QString base =
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + u"/tavik-app/updates"_s;
    const QDir dir(base);
    if (!dir.exists())
        return;
    // Links are left alone: removing one's folder would empty what it names.
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoSymLinks | QDir::NoDotAndDotDot)) {
        const QString folder = dir.filePath(name);
        const std::optional<State> state = readState(folder);
        if (state && !UpdateService::isNewer(state->version, running))
            QDir(folder).removeRecursively();
    }
}

void removeIfEmpty(const Entry& entry)
{
    if (!QFileInfo::exists(entry.package))
        QDir(entry.folder).removeRecursively();
}

QString digestOf(const QString& path)
{
    return QString::fromLatin1(Sha256::ofFile(path).toHex());
}

} // namespace UpdateCache
