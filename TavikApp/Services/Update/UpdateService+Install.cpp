#include "TavikApp/Services/Diagnostics/AppLogService.h"
#include "TavikApp/Services/Update/UpdateService.h"
#include "TavikApp/Utils/AtomicFile.h"
#include "TavikApp/Utils/ChildProcess.h"
#include "TavikApp/Utils/DesktopOpener.h"
#include "TavikApp/Utils/PoolTask.h"
#include "TavikApp/Utils/TempFolder.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QUrl>
#include <cerrno>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString kSource = u"UpdateService.Install"_s;
const QString kMarker = u"tavik-app.bundle.json"_s;

bool isInside(const QString& path, const QString& root)
{
    return path == root || path.startsWith(root + u'/');
}

QString rawLinkTarget(const QString& path)
{
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer);
    return length < 0 ? QString() : QFile::decodeName(QByteArray(buffer, int(length)));
}

// No link in the tree leads out of it, nor names an absolute path (which
// would point into the update folder once the tree is moved into place).
bool linksStayInside(const QString& root)
{
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    if (canonicalRoot.isEmpty())
        return false;
    QDirIterator walk(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = walk.next();
        const QFileInfo entry(path);
        if (!entry.isSymLink())
            continue;
        const QString raw = rawLinkTarget(path);
        if (raw.isEmpty() || raw.startsWith(u'/'))
            return false;
        const QString lexical = QDir::cleanPath(entry.absolutePath() + u'/' + raw);
        if (!isInside(lexical, QDir::cleanPath(QFileInfo(root).absoluteFilePath())))
            return false;
        const QString resolved = entry.canonicalFilePath();
        if (!resolved.isEmpty() && !isInside(resolved, canonicalRoot))
            return false;
    }
    return true;
}

} // namespace

std::optional<UpdateService::Installation> UpdateService::readInstallation(const QString& folder,
                                                                           const QString& executableName)
{
    QFile marker(folder + u'/' + kMarker);
    const QFileInfo markerInfo(marker.fileName());
    if (!markerInfo.isFile() || markerInfo.isSymLink() || !marker.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(marker.read(65'536));
    if (!document.isObject())
        return std::nullopt;
    const QJsonValue id = document.object().value(u"id"_s);
    return Installation{QDir::cleanPath(QFileInfo(folder).absoluteFilePath()), executableName,
                        id.isString() ? id.toString() : QString()};
}

std::optional<UpdateService::Installation> UpdateService::runningInstallation()
{
    QDir bin(QCoreApplication::applicationDirPath());
    if (!bin.cdUp())
        return std::nullopt;
    return readInstallation(bin.absolutePath(), QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}

bool UpdateService::openWithDefaultApplication(const QString& path)
{
    return DesktopOpener::open(QUrl::fromLocalFile(path));
}

bool UpdateService::showInFileManager(const QString& path)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(u"org.freedesktop.FileManager1"_s, u"/org/freedesktop/FileManager1"_s,
                                       u"org.freedesktop.FileManager1"_s, u"ShowItems"_s);
    call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    const QDBusMessage answer = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
    return answer.type() == QDBusMessage::ReplyMessage;
}

bool UpdateService::canSelfReplace(const std::optional<Installation>& running) const
{
    if (!running)
        return false;
    const QString parent = QFileInfo(running->path).absolutePath();
    return ::access(QFile::encodeName(parent).constData(), W_OK) == 0;
}

std::optional<QString> UpdateService::findReplacement(const QString& extracted, const QString& folderName)
{
    const QFileInfo direct(extracted + u'/' + folderName);
    if (direct.isDir() && !direct.isSymLink())
        return direct.absoluteFilePath();
    QDirIterator walk(extracted, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = walk.next();
        const QFileInfo entry(path);
        if (entry.fileName() == folderName && entry.isDir() && !entry.isSymLink())
            return entry.absoluteFilePath();
    }
    return std::nullopt;
}

bool UpdateService::isValidReplacement(const QString& candidate, const Installation& running)
{
    const QFileInfo info(candidate);
    if (!info.isDir() || info.isSymLink())
        return false;
    const std::optional<Installation> replacement = readInstallation(candidate, running.executableName);
    if (!replacement)
        return false;
    if (!running.id.isEmpty() && !replacement->id.isEmpty() && running.id != replacement->id)
        return false;
    if (!linksStayInside(candidate))
        return false;
    const QFileInfo executable(candidate + u"/bin/"_s + running.executableName);
    return executable.isFile() && executable.isExecutable();
}

PoolTask::WorkerPool& UpdateService::blockingPool()
{
    static auto* pool = new PoolTask::WorkerPool(1);
    return *pool;
}

QCoro::Task<bool> UpdateService::prepareSelfReplacingInstall(QString package, QString version, QString startFailureMark)
{
    const std::optional<Installation> running =
        m_options.locateInstallation ? m_options.locateInstallation() : std::nullopt;
    if (!canSelfReplace(running)) {
        AppLogService::logEvent(kSource, u"macOS OTA self-replacement unavailable; falling back to manual install."_s,
                                running ? running->path : QCoreApplication::applicationDirPath());
        co_return false;
    }
    // The extraction and the installer script, which removes the folder once
    // the new version runs; gone with every other way out (the package is
    // then opened instead, from the cache).
    TempFolder updateFolder(u"tavik-app-update-"_s);
    const QString extracted = updateFolder.filePath(u"extracted"_s);
    if (::mkdir(QFile::encodeName(extracted).constData(), 0700) != 0)
        throw PlatformError::fromErrno(u"Could not create "_s + extracted, errno);

    // unzip drops "../" from names and refuses absolute ones.
    ChildProcess::Run unzip{.path = u"/usr/bin/unzip"_s, .arguments = {u"-q"_s, package, u"-d"_s, extracted}};
    auto work = [unzip] { return ChildProcess::run(unzip); };
    const ChildProcess::Outcome outcome = co_await PoolTask::run(blockingPool(), std::move(work));
    if (outcome.status != 0)
        throw UpdateInstallError(UpdateInstallError::Case::archiveExtractionFailed);

    const std::optional<QString> replacement = findReplacement(extracted, QFileInfo(running->path).fileName());
    if (!replacement || !isValidReplacement(*replacement, *running))
        throw UpdateInstallError(UpdateInstallError::Case::replacementAppNotFound);
    const bool started = launchInstaller(*replacement, *running, updateFolder.path(), version, startFailureMark);
    if (started)
        updateFolder.keep();
    co_return started;
}

bool UpdateService::launchInstaller(const QString& replacement, const Installation& running,
                                    const QString& updateFolder, const QString& version,
                                    const QString& startFailureMark)
{
    const QString scriptPath = updateFolder + u"/install-update.sh"_s;
    const qint64 pid = m_options.pid == -1 ? QCoreApplication::applicationPid() : m_options.pid;
    const QString text = installerScript({.pid = pid,
                                          .source = replacement,
                                          .target = running.path,
                                          .executableName = running.executableName,
                                          .updateFolder = updateFolder,
                                          .version = version,
                                          .startFailureMark = startFailureMark,
                                          .quitWaitSeconds = m_options.quitWaitSeconds});
    const auto failed = [](const QString& why) {
        AppLogService::logClientError(kSource, u"Failed to launch macOS OTA self-replacement helper."_s, why);
        return false;
    };
    if (const QString why = AtomicFile::replace(scriptPath, text.toUtf8(), 0700); !why.isEmpty())
        return failed(u"write "_s + scriptPath + u": "_s + why);
    // A session of its own: it outlives the program, which quits for it.
    if (!QProcess::startDetached(u"/bin/sh"_s, {scriptPath}, updateFolder))
        return failed(u"could not start /bin/sh"_s);
    return true;
}

QString UpdateService::installerScript(const ScriptParameters& p)
{
    QString script = uR"SCRIPT(#!/bin/sh
set -u

PID=@PID@
SOURCE=@SOURCE@
TARGET=@TARGET@
EXECUTABLE=@EXECUTABLE@
UPDATE_DIR=@UPDATE_DIR@
START_FAILED=@START_FAILED@
VERSION=@VERSION@
WAIT_SECONDS=@WAIT@
NEW_COPY="${TARGET}.new-update"
BACKUP="${TARGET}.previous-update"
STATUS="${UPDATE_DIR}/relaunch-status"

cd / || exit 1
# Nothing in the folder is of use once the script ends, whichever way.
trap 'rm -rf "$UPDATE_DIR"' EXIT

# Whether the new version has ended with a failure.
failed_at_start() {
  [ -f "$STATUS" ] && [ "$(cat "$STATUS")" != 0 ]
}

# The previous version back in its place, and the mark it reads at its
# start to say why it is back; the version tells it even when the entry's
# state cannot be read.
put_back() {
  if [ -e "$BACKUP" ]; then
    rm -rf "$TARGET"
    mv "$BACKUP" "$TARGET"
  fi
  { cat "$STATUS" && printf '%s\n' "$VERSION"; } > "$START_FAILED" 2>/dev/null
}

# A signal (a logout, a shutdown) ends the script as its exit would, by
# that signal, and never leaves the installation without a program: before
# the swap the copy goes; a swap cut between its renames puts the old
# version back, a whole one keeps the new; in the new version's first
# seconds what the end of the wait would do is done, and a put-back begun
# is finished. Nothing is started then.
STAGE=copy
on_signal() {
  trap '' HUP INT TERM
  case "$STAGE" in
    copy) rm -rf "$NEW_COPY" ;;
    swap)
      if [ -e "$TARGET" ] || mv "$BACKUP" "$TARGET"; then
        rm -rf "$BACKUP"
      fi
      rm -rf "$NEW_COPY" ;;
    run)
      if failed_at_start; then
        put_back
      else
        rm -rf "$BACKUP"
      fi ;;
    put-back) put_back ;;
  esac
  rm -rf "$UPDATE_DIR"
  trap - EXIT "$1"
  kill -s "$1" $$
}
trap 'on_signal HUP' HUP
trap 'on_signal INT' INT
trap 'on_signal TERM' TERM

# The copy is made while the program quits.
rm -rf "$NEW_COPY"
if ! cp -a "$SOURCE" "$NEW_COPY"; then
  rm -rf "$NEW_COPY"
  exit 1
fi

waited=0
while kill -0 "$PID" 2>/dev/null; do
  if [ "$waited" -ge $((WAIT_SECONDS * 2)) ]; then
    rm -rf "$NEW_COPY"
    exit 1
  fi
  sleep 0.5
  waited=$((waited + 1))
done

STAGE=swap
rm -rf "$BACKUP"
if ! mv "$TARGET" "$BACKUP"; then
  rm -rf "$NEW_COPY"
  exit 1
fi
if ! mv "$NEW_COPY" "$TARGET"; then
  rm -rf "$NEW_COPY"
  mv "$BACKUP" "$TARGET"
  "$TARGET/bin/$EXECUTABLE" &
  exit 1
fi

# The backup stays until the new version has run 10 s or ended well.
STAGE=run
rm -f "$STATUS" "$STATUS.part"
( "$TARGET/bin/$EXECUTABLE"; { echo "$?" > "$STATUS.part" && mv "$STATUS.part" "$STATUS"; } 2>/dev/null ) &
waited=0
while [ "$waited" -lt 20 ] && [ ! -f "$STATUS" ]; do
  sleep 0.5
  waited=$((waited + 1))
done
if failed_at_start; then
  STAGE=put-back
  put_back
  STAGE=ended
  "$TARGET/bin/$EXECUTABLE" &
  exit 1
fi
rm -rf "$BACKUP"
exit 0
)SCRIPT"_s;
    script.replace(u"@PID@"_s, QString::number(p.pid));
    script.replace(u"@WAIT@"_s, QString::number(p.quitWaitSeconds));
    // Last, so no replaced path is searched for the other markers.
    const QString source = shellQuoted(p.source);
    const QString target = shellQuoted(p.target);
    const QString executable = shellQuoted(p.executableName);
    const QString folder = shellQuoted(p.updateFolder);
    const QString mark = shellQuoted(p.startFailureMark);
    const QString version = shellQuoted(p.version);
    QString out;
    out.reserve(script.size() + 1024);
    qsizetype from = 0;
    while (true) {
        const qsizetype at = script.indexOf(u'@', from);
        if (at < 0) {
            out += QStringView(script).mid(from);
            break;
        }
        out += QStringView(script).mid(from, at - from);
        const QStringView rest = QStringView(script).mid(at);
        struct Marker
        {
            QStringView name;
            const QString& value;
        };
        const Marker markers[] = {
            {u"@SOURCE@", source},     {u"@TARGET@", target},     {u"@EXECUTABLE@", executable},
            {u"@UPDATE_DIR@", folder}, {u"@START_FAILED@", mark}, {u"@VERSION@", version},
        };
        bool matched = false;
        for (const Marker& m : markers) {
            if (rest.startsWith(m.name)) {
                out += m.value;
                from = at + m.name.size();
                matched = true;
                break;
            }
        }
        if (!matched) {
            out += u'@';
            from = at + 1;
        }
    }
    return out;
}
