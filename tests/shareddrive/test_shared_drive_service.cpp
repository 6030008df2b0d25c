#include "support/FakeClock.h"
#include "support/TempHome.h"

#include "TavikApp/Models/SharedFolderModel.h"
#include "TavikApp/Services/SharedDrive/SharedDriveService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <dirent.h>

using namespace Qt::StringLiterals;

namespace {

const QDateTime kNow(QDate(2026, 12, 15), QTime(9, 0), Qt::UTC);
const QString T = QString::number(kNow.toSecsSinceEpoch());

void makeFile(const QString& path, const QByteArray& content = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// The names of a folder in the order the system lists them.
QStringList listingOrder(const QString& path)
{
    QStringList names;
    if (DIR* dir = ::opendir(QFile::encodeName(path).constData())) {
        while (const dirent* entry = ::readdir(dir))
            names.append(QFile::decodeName(entry->d_name));
        ::closedir(dir);
    }
    return names;
}

} // namespace

class TestSharedDriveService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void mountRoots_data();
    void mountRoots();
    void copyIntoFolder_data();
    void copyIntoFolder();
    void copiesFoldersWithLinks();

private:
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<FakeClock> m_clock;
};

void TestSharedDriveService::init()
{
    m_home = std::make_unique<TempHome>();
    m_clock = std::make_unique<FakeClock>(kNow);
}

void TestSharedDriveService::cleanup()
{
    m_clock.reset();
    m_home.reset();
}

void TestSharedDriveService::mountRoots_data()
{
    QTest::addColumn<QStringList>("entries"); // under ~/Library/CloudStorage
    QTest::addColumn<QString>("older");       // "", "folder" or "file" at ~/Google Drive
    QTest::newRow("nothing") << QStringList() << QString();
    QTest::newRow("two entries and the older folder")
        << QStringList({u"GoogleDrive-b@example.com"_s, u"OneDrive-x"_s, u"googledrive-x"_s,
                        u"GoogleDrive-a@example.com"_s, u"Dropbox"_s})
        << u"folder"_s;
    QTest::newRow("a file counts too") << QStringList({u"GoogleDrive-file"_s}) << u"file"_s;
}

void TestSharedDriveService::mountRoots()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, older);
    const QString cloud = m_home->path() + u"/Library/CloudStorage"_s;
    for (const QString& entry : entries) {
        if (entry.endsWith(u"file"_s))
            makeFile(cloud + u'/' + entry);
        else
            QVERIFY(QDir().mkpath(cloud + u'/' + entry));
    }
    const QString olderPath = m_home->path() + u"/Google Drive"_s;
    if (older == u"folder"_s)
        QVERIFY(QDir().mkpath(olderPath));
    else if (older == u"file"_s)
        makeFile(olderPath);

    QList<QUrl> expected;
    for (const QString& name : listingOrder(cloud)) {
        if (name.startsWith(u"GoogleDrive-"_s))
            expected.append(QUrl::fromLocalFile(cloud + u'/' + name));
    }
    if (!older.isEmpty())
        expected.append(QUrl::fromLocalFile(olderPath));
    QCOMPARE(SharedDriveService::candidateMountRoots(), expected);
    QCOMPARE(SharedDriveService::isDriveForDesktopAvailable(), !expected.isEmpty());
}

void TestSharedDriveService::copyIntoFolder_data()
{
    QTest::addColumn<std::optional<QString>>("localPath"); // "~" stands for the home folder
    QTest::addColumn<QString>("source");                   // a name under ~/in, or "missing"
    QTest::addColumn<QStringList>("existing");             // names already in ~/Drive
    QTest::addColumn<QString>("result");                   // the copy's name, or the error text

    const QString notConfigured =
        u"공유 폴더의 로컬 경로가 설정되지 않았습니다. 설정에서 Drive for Desktop 동기화 폴더 경로를 지정해주세요."_s;
    auto missing = [](const QString& path) {
        return u"동기화 폴더가 존재하지 않습니다: "_s + path
            + u". Drive for Desktop이 실행 중이고 폴더가 \"오프라인에서 사용 가능\" 상태인지 확인해주세요."_s;
    };
    QTest::newRow("no local path") << std::optional<QString>() << u"missing"_s << QStringList() << notConfigured;
    QTest::newRow("spaces and tabs only")
        << std::optional<QString>(u" \t\u3000 "_s) << u"missing"_s << QStringList() << notConfigured;
    QTest::newRow("spaces around are stripped")
        << std::optional<QString>(u"  ~/Nowhere\t"_s) << u"report.pdf"_s << QStringList() << missing(u"~/Nowhere"_s);
    QTest::newRow("a file as local path") << std::optional<QString>(u"~/in/report.pdf"_s) << u"report.pdf"_s
                                          << QStringList() << missing(u"~/in/report.pdf"_s);
    QTest::newRow("source missing") << std::optional<QString>(u" ~/Drive "_s) << u"missing"_s << QStringList()
                                    << u"업로드할 파일을 찾을 수 없습니다: ~/in/missing"_s;
    QTest::newRow("free name") << std::optional<QString>(u"~/Drive"_s) << u"report.pdf"_s << QStringList()
                               << u"report.pdf"_s;
    QTest::newRow("taken name") << std::optional<QString>(u"~/Drive"_s) << u"report.pdf"_s
                                << QStringList({u"report.pdf"_s}) << u"report-"_s + T + u".pdf"_s;
    QTest::newRow("no extension") << std::optional<QString>(u"~/Drive"_s) << u"Makefile"_s
                                  << QStringList({u"Makefile"_s}) << u"Makefile-"_s + T;
    QTest::newRow("two extensions") << std::optional<QString>(u"~/Drive"_s) << u"archive.tar.gz"_s
                                    << QStringList({u"archive.tar.gz"_s}) << u"archive.tar-"_s + T + u".gz"_s;
    QTest::newRow("third copy in the same second")
        << std::optional<QString>(u"~/Drive"_s) << u"report.pdf"_s
        << QStringList({u"report.pdf"_s, u"report-"_s + T + u".pdf"_s})
        << u"파일 복사 실패: report-"_s + T + u".pdf: "_s + QString::fromLocal8Bit(std::strerror(EEXIST));
}

void TestSharedDriveService::copyIntoFolder()
{
    QFETCH(std::optional<QString>, localPath);
    QFETCH(QString, source);
    QFETCH(QStringList, existing);
    QFETCH(QString, result);
    const QString home = m_home->path();
    auto expand = [&](QString text) { return text.replace(u'~', home); };
    const QString sourcePath = home + u"/in/"_s + source;
    if (source != u"missing"_s)
        makeFile(sourcePath, "new");
    QVERIFY(QDir().mkpath(home + u"/Drive"_s));
    for (const QString& name : existing)
        makeFile(home + u"/Drive/"_s + name, "old");

    auto folder = SharedFolderModel::make(u"Team"_s, u"https://drive.google.com/drive/folders/abc"_s,
                                          localPath ? std::optional<QString>(expand(*localPath)) : std::nullopt);
    try {
        const QUrl copy = SharedDriveService::copyIntoFolder(QUrl::fromLocalFile(sourcePath), *folder);
        QCOMPARE(copy, QUrl::fromLocalFile(home + u"/Drive/"_s + result));
        QFile file(copy.toLocalFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), "new");
    } catch (const SharedDriveService::UploadError& error) {
        QCOMPARE(error.description(), expand(result));
        for (const QString& name : existing) {
            QFile file(home + u"/Drive/"_s + name);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), "old");
        }
    }
}

void TestSharedDriveService::copiesFoldersWithLinks()
{
    const QString home = m_home->path();
    makeFile(home + u"/in/project/notes.txt"_s, "notes");
    makeFile(home + u"/in/project/sub/.hidden"_s, "hidden");
    QVERIFY(QFile::link(u"notes.txt"_s, home + u"/in/project/latest"_s));
    QVERIFY(QDir().mkpath(home + u"/Drive"_s));
    auto folder =
        SharedFolderModel::make(u"Team"_s, u"https://drive.google.com/drive/folders/abc"_s, home + u"/Drive"_s);

    const QUrl copy = SharedDriveService::copyIntoFolder(QUrl::fromLocalFile(home + u"/in/project"_s), *folder);
    const QString root = copy.toLocalFile();
    QCOMPARE(root, home + u"/Drive/project"_s);
    QVERIFY(QFileInfo(root + u"/sub/.hidden"_s).isFile());
    QCOMPARE(QFileInfo(root + u"/latest"_s).symLinkTarget(), root + u"/notes.txt"_s);
    QCOMPARE(QFile::symLinkTarget(root + u"/latest"_s), root + u"/notes.txt"_s);
    QVERIFY(QFileInfo(root + u"/latest"_s).isSymLink());
}

QTEST_GUILESS_MAIN(TestSharedDriveService)
#include "test_shared_drive_service.moc"
