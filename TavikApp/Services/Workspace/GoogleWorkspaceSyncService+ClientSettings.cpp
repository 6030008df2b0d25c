// The OAuth client in use and the settings screen's writer of
// "google-oauth-config.txt".
#include "GoogleWorkspaceSyncService.h"
#include "TavikApp/Utils/SupportFolder.h"

#include <QFile>
#include <QTemporaryFile>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// A line break would let one value write a key line of its own.
bool holdsControlCharacter(const QString& text)
{
    for (const QChar c : text) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line
            || category == QChar::Separator_Paragraph)
            return true;
    }
    return false;
}

[[noreturn]] void writeFailed(const QString& reason)
{
    throw GoogleWorkspaceSettingsError(GoogleWorkspaceSettingsError::Kind::writeFailed, reason);
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

std::optional<QString> GoogleWorkspaceSyncService::clientId()
{
    return GoogleOAuthClientFiles::resolveClientId(defaultClientId());
}

std::optional<QString> GoogleWorkspaceSyncService::clientSecret()
{
    return GoogleOAuthClientFiles::resolveClientSecret();
}

QString GoogleWorkspaceSyncService::configuredClientId()
{
    return clientId().value_or(QString());
}

QString GoogleWorkspaceSyncService::configuredClientSecret()
{
    return clientSecret().value_or(QString());
}

void GoogleWorkspaceSyncService::saveOAuthCredentials(const QString& clientId, const QString& clientSecret)
{
    const QString id = clientId.trimmed();
    const QString secret = clientSecret.trimmed();
    if (holdsControlCharacter(id) || holdsControlCharacter(secret))
        throw GoogleWorkspaceSettingsError(GoogleWorkspaceSettingsError::Kind::invalidValue);
    QString why;
    const QString folder = SupportFolder::path(&why);
    if (folder.isEmpty())
        writeFailed(why);
    const QString target = folder + u'/' + clientIdFileName;
    if (id.isEmpty() && secret.isEmpty()) {
        QFile::remove(target); // a missing file or a failed deletion is no failure
        return;
    }
    QString text;
    if (!id.isEmpty())
        text += u"CLIENT_ID="_s + id + u'\n';
    if (!secret.isEmpty())
        text += u"CLIENT_SECRET="_s + secret + u'\n';
    const QByteArray bytes = text.toUtf8();

    // A temporary file is made 0600; it replaces the target only once whole.
    QTemporaryFile temporary(folder + u"/."_s + clientIdFileName + u".XXXXXX"_s);
    if (!temporary.open())
        writeFailed(temporary.errorString());
    if (!temporary.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        writeFailed(temporary.errorString());
    if (temporary.write(bytes) != bytes.size() || !temporary.flush())
        writeFailed(temporary.errorString());
    if (::fsync(temporary.handle()) != 0)
        writeFailed(systemReason(errno));
    temporary.close();
    if (::rename(QFile::encodeName(temporary.fileName()).constData(), QFile::encodeName(target).constData()) != 0)
        writeFailed(systemReason(errno));
    temporary.setAutoRemove(false);
    ::chmod(QFile::encodeName(target).constData(), 0600);
}

void GoogleWorkspaceSyncService::saveClientId(const QString& clientId)
{
    saveOAuthCredentials(clientId, configuredClientSecret());
}
