// What the application shell uses of the central state: attachment, start
// and stop, the active task's values and the extension's reload command.
#include "support/FakeClock.h"
#include "support/StoreFixtures.h"
#include "support/TempHome.h"

#include "TavikApp/Models/ActivitySessionModel.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/State/AppState.h"
#include "TavikApp/State/EventIntakeController.h"
#include "TavikApp/Utils/SupportFolder.h"
#include "TavikApp/Utils/UserDefaults.h"
#include "TavikAppCore/Services/WorkDay.h"
#include "TavikAppCore/Support/IsoDate.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <cerrno>
#include <dlfcn.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// While set, every mode change of the process fails, as on a file system
// without modes.
std::atomic<bool> refuseModeChanges{false};

template <typename Fn>
Fn realFunction(const char* name)
{
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

} // namespace

// These stand in for the C library's (the program's libraries call them).
extern "C" int fchmod(int fd, mode_t mode) noexcept
{
    if (refuseModeChanges) {
        errno = EPERM;
        return -1;
    }
    static const auto real = realFunction<int (*)(int, mode_t)>("fchmod");
    return real(fd, mode);
}

extern "C" int chmod(const char* path, mode_t mode) noexcept
{
    if (refuseModeChanges) {
        errno = EPERM;
        return -1;
    }
    static const auto real = realFunction<int (*)(const char*, mode_t)>("chmod");
    return real(path, mode);
}

namespace {

const QUuid taskId = QUuid::fromString(u"6B29FC40-CA47-1067-B31D-00DD010662DA"_s);

void addSession(RecordContext& ctx, const QUuid& task, const QDateTime& start, qint64 seconds)
{
    ActivitySession session =
        ActivitySession::make(u"Chrome"_s, std::nullopt, std::nullopt, std::nullopt, start, start.addSecs(seconds));
    session.taskId = task;
    ctx.insert(ActivitySessionModel::make(session));
}

} // namespace

class TestShellState : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void builtIdle();
    void activeTaskValues();
    void priorSecondsCountTodaysLinkedTimeOnce();
    void reloadCommandFile();
    void reloadCommandFailure_data();
    void reloadCommandFailure();
    void refusedModeChangeStillRequests();

private:
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<FakeClock> m_clock;
};

void TestShellState::init()
{
    m_home = std::make_unique<TempHome>();
    m_clock = std::make_unique<FakeClock>(QDateTime(QDate(2026, 12, 15), QTime(10, 0), Qt::UTC));
    WorkDay::resetConfiguration();
}

void TestShellState::cleanup()
{
    WorkDay::resetConfiguration();
    m_clock.reset();
    m_home.reset();
}

void TestShellState::builtIdle()
{
    AppState state;
    QVERIFY(!state.recordContext());
    QVERIFY(!state.isStarted());
    QVERIFY(!state.intake().activeTaskController().context().isActive());
    QCOMPARE(state.intake().tracker().settings().idleThresholdSeconds, AppSettings::defaults().idleThresholdSeconds);

    auto store = openStore();
    state.attach(*store);
    RecordContext* first = state.recordContext();
    QVERIFY(first);
    state.attach(*store);
    QVERIFY(state.recordContext());
    QVERIFY(state.recordContext() != first);

    state.start();
    QVERIFY(state.isStarted());
    state.stop();
    QVERIFY(!state.isStarted());
}

void TestShellState::activeTaskValues()
{
    AppState state;
    QSignalSpy idChanged(&state.intake(), &EventIntakeController::activeTaskIdChanged);
    QSignalSpy startChanged(&state.intake(), &EventIntakeController::activeTaskStartedAtChanged);

    state.intake().setActiveTask(taskId);
    QCOMPARE(state.intake().activeTaskId(), taskId);
    QCOMPARE(state.intake().activeTaskStartedAt(), m_clock->currentDateTimeUtc());
    QCOMPARE(state.intake().activeTaskPriorSecondsToday(), 0.0); // no store: nothing recorded
    QVERIFY(state.intake().activeTaskController().context().isActive());
    QCOMPARE(UserDefaults::string(EventIntakeController::activeTaskIdKey), u"6B29FC40-CA47-1067-B31D-00DD010662DA"_s);
    QCOMPARE(UserDefaults::string(EventIntakeController::activeTaskStartedAtKey)->toDouble(),
             double(m_clock->currentDateTimeUtc().toSecsSinceEpoch()));

    state.intake().setActiveTask(std::nullopt);
    QCOMPARE(state.intake().activeTaskId(), std::nullopt);
    QCOMPARE(state.intake().activeTaskStartedAt(), std::nullopt);
    QCOMPARE(state.intake().activeTaskPriorSecondsToday(), 0.0);
    QVERIFY(!state.intake().activeTaskController().context().isActive());
    QCOMPARE(UserDefaults::string(EventIntakeController::activeTaskIdKey), std::nullopt);
    QCOMPARE(UserDefaults::string(EventIntakeController::activeTaskStartedAtKey), std::nullopt);
    QCOMPARE(idChanged.size(), 2);
    QCOMPARE(startChanged.size(), 2);
}

void TestShellState::priorSecondsCountTodaysLinkedTimeOnce()
{
    auto store = openStore();
    RecordContext ctx(*store);
    const QDateTime dayStart = WorkDay::start(m_clock->currentDateTimeUtc());
    addSession(ctx, taskId, dayStart.addSecs(600), 1200);           // 600 s .. 1800 s
    addSession(ctx, taskId, dayStart.addSecs(1200), 1200);          // overlaps: 1800 s .. 2400 s new
    addSession(ctx, taskId, dayStart.addSecs(-3600), 1800);         // yesterday's work day
    addSession(ctx, QUuid::createUuid(), dayStart.addSecs(60), 60); // another task
    QVERIFY(ctx.save());

    AppState state;
    state.attach(*store);
    state.intake().setActiveTask(taskId);
    QCOMPARE(state.intake().activeTaskPriorSecondsToday(), 1800.0);
}

void TestShellState::reloadCommandFile()
{
    AppState state;
    QSignalSpy changed(&state.intake(), &EventIntakeController::extensionReloadChanged);
    state.intake().requestChromeExtensionReload();
    QCOMPARE(changed.size(), 1);
    QCOMPARE(state.intake().lastExtensionReloadAt(), m_clock->currentDateTimeUtc());
    QCOMPARE(state.intake().extensionReloadError(), std::nullopt);

    const QString path = SupportFolder::filePath(EventIntakeController::commandFileName);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject command = QJsonDocument::fromJson(file.readAll()).object();
    QCOMPARE(command.keys(), (QStringList{u"requestedAt"_s, u"type"_s}));
    QCOMPARE(command.value("type"_L1).toString(), u"reload"_s);
    QCOMPARE(command.value("requestedAt"_L1).toString(), u"2026-12-15T10:00:00Z"_s);
    struct stat info = {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, 0600u);
    // Nothing is left beside it.
    QCOMPARE(QDir(SupportFolder::path()).entryList(QDir::Files), QStringList{EventIntakeController::commandFileName});
}

void TestShellState::reloadCommandFailure_data()
{
    QTest::addColumn<bool>("folderIsAFile");
    QTest::newRow("a folder in the command file's place") << false;
    QTest::newRow("the support folder cannot be made") << true;
}

void TestShellState::reloadCommandFailure()
{
    QFETCH(bool, folderIsAFile);
    // Either way the write cannot land, also for root.
    if (folderIsAFile) {
        QFile blocker(m_home->dataHome() + u"/tavik-app"_s);
        QVERIFY(QDir().mkpath(m_home->dataHome()));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    } else {
        QVERIFY(QDir().mkpath(SupportFolder::filePath(EventIntakeController::commandFileName)));
    }
    AppState state;
    state.intake().requestChromeExtensionReload();
    QCOMPARE(state.intake().extensionReloadError(), EventIntakeController::extensionReloadFailedMessage);
    QCOMPARE(state.intake().lastExtensionReloadAt(), std::nullopt);
}

void TestShellState::refusedModeChangeStillRequests()
{
    AppState state;
    const QString path = SupportFolder::filePath(EventIntakeController::commandFileName);
    refuseModeChanges = true;
    QFile probe(path + u".probe"_s);
    QVERIFY(probe.open(QIODevice::WriteOnly));
    QVERIFY(!probe.setPermissions(QFileDevice::ReadOwner)); // the stand-in is the one called
    probe.remove();
    state.intake().requestChromeExtensionReload();
    refuseModeChanges = false;
    QCOMPARE(state.intake().extensionReloadError(), std::nullopt);
    QCOMPARE(state.intake().lastExtensionReloadAt(), m_clock->currentDateTimeUtc());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QJsonDocument::fromJson(file.readAll()).object().value("type"_L1).toString(), u"reload"_s);
}

QTEST_GUILESS_MAIN(TestShellState)
#include "test_shell_state.moc"
