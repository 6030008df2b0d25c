#pragma once

#include "TavikApp/Models/UploadedFileModel.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

class ApiService;
class HttpFailure;
class RecordContext;

// One folder of the shared file area's fixed tree; `id` also names its
// local directory.
struct WebFolderNode
{
    QString id;
    QString name;
    QString systemImage;
    QList<WebFolderNode> children;

    bool operator==(const WebFolderNode&) const = default;
};

size_t qHash(const WebFolderNode& node, size_t seed = 0);

struct SharedDriveAreaOptions
{
    ApiService* api = nullptr;                // null: ApiService::shared()
    std::function<bool()> isAuthenticated;    // empty: the shared sign-in session's
    std::function<void(const QUrl&)> openUrl; // the reveal's fallback; empty: DesktopOpener::open
};

// The shared file area behind its screen: the selected folder, the two
// status texts, and the operations that copy a file into the support
// folder's "shared-drive" (uploading it to the backend when signed in),
// record it, copy it to Downloads and delete it. Main thread; every outcome
// sets one status text and clears the other.
class SharedDriveArea : public QObject
{
    Q_OBJECT

public:
    // The folder identifier every record of the area carries.
    static const QUuid uploadFolderId;
    // Lower case, in the order the refusal lists them.
    static const QStringList allowedExtensions;
    static constexpr qint64 maxUploadBytes = 10'485'760;
    static const QString defaultFolderId;

    using Options = SharedDriveAreaOptions;

    explicit SharedDriveArea(RecordContext& context, Options options = {}, QObject* parent = nullptr);

    static const QList<WebFolderNode>& folderTree();
    // Depth first, a node before its children.
    static std::optional<WebFolderNode> findNode(const QList<WebFolderNode>& nodes, const QString& id);

    RecordContext& context() const { return m_context; }
    const QString& selectedFolderId() const { return m_selectedFolderId; }
    void setSelectedFolderId(const QString& id);
    // The selected folder's name, "tavik-app" when it is not in the tree.
    QString selectedFolderName() const;

    const std::optional<QString>& lastUploadMessage() const { return m_message; }
    const std::optional<QString>& lastUploadError() const { return m_error; }
    void setMessage(const QString& text);
    void setError(const QString& text);

    // The folder's directory under the support folder's "shared-drive",
    // made 0700 with what is missing. Throws PlatformError.
    static QString uploadDirectory(const QString& folderId);
    // Copies a regular file into the folder's directory under a free name;
    // the copy's path. Throws PlatformError.
    static QString copyForUpload(const QString& sourcePath, const QString& folderId);

    // The picker's chosen files, in order.
    void handlePickerResult(const QList<QUrl>& urls);
    void handlePickerFailure(const QString& description);
    // Dropped file URLs, in order; other URLs are skipped.
    void handleDrop(const QList<QUrl>& urls);
    void uploadFile(const QString& sourcePath);
    void insertLocalRecord(const QString& destination, const QString& sourcePath, qint64 size,
                           const QString& folderName);

    static QString friendlyKoreanError(const HttpFailure& failure);

    void download(const std::shared_ptr<UploadedFileModel>& upload);
    void deleteUpload(const std::shared_ptr<UploadedFileModel>& upload);

    // Shows `path` selected in the file manager (FileManager1.ShowItems on
    // the session bus), else opens its folder with `openUrl`. Returns at once.
    static void reveal(const QString& path, std::function<void(const QUrl&)> openUrl);

Q_SIGNALS:
    void selectedFolderChanged();
    void statusChanged();
    // An upload or a backend deletion ended (whatever its outcome).
    void operationFinished();

private:
    QCoro::Task<void> uploadRemote(QString copy, QString sourcePath, qint64 size, QString folderName);
    QCoro::Task<void> deleteRemote(std::shared_ptr<UploadedFileModel> upload, QUuid remoteId);
    void deleteLocally(const std::shared_ptr<UploadedFileModel>& upload);
    bool isSignedIn() const;
    // Inserts and saves; on failure takes the record out and removes the copy.
    static bool store(RecordContext& context, const std::shared_ptr<UploadedFileModel>& record, QString* error);
    // Deletes the record, then its copy; the reason when either fails.
    static std::optional<QString> removeStored(RecordContext& context,
                                               const std::shared_ptr<UploadedFileModel>& upload);

    RecordContext& m_context;
    Options m_options;
    QString m_selectedFolderId;
    std::optional<QString> m_message;
    std::optional<QString> m_error;
};
