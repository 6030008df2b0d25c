#include "SharedDriveService.h"

#include "TavikApp/Utils/FileCopy.h"
#include "TavikApp/Models/SharedFolderModel.h"
#include "TavikApp/Utils/StringExtras.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace SharedDriveService {

QString UploadError::description() const
{
    switch (m_kind) {
    case Kind::localPathMissing:
        return u"동기화 폴더가 존재하지 않습니다: "_s + m_detail
            + u". Drive for Desktop이 실행 중이고 폴더가 \"오프라인에서 사용 가능\" 상태인지 확인해주세요."_s;
    case Kind::sourceMissing: return u"업로드할 파일을 찾을 수 없습니다: "_s + m_detail;
    case Kind::copyFailed: return u"파일 복사 실패: "_s + m_detail;
    case Kind::localPathNotConfigured: break;
    }
    return u"공유 폴더의 로컬 경로가 설정되지 않았습니다. 설정에서 Drive for Desktop 동기화 폴더 경로를 지정해주세요."_s;
}

namespace {

bool exists(const QString& path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// Spaces of every kind and tabs; line breaks stay.
QString stripSpaces(const QString& text)
{
    return trimmedWhere(text, [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; });
}

[[noreturn]] void failCopy(const QString& name, int errorNumber)
{
    throw UploadError::copyFailed(PlatformError::fromErrno(name, errorNumber).description());
}

// A folder with its contents, a link as a link, a regular file by content;
// nothing existing is overwritten.
void copyItem(const QString& source, const QString& target)
{
    const QByteArray sourcePath = QFile::encodeName(source);
    const QByteArray targetPath = QFile::encodeName(target);
    struct stat info;
    if (::lstat(sourcePath.constData(), &info) != 0)
        failCopy(QFileInfo(source).fileName(), errno);
    if (S_ISLNK(info.st_mode)) {
        QByteArray raw(PATH_MAX, '\0');
        const ssize_t length = ::readlink(sourcePath.constData(), raw.data(), raw.size());
        if (length < 0)
            failCopy(QFileInfo(source).fileName(), errno);
        raw.truncate(length);
        if (::symlink(raw.constData(), targetPath.constData()) != 0)
            failCopy(QFileInfo(target).fileName(), errno);
        return;
    }
    if (S_ISDIR(info.st_mode)) {
        if (::mkdir(targetPath.constData(), info.st_mode & 07777) != 0)
            failCopy(QFileInfo(target).fileName(), errno);
        const QStringList entries = QDir(source).entryList(
            QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
        for (const QString& entry : entries)
            copyItem(source + u'/' + entry, target + u'/' + entry);
        return;
    }
    try {
        FileCopy::copyRegularFile(source, target);
    } catch (const DescribedError& failure) {
        throw UploadError::copyFailed(failure.description());
    }
}

} // namespace

QList<QUrl> candidateMountRoots()
{
    const QString home = QDir::homePath();
    const QString cloudStorage = home + u"/Library/CloudStorage"_s;
    QList<QUrl> roots;
    const QStringList names =
        QDir(cloudStorage)
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QString& name : names) {
        if (name.startsWith(u"GoogleDrive-"_s))
            roots.append(QUrl::fromLocalFile(cloudStorage + u'/' + name));
    }
    const QString older = home + u"/Google Drive"_s;
    if (exists(older))
        roots.append(QUrl::fromLocalFile(older));
    return roots;
}

bool isDriveForDesktopAvailable()
{
    return !candidateMountRoots().isEmpty();
}

QUrl copyIntoFolder(const QUrl& source, const SharedFolderModel& folder)
{
    const QString path = stripSpaces(folder.localPath().value_or(QString()));
    if (path.isEmpty())
        throw UploadError::localPathNotConfigured();
    if (!QFileInfo(path).isDir())
        throw UploadError::localPathMissing(path);
    const QString sourcePath = source.toLocalFile();
    if (sourcePath.isEmpty() || !exists(sourcePath))
        throw UploadError::sourceMissing(sourcePath);
    const QString destination = FileCopy::uniqueDestination(path, QFileInfo(sourcePath).fileName());
    copyItem(sourcePath, destination);
    return QUrl::fromLocalFile(destination);
}

} // namespace SharedDriveService
