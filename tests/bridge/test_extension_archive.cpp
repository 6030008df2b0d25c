// The extension installer's fetching of the extension: the download, its
// archive's checks and unpacking, and a folder found without it.
#include "ExtensionInstallerFixture.h"

#include "TavikApp/Utils/UniqueFd.h"

#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

using namespace ExtensionInstallerFixture;

class TestExtensionArchive : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { refuseLogUploads(m_logBackend); }

    void downloadsTheArchive_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::newRow("files at the root") << QString();
        QTest::newRow("one chrome_extension folder") << u"chrome_extension/"_s;
    }
    void downloadsTheArchive()
    {
        QFETCH(QString, prefix);
        Fixture f;
        TestBackend server;
        server.enqueue("GET", u"/chrome_extension.zip"_s,
                       {.body = makeZip(extensionFiles(prefix)), .contentType = "application/zip"});
        // An old, damaged copy (no manifest) is replaced.
        QDir().mkpath(f.preferred());
        QNetworkAccessManager network;
        const auto outcome = RunTask::run(
            Install::ensureExtensionDirectory(&network, server.originUrl().resolved(QUrl(u"/chrome_extension.zip"_s))));
        QVERIFY(outcome.finished);
        QCOMPARE(server.requestCount(), 1);
        QVERIFY(QFileInfo(f.preferred() + u"/manifest.json"_s).isFile());
        QVERIFY(QFileInfo(f.preferred() + u"/js/background.js"_s).isFile());
        QVERIFY(!QFileInfo::exists(f.preferred() + u"/chrome_extension"_s));
        QCOMPARE(f.leftovers(), QStringList());
        QCOMPARE(QDir(f.support()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList({u"chrome_extension"_s}));
        QCOMPARE(LogLines::messages(u"ChromeExtensionInstallService"_s),
                 QStringList({u"ChromeExtensionInstallService ensured extension directory at "_s + f.preferred()}));
        QCOMPARE(Install::findExtensionDirectory(), f.preferred());

        // Found now: a second run fetches nothing.
        RunTask::run(Install::ensureExtensionDirectory(&network, server.originUrl()));
        QCOMPARE(server.requestCount(), 1);
    }

    // Another user who may write to $TMPDIR (no sticky bit) could swap the
    // work folder for a link to his own and have his extension installed:
    // nothing is made there, and what is installed is what was downloaded.
    void aSharedTemporaryFolderIsNotUsed()
    {
        Fixture f;
        QCOMPARE(::chmod(QFile::encodeName(f.tmp()).constData(), 0777), 0);
        const UniqueFd watch(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
        QVERIFY(watch.isOpen());
        QVERIFY(::inotify_add_watch(watch.get(), QFile::encodeName(f.tmp()).constData(), IN_CREATE | IN_MOVED_TO) >= 0);
        TestBackend server;
        const QList<ZipEntry> files = extensionFiles({});
        server.setDefaultAnswer({.body = makeZip(files), .contentType = "application/zip"});
        QNetworkAccessManager network;
        QVERIFY(RunTask::run(Install::ensureExtensionDirectory(&network, server.originUrl())).finished);
        QCOMPARE(readAll(f.preferred() + u"/manifest.json"_s), files.first().data);
        char events[4096];
        QCOMPARE(::read(watch.get(), events, sizeof events), ssize_t(-1));
        QCOMPARE(errno, EAGAIN);
        QCOMPARE(f.leftovers(), QStringList());
    }

    void notFoundWritesNothing()
    {
        Fixture f;
        TestBackend server;
        server.setDefaultAnswer({.status = 404, .body = "missing"});
        QNetworkAccessManager network;
        RunTask::run(Install::ensureExtensionDirectory(&network, server.originUrl().resolved(QUrl(u"/x.zip"_s))));
        QCOMPARE(server.requestCount(), 1);
        QVERIFY(!QFileInfo::exists(f.preferred()));
        QCOMPARE(f.leftovers(), QStringList());
        QCOMPARE(LogLines::messages(u"ChromeExtensionInstallService"_s), QStringList());
    }

    void refusesUnsafeArchives_data()
    {
        using Kind = ZipEntry::Kind;
        QTest::addColumn<QList<ZipEntry>>("extra");
        QTest::newRow("symbolic link") << QList<ZipEntry>{{u"js/link"_s, {}, Kind::symlink, u"/etc/passwd"_s}};
        QTest::newRow("parent step") << QList<ZipEntry>{{u"js/../../escaped.txt"_s, "x", Kind::file, {}}};
        QTest::newRow("absolute") << QList<ZipEntry>{{u"/tmp/escaped.txt"_s, "x", Kind::file, {}}};
        QTest::newRow("not a zip") << QList<ZipEntry>{};
    }
    void refusesUnsafeArchives()
    {
        QFETCH(QList<ZipEntry>, extra);
        Fixture f;
        TestBackend server;
        const QByteArray body =
            extra.isEmpty() ? QByteArray("not an archive at all") : makeZip(extensionFiles({}) + extra);
        server.setDefaultAnswer({.body = body, .contentType = "application/zip"});
        QNetworkAccessManager network;
        RunTask::run(Install::ensureExtensionDirectory(&network, server.originUrl()));
        QVERIFY(!QFileInfo::exists(f.preferred()));
        QCOMPARE(f.leftovers(), QStringList());
        QVERIFY(!QFileInfo::exists(f.path(u"escaped.txt"_s)));
        QVERIFY(!QFileInfo::exists(f.tmp() + u"/../escaped.txt"_s));
        QCOMPARE(
            LogLines::messages(u"ChromeExtensionInstallService"_s),
            QStringList(
                {u"ChromeExtensionInstallService ensureExtensionDirectory failed: chrome_extension 압축 해제 실패"_s}));
    }

    // Archives made by another writer than the fixtures' own.
    void unpacksFixtureArchives_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("manifest"); // empty: refused
        QTest::newRow("root") << u"root-layout.zip"_s << u"manifest.json"_s;
        QTest::newRow("nested") << u"nested-layout.zip"_s << u"chrome_extension/manifest.json"_s;
        QTest::newRow("parent step") << u"parent-step.zip"_s << QString();
        QTest::newRow("symbolic link") << u"symlink.zip"_s << QString();
    }
    void unpacksFixtureArchives()
    {
        QFETCH(QString, name);
        QFETCH(QString, manifest);
        Fixture f;
        const QString out = f.path(u"out/unpacked"_s);
        bool refused = false;
        try {
            Install::unzipArchive(QStringLiteral(TAVIK_TEST_DATA_DIR "/extension/") + name, out);
        } catch (const ChromeExtensionInstallServiceError& e) {
            QCOMPARE(e.message, u"chrome_extension 압축 해제 실패"_s);
            refused = true;
        }
        QCOMPARE(refused, manifest.isEmpty());
        if (!refused)
            QVERIFY(QFileInfo(out + u'/' + manifest).isFile());
        QCOMPARE(QDir(f.path(u"out"_s)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{u"unpacked"_s});
        QVERIFY(!QFileInfo::exists(out + u"/js/link"_s));
    }

    void refusesLargeArchivesAndOtherHosts()
    {
        Fixture f;
        TestBackend server;
        server.setDefaultAnswer(
            {.body = QByteArray(Install::maxArchiveBytes + 1, 'x'), .contentType = "application/zip"});
        QNetworkAccessManager network;
        RunTask::run(Install::ensureExtensionDirectory(&network, server.originUrl()));
        QVERIFY(!QFileInfo::exists(f.preferred()));
        QCOMPARE(f.leftovers(), QStringList());
        QCOMPARE(LogLines::messages(u"ChromeExtensionInstallService ensureExtensionDirectory failed: archive larger"_s)
                     .size(),
                 1);

        for (const QString& url :
             {u"https://example.com/chrome_extension.zip"_s, u"http://tavik-app.com/chrome_extension.zip"_s}) {
            RunTask::run(Install::ensureExtensionDirectory(&network, QUrl(url)));
            QVERIFY(!QFileInfo::exists(f.preferred()));
        }
        QCOMPARE(server.requestCount(), 1);
    }

    void aFolderFoundElsewhereStopsTheDownload()
    {
        Fixture f;
        TestBackend server;
        QNetworkAccessManager network;
        writeExtensionFolder(f.places.resourcesFolder + u"/chrome_extension"_s);
        QCOMPARE(Install::findExtensionDirectory(), f.places.resourcesFolder + u"/chrome_extension"_s);
        RunTask::run(Install::ensureExtensionDirectory(&network, server.originUrl()));
        QDir(f.places.resourcesFolder).removeRecursively();

        // In the working folder or above it: anyone's, never taken.
        writeExtensionFolder(f.path(u"work/deep/chrome_extension"_s));
        writeExtensionFolder(f.path(u"work/chrome_extension"_s));
        writeExtensionFolder(f.path(u"chrome_extension"_s));
        f.setPlaces(true);
        QCOMPARE(Install::findExtensionDirectory(), QString());
        // The checkout's own: only a developer build looks there.
        writeExtensionFolder(f.path(u"checkout/chrome_extension"_s));
        f.setPlaces(false);
        QCOMPARE(Install::findExtensionDirectory(), QString());
        f.setPlaces(true);
        QCOMPARE(Install::findExtensionDirectory(), f.path(u"checkout/chrome_extension"_s));
        RunTask::run(Install::ensureExtensionDirectory(&network, server.originUrl()));
        QCOMPARE(server.requestCount(), 0);
    }

private:
    TestBackend m_logBackend;
};

QTEST_GUILESS_MAIN(TestExtensionArchive)
#include "test_extension_archive.moc"
