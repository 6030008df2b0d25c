#include "support/BackendFixtures.h"
#include "support/FakeClock.h"
#include "support/FakeIdToken.h"
#include "support/StoreFixtures.h"
#include "support/TempHome.h"
#include "support/TestBackend.h"

#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Services/Api/ApiService.h"
#include "TavikApp/Services/Diagnostics/AppLogService.h"
#include "TavikApp/Services/Community/CommunityIdentity.h"
#include "TavikApp/State/SharedDrive/SharedDriveArea.h"
#include "TavikApp/Services/SignIn/ZadeAuthSession.h"
#include "TavikAppCore/Support/UuidText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>
#include <cstring>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

const QDateTime kNow(QDate(2026, 12, 15), QTime(9, 0), Qt::UTC);
const QString kSeconds = QString::number(kNow.toSecsSinceEpoch());

QString systemText(const QString& name, int errorNumber)
{
    return name + u": "_s + QString::fromLocal8Bit(std::strerror(errorNumber));
}

// A file of `size` bytes that takes no room on disk.
QString sparseFile(const QString& path, qint64 size)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(size))
        qFatal("cannot make %s", qPrintable(path));
    return path;
}

QString smallFile(const QString& path, const QByteArray& content = "content")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot make %s", qPrintable(path));
    return path;
}

QByteArray uploadAnswer(const QString& id)
{
    QJsonObject record = BackendFixtures::record(u"UploadedFileDTO"_s);
    record.insert(u"id"_s, id);
    return QJsonDocument(record).toJson(QJsonDocument::Compact);
}

} // namespace

class TestSharedDriveArea : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void folderTree();
    void localModeStoresAnyFile();
    void sameNameInOneSecond();
    void sameNameInTwoFolders();
    void onlyRegularFilesAreCopied_data();
    void onlyRegularFilesAreCopied();
    void signedInChecks_data();
    void signedInChecks();
    void uploadStoresTheBackendRecord();
    void uploadFailures_data();
    void uploadFailures();
    void failedInsertsUndoTheCopy_data();
    void failedInsertsUndoTheCopy();
    void download();
    void downloadName_data();
    void downloadName();
    void deletion_data();
    void deletion();
    void deletionWithoutBackend_data();
    void deletionWithoutBackend();
    void failedLocalDeletion();
    void workOutlivesTheScreen();

private:
    void signIn();
    std::shared_ptr<UploadedFileModel> onlyRecord();
    QString folder(const QString& id) const { return m_home->dataHome() + u"/tavik-app/shared-drive/"_s + id; }
    void addTrigger(const QString& event);

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<TestBackend> m_logIntake;
    std::unique_ptr<TestBackend> m_backend;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::unique_ptr<ApiService> m_api;
    std::unique_ptr<ZadeAuthSession> m_session;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<RecordStore> m_store;
    std::unique_ptr<RecordContext> m_context;
    std::unique_ptr<SharedDriveArea> m_area;
    QList<QUrl> m_opened;
    QString m_storePath;
};

void TestSharedDriveArea::initTestCase()
{
    m_logIntake = std::make_unique<TestBackend>();
    m_logIntake->setRefusing(true);
    qputenv("TAVIK_APP_API_BASE_URL", m_logIntake->baseUrl().toEncoded());
    m_backend = std::make_unique<TestBackend>();
    m_network = std::make_unique<QNetworkAccessManager>();
    m_api = std::make_unique<ApiService>(m_network.get(), m_backend->baseUrl(),
                                         ApiService::TokenSource{.apiKey = u"key"_s});
    QProcessEnvironment environment;
    environment.insert(u"TAVIK_APP_GOOGLE_ID_TOKEN"_s,
                       FakeIdToken::make(u"me@example.com"_s, QDateTime::currentDateTimeUtc().addDays(1)));
    m_session = std::make_unique<ZadeAuthSession>(ZadeAuthSession::Options{.environment = environment});
    QTRY_VERIFY(m_session->isRestored());
}

void TestSharedDriveArea::init()
{
    m_home = std::make_unique<TempHome>();
    m_clock = std::make_unique<FakeClock>(kNow);
    m_backend->clearRequests();
    m_backend->setDefaultAnswer({.status = 500});
    CommunityIdentity::startLocal();
    m_storePath = m_home->dataHome() + u"/tavik-app/default.store"_s;
    QDir().mkpath(QFileInfo(m_storePath).absolutePath());
    m_store = openStore(m_storePath);
    m_context = std::make_unique<RecordContext>(*m_store);
    m_opened.clear();
    m_area = std::make_unique<SharedDriveArea>(
        *m_context,
        SharedDriveArea::Options{.api = m_api.get(),
                                 .isAuthenticated = [this] { return m_session->isAuthenticated(); },
                                 .openUrl = [this](const QUrl& url) { m_opened.append(url); }});
}

void TestSharedDriveArea::cleanup()
{
    m_area.reset();
    m_context.reset();
    m_store.reset();
    m_clock.reset();
    m_home.reset();
}

void TestSharedDriveArea::cleanupTestCase()
{
    m_api.reset();
    QTRY_VERIFY(!AppLogService::Testing::busy());
}

void TestSharedDriveArea::signIn()
{
    CommunityIdentity::startGoogle(u"me@example.com"_s, u"Me"_s);
    QVERIFY(m_session->isAuthenticated());
}

std::shared_ptr<UploadedFileModel> TestSharedDriveArea::onlyRecord()
{
    const auto records = m_context->fetch<UploadedFileModel>();
    return records.size() == 1 ? records.first() : nullptr;
}

void TestSharedDriveArea::addTrigger(const QString& event)
{
    SqliteShell::query(m_storePath,
                       u"CREATE TRIGGER refuse BEFORE %1 ON UploadedFileModel "
                       "BEGIN SELECT RAISE(ABORT, 'refused by trigger'); END"_s.arg(event));
}

void TestSharedDriveArea::folderTree()
{
    const auto& tree = SharedDriveArea::folderTree();
    QCOMPARE(tree.size(), 1);
    QStringList order;
    std::function<void(const QList<WebFolderNode>&)> walk = [&](const QList<WebFolderNode>& nodes) {
        for (const auto& node : nodes) {
            order.append(node.id + u'=' + node.name);
            walk(node.children);
        }
    };
    walk(tree);
    QCOMPARE(order,
             QStringList({u"root=내 파일"_s, u"projects=프로젝트"_s, u"tavik-app=tavik-app"_s, u"archive=Archive"_s,
                          u"meetings=회의 자료"_s, u"reports=보고서"_s}));
    QCOMPARE(SharedDriveArea::findNode(tree, u"archive"_s)->name, u"Archive"_s);
    QVERIFY(!SharedDriveArea::findNode(tree, u"Archive"_s));

    QCOMPARE(m_area->selectedFolderName(), u"tavik-app"_s);
    m_area->setSelectedFolderId(u"nowhere"_s);
    QCOMPARE(m_area->selectedFolderName(), u"tavik-app"_s);
}

void TestSharedDriveArea::localModeStoresAnyFile()
{
    const QString source = sparseFile(m_home->path() + u"/in/x.exe"_s, 20 * 1024 * 1024);
    m_area->uploadFile(source);

    QCOMPARE(m_area->lastUploadMessage(), u"x.exe 파일을 tavik-app에 저장했습니다."_s);
    QVERIFY(!m_area->lastUploadError());
    const QString copy = folder(u"tavik-app"_s) + u"/x.exe"_s;
    QCOMPARE(QFileInfo(copy).size(), 20 * 1024 * 1024);
    QCOMPARE(QFileInfo(folder(u"tavik-app"_s)).permissions() & QFileDevice::ReadOther, QFileDevice::Permissions());
    struct stat info;
    QCOMPARE(::stat(QFile::encodeName(folder(u"tavik-app"_s)).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, 0700u);

    const auto record = onlyRecord();
    QVERIFY(record);
    QCOMPARE(record->folderId(), SharedDriveArea::uploadFolderId);
    QCOMPARE(record->fileName(), u"x.exe"_s);
    QCOMPARE(record->savedAbsolutePath(), copy);
    QCOMPARE(record->sourceAbsolutePath(), source);
    QCOMPARE(record->sizeBytes(), 20 * 1024 * 1024);
    QCOMPARE(record->note(), u"tavik-app"_s);
    QVERIFY(!record->remoteFileId());
    QCOMPARE(record->uploadedAt(), kNow);
    QCOMPARE(count(m_storePath, u"UploadedFileModel"_s), u"1"_s);
    QCOMPARE(m_backend->requestCount(), 0);
}

void TestSharedDriveArea::sameNameInOneSecond()
{
    const QString source = smallFile(m_home->path() + u"/in/a.pdf"_s);
    m_area->uploadFile(source);
    m_area->uploadFile(source);
    QCOMPARE(m_area->lastUploadMessage(), u"a-"_s + kSeconds + u".pdf 파일을 tavik-app에 저장했습니다."_s);
    m_area->uploadFile(source);

    QCOMPARE(m_area->lastUploadError(), systemText(u"a-"_s + kSeconds + u".pdf"_s, EEXIST));
    QVERIFY(!m_area->lastUploadMessage());
    QCOMPARE(QDir(folder(u"tavik-app"_s)).entryList(QDir::Files, QDir::Name),
             QStringList({u"a-"_s + kSeconds + u".pdf"_s, u"a.pdf"_s}));
    QCOMPARE(m_context->fetchCount(UploadedFileModel::description()), 2);
}

void TestSharedDriveArea::sameNameInTwoFolders()
{
    const QString source = smallFile(m_home->path() + u"/in/plan.pdf"_s);
    m_area->uploadFile(source);
    m_area->setSelectedFolderId(u"meetings"_s);
    m_area->uploadFile(source);

    QCOMPARE(m_area->lastUploadMessage(), u"plan.pdf 파일을 회의 자료에 저장했습니다."_s);
    QVERIFY(QFileInfo::exists(folder(u"tavik-app"_s) + u"/plan.pdf"_s));
    QVERIFY(QFileInfo::exists(folder(u"meetings"_s) + u"/plan.pdf"_s));
    const auto records = m_context->fetch<UploadedFileModel>();
    QCOMPARE(records.size(), 2);
    QCOMPARE(records.at(0)->folderId(), records.at(1)->folderId());
}

void TestSharedDriveArea::onlyRegularFilesAreCopied_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("named pipe") << u"fifo"_s;
    QTest::newRow("device") << u"device"_s;
    QTest::newRow("folder") << u"folder"_s;
}

void TestSharedDriveArea::onlyRegularFilesAreCopied()
{
    QFETCH(QString, kind);
    QString source = m_home->path() + u"/in/item"_s;
    QDir().mkpath(m_home->path() + u"/in"_s);
    int expected = EINVAL;
    if (kind == u"fifo"_s)
        QCOMPARE(::mkfifo(QFile::encodeName(source).constData(), 0600), 0);
    else if (kind == u"device"_s)
        source = u"/dev/zero"_s;
    else {
        QDir().mkpath(source);
        expected = EISDIR;
    }
    m_area->uploadFile(source);

    QCOMPARE(m_area->lastUploadError(), systemText(QFileInfo(source).fileName(), expected));
    QCOMPARE(m_context->fetchCount(UploadedFileModel::description()), 0);
    QCOMPARE(QDir(folder(u"tavik-app"_s)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void TestSharedDriveArea::signedInChecks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("refusal");
    const QString type = u"지원하지 않는 파일 형식입니다. 지원 형식: pdf, png, jpg, jpeg, gif, docx, xlsx, pptx"_s;
    const QString tooLarge = u"파일 크기가 10MB를 초과합니다. 더 작은 파일을 선택해 주세요."_s;
    QTest::newRow("upper-case extension") << u"Report.PDF"_s << qint64(10) << QString();
    QTest::newRow("no extension") << u"Makefile"_s << qint64(10) << type;
    QTest::newRow("not in the list") << u"x.exe"_s << qint64(10) << type;
    QTest::newRow("exactly the limit") << u"big.png"_s << qint64(10'485'760) << QString();
    QTest::newRow("one byte more") << u"big.png"_s << qint64(10'485'761) << tooLarge;
}

void TestSharedDriveArea::signedInChecks()
{
    QFETCH(QString, name);
    QFETCH(qint64, size);
    QFETCH(QString, refusal);
    signIn();
    m_backend->setDefaultAnswer({.body = uploadAnswer(QUuid::createUuid().toString(QUuid::WithoutBraces))});
    m_area->uploadFile(sparseFile(m_home->path() + u"/in/"_s + name, size));

    if (!refusal.isEmpty()) {
        QCOMPARE(m_area->lastUploadError(), refusal);
        QVERIFY(!QFileInfo::exists(folder(u"tavik-app"_s) + u'/' + name));
        QCOMPARE(m_backend->requestCount(), 0);
        return;
    }
    QTRY_VERIFY(m_area->lastUploadMessage().has_value());
    QCOMPARE(m_area->lastUploadMessage(), name + u" 파일을 Google Drive에 업로드했습니다."_s);
    QCOMPARE(QFileInfo(folder(u"tavik-app"_s) + u'/' + name).size(), size);
}

void TestSharedDriveArea::uploadStoresTheBackendRecord()
{
    signIn();
    const QString remoteId = u"7d8e9f0a-1b2c-4d3e-8f5a-6b7c8d9e0f1a"_s;
    m_backend->setDefaultAnswer({.body = uploadAnswer(remoteId)});
    const QString source = smallFile(m_home->path() + u"/in/보고서.pdf"_s, "%PDF-1.4");
    m_area->uploadFile(source);
    QVERIFY(!m_area->lastUploadMessage() && !m_area->lastUploadError());
    QTRY_VERIFY(m_area->lastUploadMessage().has_value());

    QCOMPARE(m_area->lastUploadMessage(), u"보고서.pdf 파일을 Google Drive에 업로드했습니다."_s);
    QCOMPARE(m_backend->requestCount(), 1);
    const TestBackend::Request request = m_backend->requests().first();
    QCOMPARE(request.method, "POST");
    QCOMPARE(request.path, u"/api/uploaded-files/upload"_s);
    QVERIFY(request.body.contains("Content-Disposition: form-data; name=\"File\"; filename=\""
                                  + u"보고서.pdf"_s.toUtf8() + "\"\r\nContent-Type: application/pdf\r\n\r\n%PDF-1.4"));
    const auto record = onlyRecord();
    QVERIFY(record);
    QCOMPARE(record->remoteFileId(), remoteId.toUpper());
    QCOMPARE(record->note(), u"files/2024/보고서.pdf"_s);
    QCOMPARE(record->savedAbsolutePath(), folder(u"tavik-app"_s) + u"/보고서.pdf"_s);
}

void TestSharedDriveArea::uploadFailures_data()
{
    QTest::addColumn<TestBackend::Answer>("answer");
    QTest::addColumn<QString>("reason");
    QTest::newRow("400") << TestBackend::Answer{.status = 400} << u"파일 형식 또는 내용이 올바르지 않습니다"_s;
    QTest::newRow("413") << TestBackend::Answer{.status = 413} << u"파일 크기가 서버 한도를 초과했습니다"_s;
    QTest::newRow("415") << TestBackend::Answer{.status = 415} << u"서버에서 지원하지 않는 파일 형식입니다"_s;
    QTest::newRow("401") << TestBackend::Answer{.status = 401} << u"인증이 필요합니다. 다시 로그인해 주세요"_s;
    QTest::newRow("403") << TestBackend::Answer{.status = 403} << u"인증이 필요합니다. 다시 로그인해 주세요"_s;
    QTest::newRow("500") << TestBackend::Answer{.status = 500} << u"서버 오류 (HTTP 500)"_s;
    QTest::newRow("dropped connection") << TestBackend::Answer{
        .drop = true} << Api::TransportError(u"uploadFile"_s, QNetworkReply::RemoteHostClosedError).description();
    QTest::newRow("empty answer") << TestBackend::Answer{.status = 200} << Api::ApiError::emptyResponse().description();
}

void TestSharedDriveArea::uploadFailures()
{
    QFETCH(TestBackend::Answer, answer);
    QFETCH(QString, reason);
    signIn();
    m_backend->setDefaultAnswer(answer);
    m_area->uploadFile(smallFile(m_home->path() + u"/in/a.pdf"_s));
    QTRY_VERIFY(m_area->lastUploadError().has_value());

    QCOMPARE(m_area->lastUploadError(), u"클라우드 업로드에 실패하여 로컬에만 저장했습니다. ("_s + reason + u')');
    const auto record = onlyRecord();
    QVERIFY(record);
    QVERIFY(!record->remoteFileId());
    QCOMPARE(record->note(), u"tavik-app"_s);
    QVERIFY(QFileInfo::exists(record->savedAbsolutePath()));
}

void TestSharedDriveArea::failedInsertsUndoTheCopy_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<TestBackend::Answer>("answer");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("error");
    QTest::newRow("local") << false << TestBackend::Answer{} << QString() << u"refused by trigger"_s;
    QTest::newRow("uploaded") << true
                              << TestBackend::Answer{.body = uploadAnswer(
                                                         QUuid::createUuid().toString(QUuid::WithoutBraces))}
                              << u"a.pdf 파일을 Google Drive에 업로드했지만 로컬 목록에 저장하지 못했습니다."_s
                              << QString();
    QTest::newRow("upload failed") << true << TestBackend::Answer{.status = 500} << QString()
                                   << u"업로드에 실패했습니다. 파일을 저장하지 못했습니다."_s;
}

void TestSharedDriveArea::failedInsertsUndoTheCopy()
{
    QFETCH(bool, signedIn);
    QFETCH(TestBackend::Answer, answer);
    QFETCH(QString, message);
    QFETCH(QString, error);
    if (signedIn)
        signIn();
    m_backend->setDefaultAnswer(answer);
    addTrigger(u"INSERT"_s);
    m_area->uploadFile(smallFile(m_home->path() + u"/in/a.pdf"_s));
    QTRY_VERIFY(m_area->lastUploadMessage() || m_area->lastUploadError());

    QCOMPARE(m_area->lastUploadMessage().value_or(QString()), message);
    QVERIFY(m_area->lastUploadError().value_or(QString()).contains(error));
    QVERIFY(!QFileInfo::exists(folder(u"tavik-app"_s) + u"/a.pdf"_s));
    QCOMPARE(m_context->fetchCount(UploadedFileModel::description()), 0);
    QVERIFY(!m_context->hasChanges());
}

void TestSharedDriveArea::download()
{
    m_area->uploadFile(smallFile(m_home->path() + u"/in/a.pdf"_s, "pdf bytes"));
    const auto record = onlyRecord();
    QVERIFY(record);
    const QString downloads = m_home->path() + u"/Downloads"_s;
    QDir().mkpath(downloads);
    smallFile(downloads + u"/a.pdf"_s, "older");

    m_area->download(record);
    QCOMPARE(m_area->lastUploadMessage(), u"a-"_s + kSeconds + u".pdf 파일을 다운로드 폴더에 저장했습니다."_s);
    QFile copy(downloads + u"/a-"_s + kSeconds + u".pdf"_s);
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), "pdf bytes");
    // No file manager on this bus: the folder is opened instead.
    QTRY_COMPARE(m_opened, QList<QUrl>({QUrl::fromLocalFile(downloads)}));

    // The same second again: the suffixed name is taken too.
    m_area->download(record);
    QCOMPARE(m_area->lastUploadError(), u"다운로드 실패: "_s + systemText(u"a-"_s + kSeconds + u".pdf"_s, EEXIST));

    QFile::remove(record->savedAbsolutePath());
    m_area->download(record);
    QCOMPARE(m_area->lastUploadError(), u"다운로드할 원본 파일을 찾지 못했습니다."_s);
    QVERIFY(!m_area->lastUploadMessage());
}

void TestSharedDriveArea::downloadName_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("saved");
    QTest::newRow("plain") << u"Plan.pdf"_s << u"Plan.pdf"_s;
    QTest::newRow("path") << u"../../.config/autostart/x.desktop"_s << u"x.desktop"_s;
    QTest::newRow("empty") << QString() << u"a.pdf"_s;
    QTest::newRow("dot") << u"."_s << u"a.pdf"_s;
    QTest::newRow("dot dot") << u"sub/.."_s << u"a.pdf"_s;
}

void TestSharedDriveArea::downloadName()
{
    QFETCH(QString, fileName);
    QFETCH(QString, saved);
    m_area->uploadFile(smallFile(m_home->path() + u"/in/a.pdf"_s));
    const auto record = onlyRecord();
    QVERIFY(record);
    record->setFileName(fileName);
    const QString downloads = m_home->path() + u"/Downloads"_s;
    QDir().mkpath(downloads);

    m_area->download(record);
    QCOMPARE(m_area->lastUploadMessage(), saved + u" 파일을 다운로드 폴더에 저장했습니다."_s);
    QCOMPARE(QDir(downloads).entryList(QDir::Files), QStringList({saved}));
    QVERIFY(!QFileInfo::exists(m_home->path() + u"/.config/autostart/x.desktop"_s));
}

void TestSharedDriveArea::deletion_data()
{
    QTest::addColumn<TestBackend::Answer>("answer");
    QTest::addColumn<QString>("error");
    QTest::newRow("deleted") << TestBackend::Answer{.status = 204} << QString();
    QTest::newRow("already gone") << TestBackend::Answer{.status = 404} << QString();
    QTest::newRow("server error") << TestBackend::Answer{.status = 500}
                                  << u"파일 삭제에 실패했습니다. (서버 오류 (HTTP 500))"_s;
    QTest::newRow("signed out") << TestBackend::Answer{.status = 401}
                                << u"파일 삭제에 실패했습니다. (인증이 필요합니다. 다시 로그인해 주세요)"_s;
}

void TestSharedDriveArea::deletion()
{
    QFETCH(TestBackend::Answer, answer);
    QFETCH(QString, error);
    m_area->uploadFile(smallFile(m_home->path() + u"/in/a.pdf"_s));
    auto record = onlyRecord();
    QVERIFY(record);
    const QString remote = u"7d8e9f0a-1b2c-4d3e-8f5a-6b7c8d9e0f1a"_s;
    record->setRemoteFileId(remote);
    QVERIFY(m_context->save());
    m_backend->setDefaultAnswer(answer);

    QSignalSpy finished(m_area.get(), &SharedDriveArea::operationFinished);
    m_area->deleteUpload(record);
    QCOMPARE(m_area->lastUploadMessage(), u"a.pdf 파일을 tavik-app에 저장했습니다."_s);
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(m_backend->requestCount(), 1);
    QCOMPARE(m_backend->requests().first().method, "DELETE");
    QCOMPARE(m_backend->requests().first().path, u"/api/uploaded-files/"_s + remote.toUpper());
    if (error.isEmpty()) {
        QCOMPARE(m_area->lastUploadMessage(), u"a.pdf 파일을 삭제했습니다."_s);
        QCOMPARE(count(m_storePath, u"UploadedFileModel"_s), u"0"_s);
        QCOMPARE(m_context->fetchCount(UploadedFileModel::description()), 0);
        QVERIFY(!QFileInfo::exists(folder(u"tavik-app"_s) + u"/a.pdf"_s));
    } else {
        QCOMPARE(m_area->lastUploadError(), error);
        QCOMPARE(count(m_storePath, u"UploadedFileModel"_s), u"1"_s);
        QVERIFY(QFileInfo::exists(folder(u"tavik-app"_s) + u"/a.pdf"_s));
    }
}

void TestSharedDriveArea::deletionWithoutBackend_data()
{
    QTest::addColumn<std::optional<QString>>("remote");
    QTest::newRow("absent") << std::optional<QString>();
    QTest::newRow("empty") << std::optional<QString>(QString());
    QTest::newRow("not a UUID") << std::optional<QString>(u"files/2024/a.pdf"_s);
}

void TestSharedDriveArea::deletionWithoutBackend()
{
    QFETCH(std::optional<QString>, remote);
    m_area->uploadFile(smallFile(m_home->path() + u"/in/a.pdf"_s));
    auto record = onlyRecord();
    QVERIFY(record);
    record->setRemoteFileId(remote);
    QVERIFY(m_context->save());

    // Done at once: a deletion that asks the backend reports only after its answer.
    m_area->deleteUpload(record);
    QCOMPARE(m_area->lastUploadMessage(), u"a.pdf 파일을 삭제했습니다."_s);
    QCOMPARE(count(m_storePath, u"UploadedFileModel"_s), u"0"_s);
    QVERIFY(!QFileInfo::exists(folder(u"tavik-app"_s) + u"/a.pdf"_s));
    QCOMPARE(m_backend->requestCount(), 0);
}

void TestSharedDriveArea::failedLocalDeletion()
{
    m_area->uploadFile(smallFile(m_home->path() + u"/in/a.pdf"_s));
    const auto record = onlyRecord();
    QVERIFY(record);
    addTrigger(u"DELETE"_s);

    m_area->deleteUpload(record);
    QVERIFY(m_area->lastUploadError().value_or(QString()).startsWith(u"파일 삭제에 실패했습니다. ("_s));
    QVERIFY(m_area->lastUploadError()->contains(u"refused by trigger"_s));
    QVERIFY(QFileInfo::exists(folder(u"tavik-app"_s) + u"/a.pdf"_s));
    QCOMPARE(m_context->fetchCount(UploadedFileModel::description()), 1);
    QVERIFY(!m_context->hasChanges());

    // A record whose copy cannot be removed: the record goes, the failure shows.
    SqliteShell::query(m_storePath, u"DROP TRIGGER refuse"_s);
    QVERIFY(QFile::remove(record->savedAbsolutePath()));
    QDir().mkpath(record->savedAbsolutePath());
    m_area->deleteUpload(record);
    QVERIFY(m_area->lastUploadError().value_or(QString()).startsWith(u"파일 삭제에 실패했습니다. ("_s));
    QCOMPARE(m_context->fetchCount(UploadedFileModel::description()), 0);
}

void TestSharedDriveArea::workOutlivesTheScreen()
{
    signIn();
    const QString remote = u"7D8E9F0A-1B2C-4D3E-8F5A-6B7C8D9E0F1A"_s;
    m_backend->setDefaultAnswer({.body = uploadAnswer(remote), .delayMs = 200});
    m_area->uploadFile(smallFile(m_home->path() + u"/in/a.pdf"_s));
    m_area.reset();
    QTRY_COMPARE(count(m_storePath, u"UploadedFileModel"_s), u"1"_s);
    const auto record = onlyRecord();
    QVERIFY(record);
    QCOMPARE(record->remoteFileId(), remote);

    m_area = std::make_unique<SharedDriveArea>(*m_context, SharedDriveArea::Options{.api = m_api.get()});
    m_backend->setDefaultAnswer({.status = 204, .delayMs = 200});
    m_area->deleteUpload(record);
    m_area.reset();
    QTRY_COMPARE(count(m_storePath, u"UploadedFileModel"_s), u"0"_s);
    QTRY_VERIFY(!QFileInfo::exists(folder(u"tavik-app"_s) + u"/a.pdf"_s));
}

QTEST_GUILESS_MAIN(TestSharedDriveArea)
#include "test_shared_drive_area.moc"
