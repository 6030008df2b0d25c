// The program as a user installs and updates it: scripts/install lays out
// a prefix from this build tree, the desktop entry's Exec line starts it
// (gio launch, as a desktop's menu does), and a package that
// scripts/package made from the same tree, offered by a manifest over
// HTTPS, replaces the installation in place while the program quits; then
// the new copy runs.
#include "TestConfig.h"
#include "support/RunTask.h"
#include "support/TempHome.h"
#include "support/TestBackend.h"
#include "support/TlsUpdateServer.h"

#include "TavikApp/Services/Update/UpdateService.h"
#include "TavikApp/Utils/ChildProcess.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QTest>
#include <csignal>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

const QString kCheckout = QStringLiteral(TAVIK_CHECKOUT_DIR);
const QString kBuildTree = QStringLiteral(TAVIK_BUILD_TREE);

ChildProcess::Outcome runScript(const QString& name, const QStringList& arguments, QStringList environment = {})
{
    ChildProcess::Run run{.path = kCheckout + u"/scripts/"_s + name, .arguments = arguments};
    run.environment += environment;
    run.timeoutSeconds = 240;
    return ChildProcess::run(run);
}

ino_t inodeOf(const QString& path)
{
    struct stat info = {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// The processes running `executable` (its path with links resolved).
QList<pid_t> running(const QString& executable)
{
    QList<pid_t> out;
    const ino_t inode = inodeOf(executable);
    for (const QString& entry : QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const pid_t pid = pid_t(entry.toInt(&number));
        if (!number)
            continue;
        const QString exe = QFile::symLinkTarget(u"/proc/"_s + entry + u"/exe"_s);
        if (exe == executable && inodeOf(u"/proc/"_s + entry + u"/exe"_s) == inode)
            out.append(pid);
    }
    return out;
}

bool isGone(pid_t pid)
{
    QFile stat(u"/proc/"_s + QString::number(pid) + u"/stat"_s);
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    // "pid (comm) S ...": a zombie has ended, and so has one being
    // collected ("X", for a moment before its entry goes): read in between,
    // an ended program would seem to run again.
    const QByteArray line = stat.readAll();
    const QByteArray state = line.mid(line.lastIndexOf(')') + 2, 1);
    return state.isEmpty() || state == "Z" || state == "X" || state == "x";
}

// A started program's answer to a later start: "show" answered "ok" by the
// one holding the support folder's instance socket.
bool answersAsTheRunningProgram(const QString& support)
{
    QLocalSocket socket;
    socket.connectToServer(support + u"/instance.sock"_s);
    if (!socket.waitForConnected(5000))
        return false;
    socket.write("show\n");
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(10000))
            return false;
    }
    return socket.readLine() == "ok\n";
}

QString readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class TestInstallUpdate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void installStartAndUpdateInPlace();
    void cleanupTestCase();

private:
    // Collects `pid` as soon as it ends: an orphan of ours that nobody waits
    // for would stay a zombie, which the installer takes for the running program.
    void reapWhenItEnds(pid_t pid);

    std::vector<std::thread> m_reapers;
    QList<pid_t> m_started;
};

void TestInstallUpdate::initTestCase()
{
    QVERIFY(TlsUpdateServer::trustTestAuthority());
    // The program the desktop entry starts, and the one the installer
    // starts, outlive their parents and come back to this process.
    QCOMPARE(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
}

void TestInstallUpdate::cleanupTestCase()
{
    for (pid_t pid : std::as_const(m_started))
        ::kill(pid, SIGKILL);
    for (std::thread& reaper : m_reapers)
        reaper.join();
}

void TestInstallUpdate::reapWhenItEnds(pid_t pid)
{
    m_started.append(pid);
    m_reapers.emplace_back([pid] {
        int status = 0;
        ::waitpid(pid, &status, 0);
    });
}

void TestInstallUpdate::installStartAndUpdateInPlace()
{
    TempHome home;
    TestBackend logs;
    logs.setRefusing(true);
    qputenv("TAVIK_APP_API_BASE_URL", logs.baseUrl().toEncoded());
    QTemporaryDir tmp(home.path() + u"/tmp-XXXXXX"_s);
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    const QString prefix = home.path() + u"/my 'apps'"_s;
    const QString installation = prefix + u"/opt/tavik-app"_s;
    const QString support = home.dataHome() + u"/tavik-app"_s;

    // Installed as the user installs it (from this tree, already built).
    const ChildProcess::Outcome installed = runScript(u"install"_s, {u"--built"_s, kBuildTree, prefix});
    QVERIFY2(installed.status == 0, installed.standardError.constData());
    const QJsonObject marker =
        QJsonDocument::fromJson(readAll(installation + u"/tavik-app.bundle.json"_s).toUtf8()).object();
    QCOMPARE(marker.value("id").toString(), u"com.tavik-app"_s);
    QVERIFY(!marker.value("version").toString().isEmpty());
    QCOMPARE(QFileInfo(prefix + u"/bin/tavik-app"_s).canonicalFilePath(), installation + u"/bin/tavik-app"_s);
    QVERIFY(QFileInfo(installation + u"/lib/tavik-app/TavikAppHost"_s).isExecutable());
    QVERIFY(QFileInfo::exists(installation + u"/share/tavik-app/chrome_extension/manifest.json"_s));
    QVERIFY(QFileInfo(prefix + u"/share/icons/hicolor/scalable/apps/tavik-app.svg"_s).isFile());
    const QString entry = prefix + u"/share/applications/tavik-app.desktop"_s;
    const ChildProcess::Outcome valid =
        ChildProcess::run({.path = u"/usr/bin/desktop-file-validate"_s, .arguments = {entry}});
    QVERIFY2(valid.status == 0, valid.standardError.constData());

    // Started from the desktop entry; its trace goes to a file.
    const QString trace = home.path() + u"/first-run.log"_s;
    ChildProcess::Run launch{.path = u"/bin/sh"_s,
                             .arguments = {u"-c"_s, u"exec gio launch \"$1\" >\"$2\" 2>&1"_s, u"sh"_s, entry, trace}};
    launch.environment.append(u"QT_LOGGING_RULES=tavik.app.*.debug=true"_s);
    launch.timeoutSeconds = 60;
    QCOMPARE(ChildProcess::run(launch).status, 0);
    const QString executable = installation + u"/bin/tavik-app"_s;
    QTRY_COMPARE(running(executable).size(), 1);
    const pid_t first = running(executable).first();
    reapWhenItEnds(first);
    QTRY_VERIFY2_WITH_TIMEOUT(readAll(trace).contains(u"tavik.app.launch: central state started"_s),
                              qPrintable(readAll(trace)), 90000);
    QVERIFY(readAll(trace).contains(u"tavik.app.window: gate: sign-in screen"_s));
    QVERIFY(answersAsTheRunningProgram(support));
    // The running program finds its installation as the update does: the
    // folder above its own.
    const QString ownFolder = QFileInfo(QFile::symLinkTarget(u"/proc/"_s + QString::number(first) + u"/exe"_s)).path();
    const std::optional<UpdateService::Installation> own =
        UpdateService::readInstallation(ownFolder + u"/.."_s, u"tavik-app"_s);
    QVERIFY(own);
    QCOMPARE(own->path, installation);

    // A newer version, packaged from the same tree and offered over HTTPS.
    const QString packages = home.path() + u"/dist"_s;
    // Stored with little compression: the sanitizer tree is large.
    const ChildProcess::Outcome packaged =
        runScript(u"package"_s, {u"--built"_s, kBuildTree, packages}, {u"ZIPOPT=-1"_s});
    QVERIFY2(packaged.status == 0, packaged.standardError.constData());
    const QStringList made = QDir(packages).entryList({u"tavik-app-*.zip"_s}, QDir::Files);
    QCOMPARE(made.size(), 1);
    QFile zipFile(packages + u'/' + made.first());
    QVERIFY(zipFile.open(QIODevice::ReadOnly));
    const QByteArray zip = zipFile.readAll();
    TlsUpdateServer server;
    server.setAnswer(u"/tavik-app-99.0.0.zip"_s, {.body = zip});
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(zip, QCryptographicHash::Sha256).toHex());
    server.setAnswer(u"/version-linux.json"_s,
                     {.body = QJsonDocument(QJsonObject{{"version", "99.0.0"},
                                                        {"url", server.url(u"/tavik-app-99.0.0.zip"_s).toString()},
                                                        {"sha256", digest}})
                                  .toJson(QJsonDocument::Compact)});

    UpdateService::Options options;
    options.host = u"localhost"_s;
    options.port = server.port();
    options.locateInstallation = [own] { return own; };
    options.openFile = [](const QString&) { return false; };
    options.revealFile = [](const QString&) { return false; };
    options.pid = first;
    UpdateService updater(options);
    const auto offer = RunTask::run(updater.checkForUpdate());
    QVERIFY(offer.value && *offer.value);
    const auto outcome = RunTask::run(updater.install(**offer.value), 120'000);
    QCOMPARE(outcome.value, UpdateService::InstallOutcome::installerStarted);
    const ino_t oldInode = inodeOf(executable);
    // Nothing moves while the program runs; then it quits, as it does 0.8 s
    // after handing over.
    QCOMPARE(running(executable), QList<pid_t>{first});
    QCOMPARE(::kill(first, SIGTERM), 0);
    QTRY_VERIFY(isGone(first));

    // The new copy took the folder's place and runs from it.
    QTRY_VERIFY_WITH_TIMEOUT(inodeOf(executable) != oldInode && running(executable).size() == 1, 60000);
    const pid_t second = running(executable).first();
    m_started.append(second);
    QVERIFY(second != first);
    QTRY_VERIFY_WITH_TIMEOUT(answersAsTheRunningProgram(support), 90000);
    // Kept once it has run 10 s: no backup, no update folder left.
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(installation + u".previous-update"_s) && QDir(tmp.path()).isEmpty(),
                             60000);
    QVERIFY(!isGone(second));
    QVERIFY(!QFileInfo::exists(installation + u".new-update"_s));

    QCOMPARE(::kill(second, SIGTERM), 0);
    QTRY_VERIFY(isGone(second));

    // Installed again over it: the folder is replaced, and the next start
    // is asked to reload the browser extension.
    const ino_t updatedInode = inodeOf(executable);
    const ChildProcess::Outcome again = runScript(u"install"_s, {u"--built"_s, kBuildTree, prefix});
    QVERIFY2(again.status == 0, again.standardError.constData());
    QVERIFY(inodeOf(executable) != updatedInode);
    QVERIFY(QFileInfo::exists(installation + u"/tavik-app.bundle.json"_s));
    QVERIFY(QFileInfo::exists(support + u"/extension-reload-pending"_s));
    QCOMPARE(QDir(prefix + u"/opt"_s).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{u"tavik-app"_s});
    qunsetenv("TMPDIR");
    qunsetenv("TAVIK_APP_API_BASE_URL");
}

QTEST_MAIN(TestInstallUpdate)
#include "test_install_update.moc"
