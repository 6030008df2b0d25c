#include "SharedDriveArea.h"

#include "TavikApp/Services/Api/ApiService.h"
#include "TavikApp/Services/Community/CommunityIdentity.h"
#include "TavikApp/Services/SignIn/ZadeAuthSession.h"
#include "TavikApp/Models/RecordFiles.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Utils/DescribedError.h"
#include "TavikAppCore/Support/UuidText.h"

#include <QFileInfo>
#include <QHash>
#include <QPointer>

using namespace Qt::StringLiterals;

const QUuid SharedDriveArea::uploadFolderId = QUuid::fromString(u"00000000-0000-0000-0000-000000000101"_s);
const QStringList SharedDriveArea::allowedExtensions = {u"pdf"_s, u"png"_s,  u"jpg"_s,  u"jpeg"_s,
                                                        u"gif"_s, u"docx"_s, u"xlsx"_s, u"pptx"_s};
const QString SharedDriveArea::defaultFolderId = u"tavik-app"_s;

size_t qHash(const WebFolderNode& node, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, node.id);
    seed = combine(seed, node.name);
    seed = combine(seed, node.systemImage);
    for (const WebFolderNode& child : node.children)
        seed = combine(seed, qHash(child, 0));
    return seed;
}

SharedDriveArea::SharedDriveArea(RecordContext& context, Options options, QObject* parent)
    : QObject(parent)
    , m_context(context)
    , m_options(std::move(options))
    , m_selectedFolderId(defaultFolderId)
{
}

const QList<WebFolderNode>& SharedDriveArea::folderTree()
{
    static const QList<WebFolderNode> tree = [] {
        const QString icon = u"folder.fill"_s;
        const WebFolderNode projects{
            u"projects"_s,
            u"프로젝트"_s,
            icon,
            {{u"tavik-app"_s, u"tavik-app"_s, icon, {}}, {u"archive"_s, u"Archive"_s, icon, {}}}};
        return QList<WebFolderNode>{
            {u"root"_s,
             u"내 파일"_s,
             icon,
             {projects, {u"meetings"_s, u"회의 자료"_s, icon, {}}, {u"reports"_s, u"보고서"_s, icon, {}}}}};
    }();
    return tree;
}

std::optional<WebFolderNode> SharedDriveArea::findNode(const QList<WebFolderNode>& nodes, const QString& id)
{
    for (const WebFolderNode& node : nodes) {
        if (node.id == id)
            return node;
        if (auto found = findNode(node.children, id))
            return found;
    }
    return std::nullopt;
}

void SharedDriveArea::setSelectedFolderId(const QString& id)
{
    if (id == m_selectedFolderId)
        return;
    m_selectedFolderId = id;
    Q_EMIT selectedFolderChanged();
}

QString SharedDriveArea::selectedFolderName() const
{
    if (auto node = findNode(folderTree(), m_selectedFolderId))
        return node->name;
    return defaultFolderId;
}

void SharedDriveArea::setMessage(const QString& text)
{
    m_message = text;
    m_error.reset();
    Q_EMIT statusChanged();
}

void SharedDriveArea::setError(const QString& text)
{
    m_error = text;
    m_message.reset();
    Q_EMIT statusChanged();
}

bool SharedDriveArea::isSignedIn() const
{
    if (CommunityIdentity::isLocalMode())
        return false;
    return m_options.isAuthenticated ? m_options.isAuthenticated() : ZadeAuthSession::shared().isAuthenticated();
}

namespace {

qint64 sizeOf(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() ? info.size() : 0;
}

} // namespace

QString SharedDriveArea::friendlyKoreanError(const HttpFailure& failure)
{
    const std::optional<HttpFailure::Status> status = failure.httpStatus();
    if (!status)
        return failure.description();
    switch (status->code) {
    case 400: return u"파일 형식 또는 내용이 올바르지 않습니다"_s;
    case 413: return u"파일 크기가 서버 한도를 초과했습니다"_s;
    case 415: return u"서버에서 지원하지 않는 파일 형식입니다"_s;
    case 401:
    case 403: return u"인증이 필요합니다. 다시 로그인해 주세요"_s;
    default: return u"서버 오류 (HTTP "_s + QString::number(status->code) + u')';
    }
}

void SharedDriveArea::handlePickerResult(const QList<QUrl>& urls)
{
    for (const QUrl& url : urls) {
        if (url.isLocalFile())
            uploadFile(url.toLocalFile());
    }
}

void SharedDriveArea::handlePickerFailure(const QString& description)
{
    setError(description);
}

void SharedDriveArea::handleDrop(const QList<QUrl>& urls)
{
    handlePickerResult(urls);
}

void SharedDriveArea::uploadFile(const QString& sourcePath)
{
    const bool signedIn = isSignedIn();
    if (signedIn) {
        if (!allowedExtensions.contains(QFileInfo(sourcePath).suffix().toLower())) {
            setError(u"지원하지 않는 파일 형식입니다. 지원 형식: pdf, png, jpg, jpeg, gif, docx, xlsx, pptx"_s);
            return;
        }
        if (sizeOf(sourcePath) > maxUploadBytes) {
            setError(u"파일 크기가 10MB를 초과합니다. 더 작은 파일을 선택해 주세요."_s);
            return;
        }
    }
    QString copy;
    try {
        copy = copyForUpload(sourcePath, m_selectedFolderId);
    } catch (const DescribedError& failure) {
        setError(failure.description());
        return;
    }
    const qint64 size = sizeOf(copy);
    const QString folderName = selectedFolderName();
    if (!signedIn) {
        insertLocalRecord(copy, sourcePath, size, folderName);
        return;
    }
    uploadRemote(copy, sourcePath, size, folderName);
}

bool SharedDriveArea::store(RecordContext& context, const std::shared_ptr<UploadedFileModel>& record, QString* error)
{
    context.insert(record);
    if (context.save(error))
        return true;
    context.remove(record);
    RecordFiles::remove(record->savedAbsolutePath());
    return false;
}

void SharedDriveArea::insertLocalRecord(const QString& destination, const QString& sourcePath, qint64 size,
                                        const QString& folderName)
{
    const QString name = QFileInfo(destination).fileName();
    const auto record =
        UploadedFileModel::make(uploadFolderId, name, destination, sourcePath, size, folderName, std::nullopt);
    QString why;
    if (store(m_context, record, &why))
        setMessage(name + u" 파일을 "_s + folderName + u"에 저장했습니다."_s);
    else
        setError(why);
}

QCoro::Task<void> SharedDriveArea::uploadRemote(QString copy, QString sourcePath, qint64 size, QString folderName)
{
    // A screen closed meanwhile takes its status texts along, but the
    // record is still written while the context lives, so no copy (nor a
    // server file) is left without one.
    const QPointer<SharedDriveArea> self(this);
    const QPointer<RecordContext> context(&m_context);
    ApiService& api = m_options.api ? *m_options.api : ApiService::shared();
    const QString name = QFileInfo(copy).fileName();
    std::optional<Api::UploadedFileDTO> answer;
    QString failure;
    try {
        answer = co_await api.uploadFile(QUrl::fromLocalFile(copy), std::nullopt);
    } catch (const HttpFailure& error) {
        failure = friendlyKoreanError(error);
    }
    if (!context)
        co_return;
    const auto record = answer
        ? UploadedFileModel::make(uploadFolderId, name, copy, sourcePath, size, answer->filePath,
                                  UuidText::format(answer->id))
        : UploadedFileModel::make(uploadFolderId, name, copy, sourcePath, size, folderName, std::nullopt);
    const bool stored = store(*context, record, nullptr);
    if (!self)
        co_return;
    if (answer && stored)
        setMessage(name + u" 파일을 Google Drive에 업로드했습니다."_s);
    else if (answer)
        setMessage(name + u" 파일을 Google Drive에 업로드했지만 로컬 목록에 저장하지 못했습니다."_s);
    else if (stored)
        setError(u"클라우드 업로드에 실패하여 로컬에만 저장했습니다. ("_s + failure + u')');
    else
        setError(u"업로드에 실패했습니다. 파일을 저장하지 못했습니다."_s);
    Q_EMIT operationFinished();
}
