#include "InstallerFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <archive.h>
#include <archive_entry.h>
#include <stdexcept>

namespace InstallerFixtures {

namespace {

la_ssize_t appendTo(archive*, void* data, const void* buffer, size_t length)
{
    static_cast<QByteArray*>(data)->append(static_cast<const char*>(buffer), qsizetype(length));
    return la_ssize_t(length);
}

} // namespace

QByteArray makeZip(const QList<ZipEntry>& entries)
{
    QByteArray out;
    archive* writer = archive_write_new();
    archive_write_set_format_zip(writer);
    archive_write_set_bytes_in_last_block(writer, 1);
    if (archive_write_open(writer, &out, nullptr, appendTo, nullptr) != ARCHIVE_OK)
        throw std::runtime_error("archive_write_open");
    for (const ZipEntry& e : entries) {
        archive_entry* entry = archive_entry_new();
        const QByteArray path = e.path.toUtf8();
        archive_entry_set_pathname(entry, path.constData());
        const QByteArray target = e.linkTarget.toUtf8();
        switch (e.kind) {
        case ZipEntry::Kind::file:
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_perm(entry, 0644);
            archive_entry_set_size(entry, e.data.size());
            break;
        case ZipEntry::Kind::folder:
            archive_entry_set_filetype(entry, AE_IFDIR);
            archive_entry_set_perm(entry, 0755);
            break;
        case ZipEntry::Kind::symlink:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_perm(entry, 0777);
            archive_entry_set_symlink(entry, target.constData());
            break;
        }
        archive_write_header(writer, entry);
        if (e.kind == ZipEntry::Kind::file && !e.data.isEmpty())
            archive_write_data(writer, e.data.constData(), size_t(e.data.size()));
        archive_entry_free(entry);
    }
    archive_write_close(writer);
    archive_write_free(writer);
    return out;
}

QList<ZipEntry> extensionFiles(const QString& prefix)
{
    QList<ZipEntry> out;
    if (!prefix.isEmpty())
        out.append({prefix, {}, ZipEntry::Kind::folder, {}});
    out.append({prefix + QStringLiteral("manifest.json"),
                R"({"name": "tavik-app Collector", "manifest_version": 3})",
                ZipEntry::Kind::file,
                {}});
    out.append({prefix + QStringLiteral("js/"), {}, ZipEntry::Kind::folder, {}});
    out.append({prefix + QStringLiteral("js/background.js"), "// background\n", ZipEntry::Kind::file, {}});
    return out;
}

QString writePreferences(const QString& root, const QString& profile, const QString& fileName,
                         const QList<ProfileExtension>& extensions)
{
    QJsonObject settings;
    for (const ProfileExtension& e : extensions) {
        QJsonObject entry;
        if (!e.path.isEmpty())
            entry.insert(QStringLiteral("path"), e.path);
        if (!e.name.isEmpty())
            entry.insert(QStringLiteral("manifest"), QJsonObject{{QStringLiteral("name"), e.name}});
        settings.insert(e.id, entry);
    }
    const QString folder = QDir(QDir::homePath()).filePath(root + u'/' + profile);
    QDir().mkpath(folder);
    const QString path = folder + u'/' + fileName;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write preferences");
    const QJsonObject document{{QStringLiteral("extensions"), QJsonObject{{QStringLiteral("settings"), settings}}}};
    file.write(QJsonDocument(document).toJson());
    return path;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write a fixture file");
}

void writeHost(const QString& path, bool executable)
{
    writeFile(path, "#!/bin/sh\nexit 0\n");
    QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner;
    if (executable)
        mode |= QFile::ExeOwner;
    QFile::setPermissions(path, mode);
}

void writeExtensionFolder(const QString& folder)
{
    writeFile(folder + QStringLiteral("/manifest.json"), R"({"name": "tavik-app Collector"})");
}

QString extensionId(char seed)
{
    QString id;
    for (int i = 0; i < 32; ++i)
        id.append(QChar(u'a' + (seed + i) % 16));
    return id;
}

} // namespace InstallerFixtures
