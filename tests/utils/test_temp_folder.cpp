// A run's private folder goes where no other user can redirect its path,
// since other programs are given that path: in $TMPDIR only when nobody
// else can rename or replace a folder on the way there, else in the
// program's cache. Its removal goes through its descriptor, never through
// a link that took its place.
#include "support/TempHome.h"

#include "TavikApp/Utils/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

int modeOf(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

bool makeFolder(const QString& path, mode_t mode)
{
    return QDir().mkpath(path) && ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// Lays folders out below `root` and answers the $TMPDIR to use.
using Layout = std::function<QString(const QString& root)>;

// $TMPDIR is `name` below the root, made with `mode`.
Layout folderOfMode(const QString& name, mode_t mode)
{
    return [name, mode](const QString& root) {
        const QString folder = root + u'/' + name;
        return makeFolder(folder, mode) ? folder : QString();
    };
}

} // namespace

Q_DECLARE_METATYPE(Layout)

class TestTempFolder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void placement_data();
    void placement();
    void removalFollowsNoLink();
    void keptForALaterProcess();

private:
    std::unique_ptr<TempHome> m_home;
    QByteArray m_savedTmp;
};

void TestTempFolder::init()
{
    m_home = std::make_unique<TempHome>();
    m_savedTmp = qgetenv("TMPDIR");
}

void TestTempFolder::cleanup()
{
    if (m_savedTmp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", m_savedTmp);
    m_home.reset();
}

void TestTempFolder::placement_data()
{
    QTest::addColumn<Layout>("layout");
    QTest::addColumn<bool>("inTemporary"); // false: in the cache folder

    QTest::newRow("open to all, sticky") << folderOfMode(u"shared"_s, 01777) << true;
    QTest::newRow("the user's alone") << folderOfMode(u"own"_s, 0700) << true;
    QTest::newRow("open to all without the sticky bit") << folderOfMode(u"shared"_s, 0777) << false;
    QTest::newRow("the group may write") << folderOfMode(u"group"_s, 0770) << false;
    QTest::newRow("another user's") << Layout([](const QString& root) {
        const QString folder = root + u"/theirs"_s;
        if (!makeFolder(folder, 0755) || ::chown(QFile::encodeName(folder).constData(), 65534, 65534) != 0)
            return QString();
        return folder;
    }) << false;
    QTest::newRow("inside one open to all") << Layout([](const QString& root) {
        return makeFolder(root + u"/shared"_s, 0777) && makeFolder(root + u"/shared/own"_s, 0700)
            ? root + u"/shared/own"_s
            : QString();
    }) << false;
    QTest::newRow("a link leading through one open to all") << Layout([](const QString& root) {
        if (!makeFolder(root + u"/shared"_s, 0777) || !makeFolder(root + u"/shared/own"_s, 0700)
            || !QFile::link(root + u"/shared/own"_s, root + u"/link"_s))
            return QString();
        return root + u"/link"_s;
    }) << false;
    QTest::newRow("a relative link to a sticky one") << Layout([](const QString& root) {
        if (!makeFolder(root + u"/shared"_s, 01777) || !makeFolder(root + u"/own"_s, 0700)
            || !QFile::link(u"../shared"_s, root + u"/own/link"_s))
            return QString();
        return root + u"/own/link"_s;
    }) << true;
}

void TestTempFolder::placement()
{
    QFETCH(Layout, layout);
    QFETCH(bool, inTemporary);
    const QString root = m_home->path() + u"/root"_s;
    QVERIFY(makeFolder(root, 0700));
    const QString temporary = layout(root);
    if (temporary.isEmpty())
        QSKIP("this layout needs what the test's user may not do (chown)");
    qputenv("TMPDIR", QFile::encodeName(temporary));

    QString path;
    {
        const TempFolder folder(u"tavik-app-test-"_s);
        path = folder.path();
        // Qt gives $TMPDIR with its links resolved.
        const QString expected = inTemporary ? QDir::tempPath() : m_home->path() + u"/.cache/tavik-app/tmp"_s;
        QCOMPARE(QFileInfo(path).path(), expected);
        QVERIFY(QFileInfo(path).fileName().startsWith(u"tavik-app-test-"_s));
        QCOMPARE(modeOf(path), 0700);
        if (!inTemporary)
            QCOMPARE(modeOf(expected), 0700);
        QFile file(folder.filePath(u"input.wav"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QVERIFY(!QFileInfo::exists(path));
    if (!inTemporary)
        QCOMPARE(QDir(temporary).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void TestTempFolder::removalFollowsNoLink()
{
    qputenv("TMPDIR", QFile::encodeName(m_home->path()));
    const QString valuables = m_home->path() + u"/valuables"_s;
    QVERIFY(QDir().mkpath(valuables));
    QFile kept(valuables + u"/keep.txt"_s);
    QVERIFY(kept.open(QIODevice::WriteOnly));
    kept.close();

    QString path;
    {
        const TempFolder folder(u"tavik-app-test-"_s);
        path = folder.path();
        QFile file(folder.filePath(u"chunk.wav"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // Swapped for a link to what must stay.
        QVERIFY(QDir().rename(path, path + u".moved"_s));
        QVERIFY(QFile::link(valuables, path));
    }
    QVERIFY(QFileInfo::exists(valuables + u"/keep.txt"_s));
    QVERIFY(QFileInfo(path).isSymLink());
    // What the folder held went through its descriptor.
    QCOMPARE(QDir(path + u".moved"_s).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void TestTempFolder::keptForALaterProcess()
{
    qputenv("TMPDIR", QFile::encodeName(m_home->path()));
    QString path;
    {
        TempFolder folder(u"tavik-app-update-"_s);
        path = folder.path();
        folder.keep();
    }
    QCOMPARE(modeOf(path), 0700);
}

QTEST_GUILESS_MAIN(TestTempFolder)
#include "test_temp_folder.moc"
