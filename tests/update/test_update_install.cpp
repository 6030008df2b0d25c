#include "support/FileSizeLimit.h"
#include "support/RunTask.h"
#include "support/TempHome.h"
#include "support/TlsUpdateServer.h"

#include "TavikApp/Services/Diagnostics/AppLogService.h"
#include "TavikApp/Services/Update/UpdateCache.h"
#include "TavikApp/Services/Update/UpdateService.h"
#include "TavikApp/Utils/ChildProcess.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <cstring>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

using namespace Qt::StringLiterals;

namespace {

// A child that sleeps, reaped by a thread of its own as soon as it ends, so
// its PID is gone (no zombie) once it has.
class SleepingChild
{
public:
    explicit SleepingChild(const char* seconds)
    {
        char* const argv[] = {const_cast<char*>("sleep"), const_cast<char*>(seconds), nullptr};
        if (posix_spawn(&m_pid, "/bin/sleep", nullptr, nullptr, argv, environ) != 0)
            m_pid = 0;
        else
            m_reaper = std::thread([pid = m_pid] {
                int status = 0;
                waitpid(pid, &status, 0);
            });
    }
    ~SleepingChild()
    {
        if (m_pid > 0)
            kill(m_pid, SIGKILL);
        if (m_reaper.joinable())
            m_reaper.join();
    }
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = 0;
    std::thread m_reaper;
};

void writeFile(const QString& path, const QByteArray& content, QFile::Permissions permissions = {})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    file.close();
    if (permissions)
        QVERIFY(file.setPermissions(permissions));
}

const QFile::Permissions kExecutable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

// An installation: marker and bin/fake, which notes its word beside the
// installation's folder and exits with `status`.
void makeInstallation(const QString& folder, const QString& version, const QString& id, const QByteArray& word,
                      int status)
{
    writeFile(folder + u"/tavik-app.bundle.json"_s,
              QJsonDocument(QJsonObject{{"id", id}, {"version", version}}).toJson());
    writeFile(folder + u"/bin/fake"_s,
              "#!/bin/sh\necho " + word + " >> \"$(dirname \"$0\")/../../launched.log\"\nexit "
                  + QByteArray::number(status) + "\n",
              kExecutable);
}

QByteArray zipOf(const QString& stage)
{
    const QString out = stage + u".zip"_s;
    ChildProcess::Run run{
        .path = u"/bin/sh"_s,
        .arguments = {u"-c"_s, u"cd \"$1\" && /usr/bin/zip -q -r -y \"$2\" ."_s, u"sh"_s, stage, out}};
    if (ChildProcess::run(run).status != 0)
        return {};
    QFile file(out);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// An installer script started under `folder` still runs.
bool installerRunning(const QString& folder)
{
    const QByteArray under = QFile::encodeName(folder);
    for (const QString& pid : QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile cmdline(u"/proc/"_s + pid + u"/cmdline"_s);
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = cmdline.readAll();
        if (line.contains(under) && line.contains("install-update.sh"))
            return true;
    }
    return false;
}

QString markerVersion(const QString& folder)
{
    QFile file(folder + u"/tavik-app.bundle.json"_s);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().value("version").toString();
}

// "install-update.sh" run by /bin/sh with `path` first on its PATH, the
// signals it traps at their defaults whatever the test's were.
class ScriptRun
{
public:
    ScriptRun(const QString& script, const QString& path)
    {
        const QByteArray file = QFile::encodeName(script);
        const QByteArray search = "PATH=" + QFile::encodeName(path) + ':' + qgetenv("PATH");
        char* const argv[] = {const_cast<char*>("sh"), const_cast<char*>(file.constData()), nullptr};
        char* const envp[] = {const_cast<char*>(search.constData()), nullptr};
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t none;
        sigset_t trapped;
        sigemptyset(&none);
        sigemptyset(&trapped);
        for (const int signal : {SIGHUP, SIGINT, SIGTERM})
            sigaddset(&trapped, signal);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &trapped);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        if (posix_spawn(&m_pid, "/bin/sh", nullptr, &attributes, argv, envp) != 0)
            m_pid = 0;
        posix_spawnattr_destroy(&attributes);
    }
    ~ScriptRun()
    {
        if (m_pid > 0 && !ended()) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &m_status, 0);
        }
    }
    pid_t pid() const { return m_pid; }
    bool ended()
    {
        if (m_ended || m_pid <= 0)
            return true;
        m_ended = waitpid(m_pid, &m_status, WNOHANG) == m_pid;
        return m_ended;
    }
    // The signal it ended by, 0 when it exited.
    int signal() const { return m_ended && WIFSIGNALED(m_status) ? WTERMSIG(m_status) : 0; }

private:
    pid_t m_pid = 0;
    int m_status = 0;
    bool m_ended = false;
};

// A stand-in for the script's `command`, found first on its PATH, that sends
// the script `signal` the first time its last argument is `at` and then
// does what the command does: the signal lands right after that step.
void writeSignallingCommand(const QString& folder, const QString& command, const QString& at, int signal)
{
    const QString text = uR"(#!/bin/sh
for last; do :; done
if [ "$last" = %1 ] && mkdir %2 2>/dev/null; then
  kill -s %3 "$PPID"
fi
exec /bin/%4 "$@"
)"_s.arg(UpdateService::shellQuoted(at), UpdateService::shellQuoted(folder + u"/sent"_s),
         QString::fromLatin1(sigabbrev_np(signal)), command);
    writeFile(folder + u'/' + command, text.toUtf8(), kExecutable);
}

} // namespace

class TestUpdateInstall : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void replacesItselfAndRelaunches_data();
    void replacesItselfAndRelaunches();
    void newVersionFailingBringsTheOldOneBack_data();
    void newVersionFailingBringsTheOldOneBack();
    void processOutlivingTheBoundChangesNothing();
    void failedCopyKeepsTheOldVersion();
    void signalLeavesAWorkingInstallation_data();
    void signalLeavesAWorkingInstallation();
    void scriptPastAFileSizeLimitFallsBackToManualInstall();
    void unacceptableReplacements_data();
    void unacceptableReplacements();

private:
    // Serves the staged folder zipped and runs install() with the running
    // installation at m_install, waiting for `pid`: true once handed over,
    // m_outcome saying how.
    bool install(const QByteArray& zip, qint64 pid, int quitWaitSeconds = 60);

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<QTemporaryDir> m_tmp;
    std::unique_ptr<TlsUpdateServer> m_server;
    std::unique_ptr<UpdateService> m_service;
    QString m_apps;    // with a space and a quote
    QString m_install; // the running installation
    QString m_stage;   // what the archive holds
    UpdateInfo m_info; // what install() offered
    UpdateService::InstallOutcome m_outcome = UpdateService::InstallOutcome::failed;
    bool m_opens = false; // what the opener answers
    QStringList m_opened; // what it was asked to open
};

void TestUpdateInstall::initTestCase()
{
    QVERIFY(TlsUpdateServer::trustTestAuthority());
    QCoreApplication::setApplicationVersion(u"1.0.0"_s);
}

void TestUpdateInstall::init()
{
    m_tmp.reset();
    m_home.reset();
    m_home = std::make_unique<TempHome>();
    m_tmp = std::make_unique<QTemporaryDir>(m_home->path() + u"/tmp dir 'x'-XXXXXX"_s);
    qputenv("TMPDIR", QFile::encodeName(m_tmp->path()));
    m_apps = m_home->path() + u"/Apps 'q' here"_s;
    m_install = m_apps + u"/tavik app"_s;
    m_stage = m_home->path() + u"/stage"_s;
    makeInstallation(m_install, u"1"_s, u"com.tavik-app"_s, "v1", 0);
    m_outcome = UpdateService::InstallOutcome::failed;
    m_opens = false;
    m_opened.clear();
    AppLogService::Testing::clear();
}

void TestUpdateInstall::cleanup()
{
    m_service.reset();
    m_server.reset();
    qunsetenv("TMPDIR");
}

bool TestUpdateInstall::install(const QByteArray& zip, qint64 pid, int quitWaitSeconds)
{
    m_server = std::make_unique<TlsUpdateServer>();
    m_server->setAnswer(u"/tavik-app.zip"_s, {.body = zip});
    UpdateService::Options o;
    o.host = u"localhost"_s;
    o.port = m_server->port();
    o.locateInstallation = [folder = m_install] { return UpdateService::readInstallation(folder, u"fake"_s); };
    o.openFile = [this](const QString& path) {
        m_opened.append(path);
        return m_opens;
    };
    o.revealFile = [](const QString&) { return false; };
    o.pid = pid;
    o.quitWaitSeconds = quitWaitSeconds;
    m_service = std::make_unique<UpdateService>(o);
    m_info = UpdateInfo{u"2"_s,
                        m_server->url(u"/tavik-app.zip"_s).toString(),
                        u"tavik-app.zip"_s,
                        {},
                        QString::fromLatin1(QCryptographicHash::hash(zip, QCryptographicHash::Sha256).toHex()),
                        false,
                        std::nullopt};
    m_outcome = RunTask::run(m_service->install(m_info)).value.value_or(UpdateService::InstallOutcome::failed);
    return m_outcome != UpdateService::InstallOutcome::failed;
}

void TestUpdateInstall::replacesItselfAndRelaunches_data()
{
    QTest::addColumn<bool>("shared");
    QTest::newRow("the user's own $TMPDIR") << false;
    // Another user could swap the update folder, and the script would copy
    // and start his tree: the folder goes to the cache instead.
    QTest::newRow("a $TMPDIR anyone may write to") << true;
}

void TestUpdateInstall::replacesItselfAndRelaunches()
{
    QFETCH(bool, shared);
    if (shared)
        QCOMPARE(::chmod(QFile::encodeName(m_tmp->path()).constData(), 0777), 0);
    const QString updates = shared ? m_home->path() + u"/.cache/tavik-app/tmp"_s : m_tmp->path();
    // Nested a level down: found by the walk.
    makeInstallation(m_stage + u"/release/tavik app"_s, u"2"_s, u"com.tavik-app"_s, "v2", 0);
    QVERIFY(QFile::link(u"bin/fake"_s, m_stage + u"/release/tavik app/run"_s));
    const QByteArray zip = zipOf(m_stage);
    QVERIFY(!zip.isEmpty());
    // Lives until the test ends it, however long the install takes.
    auto child = std::make_unique<SleepingChild>("600");
    QVERIFY(install(zip, child->pid()));
    QCOMPARE(m_service->statusMessage(), u"업데이트 설치를 준비했습니다. 앱이 잠시 후 자동으로 재시작됩니다."_s);
    const QStringList folders = QDir(updates).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(folders.size(), 1);
    struct stat script = {};
    QCOMPARE(::stat(QFile::encodeName(updates + u'/' + folders.first() + u"/install-update.sh"_s).constData(), &script),
             0);
    QCOMPARE(script.st_mode & 07777, mode_t(0700));
    QVERIFY(QDir(m_tmp->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size() == (shared ? 0 : 1));
    // Nothing moves while the process runs.
    QCOMPARE(markerVersion(m_install), u"1"_s);
    child.reset();

    QTRY_COMPARE(readAll(m_apps + u"/launched.log"_s), u"v2\n"_s);
    QCOMPARE(markerVersion(m_install), u"2"_s);
    QVERIFY(QFileInfo(m_install + u"/run"_s).isSymLink());
    QTRY_VERIFY(QDir(updates).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    QVERIFY(!QFileInfo::exists(m_install + u".previous-update"_s));
    QVERIFY(!QFileInfo::exists(m_install + u".new-update"_s));
    QCOMPARE(UpdateService::takeStartFailure(), std::nullopt);
    QVERIFY(!UpdateService::failedToStart(m_info));
    QVERIFY(UpdateService::installsByItself(m_info));
}

void TestUpdateInstall::newVersionFailingBringsTheOldOneBack_data()
{
    QTest::addColumn<bool>("damaged");
    QTest::newRow("the entry's state intact") << false;
    // Read from the mark, which names the version, and written anew.
    QTest::newRow("the entry's state damaged") << true;
}

void TestUpdateInstall::newVersionFailingBringsTheOldOneBack()
{
    QFETCH(bool, damaged);
    makeInstallation(m_stage + u"/tavik app"_s, u"2"_s, u"com.tavik-app"_s, "v2-failed", 3);
    SleepingChild child("0.5");
    QVERIFY(install(zipOf(m_stage), child.pid()));
    QTRY_COMPARE(readAll(m_apps + u"/launched.log"_s), u"v2-failed\nv1\n"_s);
    QCOMPARE(markerVersion(m_install), u"1"_s);
    QVERIFY(!QFileInfo::exists(m_install + u".previous-update"_s));
    // Its unpacked folder goes with the script.
    QTRY_VERIFY(!installerRunning(m_tmp->path()));
    QVERIFY(QDir(m_tmp->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    if (damaged)
        writeFile(UpdateCache::root() + u'/' + *m_info.sha256 + u"/package.json"_s, "{\"version\":");

    // The previous version, started again, learns why: once, with a record.
    QVERIFY(!UpdateService::installsByItself(m_info));
    AppLogService::Testing::clear();
    QCOMPARE(UpdateService::takeStartFailure(), u"2"_s);
    QCOMPARE(UpdateService::takeStartFailure(), std::nullopt);
    const QList<QJsonObject> filed = AppLogService::Testing::pendingEntries();
    QCOMPARE(filed.size(), 1);
    QCOMPARE(filed.first().value("message").toString(),
             u"macOS OTA update failed to start; previous version restored."_s);
    QCOMPARE(filed.first().value("detail").toString(), u"version=2; status=3"_s);
    // The offers of that package still say so, and nothing installs it by
    // itself; the start-up, which found it offered, leaves it alone.
    QVERIFY(UpdateService::failedToStart(m_info));
    QVERIFY(!UpdateService::installsByItself(m_info));
    QVERIFY(UpdateService::wasOffered(m_info));
}

void TestUpdateInstall::processOutlivingTheBoundChangesNothing()
{
    makeInstallation(m_stage + u"/tavik app"_s, u"2"_s, u"com.tavik-app"_s, "v2", 0);
    SleepingChild child("30");
    QVERIFY(install(zipOf(m_stage), child.pid(), 1));
    // The script is running once the install has started it; all it does is
    // done once it has ended.
    QTRY_VERIFY(!installerRunning(m_tmp->path()));
    QVERIFY(!QFileInfo::exists(m_install + u".new-update"_s));
    QCOMPARE(markerVersion(m_install), u"1"_s);
    QVERIFY(!QFileInfo::exists(m_apps + u"/launched.log"_s));
    QVERIFY(!QFileInfo::exists(m_install + u".previous-update"_s));
}

void TestUpdateInstall::failedCopyKeepsTheOldVersion()
{
    const QString folder = m_home->path() + u"/update"_s;
    QVERIFY(QDir().mkpath(folder));
    const QString script = UpdateService::installerScript({.pid = 999'999'999,
                                                           .source = folder + u"/extracted/missing"_s,
                                                           .target = m_install,
                                                           .executableName = u"fake"_s,
                                                           .updateFolder = folder,
                                                           .quitWaitSeconds = 1});
    writeFile(folder + u"/install-update.sh"_s, script.toUtf8());
    const auto outcome = ChildProcess::run({.path = u"/bin/sh"_s, .arguments = {folder + u"/install-update.sh"_s}});
    QCOMPARE(outcome.status, 1);
    QCOMPARE(markerVersion(m_install), u"1"_s);
    QVERIFY(!QFileInfo::exists(m_install + u".new-update"_s));
    QVERIFY(!QFileInfo::exists(m_apps + u"/launched.log"_s));
    QVERIFY(!QFileInfo::exists(folder));
}

void TestUpdateInstall::signalLeavesAWorkingInstallation_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("command"); // the step it follows; none: sent while the new version runs
    QTest::addColumn<QString>("at");      // that step's last argument: the installation's path and this
    QTest::addColumn<int>("newStatus");   // -1: the new version runs until the test ends it
    QTest::addColumn<QString>("version"); // in place after it
    QTest::addColumn<bool>("marked");     // the put-back's mark written

    QTest::newRow("TERM in the new version's first seconds")
        << SIGTERM << QString() << QString() << -1 << u"2"_s << false;
    QTest::newRow("HUP in the new version's first seconds")
        << SIGHUP << QString() << QString() << -1 << u"2"_s << false;
    QTest::newRow("INT in the new version's first seconds")
        << SIGINT << QString() << QString() << -1 << u"2"_s << false;
    QTest::newRow("TERM while the copy is made") << SIGTERM << u"cp"_s << u".new-update"_s << -1 << u"1"_s << false;
    // The old version is out of its place: it goes back.
    QTest::newRow("TERM between the swap's renames")
        << SIGTERM << u"mv"_s << u".previous-update"_s << -1 << u"1"_s << false;
    QTest::newRow("TERM once the swap is whole") << SIGTERM << u"mv"_s << QString() << -1 << u"2"_s << false;
    // The old version's place emptied: the put-back is finished.
    QTest::newRow("HUP in a put-back") << SIGHUP << u"rm"_s << QString() << 3 << u"1"_s << true;
}

void TestUpdateInstall::signalLeavesAWorkingInstallation()
{
    QFETCH(int, signal);
    QFETCH(QString, command);
    QFETCH(QString, at);
    QFETCH(int, newStatus);
    QFETCH(QString, version);
    QFETCH(bool, marked);
    const QString replacement = m_stage + u"/tavik app"_s;
    makeInstallation(replacement, u"2"_s, u"com.tavik-app"_s, "v2", newStatus < 0 ? 0 : newStatus);
    // Held while "hold" is beside the installation.
    const QString hold = m_apps + u"/hold"_s;
    if (newStatus < 0) {
        writeFile(replacement + u"/bin/fake"_s,
                  "#!/bin/sh\nhere=\"$(dirname \"$0\")/../..\"\necho v2 >> \"$here/launched.log\"\n"
                  "while [ -e \"$here/hold\" ]; do sleep 0.1; done\n",
                  kExecutable);
        writeFile(hold, {});
    }
    const auto release = qScopeGuard([&] { QFile::remove(hold); });
    const QString folder = m_home->path() + u"/update"_s;
    const QString commands = m_home->path() + u"/commands"_s;
    QVERIFY(QDir().mkpath(commands));
    const QString backup = m_install + u".previous-update"_s;
    const QString copy = m_install + u".new-update"_s;
    if (!command.isEmpty())
        writeSignallingCommand(commands, command, m_install + at, signal);
    const QString mark = m_home->path() + u"/start-failed"_s;
    writeFile(folder + u"/install-update.sh"_s,
              UpdateService::installerScript({.pid = 999'999'999,
                                              .source = replacement,
                                              .target = m_install,
                                              .executableName = u"fake"_s,
                                              .updateFolder = folder,
                                              .version = u"2"_s,
                                              .startFailureMark = mark,
                                              .quitWaitSeconds = 1})
                  .toUtf8());

    ScriptRun script(folder + u"/install-update.sh"_s, commands);
    QVERIFY(script.pid() > 0);
    if (command.isEmpty()) {
        QTRY_COMPARE(readAll(m_apps + u"/launched.log"_s), u"v2\n"_s);
        QCOMPARE(kill(script.pid(), signal), 0);
    }
    QTRY_VERIFY(script.ended());
    QCOMPARE(script.signal(), signal);
    QCOMPARE(markerVersion(m_install), version);
    QVERIFY(!QFileInfo::exists(folder));
    QVERIFY(!QFileInfo::exists(backup));
    QVERIFY(!QFileInfo::exists(copy));
    QCOMPARE(readAll(mark), marked ? u"3\n2\n"_s : QString());
    // Nothing is started on the way out; what is in place starts.
    const QString launched = readAll(m_apps + u"/launched.log"_s);
    QCOMPARE(launched, command.isEmpty() || marked ? u"v2\n"_s : QString());
    QFile::remove(hold);
    QCOMPARE(ChildProcess::run({.path = m_install + u"/bin/fake"_s}).status, 0);
    QCOMPARE(readAll(m_apps + u"/launched.log"_s), launched + u'v' + version + u'\n');
}

void TestUpdateInstall::scriptPastAFileSizeLimitFallsBackToManualInstall()
{
    makeInstallation(m_stage + u"/tavik app"_s, u"2"_s, u"com.tavik-app"_s, "v2", 0);
    const QByteArray zip = zipOf(m_stage);
    // Past every file the installation writes before the script, short of the script.
    const qint64 limit = 1024;
    QVERIFY(zip.size() < limit);
    SleepingChild child("600");
    m_opens = true;
    FileSizeLimit fileSizeLimit(limit);
    QVERIFY(fileSizeLimit.isSet());
    install(zip, child.pid());
    fileSizeLimit.lift();
    QStringList logged;
    for (const QJsonObject& entry : AppLogService::Testing::pendingEntries())
        logged.append(entry.value("message").toString() + u" | "_s + entry.value("detail").toString());
    const QString failed = u"Failed to launch macOS OTA self-replacement helper. | write "_s;
    const auto found =
        std::find_if(logged.begin(), logged.end(), [&](const QString& l) { return l.startsWith(failed); });
    QVERIFY2(found != logged.end(), qPrintable(logged.join(u'\n')));
    QVERIFY2(found->endsWith(u"/install-update.sh: File too large"_s), qPrintable(*found));
    // No script, cut or whole, runs, and the update folder goes with it.
    QVERIFY(!installerRunning(m_tmp->path()));
    QVERIFY(QDir(m_tmp->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    QCOMPARE(markerVersion(m_install), u"1"_s);
    // The package is opened as where the program cannot replace itself, not
    // handed to an installer, for which every caller quits the program.
    QCOMPARE(m_outcome, UpdateService::InstallOutcome::packageOpened);
    QCOMPARE(m_opened.size(), 1);
    QCOMPARE(QFileInfo(m_opened.first()).fileName(), u"tavik-app.zip"_s);
    QCOMPARE(QFileInfo(m_opened.first()).size(), zip.size());
    QCOMPARE(m_service->statusMessage(), u"자동 교체 권한이 없어 설치 파일을 열었습니다. 안내에 따라 설치하세요."_s);
    QVERIFY2(
        logged.contains(u"macOS OTA package opened for manual install. | version=2; opened=true; file=tavik-app.zip"_s),
        qPrintable(logged.join(u'\n')));
    QVERIFY(UpdateService::wasOffered(m_info));
}

void TestUpdateInstall::unacceptableReplacements_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("detail");
    QTest::newRow("link out of the replacement") << u"outward link"_s << u"replacementAppNotFound"_s;
    QTest::newRow("absolute link") << u"absolute link"_s << u"replacementAppNotFound"_s;
    QTest::newRow("another id") << u"another id"_s << u"replacementAppNotFound"_s;
    QTest::newRow("no executable") << u"no executable"_s << u"replacementAppNotFound"_s;
    QTest::newRow("another folder name") << u"another name"_s << u"replacementAppNotFound"_s;
    QTest::newRow("not an archive") << u"not an archive"_s << u"archiveExtractionFailed"_s;
}

void TestUpdateInstall::unacceptableReplacements()
{
    QFETCH(QString, kind);
    QFETCH(QString, detail);
    const QString top = m_stage + (kind == u"another name"_s ? u"/tavik-app"_s : u"/tavik app"_s);
    makeInstallation(top, u"2"_s, kind == u"another id"_s ? u"com.other"_s : u"com.tavik-app"_s, "v2", 0);
    if (kind == u"outward link"_s)
        QVERIFY(QFile::link(u"../../../.."_s, top + u"/bin/escape"_s));
    if (kind == u"absolute link"_s)
        QVERIFY(QFile::link(top + u"/bin/fake"_s, top + u"/bin/again"_s));
    if (kind == u"no executable"_s)
        QVERIFY(QFile::setPermissions(top + u"/bin/fake"_s, QFile::ReadOwner | QFile::WriteOwner));
    const QByteArray zip = kind == u"not an archive"_s ? QByteArray("PK not really") : zipOf(m_stage);
    QVERIFY(!zip.isEmpty());
    QVERIFY(!install(zip, 999'999'999));
    QCOMPARE(m_service->statusMessage(), u"업데이트 다운로드 중 오류가 발생했습니다."_s);
    bool logged = false;
    for (const QJsonObject& entry : AppLogService::Testing::pendingEntries()) {
        if (entry.value("message").toString() == u"macOS OTA install failed."_s)
            logged = entry.value("detail").toString() == detail;
    }
    QVERIFY(logged);
    QVERIFY(QDir(m_tmp->path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    QCOMPARE(markerVersion(m_install), u"1"_s);
    // Fetched again it would be the same bytes: another attempt takes the kept package.
    QVERIFY(!RunTask::run(m_service->downloadAndInstall(m_info)).value.value());
    QCOMPARE(m_server->requests(u"/tavik-app.zip"_s).size(), 1);
}

QTEST_GUILESS_MAIN(TestUpdateInstall)
#include "test_update_install.moc"
