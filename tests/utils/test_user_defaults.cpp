// The user defaults hold the e-mail, the name and the running task: their
// folder is 0700 and their file 0600 on a fresh home, on one an earlier
// version left readable by everyone, and after every save.
#include "support/TempHome.h"

#include "TavikApp/Services/Community/CommunityIdentity.h"
#include "TavikApp/Utils/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

int modeOf(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

} // namespace

class TestUserDefaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { m_umask = ::umask(022); }
    void cleanupTestCase() { ::umask(m_umask); }
    void freshHome();
    void existingFile_data();
    void existingFile();

private:
    mode_t m_umask = 022;
};

void TestUserDefaults::freshHome()
{
    TempHome home;
    const QString file = UserDefaults::filePath();
    const QString folder = QFileInfo(file).path();
    // A read makes nothing.
    QCOMPARE(CommunityIdentity::resolveEmail(), CommunityIdentity::fallbackEmail);
    QVERIFY(!QFileInfo::exists(folder));

    CommunityIdentity::startGoogle(u"me@example.com"_s, u"Me"_s);
    QCOMPARE(modeOf(folder), 0700);
    QCOMPARE(modeOf(file), 0600);
    // Each save is a new file renamed over the old one: the mode goes with it.
    for (int i = 0; i < 3; ++i) {
        UserDefaults::setString(u"activeTaskId"_s, QString::number(i));
        QCOMPARE(modeOf(file), 0600);
    }
    UserDefaults::remove(u"activeTaskId"_s);
    QCOMPARE(modeOf(file), 0600);
    QCOMPARE(modeOf(folder), 0700);
    QCOMPARE(CommunityIdentity::resolveEmail(), u"me@example.com"_s);
}

void TestUserDefaults::existingFile_data()
{
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<int>("fileMode");
    QTest::newRow("an earlier version's 0755 and 0644") << 0755 << 0644;
    QTest::newRow("open to everyone") << 0777 << 0666;
    QTest::newRow("the group's") << 0750 << 0640;
}

void TestUserDefaults::existingFile()
{
    QFETCH(int, folderMode);
    QFETCH(int, fileMode);
    TempHome home;
    const QString file = UserDefaults::filePath();
    const QString folder = QFileInfo(file).path();
    QVERIFY(QDir().mkpath(folder));
    QFile ini(file);
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[General]\nloginMode=google\nloggedInEmail=me@example.com\n");
    ini.close();
    QCOMPARE(::chmod(QFile::encodeName(file).constData(), mode_t(fileMode)), 0);
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), mode_t(folderMode)), 0);

    // The start's first read.
    QCOMPARE(CommunityIdentity::resolveEmail(), u"me@example.com"_s);
    QCOMPARE(modeOf(folder), 0700);
    QCOMPARE(modeOf(file), 0600);
    CommunityIdentity::setDisplayName(u"Me"_s);
    QCOMPARE(modeOf(file), 0600);
    QCOMPARE(UserDefaults::string(CommunityIdentity::displayNameKey), u"Me"_s);
}

QTEST_GUILESS_MAIN(TestUserDefaults)
#include "test_user_defaults.moc"
