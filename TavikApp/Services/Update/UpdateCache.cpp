#include "TavikApp/Services/Update/UpdateCache.h"

#include "TavikApp/Services/Update/UpdateService.h"
#include "TavikApp/Utils/AtomicFile.h"
#include "TavikApp/Utils/FolderRemoval.h"
#include "TavikApp/Utils/Sha256.h"
#include "TavikApp/Utils/SupportFolder.h"
#include "TavikApp/Utils/UniqueFd.h"
#include "TavikAppCore/Support/Json.h"
#include "TavikAppCore/Support/UuidText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUuid>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace UpdateCache {

namespace {

const QString kState = u"package.json"_s;
const char kStartFailureMark[] = "start-failed";

struct State
{
    QString version;
    bool offered = false;
    bool startFailed = false;
};

bool isDigest(const std::optional<QString>& digest)
{
    static const QRegularExpression pattern(u"^[0-9a-f]{64}$"_s);
    return digest && pattern.match(*digest).hasMatch();
}

// The cache's folder, opened; closed when it is missing or cannot be used
// (SupportFolder refuses a link or another user's folder at the cache's
// place, and makes it when `make`).
UniqueFd openRoot(bool make, QString* why = nullptr)
{
    const QString base = make ? root(why) : SupportFolder::existingCacheSubfolder(u"updates"_s);
    if (base.isEmpty())
        return {};
    UniqueFd folder(::open(QFile::encodeName(base).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.isOpen() && why)
        *why = PlatformError::fromErrno(u"Could not open "_s + base, errno).description();
    return folder;
}

// The entry `name` of the cache open at `root`, when it is a folder (a link is none).
UniqueFd openEntry(int root, const QByteArray& name)
{
    return UniqueFd(::openat(root, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// The state of the entry open at `entry`, read only from a regular file in
// it: a link would read what it names, a FIFO would hold the start-up.
std::optional<State> readState(int entry)
{
    const UniqueFd fd(::openat(entry, "package.json", O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info = {};
    if (!fd.isOpen() || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    QByteArray bytes(65'536, Qt::Uninitialized);
    qsizetype size = 0;
    for (ssize_t n;
         size < bytes.size() && (n = ::read(fd.get(), bytes.data() + size, size_t(bytes.size() - size))) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        size += n;
    }
    bytes.truncate(size);
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return std::nullopt;
    Json::Reader r(document.object());
    State state{r.string("version"_L1), r.boolean("offered"_L1), r.optBoolean("startFailed"_L1).value_or(false)};
    if (!r.ok())
        return std::nullopt;
    return state;
}

// Empty once written; else why, and the state before is kept.
QString writeState(const QString& folder, const State& state)
{
    QJsonObject object;
    Json::put(object, "version"_L1, state.version);
    Json::put(object, "offered"_L1, state.offered);
    if (state.startFailed)
        Json::put(object, "startFailed"_L1, true);
    return AtomicFile::replace(folder + u'/' + kState, QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// The entry of `info`, open; closed when it has none.
UniqueFd entryOf(const UpdateInfo& info)
{
    if (!isDigest(info.sha256))
        return {};
    const UniqueFd base = openRoot(false);
    return base.isOpen() ? openEntry(base.get(), info.sha256->toLatin1()) : UniqueFd();
}

// The state of the entry of `info`, absent when it has none.
std::optional<State> stateOf(const UpdateInfo& info)
{
    const UniqueFd entry = entryOf(info);
    return entry.isOpen() ? readState(entry.get()) : std::nullopt;
}

// Whether the entry open at `entry` holds the installer's mark, as a regular file.
bool hasStartFailureMark(int entry)
{
    struct stat info = {};
    return ::fstatat(entry, kStartFailureMark, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode);
}

// The installer's mark in the entry open at `entry`: the status the new
// version ended with, then its version, a line each.
StartFailure readStartFailureMark(int entry)
{
    QByteArray text;
    if (const UniqueFd mark(::openat(entry, kStartFailureMark, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        mark.isOpen()) {
        text.resize(4096);
        const ssize_t n = ::read(mark.get(), text.data(), size_t(text.size()));
        text.truncate(n > 0 ? qsizetype(n) : 0);
    }
    const qsizetype lineEnd = text.indexOf('\n');
    QByteArray version = lineEnd < 0 ? QByteArray() : text.mid(lineEnd + 1);
    if (version.endsWith('\n'))
        version.chop(1);
    return StartFailure{QString::fromUtf8(version), QString::fromLatin1(text.left(lineEnd).trimmed())};
}

// The state of an entry that cannot be read, written anew from its mark
// (offered: the installer had it), so its offers still say it failed.
State stateFromMark(const StartFailure& mark)
{
    return State{mark.version, true, true};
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
    const UniqueFd cache = openRoot(true, why);
    if (base.isEmpty() || !cache.isOpen())
        return std::nullopt;
    const QByteArray digest = info.sha256->toLatin1();
    for (const QByteArray& other : FolderRemoval::entries(cache.get())) {
        if (other != digest)
            FolderRemoval::removeAt(cache.get(), other);
    }
    const QString folder = base + u'/' + *info.sha256;
    if (::mkdirat(cache.get(), digest.constData(), 0700) != 0 && errno != EEXIST) {
        if (why)
            *why = PlatformError::fromErrno(u"Could not create "_s + folder, errno).description();
        return std::nullopt;
    }
    const UniqueFd entry = openEntry(cache.get(), digest);
    if (!entry.isOpen()) {
        if (why)
            *why = folder + u": not a folder"_s;
        return std::nullopt;
    }
    const std::optional<State> state = readState(entry.get());
    if (!state || state->version != info.version) {
        if (const QString failure = writeState(folder, {info.version, false}); !failure.isEmpty()) {
            if (why)
                *why = u"Could not write "_s + folder + u'/' + kState + u": "_s + failure;
            return std::nullopt;
        }
    }
    return Entry{folder, folder + u'/' + info.fileName};
}

QString partialPath(const Entry& entry)
{
    return entry.folder + u"/download-"_s + UuidText::format(QUuid::createUuid()) + u".part"_s;
}

QString startFailureMark(const Entry& entry)
{
    return entry.folder + u'/' + QLatin1StringView(kStartFailureMark);
}

bool isOffered(const UpdateInfo& info)
{
    const std::optional<State> state = stateOf(info);
    return state && state->offered && state->version == info.version;
}

void markOffered(const UpdateInfo& info)
{
    const UniqueFd entry = entryOf(info);
    if (!entry.isOpen())
        return;
    const std::optional<State> state = readState(entry.get());
    const bool failed = state && state->version == info.version && state->startFailed;
    writeState(root() + u'/' + *info.sha256, {info.version, true, failed});
}

bool failedToStart(const UpdateInfo& info)
{
    const UniqueFd entry = entryOf(info);
    if (!entry.isOpen())
        return false;
    std::optional<State> state = readState(entry.get());
    const bool marked = hasStartFailureMark(entry.get());
    if (!state && marked)
        state = stateFromMark(readStartFailureMark(entry.get()));
    return state && state->version == info.version && (state->startFailed || marked);
}

std::optional<StartFailure> takeStartFailure()
{
    const UniqueFd cache = openRoot(false);
    if (!cache.isOpen())
        return std::nullopt;
    for (const QByteArray& name : FolderRemoval::entries(cache.get())) {
        const UniqueFd entry = openEntry(cache.get(), name);
        if (!entry.isOpen() || !hasStartFailureMark(entry.get()))
            continue;
        const StartFailure mark = readStartFailureMark(entry.get());
        State state = readState(entry.get()).value_or(stateFromMark(mark));
        state.startFailed = true;
        // Kept in the state first: a mark that cannot go is told again, never lost.
        if (writeState(root() + u'/' + QFile::decodeName(name), state).isEmpty())
            ::unlinkat(entry.get(), kStartFailureMark, 0);
        return StartFailure{state.version, mark.status};
    }
    return std::nullopt;
}

void prune(const QString& running)
{
    const UniqueFd cache = openRoot(false);
    if (!cache.isOpen())
        return;
    // Everything through descriptors: an entry swapped for a link at any
    // moment is never followed. Links are left alone.
    for (const QByteArray& name : FolderRemoval::entries(cache.get())) {
        const UniqueFd entry = openEntry(cache.get(), name);
        if (!entry.isOpen())
            continue;
        const std::optional<State> state = readState(entry.get());
        if (state && !UpdateService::isNewer(state->version, running) && FolderRemoval::removeContents(entry.get()))
            ::unlinkat(cache.get(), name.constData(), AT_REMOVEDIR);
    }
}

void removeIfEmpty(const Entry& entry)
{
    if (QFileInfo::exists(entry.package))
        return;
    if (const UniqueFd cache = openRoot(false); cache.isOpen())
        FolderRemoval::removeAt(cache.get(), QFile::encodeName(QFileInfo(entry.folder).fileName()));
}

QString digestOf(const QString& path)
{
    return QString::fromLatin1(Sha256::ofFile(path).toHex());
}

} // namespace UpdateCache
