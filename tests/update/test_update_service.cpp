#include "support/FileSizeLimit.h"
#include "support/RunTask.h"
#include "support/TempHome.h"
#include "support/TlsUpdateServer.h"

#include "TavikApp/Services/Diagnostics/AppLogService.h"
#include "TavikApp/Utils/SecurityPolicy.h"
#include "TavikApp/Services/Update/UpdateCache.h"
#include "TavikApp/Services/Update/UpdatePreferences.h"
#include "TavikApp/Services/Update/UpdateService.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

struct Record
{
    QString category;
    QString message;
    QString detail;
};

QList<Record> records(const QString& source)
{
    QList<Record> out;
    for (const QJsonObject& entry : AppLogService::Testing::pendingEntries()) {
        if (entry.value("source").toString() == source)
            out.append({entry.value("category").toString(), entry.value("message").toString(),
                        entry.value("detail").toString()});
    }
    return out;
}

QByteArray manifest(const QString& version, const QUrl& package, const QByteArray& digest)
{
    return QJsonDocument(
               QJsonObject{{"version", version}, {"url", package.toString()}, {"sha256", QString::fromLatin1(digest)}})
        .toJson(QJsonDocument::Compact);
}

// How an entry of the update cache meets what is not the cache's.
enum class Foreign {
    linkedCache,  // the cache folder is a link to a folder of the user's
    othersCache,  // the cache folder is another user's
    swappedEntry, // an entry becomes a link while its state is read
    linkInEntry,  // an old entry holds a link out of the cache
};

const QByteArray oldState = R"({"version":"0.1.0","offered":true})";

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

QStringList filesUnder(const QString& folder)
{
    QStringList out;
    QDirIterator walk(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (walk.hasNext())
        out.append(walk.next());
    out.sort();
    return out;
}

// A process racing the clean-up: it feeds an entry's state (a FIFO) slowly,
// as a large file on a slow disk would come, and before the state ends
// puts a link to `target` where the entry was. Its pid.
pid_t swapWhileRead(const QByteArray& fifo, const QByteArray& entry, const QByteArray& aside, const QByteArray& target)
{
    const pid_t child = ::fork();
    if (child != 0)
        return child;
    // System calls only between fork and _exit.
    ::signal(SIGPIPE, SIG_IGN);
    const int fd = ::open(fifo.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        ::_exit(10);
    (void)!::write(fd, oldState.constData(), size_t(oldState.size()));
    if (::rename(entry.constData(), aside.constData()) != 0 || ::symlink(target.constData(), entry.constData()) != 0)
        ::_exit(11);
    ::close(fd);
    ::_exit(0);
}

} // namespace

Q_DECLARE_METATYPE(Foreign)

class TestUpdateService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void freshState();
    void preferences();
    void checkRequestHeaders();
    void checkOutcomes_data();
    void checkOutcomes();
    void checkWithoutNetwork();
    void foundOfferIsClearedWhenNoLongerFound();
    void redirectToAnotherPortIsNotFollowed();
    void progress_data();
    void progress();
    void oneInstallationAtATime();
    void announcedTooLargeIsRefused();
    void oneByteOverTheLimitIsRefused();
    void failuresRemoveTheFolder_data();
    void failuresRemoveTheFolder();
    void refusedAddressChangesNothing();
    void manualInstallation_data();
    void manualInstallation();
    void packageIsDownloadedOnce();
    void damagedKeptPackageIsFetchedAgain();
    void keptPackageGoesOnceInstalled();
    void entryStatePastAFileSizeLimitIsKept_data();
    void entryStatePastAFileSizeLimitIsKept();
    void cleanUpLeavesOutsideFilesAlone_data();
    void cleanUpLeavesOutsideFilesAlone();

private:
    UpdateService::Options options(const TlsUpdateServer& server) const;
    UpdateInfo packageInfo(const TlsUpdateServer& server, const QString& name, qint64 size) const;
    // What the service left in the temporary folder: nothing, but a running installer's.
    QStringList temporaryLeftovers() const;
    // The files kept in the update cache, "<digest>/<name>".
    QStringList kept() const;

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<QTemporaryDir> m_tmp;
};

void TestUpdateService::initTestCase()
{
    QVERIFY(TlsUpdateServer::trustTestAuthority());
    QCoreApplication::setApplicationVersion(u"1.0.0"_s);
}

void TestUpdateService::init()
{
    m_tmp.reset();
    m_home.reset();
    m_home = std::make_unique<TempHome>();
    m_tmp = std::make_unique<QTemporaryDir>();
    qputenv("TMPDIR", QFile::encodeName(m_tmp->path()));
    QCoreApplication::setApplicationVersion(u"1.0.0"_s);
    AppLogService::Testing::clear();
}

UpdateService::Options TestUpdateService::options(const TlsUpdateServer& server) const
{
    UpdateService::Options o;
    o.host = u"localhost"_s;
    o.port = server.port();
    o.locateInstallation = [] { return std::nullopt; };
    o.openFile = [](const QString&) { return true; };
    o.revealFile = [](const QString&) { return false; };
    return o;
}

UpdateInfo TestUpdateService::packageInfo(const TlsUpdateServer& server, const QString& name, qint64 size) const
{
    return UpdateInfo{u"2.0.0"_s,
                      server.url(u'/' + name).toString(),
                      name,
                      {},
                      QString::fromLatin1(TlsUpdateServer::generatedSha256Hex(size)),
                      false,
                      std::nullopt};
}

QStringList TestUpdateService::temporaryLeftovers() const
{
    return QDir(m_tmp->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

QStringList TestUpdateService::kept() const
{
    const QString root = m_home->path() + u"/.cache/tavik-app/updates"_s;
    QStringList out;
    QDirIterator walk(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (walk.hasNext())
        out.append(QDir(root).relativeFilePath(walk.next()));
    out.sort();
    return out;
}

void TestUpdateService::freshState()
{
    UpdateService service;
    QVERIFY(!service.availableUpdate());
    QVERIFY(!service.isChecking());
    QVERIFY(!service.isInstalling());
    QCOMPARE(service.downloadProgress(), 0);
    QVERIFY(!service.statusMessage());
    QVERIFY(!service.lastCheckedAt());
    QVERIFY(!service.lastCheckFailure());
    QCOMPARE(service.manifestURL(), QUrl(u"https://tavik-app.com/version-linux.json"_s));
}

void TestUpdateService::preferences()
{
    QVERIFY(UpdatePreferences::autoInstallUpdates());
    UpdatePreferences::setAutoInstallUpdates(false);
    QVERIFY(!UpdatePreferences::autoInstallUpdates());
}

void TestUpdateService::checkRequestHeaders()
{
    TlsUpdateServer server;
    server.setAnswer(u"/version-linux.json"_s, {.body = "{}"});
    UpdateService service(options(server));
    QVERIFY(RunTask::run(service.checkForUpdate()).finished);
    const auto requests = server.requests(u"/version-linux.json"_s);
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].method, "GET");
    QCOMPARE(requests[0].header("Accept"), "application/json");
    QCOMPARE(requests[0].header("User-Agent"), "tavik-app/1.0.0");
    QVERIFY(!requests[0].hasHeader("Authorization"));
    QVERIFY(!requests[0].hasHeader("X-User-Email"));
}

void TestUpdateService::checkOutcomes_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("found");
    QTest::addColumn<bool>("offerCleared");
    QTest::addColumn<QString>("failure"); // why the check got no usable answer; empty: it got one
    const QByteArray digest(64, 'a');
    const QUrl pkg(u"https://localhost/p/tavik-app.zip"_s);
    const QString unreadable = u"업데이트 정보를 읽을 수 없습니다."_s;
    QTest::newRow("404") << 404 << QByteArray("gone") << u"ApiError"_s
                         << u"HTTP 404: Failed to fetch macOS OTA manifest."_s << false << false
                         << u"업데이트 서버가 오류(HTTP 404)로 답했습니다."_s;
    QTest::newRow("500") << 500 << QByteArray() << u"ApiError"_s << u"HTTP 500: Failed to fetch macOS OTA manifest."_s
                         << false << false << u"업데이트 서버가 오류(HTTP 500)로 답했습니다."_s;
    QTest::newRow("200, not JSON") << 200 << QByteArray("<html>") << u"Event"_s
                                   << u"No applicable macOS OTA update found."_s << false << true << unreadable;
    QTest::newRow("newer, from another host")
        << 200 << manifest(u"2.0"_s, QUrl(u"https://elsewhere.invalid/tavik-app.zip"_s), digest) << u"Event"_s
        << u"No applicable macOS OTA update found."_s << false << true << unreadable;
    QTest::newRow("running version") << 200 << manifest(u"1.0.0"_s, pkg, digest) << u"Event"_s
                                     << u"No applicable macOS OTA update found."_s << false << true << QString();
    QTest::newRow("newer") << 200 << manifest(u" v2.0 "_s, pkg, digest) << u"Event"_s
                           << u"macOS OTA update available."_s << true << false << QString();
}

void TestUpdateService::checkOutcomes()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, category);
    QFETCH(QString, message);
    QFETCH(bool, found);
    QFETCH(bool, offerCleared);
    QFETCH(QString, failure);
    TlsUpdateServer server;
    UpdateService service(options(server));
    // An earlier offer, to see what each outcome does to it.
    server.setAnswer(u"/version-linux.json"_s,
                     {.body = manifest(u"1.5"_s, server.url(u"/old.zip"_s), QByteArray(64, 'b'))});
    QVERIFY(RunTask::run(service.checkForUpdate()).value.value());
    AppLogService::Testing::clear();
    const auto earlier = service.availableUpdate();

    server.setAnswer(u"/version-linux.json"_s, {.status = status, .body = body});
    int changes = 0;
    connect(&service, &UpdateService::changed, this, [&] { ++changes; });
    const auto outcome = RunTask::run(service.checkForUpdate());
    QVERIFY(outcome.finished);
    const auto result = *outcome.value;
    QCOMPARE(result.has_value(), found);
    QVERIFY(!service.isChecking());
    QVERIFY(service.lastCheckedAt());
    QVERIFY(changes >= 3);
    QCOMPARE(service.lastCheckFailure().value_or(QString()), failure);

    const auto logged = records(u"UpdateService.Check"_s);
    QCOMPARE(logged.size(), 1);
    QCOMPARE(logged[0].category, category);
    QCOMPARE(logged[0].message, message);
    if (status != 200) {
        QCOMPARE(logged[0].detail, service.manifestURL().toString());
        QCOMPARE(service.availableUpdate(), earlier);
        QCOMPARE(service.statusMessage(), u"새 버전 1.5을(를) 사용할 수 있습니다."_s);
    } else if (found) {
        QCOMPARE(service.availableUpdate(), result);
        QCOMPARE(result->version, u"v2.0"_s);
        QCOMPARE(logged[0].detail, u"current=1.0.0; latest=v2.0; file=tavik-app.zip"_s);
        QCOMPARE(service.statusMessage(), u"새 버전 v2.0을(를) 사용할 수 있습니다."_s);
    } else {
        QCOMPARE(logged[0].detail, u"current=1.0.0"_s);
        QVERIFY(!service.availableUpdate());
        QCOMPARE(!service.statusMessage().has_value(), offerCleared);
    }
}

void TestUpdateService::checkWithoutNetwork()
{
    quint16 port = 0;
    {
        TlsUpdateServer closed;
        port = closed.port();
    }
    UpdateService::Options o;
    o.host = u"localhost"_s;
    o.port = port;
    UpdateService service(o);
    const auto outcome = RunTask::run(service.checkForUpdate());
    QVERIFY(outcome.finished);
    QVERIFY(!outcome.value->has_value());
    const auto logged = records(u"UpdateService.Check"_s);
    QCOMPARE(logged.size(), 1);
    QCOMPARE(logged[0].category, u"ClientError"_s);
    QCOMPARE(logged[0].message, u"macOS OTA check failed."_s);
    QVERIFY(!service.isChecking());
    QVERIFY(service.lastCheckedAt());
    QVERIFY(!service.availableUpdate());
    QVERIFY(!service.statusMessage());
    QCOMPARE(service.lastCheckFailure(), u"서버에 연결할 수 없습니다."_s);
}

void TestUpdateService::foundOfferIsClearedWhenNoLongerFound()
{
    TlsUpdateServer server;
    UpdateService service(options(server));
    server.setAnswer(u"/version-linux.json"_s,
                     {.body = manifest(u"2.0"_s, server.url(u"/a.zip"_s), QByteArray(64, 'c'))});
    QVERIFY(RunTask::run(service.checkForUpdate()).value.value());
    QVERIFY(service.statusMessage());
    // A message of the installation is not the check's to clear.
    server.setAnswer(u"/a.zip"_s, {.status = 404});
    QVERIFY(!RunTask::run(service.downloadAndInstall(*service.availableUpdate())).value.value());
    QCOMPARE(service.statusMessage(), u"다운로드에 실패했습니다."_s);
    server.setAnswer(u"/version-linux.json"_s, {.body = "{}"});
    QVERIFY(!RunTask::run(service.checkForUpdate()).value.value());
    QCOMPARE(service.statusMessage(), u"다운로드에 실패했습니다."_s);
    // A failed check is newer news than that message; the next message of an
    // installation is newer still.
    server.setAnswer(u"/version-linux.json"_s, {.status = 500});
    QVERIFY(!RunTask::run(service.checkForUpdate()).value.value());
    QVERIFY(service.lastCheckFailure());
    QVERIFY(!RunTask::run(service.downloadAndInstall(packageInfo(server, u"a.zip"_s, 10))).value.value());
    QCOMPARE(service.statusMessage(), u"다운로드에 실패했습니다."_s);
    QVERIFY(!service.lastCheckFailure());
}

void TestUpdateService::redirectToAnotherPortIsNotFollowed()
{
    TlsUpdateServer server;
    TlsUpdateServer other;
    other.setAnswer(u"/version-linux.json"_s,
                    {.body = manifest(u"2.0"_s, other.url(u"/a.zip"_s), QByteArray(64, 'c'))});
    server.setAnswer(u"/version-linux.json"_s,
                     {.status = 302, .headers = {{"Location", other.url(u"/version-linux.json"_s).toEncoded()}}});
    UpdateService service(options(server));
    const auto outcome = RunTask::run(service.checkForUpdate());
    QVERIFY(!outcome.value->has_value());
    QCOMPARE(other.requests().size(), 0);
    const auto logged = records(u"UpdateService.Check"_s);
    QCOMPARE(logged.size(), 1);
    QCOMPARE(logged[0].message, u"macOS OTA check failed."_s);

    // The download's redirect neither.
    server.setAnswer(u"/a.zip"_s, {.status = 302, .headers = {{"Location", other.url(u"/a.zip"_s).toEncoded()}}});
    other.setAnswer(u"/a.zip"_s, {.generatedBytes = 10});
    UpdateInfo info = packageInfo(server, u"a.zip"_s, 10);
    QVERIFY(!RunTask::run(service.downloadAndInstall(info)).value.value());
    QCOMPARE(other.requests().size(), 0);
}

void TestUpdateService::progress_data()
{
    QTest::addColumn<bool>("announce");
    QTest::addColumn<QList<int>>("reports");
    QTest::newRow("announced") << true << QList<int>{26, 52, 78, 100};
    QTest::newRow("unannounced") << false << QList<int>{100};
}

void TestUpdateService::progress()
{
    QFETCH(bool, announce);
    QFETCH(QList<int>, reports);
    TlsUpdateServer server;
    server.setAnswer(u"/tavik-app.dmg"_s, {.generatedBytes = 1'000'000, .announceLength = announce});
    UpdateService service(options(server));
    QList<int> seen;
    QList<int> published;
    connect(&service, &UpdateService::changed, this, [&] {
        if (published.isEmpty() || published.last() != service.downloadProgress())
            published.append(service.downloadProgress());
    });
    const auto outcome =
        RunTask::run(service.downloadAndInstall(packageInfo(server, u"tavik-app.dmg"_s, 1'000'000), [&](int p) {
            QCOMPARE(service.downloadProgress(), p);
            seen.append(p);
        }));
    QVERIFY(outcome.value.value());
    QCOMPARE(seen, reports);
    QCOMPARE(published, QList<int>{0} + reports);
    const auto requests = server.requests(u"/tavik-app.dmg"_s);
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].header("User-Agent"), "tavik-app/1.0.0");
    QCOMPARE(requests[0].header("Accept-Encoding"), "identity");
    QVERIFY(!requests[0].hasHeader("Authorization"));
    QCOMPARE(service.statusMessage(), u"다운로드를 완료했습니다. 설치 안내를 따라 진행하세요."_s);
    QVERIFY(!service.isInstalling());
    // The package stays in the cache for the user to install from.
    QVERIFY(temporaryLeftovers().isEmpty());
    const QString digest = QString::fromLatin1(TlsUpdateServer::generatedSha256Hex(1'000'000));
    QCOMPARE(kept(), (QStringList{digest + u"/package.json"_s, digest + u"/tavik-app.dmg"_s}));
    QFile package(m_home->path() + u"/.cache/tavik-app/updates/"_s + digest + u"/tavik-app.dmg"_s);
    QVERIFY(package.open(QIODevice::ReadOnly));
    QCOMPARE(package.readAll(), TlsUpdateServer::generatedBody(1'000'000));
}

void TestUpdateService::oneInstallationAtATime()
{
    TlsUpdateServer server;
    const qint64 size = 1'000'000;
    server.setAnswer(u"/tavik-app.dmg"_s, {.generatedBytes = size, .stallAt = 300'000});
    server.setAnswer(u"/other.dmg"_s, {.generatedBytes = size + 1});
    UpdateService service(options(server));
    const UpdateInfo info = packageInfo(server, u"tavik-app.dmg"_s, size);
    QList<int> first;
    QList<int> joined;
    const auto running = RunTask::start(service.install(info, [&](int p) { first.append(p); }));
    QTRY_COMPARE(first, QList<int>{26}); // then it stalls

    // Another package meanwhile: refused, and the running one keeps its state.
    UpdateInfo other = packageInfo(server, u"other.dmg"_s, size + 1);
    other.version = u"2.0.1"_s;
    const auto refused = RunTask::run(service.install(other));
    QCOMPARE(refused.value, UpdateService::InstallOutcome::failed);
    QVERIFY(server.requests(u"/other.dmg"_s).isEmpty());
    QVERIFY(service.isInstalling());
    QVERIFY(!service.statusMessage());

    // The same one: it waits for the running installation and hears the rest of it.
    const auto second = RunTask::start(service.install(info, [&](int p) { joined.append(p); }));
    QVERIFY(!second->finished);
    server.resume();
    QVERIFY(RunTask::wait(running));
    QVERIFY(RunTask::wait(second));
    QCOMPARE(running->value, UpdateService::InstallOutcome::packageOpened);
    QCOMPARE(second->value, UpdateService::InstallOutcome::packageOpened);
    QCOMPARE(server.requests(u"/tavik-app.dmg"_s).size(), 1);
    QCOMPARE(first, (QList<int>{26, 52, 78, 100}));
    QCOMPARE(joined, (QList<int>{52, 78, 100}));

    // Once it has ended, the next one runs.
    QCOMPARE(RunTask::run(service.install(other)).value, UpdateService::InstallOutcome::packageOpened);
    QCOMPARE(server.requests(u"/other.dmg"_s).size(), 1);
}

void TestUpdateService::announcedTooLargeIsRefused()
{
    TlsUpdateServer server;
    const qint64 size = SecurityPolicy::maxUpdateDownloadBytes + 1;
    server.setAnswer(u"/big.zip"_s, {.generatedBytes = size});
    UpdateService service(options(server));
    QVERIFY(!RunTask::run(service.downloadAndInstall(packageInfo(server, u"big.zip"_s, 1))).value.value());
    QCOMPARE(service.statusMessage(), u"다운로드 파일이 허용 크기를 초과했습니다."_s);
    const auto logged = records(u"UpdateService.Install"_s);
    QCOMPARE(logged.last().message, u"macOS OTA package exceeded maximum allowed size."_s);
    QCOMPARE(logged.last().detail, u"expectedContentLength=536870913"_s);
    QCOMPARE(service.downloadProgress(), 0);
    QVERIFY(temporaryLeftovers().isEmpty());
    QVERIFY(kept().isEmpty());
    // Given up at the head: far less than the body went out.
    QVERIFY2(server.bytesSent(u"/big.zip"_s) < 64 * 1024 * 1024,
             QByteArray::number(server.bytesSent(u"/big.zip"_s)).constData());
}

void TestUpdateService::oneByteOverTheLimitIsRefused()
{
    // The product's limit is 512 MiB; the count is the same with a small one
    // (bench_update_download moves the full size).
    TlsUpdateServer server;
    UpdateService::Options o = options(server);
    o.maxDownloadBytes = 3 * 1024 * 1024;
    const qint64 size = o.maxDownloadBytes + 1;
    server.setAnswer(u"/big.zip"_s, {.generatedBytes = size, .announceLength = false});
    UpdateService service(o);
    const auto outcome = RunTask::run(service.downloadAndInstall(packageInfo(server, u"big.zip"_s, 1)));
    QVERIFY(outcome.finished);
    QVERIFY(!*outcome.value);
    QCOMPARE(service.statusMessage(), u"다운로드 파일이 허용 크기를 초과했습니다."_s);
    const auto logged = records(u"UpdateService.Install"_s);
    QCOMPARE(logged.last().message, u"macOS OTA download exceeded maximum allowed size."_s);
    QCOMPARE(logged.last().detail, u"downloaded=3145729"_s);
    QVERIFY(temporaryLeftovers().isEmpty());
    QVERIFY(kept().isEmpty());
}

void TestUpdateService::failuresRemoveTheFolder_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("wrongDigest");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("statusText");
    QTest::newRow("wrong digest") << 200 << true << u"macOS OTA SHA256 verification failed."_s
                                  << u"무결성 검증에 실패하여 설치를 중단했습니다."_s;
    QTest::newRow("404") << 404 << false << u"HTTP 404: Failed to download macOS OTA package."_s
                         << u"다운로드에 실패했습니다."_s;
}

void TestUpdateService::failuresRemoveTheFolder()
{
    QFETCH(int, status);
    QFETCH(bool, wrongDigest);
    QFETCH(QString, message);
    QFETCH(QString, statusText);
    TlsUpdateServer server;
    server.setAnswer(u"/a.zip"_s, {.status = status, .generatedBytes = 300'000});
    UpdateService service(options(server));
    UpdateInfo info = packageInfo(server, u"a.zip"_s, wrongDigest ? 299'999 : 300'000);
    QVERIFY(!RunTask::run(service.downloadAndInstall(info)).value.value());
    QCOMPARE(service.statusMessage(), statusText);
    QCOMPARE(records(u"UpdateService.Install"_s).last().message, message);
    if (wrongDigest) {
        QCOMPARE(records(u"UpdateService.Install"_s).last().detail, u"version=2.0.0; file=a.zip"_s);
        QCOMPARE(service.downloadProgress(), 100);
    }
    QVERIFY(!service.isInstalling());
    QVERIFY(temporaryLeftovers().isEmpty());
    QVERIFY(kept().isEmpty());
}

void TestUpdateService::refusedAddressChangesNothing()
{
    TlsUpdateServer server;
    UpdateService service(options(server));
    UpdateInfo info = packageInfo(server, u"a.zip"_s, 1);
    info.downloadURL = u"https://example.com/a.zip"_s;
    int changes = 0;
    connect(&service, &UpdateService::changed, this, [&] {
        ++changes;
        QVERIFY(!service.isInstalling());
    });
    QVERIFY(!RunTask::run(service.downloadAndInstall(info)).value.value());
    QCOMPARE(service.statusMessage(), u"다운로드 주소가 신뢰할 수 없어 중단했습니다."_s);
    QCOMPARE(changes, 1);
    QCOMPARE(records(u"UpdateService.Install"_s).last().detail, u"https://example.com/a.zip"_s);
    QVERIFY(temporaryLeftovers().isEmpty());
    QVERIFY(kept().isEmpty());

    // A name that would leave the update folder.
    info = packageInfo(server, u"a.zip"_s, 1);
    info.fileName = u"../a.zip"_s;
    QVERIFY(!RunTask::run(service.downloadAndInstall(info)).value.value());

    // Without a digest nothing is fetched: it could not be checked.
    server.setAnswer(u"/a.zip"_s, {.generatedBytes = 1});
    info = packageInfo(server, u"a.zip"_s, 1);
    info.sha256.reset();
    QVERIFY(!RunTask::run(service.downloadAndInstall(info)).value.value());
    QCOMPARE(service.statusMessage(), u"무결성 검증에 실패하여 설치를 중단했습니다."_s);
    QCOMPARE(server.requests().size(), 0);
    QVERIFY(!service.isInstalling());
}

void TestUpdateService::manualInstallation_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<bool>("reveals");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QString>("statusText");
    QTest::newRow("zip without an installation")
        << u"a.ZIP"_s << true << false << true << u"true"_s
        << u"자동 교체 권한이 없어 설치 파일을 열었습니다. 안내에 따라 설치하세요."_s;
    QTest::newRow("dmg shown in the file manager") << u"a.dmg"_s << false << true << true << u"false"_s
                                                   << u"다운로드를 완료했습니다. 설치 안내를 따라 진행하세요."_s;
    QTest::newRow("nothing opened or shown")
        << u"a.dmg"_s << false << false << false << u"false"_s << u"업데이트 다운로드 중 오류가 발생했습니다."_s;
}

void TestUpdateService::manualInstallation()
{
    QFETCH(QString, name);
    QFETCH(bool, opens);
    QFETCH(bool, reveals);
    QFETCH(bool, result);
    QFETCH(QString, opened);
    QFETCH(QString, statusText);
    TlsUpdateServer server;
    server.setAnswer(u'/' + name, {.generatedBytes = 5000});
    UpdateService::Options o = options(server);
    QStringList asked;
    o.openFile = [&](const QString& path) {
        asked << u"open "_s + QFileInfo(path).fileName();
        return opens;
    };
    o.revealFile = [&](const QString& path) {
        asked << u"reveal "_s + QFileInfo(path).fileName();
        return reveals;
    };
    UpdateService service(o);
    QCOMPARE(RunTask::run(service.downloadAndInstall(packageInfo(server, name, 5000))).value.value(), result);
    QCOMPARE(asked.first(), u"open "_s + name);
    QCOMPARE(service.statusMessage(), statusText);
    const auto logged = records(u"UpdateService.Install"_s);
    const auto manual = std::find_if(logged.begin(), logged.end(), [](const Record& r) {
        return r.message == u"macOS OTA package opened for manual install."_s;
    });
    QVERIFY(manual != logged.end());
    QCOMPARE(manual->detail, u"version=2.0.0; opened="_s + opened + u"; file="_s + name);
    QVERIFY(temporaryLeftovers().isEmpty());
    // A verified package stays, shown or not, for the next attempt.
    QCOMPARE(kept().size(), 2);
    if (name.endsWith(u"ZIP"_s)) {
        QVERIFY(std::any_of(logged.begin(), logged.end(), [](const Record& r) {
            return r.message == u"macOS OTA self-replacement unavailable; falling back to manual install."_s;
        }));
    }
}

void TestUpdateService::packageIsDownloadedOnce()
{
    TlsUpdateServer server;
    server.setAnswer(u"/a.zip"_s, {.generatedBytes = 5000});
    const UpdateInfo info = packageInfo(server, u"a.zip"_s, 5000);
    QStringList opened;
    UpdateService::Options o = options(server);
    o.openFile = [&](const QString& path) {
        opened << path;
        return true;
    };
    QVERIFY(!UpdateService::wasOffered(info));
    {
        UpdateService first(o);
        QCOMPARE(RunTask::run(first.install(info)).value, UpdateService::InstallOutcome::packageOpened);
    }
    QVERIFY(UpdateService::wasOffered(info));
    // Another run: the kept package is checked and opened, nothing fetched.
    UpdateService second(o);
    QList<int> reports;
    QCOMPARE(RunTask::run(second.install(info, [&](int p) { reports << p; })).value,
             UpdateService::InstallOutcome::packageOpened);
    QCOMPARE(server.requests(u"/a.zip"_s).size(), 1);
    QCOMPARE(reports, QList<int>{100});
    QCOMPARE(opened.size(), 2);
    QCOMPARE(opened[1], opened[0]);
    QVERIFY(opened[0].startsWith(m_home->path() + u"/.cache/tavik-app/updates/"_s));
    const auto logged = records(u"UpdateService.Install"_s);
    QCOMPARE(std::count_if(logged.begin(), logged.end(),
                           [](const Record& r) {
                               return r.message == u"Reusing downloaded macOS OTA package."_s
                                   && r.detail == u"version=2.0.0; file=a.zip"_s;
                           }),
             1);
    QVERIFY(temporaryLeftovers().isEmpty());

    // Nothing shown counts as not offered.
    const UpdateInfo other = packageInfo(server, u"b.zip"_s, 6000);
    server.setAnswer(u"/b.zip"_s, {.generatedBytes = 6000});
    o.openFile = [](const QString&) { return false; };
    UpdateService third(o);
    QCOMPARE(RunTask::run(third.install(other)).value, UpdateService::InstallOutcome::failed);
    QVERIFY(!UpdateService::wasOffered(other));
}

void TestUpdateService::damagedKeptPackageIsFetchedAgain()
{
    TlsUpdateServer server;
    server.setAnswer(u"/a.dmg"_s, {.generatedBytes = 5000});
    const UpdateInfo info = packageInfo(server, u"a.dmg"_s, 5000);
    UpdateService service(options(server));
    QVERIFY(RunTask::run(service.downloadAndInstall(info)).value.value());
    const QString package = m_home->path() + u"/.cache/tavik-app/updates/"_s + *info.sha256 + u"/a.dmg"_s;
    {
        QFile file(package);
        QVERIFY(file.open(QIODevice::ReadWrite));
        file.write("x");
    }
    QVERIFY(RunTask::run(service.downloadAndInstall(info)).value.value());
    QCOMPARE(server.requests(u"/a.dmg"_s).size(), 2);
    QFile file(package);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), TlsUpdateServer::generatedBody(5000));
    QCOMPARE(kept().size(), 2);
}

void TestUpdateService::keptPackageGoesOnceInstalled()
{
    TlsUpdateServer server;
    server.setAnswer(u"/a.dmg"_s, {.generatedBytes = 5000});
    server.setAnswer(u"/b.dmg"_s, {.generatedBytes = 7000});
    UpdateInfo newer = packageInfo(server, u"b.dmg"_s, 7000);
    newer.version = u"2.1.0"_s;
    {
        UpdateService service(options(server));
        QVERIFY(RunTask::run(service.downloadAndInstall(packageInfo(server, u"a.dmg"_s, 5000))).value.value());
        // A later offer takes the place of the earlier one.
        QVERIFY(RunTask::run(service.downloadAndInstall(newer)).value.value());
        QCOMPARE(kept(), (QStringList{*newer.sha256 + u"/b.dmg"_s, *newer.sha256 + u"/package.json"_s}));
    }
    // Still older than the kept one: it stays.
    QCoreApplication::setApplicationVersion(u"2.0.0"_s);
    {
        UpdateService running;
    }
    QCOMPARE(kept().size(), 2);
    // A link in the cache to a folder that looks like an old entry: what it
    // names is not the cache's to empty.
    const QString elsewhere = m_home->path() + u"/elsewhere"_s;
    QVERIFY(QDir().mkpath(elsewhere));
    QFile state(elsewhere + u"/package.json"_s);
    QVERIFY(state.open(QIODevice::WriteOnly));
    state.write(R"({"version":"0.1.0","offered":true})");
    state.close();
    QVERIFY(QFile::link(elsewhere, m_home->path() + u"/.cache/tavik-app/updates/link"_s));
    // That version runs: it goes.
    QCoreApplication::setApplicationVersion(u"2.1.0"_s);
    {
        UpdateService running;
    }
    QCoreApplication::setApplicationVersion(u"1.0.0"_s);
    QVERIFY(kept().isEmpty());
    QVERIFY(QFileInfo::exists(elsewhere + u"/package.json"_s));
    QVERIFY(!UpdateService::wasOffered(newer));
}

void TestUpdateService::entryStatePastAFileSizeLimitIsKept_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("the entry taken for another version") << u"prepare"_s;
    QTest::newRow("the package offered") << u"offered"_s;
    QTest::newRow("a put-back told") << u"put-back"_s;
}

void TestUpdateService::entryStatePastAFileSizeLimitIsKept()
{
    QFETCH(QString, change);
    const UpdateInfo info{u"2.0.0"_s,  u"https://localhost/a.zip"_s, u"a.zip"_s, {}, QString(64, u'a'), false,
                          std::nullopt};
    const std::optional<UpdateCache::Entry> entry = UpdateCache::prepare(info);
    QVERIFY(entry);
    const QString state = entry->folder + u"/package.json"_s;
    const QString mark = UpdateCache::startFailureMark(*entry);
    if (change == u"put-back"_s)
        writeFile(mark, "3\n2.0.0\n");
    QFile file(state);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray old = file.readAll();
    file.close();
    QVERIFY(old.size() > 8);
    {
        FileSizeLimit limit(8);
        QVERIFY(limit.isSet());
        if (change == u"prepare"_s) {
            UpdateInfo next = info;
            next.version = u"2.0.1"_s;
            QString why;
            QVERIFY(!UpdateCache::prepare(next, &why));
            QCOMPARE(why, u"Could not write "_s + state + u": File too large"_s);
        } else if (change == u"offered"_s) {
            UpdateCache::markOffered(info);
        } else {
            const std::optional<UpdateCache::StartFailure> told = UpdateCache::takeStartFailure();
            QVERIFY(told);
            QCOMPARE(told->version, u"2.0.0"_s);
        }
    }
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), old);
    const QStringList left =
        change == u"put-back"_s ? QStringList{u"package.json"_s, u"start-failed"_s} : QStringList{u"package.json"_s};
    QCOMPARE(QDir(entry->folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), left);
    QVERIFY(!UpdateCache::isOffered(info));
    // A put-back whose state could not be written is told again.
    if (change == u"put-back"_s) {
        QCOMPARE(UpdateCache::takeStartFailure()->status, u"3"_s);
        QVERIFY(!QFileInfo::exists(mark));
        QVERIFY(UpdateCache::failedToStart(info));
    }
}

void TestUpdateService::cleanUpLeavesOutsideFilesAlone_data()
{
    QTest::addColumn<Foreign>("foreign");
    QTest::newRow("a link at the cache folder") << Foreign::linkedCache;
    QTest::newRow("another user's cache folder") << Foreign::othersCache;
    QTest::newRow("an entry swapped for a link") << Foreign::swappedEntry;
    QTest::newRow("a link inside an old entry") << Foreign::linkInEntry;
}

void TestUpdateService::cleanUpLeavesOutsideFilesAlone()
{
    QFETCH(Foreign, foreign);
    if (foreign == Foreign::othersCache && ::geteuid() != 0)
        QSKIP("needs root to give a folder to another user");
    // The user's own files outside the cache, each looking like an old entry.
    const QString outside = m_home->path() + u"/outside"_s;
    writeFile(outside + u"/package.json"_s, oldState);
    writeFile(outside + u"/thesis.odt"_s, "mine");
    writeFile(outside + u"/deep/photo.jpg"_s, "mine too");
    const QString cache = m_home->path() + u"/.cache/tavik-app"_s;
    const QString digest(64, u'a');
    const QString entry = (foreign == Foreign::linkedCache ? outside + u"/cache"_s : cache) + u"/updates/"_s + digest;
    writeFile(entry + u"/a.dmg"_s, "package");
    writeFile(entry + u"/package.json"_s, oldState);
    if (foreign == Foreign::linkedCache)
        QVERIFY(QDir().mkpath(QFileInfo(cache).path()) && QFile::link(outside + u"/cache"_s, cache));
    if (foreign == Foreign::othersCache) {
        // Open to that user, who could swap anything in it.
        for (const QString& path :
             {cache, cache + u"/updates"_s, entry, entry + u"/a.dmg"_s, entry + u"/package.json"_s}) {
            QVERIFY(::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0);
            QVERIFY(::chmod(QFile::encodeName(path).constData(), QFileInfo(path).isDir() ? 0777 : 0666) == 0);
        }
    }
    if (foreign == Foreign::linkInEntry)
        QVERIFY(QFile::link(outside, entry + u"/sub"_s));
    pid_t swapper = -1;
    if (foreign == Foreign::swappedEntry) {
        QVERIFY(QFile::remove(entry + u"/package.json"_s));
        QVERIFY(::mkfifo(QFile::encodeName(entry + u"/package.json"_s).constData(), 0600) == 0);
        swapper = swapWhileRead(QFile::encodeName(entry + u"/package.json"_s), QFile::encodeName(entry),
                                QFile::encodeName(cache + u"/updates/aside"_s), QFile::encodeName(outside));
        QVERIFY(swapper > 0);
    }
    const QStringList watched =
        filesUnder(outside) + (foreign == Foreign::othersCache ? filesUnder(cache) : QStringList());

    {
        UpdateService running; // cleans up at its start
    }
    if (swapper > 0) {
        // Let a swapper still waiting for a reader go on, then collect it.
        for (const QString& fifo : {entry + u"/package.json"_s, cache + u"/updates/aside/package.json"_s}) {
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                int status = 0;
                QCOMPARE(::waitpid(swapper, &status, 0), swapper);
                ::close(fd);
                swapper = -1;
                break;
            }
        }
        if (swapper > 0) { // it had its reader and ended
            int status = 0;
            QCOMPARE(::waitpid(swapper, &status, 0), swapper);
        }
    }
    for (const QString& path : watched)
        QVERIFY2(QFileInfo::exists(path), qPrintable(path + u" was removed"_s));
    if (foreign == Foreign::linkInEntry) // the entry itself is the cache's
        QVERIFY(!QFileInfo::exists(entry));
    if (foreign == Foreign::othersCache) {
        struct stat info = {};
        QVERIFY(::lstat(QFile::encodeName(cache).constData(), &info) == 0);
        QCOMPARE(info.st_uid, uid_t(65534));
        QCOMPARE(info.st_mode & 07777, mode_t(0777));
    }
}

QTEST_GUILESS_MAIN(TestUpdateService)
#include "test_update_service.moc"
