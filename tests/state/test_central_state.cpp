// The central state's start and stop: the order of the steps, the timers and
// jobs, the journal and the socket it opens, the settings and work-day
// window it keeps, and the reload sentinel.
#include "support/FakeClock.h"
#include "support/FakeScheduler.h"
#include "support/FileSizeLimit.h"
#include "support/LogLines.h"
#include "support/StoreFixtures.h"
#include "support/TempHome.h"
#include "support/TestBackend.h"
#include "support/TraceLines.h"
#include "support/UnixSocketClient.h"

#include "TavikApp/Models/ReportTemplateDefaults.h"
#include "TavikApp/Models/SettingsModel.h"
#include "TavikApp/Models/TaskModel.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Models/TavikAppContainer.h"
#include "TavikApp/Services/Diagnostics/AppLogService.h"
#include "TavikApp/Services/Bridge/SocketServer.h"
#include "TavikApp/State/AppState.h"
#include "TavikApp/State/EventIntakeController.h"
#include "TavikApp/State/HourMinute.h"
#include "TavikApp/Utils/SupportFolder.h"
#include "TavikAppCore/Services/WorkDay.h"
#include "TavikAppCore/Support/IsoDate.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QStringList aiKeys = {u"TAVIK_APP_GEMINI_API_KEY"_s, u"GOOGLE_API_KEY"_s, u"GEMINI_API_KEY"_s};

QByteArray eventLine(const char* type, const char* url)
{
    return QByteArray(R"({"type":")") + type + R"(","timestamp":"2026-12-15T10:00:00Z","url":")" + url + R"("})";
}

mode_t modeOf(const QString& path)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Pages coming to the front one after another from 09:00, a second apart.
QByteArrayList pageLines(int count)
{
    QByteArrayList lines;
    const QDateTime first(QDate(2026, 12, 15), QTime(9, 0), Qt::UTC);
    for (int i = 0; i < count; ++i)
        lines.append(R"({"type":"tabActivated","timestamp":")" + IsoDate::format(first.addSecs(i)).toUtf8()
                     + R"(","url":"https://site)" + QByteArray::number(i) + ".example/\"}");
    return lines;
}

using Job = std::tuple<QString, qint64, bool>; // name, interval in ms, repeating

QList<Job> jobsOf(const FakeScheduler& scheduler)
{
    QList<Job> out;
    for (const FakeScheduler::Entry& entry : scheduler.jobs())
        out.append({entry.name, qint64(entry.interval.count()), entry.repeats});
    return out;
}

} // namespace

class TestCentralState : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void timersAndJobs_data();
    void timersAndJobs();
    void startWithoutStoreKeepsTheJournal();
    void startDrainsTheJournalInOrder();
    void storeInMemoryLeavesTheJournalToTheMendedStore_data();
    void storeInMemoryLeavesTheJournalToTheMendedStore();
    void storeHeldLeavesThePageOpen();
    void socketModesAndStop();
    void refusedSupportFolderGetsNothing_data();
    void refusedSupportFolderGetsNothing();
    void badClientsCostOnlyTheirConnection_data();
    void badClientsCostOnlyTheirConnection();
    void reloadSentinelConsumedAfterFiveSeconds_data();
    void reloadSentinelConsumedAfterFiveSeconds();
    void reloadCommandPastAFileSizeLimitKeepsTheLastOne();
    void emptyStoreGetsDefaultSettings();
    void reportTemplateNormalised_data();
    void reportTemplateNormalised();
    void workDayBounds_data();
    void workDayBounds();
    void parseHourMinute_data();
    void parseHourMinute();

private:
    std::unique_ptr<TestBackend> m_logBackend;
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<FakeScheduler> m_scheduler;
};

void TestCentralState::initTestCase()
{
    m_logBackend = std::make_unique<TestBackend>();
    m_logBackend->setRefusing(true);
    qputenv("TAVIK_APP_API_BASE_URL", m_logBackend->baseUrl().toEncoded());
}

void TestCentralState::init()
{
    m_home = std::make_unique<TempHome>();
    m_clock = std::make_unique<FakeClock>(QDateTime(QDate(2026, 12, 15), QTime(10, 0), Qt::UTC));
    m_scheduler = std::make_unique<FakeScheduler>(m_clock.get());
    for (const QString& key : aiKeys)
        qunsetenv(key.toLatin1().constData());
    WorkDay::resetConfiguration();
    QTRY_VERIFY(!AppLogService::Testing::busy());
    AppLogService::Testing::clear();
}

void TestCentralState::cleanup()
{
    WorkDay::resetConfiguration();
    m_scheduler.reset();
    m_clock.reset();
    m_home.reset();
}

void TestCentralState::timersAndJobs_data()
{
    QTest::addColumn<bool>("aiKey");
    QTest::newRow("with an AI key") << true;
    QTest::newRow("without an AI key") << false;
}

void TestCentralState::timersAndJobs()
{
    QFETCH(bool, aiKey);
    if (aiKey)
        qputenv("GEMINI_API_KEY", "  key  ");
    AppState state;
    state.start();
    if (aiKey) // read once, at start
        qunsetenv("GEMINI_API_KEY");
    else
        qputenv("GEMINI_API_KEY", "key");

    QList<Job> expected = {{u"AppState.unlinkTimer"_s, 60'000, true}};
    if (aiKey)
        expected +=
            {{u"AppState.chatAnalysisFirst"_s, 90'000, false}, {u"AppState.chatAnalysisTimer"_s, 300'000, true}};
    expected += {
        {u"AppState.autoReportTimer"_s, 60'000, true},
        {u"AppState.autoReportNow"_s, 0, false},
        {u"AppState.retentionSweepTimer"_s, 86'400'000, true},
        {u"AppState.googleWorkspaceSyncFirst"_s, 30'000, false},
        {u"AppState.googleWorkspaceSyncTimer"_s, 900'000, true},
        {u"AppState.officeDocTimer"_s, 60'000, true},
        {u"AppState.extensionReloadSentinel"_s, 5'000, false},
    };
    QCOMPARE(jobsOf(*m_scheduler), expected);

    // A second start makes no second set.
    state.start();
    QCOMPARE(jobsOf(*m_scheduler), expected);

    // After stop only the delayed jobs are left to run at their time.
    state.stop();
    QList<Job> left;
    for (const Job& job : expected) {
        if (!std::get<2>(job))
            left.append(job);
    }
    QTRY_COMPARE(jobsOf(*m_scheduler), left);
}

void TestCentralState::startWithoutStoreKeepsTheJournal()
{
    writeFile(AppState::journalPath(), eventLine("tabActivated", "https://a.example/") + '\n');
    TraceLines trace(u"tavik.bridge.intake"_s);
    AppState state;
    state.start();
    const QStringList lines = LogLines::messages(u"AppState.start()"_s);
    QCOMPARE(lines,
             (QStringList{
                 u"AppState.start() begin. socketPath="_s + AppState::socketPath() + u" ctx=NIL"_s,
                 u"AppState.start() socket server started"_s,
                 u"AppState.start() journal drain skipped: modelContext=NIL (pending.jsonl preserved)"_s,
             }));
    QVERIFY(QFileInfo::exists(AppState::journalPath()));
    QVERIFY(!state.intake().isDrainingJournal());
    state.stop();
    QCOMPARE(trace.lines(u"event="_s), QStringList{});
    QVERIFY(QFileInfo::exists(AppState::journalPath()));
}

void TestCentralState::startDrainsTheJournalInOrder()
{
    auto store = openStore();
    writeFile(AppState::journalPath(),
              eventLine("tabActivated", "https://a.example/1") + '\n' + eventLine("tabUpdated", "https://b.example/2")
                  + "\n\n" + eventLine("userActive", "https://c.example/3"));
    TraceLines trace(u"tavik.bridge.intake"_s);
    AppState state;
    state.attach(*store);
    state.start();
    // Set aside inside start(), before the socket opened, and read in slices
    // from the next turn on, ahead of every socket line.
    QVERIFY(!QFileInfo::exists(AppState::journalPath()));
    QVERIFY(QFileInfo::exists(AppState::journalPath() + u".draining"_s));
    QVERIFY(state.intake().isDrainingJournal());
    QTRY_VERIFY(state.socketServer()->isListening());
    UnixSocketClient client(AppState::socketPath());
    QVERIFY(client.write(eventLine("heartbeat", "https://d.example/4") + '\n'));
    QTRY_COMPARE(trace.lines(u"event="_s),
                 (QStringList{
                     u"event=tabActivated url=https://a.example"_s,
                     u"event=tabUpdated url=https://b.example"_s,
                     u"event=userActive url=https://c.example"_s,
                     u"event=heartbeat url=https://d.example"_s,
                 }));
    // Read, and kept only for the page its last line opened, which is still open.
    QVERIFY(!state.intake().isDrainingJournal());
    QVERIFY(!QFileInfo::exists(AppState::journalPath() + u".draining"_s));
    QVERIFY(QFileInfo::exists(AppState::journalPath() + u".held"_s));
    QVERIFY(LogLines::messages(u"AppState.start() begin."_s).first().endsWith(u" ctx=OK"_s));
    state.stop();
    QVERIFY(!QFileInfo::exists(AppState::journalPath() + u".held"_s));
}

void TestCentralState::storeInMemoryLeavesTheJournalToTheMendedStore_data()
{
    QTest::addColumn<bool>("damaged"); // a damaged page, else a read-only file
    QTest::newRow("read-only file") << false;
    QTest::newRow("damaged page") << true;
}

void TestCentralState::storeInMemoryLeavesTheJournalToTheMendedStore()
{
    QFETCH(bool, damaged);
    const QString path = TavikAppContainer::storePath();
    {
        auto store = openStore(path);
        RecordContext context(*store);
        for (int i = 0; i < 3000; ++i) // pages enough for one to be damaged in the middle
            context.insert(TaskModel::make(u"a task whose title fills some of the page, number %1"_s.arg(i)));
        QVERIFY(context.save());
    }
    SqliteShell::query(path, u"PRAGMA wal_checkpoint(TRUNCATE)"_s);
    const QString good = path + u".good"_s;
    QVERIFY(QFile::copy(path, good));
    if (damaged)
        QVERIFY(damageLeafPage(path, u"TaskModel"_s));
    else
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner));
    writeFile(AppState::journalPath(), pageLines(300).join('\n') + '\n');
    const QByteArray before = sha256(AppState::journalPath());

    {
        PermissionsApply permissions;
        auto store = openStore(path);
        QVERIFY(store->isInMemory());
        AppState state;
        state.attach(*store);
        state.start();
        QVERIFY(state.isStoreInMemory());
        QCOMPARE(LogLines::messages(u"AppState.start() store in memory"_s).size(), 1);
        // Nobody listens, so the hosts journal.
        QVERIFY(!state.socketServer());
        QVERIFY(!UnixSocketClient(AppState::socketPath()).isConnected());
        QVERIFY(!state.intake().isDrainingJournal());
        state.stop();
        QCOMPARE(sha256(AppState::journalPath()), before);
    }

    // Mended: the next start drains it into the file.
    if (damaged)
        QVERIFY(QFile::remove(path) && QFile::copy(good, path));
    else
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    auto store = openStore(path);
    QVERIFY(!store->isInMemory());
    AppState state;
    state.attach(*store);
    state.start();
    QVERIFY(state.socketServer());
    QTRY_VERIFY(!state.intake().isDrainingJournal());
    state.stop(); // the last page with it
    QCOMPARE(count(path, u"ActivitySessionModel"_s), u"300"_s);
    QVERIFY(!QFileInfo::exists(AppState::journalPath()));
}

void TestCentralState::storeHeldLeavesThePageOpen()
{
    auto store = openStore();
    AppState state;
    state.attach(*store);
    state.start();
    for (const QByteArray& line : pageLines(50))
        state.intake().receiveEventLine(line, false);
    // All at once, with no turn of the event loop: the session may end next.
    state.storeHeld();
    QCOMPARE(state.intake().queuedEventLines(), 0);
    QCOMPARE(count(TavikAppContainer::storePath(), u"ActivitySessionModel"_s), u"49"_s);
    QVERIFY(state.socketServer()->isRunning());
    state.stop();
    QCOMPARE(count(TavikAppContainer::storePath(), u"ActivitySessionModel"_s), u"50"_s);
}

void TestCentralState::socketModesAndStop()
{
    TraceLines trace(u"tavik.bridge.intake"_s);
    AppState state;
    state.start();
    QVERIFY(state.socketServer());
    QTRY_VERIFY(state.socketServer()->isListening());
    QCOMPARE(modeOf(SupportFolder::path()), mode_t(0700));
    QCOMPARE(modeOf(AppState::socketPath()), mode_t(0600));

    // A line reaches the state on this thread.
    UnixSocketClient client(AppState::socketPath());
    QVERIFY(client.write(eventLine("heartbeat", "https://a.example/") + '\n'));
    QTRY_COMPARE(trace.lines(u"event="_s), QStringList{u"event=heartbeat url=https://a.example"_s});

    state.stop();
    // The worker has ended.
    QVERIFY(!state.socketServer()->isRunning());
    QVERIFY(!QFileInfo::exists(AppState::socketPath()));
}

void TestCentralState::refusedSupportFolderGetsNothing_data()
{
    QTest::addColumn<bool>("link");   // the support folder is a link to the other folder
    QTest::addColumn<uid_t>("owner"); // the other folder's owner
    QTest::addColumn<QString>("cause");
    const uid_t another = ::geteuid() == 0 ? 65534 : ::geteuid();
    QTest::newRow("a link to another user's open folder") << true << another << u"is a symbolic link"_s;
    QTest::newRow("a link to a folder of this user") << true << ::geteuid() << u"is a symbolic link"_s;
    QTest::newRow("another user's open folder") << false << another << u"belongs to user"_s;
}

void TestCentralState::refusedSupportFolderGetsNothing()
{
    QFETCH(bool, link);
    QFETCH(uid_t, owner);
    QFETCH(QString, cause);
    if (owner == ::geteuid() && !link)
        QSKIP("needs root to give a folder to another user");
    const QString support = m_home->dataHome() + u"/tavik-app"_s;
    const QString other = link ? m_home->path() + u"/elsewhere"_s : support;
    QVERIFY(QDir().mkpath(other));
    QVERIFY(::chmod(QFile::encodeName(other).constData(), 0777) == 0);
    QVERIFY(::chown(QFile::encodeName(other).constData(), owner, owner) == 0);
    if (link)
        QVERIFY(QFile::link(other, support));

    QString why;
    QVERIFY(SupportFolder::path(&why).isEmpty());
    QVERIFY2(why.startsWith(support + u": "_s) && why.contains(cause), qPrintable(why));
    for (const QString& path : {AppState::socketPath(), AppState::journalPath(), EventIntakeController::commandPath()})
        QVERIFY2(path.isEmpty(), qPrintable(path));
    QStringList log;
    auto store = TavikAppContainer::build(TavikAppContainer::storePath(), [&](const QString& l) { log.append(l); });
    QVERIFY(store->isInMemory());
    QCOMPARE(log.size(), 1);
    QVERIFY2(log.first().contains(cause), qPrintable(log.first()));

    AppState state;
    state.attach(*store);
    state.start();
    QVERIFY(!state.socketServer());
    state.intake().requestChromeExtensionReload();
    QCOMPARE(state.intake().extensionReloadError(), std::optional(EventIntakeController::extensionReloadFailedMessage));
    QVERIFY(SupportFolder::subfolder(u"recordings"_s).isEmpty());
    state.stop();

    // Never written to, never changed.
    QCOMPARE(QDir(other).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    struct stat info = {};
    QVERIFY(::stat(QFile::encodeName(other).constData(), &info) == 0);
    QCOMPARE(info.st_mode & 07777, mode_t(0777));
    QCOMPARE(info.st_uid, owner);
}

void TestCentralState::badClientsCostOnlyTheirConnection_data()
{
    QTest::addColumn<QByteArray>("bad");
    QTest::addColumn<int>("clients");
    QTest::addColumn<QString>("logged");

    QTest::newRow("invalid UTF-8") << QByteArray("{\"type\":\"heartbeat\",\"url\":\"\xff\xfe\"}\n") << 1
                                   << u"DECODE FAIL: "_s;
    QTest::newRow("a NUL byte") << (QByteArray("{\"type\":\"heart") + '\0' + "beat\"}\n") << 1 << u"DECODE FAIL: "_s;
    QTest::newRow("JSON of another shape") << QByteArray("[1,2,3]\n{\"type\":42}\n") << 1 << u"DECODE FAIL: "_s;
    QTest::newRow("a flood of empty lines") << QByteArray(4 * 1024 * 1024, '\n') << 1 << QString();
    QTest::newRow("a client that never writes") << QByteArray() << 1 << QString();
    QTest::newRow("63 clients at once, and the good one") << eventLine("userActive", "https://many.example/") + '\n'
                                                          << 63 << u"event=userActive"_s;
}

void TestCentralState::badClientsCostOnlyTheirConnection()
{
    QFETCH(QByteArray, bad);
    QFETCH(int, clients);
    QFETCH(QString, logged);
    TraceLines trace(u"tavik.bridge.intake"_s);
    AppState state;
    state.start();
    QTRY_VERIFY(state.socketServer()->isListening());

    std::vector<UnixSocketClient> others;
    others.resize(size_t(clients));
    for (UnixSocketClient& other : others)
        QVERIFY(other.connectTo(AppState::socketPath()));
    UnixSocketClient good(AppState::socketPath());
    QVERIFY(good.isConnected());
    for (UnixSocketClient& other : others) {
        if (!bad.isEmpty())
            QVERIFY(other.write(bad));
    }
    QVERIFY(good.write(eventLine("tabActivated", "https://good.example/") + '\n'));
    QTRY_COMPARE(trace.lines(u"event=tabActivated"_s), QStringList{u"event=tabActivated url=https://good.example"_s});
    if (!logged.isEmpty())
        QTRY_VERIFY(LogLines::messages(logged).size() + trace.lines(logged).size() >= qsizetype(clients));
    // The good client is still served after the others.
    QVERIFY(good.write(eventLine("tabUpdated", "https://good.example/") + '\n'));
    QTRY_COMPARE(trace.lines(u"event=tabUpdated"_s).size(), 1);
    state.stop();
}

void TestCentralState::reloadSentinelConsumedAfterFiveSeconds_data()
{
    QTest::addColumn<bool>("sentinel");
    QTest::addColumn<bool>("writable");
    QTest::newRow("the request succeeds") << true << true;
    QTest::newRow("the request fails") << true << false;
    QTest::newRow("no sentinel, no request") << false << true;
}

void TestCentralState::reloadSentinelConsumedAfterFiveSeconds()
{
    QFETCH(bool, sentinel);
    QFETCH(bool, writable);
    if (sentinel)
        writeFile(EventIntakeController::pendingExtensionReloadPath(), {});
    if (!writable) // the command file's place is taken by a folder
        QVERIFY(QDir().mkpath(EventIntakeController::commandPath()));
    AppState state;
    state.start();
    m_scheduler->advance(4'999ms);
    QCOMPARE(QFileInfo::exists(EventIntakeController::pendingExtensionReloadPath()), sentinel);
    QCOMPARE(LogLines::messages(u"install sentinel"_s), QStringList{});

    m_scheduler->advance(1ms);
    if (!sentinel) {
        QVERIFY(!QFileInfo::exists(EventIntakeController::commandPath()));
        QCOMPARE(LogLines::messages(u"install sentinel"_s), QStringList{});
        QCOMPARE(LogLines::messages(u"requested chrome extension reload"_s), QStringList{});
        state.stop();
        return;
    }
    QVERIFY(!QFileInfo::exists(EventIntakeController::pendingExtensionReloadPath()));
    QCOMPARE(LogLines::messages(u"install sentinel"_s),
             QStringList{u"install sentinel present → auto-reloading Chrome extension"_s});
    if (writable) {
        QCOMPARE(state.intake().lastExtensionReloadAt(), m_clock->currentDateTimeUtc());
        QFile file(EventIntakeController::commandPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray(R"({"requestedAt":"2026-12-15T10:00:05Z","type":"reload"})"));
        QCOMPARE(modeOf(EventIntakeController::commandPath()), mode_t(0600));
    } else {
        QCOMPARE(state.intake().extensionReloadError(), EventIntakeController::extensionReloadFailedMessage);
    }

    // Looked at once: a sentinel made later waits for the next launch.
    writeFile(EventIntakeController::pendingExtensionReloadPath(), {});
    m_scheduler->advance(60s);
    QVERIFY(QFileInfo::exists(EventIntakeController::pendingExtensionReloadPath()));
    state.stop();
}

void TestCentralState::reloadCommandPastAFileSizeLimitKeepsTheLastOne()
{
    AppState state;
    state.intake().requestChromeExtensionReload();
    const QDateTime first = m_clock->currentDateTimeUtc();
    QCOMPARE(state.intake().lastExtensionReloadAt(), first);
    const QString path = EventIntakeController::commandPath();
    const QByteArray old = readAll(path);
    QVERIFY(old.size() > 16);
    m_clock->advance(60'000);
    AppLogService::Testing::clear();
    QSignalSpy changed(&state.intake(), &EventIntakeController::extensionReloadChanged);
    {
        FileSizeLimit limit(16);
        QVERIFY(limit.isSet());
        state.intake().requestChromeExtensionReload();
    }
    QCOMPARE(changed.size(), 1);
    QCOMPARE(state.intake().extensionReloadError(), EventIntakeController::extensionReloadFailedMessage);
    QCOMPARE(state.intake().lastExtensionReloadAt(), first);
    QCOMPARE(LogLines::messages(u"requestChromeExtensionReload"_s),
             QStringList{u"requestChromeExtensionReload failed: File too large"_s});
    // The host finds the last command whole, and nothing beside it.
    QCOMPARE(readAll(path), old);
    QCOMPARE(modeOf(path), mode_t(0600));
    QCOMPARE(QDir(SupportFolder::path())
                 .entryList({EventIntakeController::commandFileName + u'*'}, QDir::Files | QDir::Hidden),
             QStringList{EventIntakeController::commandFileName});
}

void TestCentralState::emptyStoreGetsDefaultSettings()
{
    auto store = openStore();
    WorkDay::configure(9, 0, 18, 0);
    AppState state;
    QSignalSpy changed(&state, &AppState::settingsChanged);
    state.attach(*store);
    state.start();
    state.stop();

    RecordContext other(*store);
    const QList<std::shared_ptr<SettingsModel>> records = other.fetch<SettingsModel>(FetchDescriptor{});
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first()->workDayStartTime(), u"06:00"_s);
    QCOMPARE(records.first()->workDayEndTime(), u"06:00"_s);
    QCOMPARE(state.settings(), AppSettings::defaults());
    QCOMPARE(WorkDay::window(), (WorkDay::Window{6, 0, 6, 0}));
    // Copied by start() and once more by the sweep that follows it.
    QCOMPARE(changed.size(), 2);

    // An unchanged record synced again still tells of a change.
    state.syncSettings(*records.first());
    QCOMPARE(changed.size(), 3);
}

void TestCentralState::reportTemplateNormalised_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no placeholder: the default") << u"plain text"_s << ReportTemplateDefaults::daily();
    QTest::newRow("placeholder: trimmed") << u"\n  # {{date}}  \n"_s << u"# {{date}}"_s;
    QTest::newRow("already normalised") << u"# {{date}}"_s << u"# {{date}}"_s;
}

void TestCentralState::reportTemplateNormalised()
{
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    auto store = openStore();
    {
        RecordContext context(*store);
        SettingsModel::loadOrCreate(context)->setReportTemplate(stored);
        QVERIFY(context.save());
    }
    AppState state;
    state.attach(*store);
    QCOMPARE(state.currentSettingsModel(*state.recordContext())->reportTemplate(), expected);
    RecordContext other(*store);
    QCOMPARE(SettingsModel::loadOrCreate(other)->reportTemplate(), expected);
}

void TestCentralState::workDayBounds_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<WorkDay::Window>("window");
    QTest::newRow("09:00 to 18:00") << u"09:00"_s << u"18:00"_s << WorkDay::Window{9, 0, 18, 0};
    QTest::newRow("an empty end") << u"9:00"_s << u""_s << WorkDay::Window{9, 0, 6, 0};
    QTest::newRow("an unreadable start") << u"25:00"_s << u"18:00"_s << WorkDay::Window{6, 0, 18, 0};
    QTest::newRow("a trailing blank") << u"09:00 "_s << u"18:30"_s << WorkDay::Window{6, 0, 18, 30};
}

void TestCentralState::workDayBounds()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(WorkDay::Window, window);
    auto store = openStore();
    AppState state;
    state.attach(*store);
    const std::shared_ptr<SettingsModel> record = state.currentSettingsModel(*state.recordContext());
    record->setWorkDayStartTime(start);
    record->setWorkDayEndTime(end);
    state.syncSettings(*record);
    QCOMPARE(WorkDay::window(), window);
}

void TestCentralState::parseHourMinute_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("hour"); // -1: none
    QTest::addColumn<int>("minute");
    QTest::newRow("9:5") << u"9:5"_s << 9 << 5;
    QTest::newRow("09:05") << u"09:05"_s << 9 << 5;
    QTest::newRow("9::05") << u"9::05"_s << 9 << 5;
    QTest::newRow("+9:05") << u"+9:05"_s << 9 << 5;
    QTest::newRow("23:59") << u"23:59"_s << 23 << 59;
    QTest::newRow("24:00") << u"24:00"_s << -1 << 0;
    QTest::newRow("9:60") << u"9:60"_s << -1 << 0;
    QTest::newRow("a lone 9") << u"9"_s << -1 << 0;
    QTest::newRow("9:5:0") << u"9:5:0"_s << -1 << 0;
    QTest::newRow("a leading blank") << u" 9:05"_s << -1 << 0;
    QTest::newRow("a blank before the minute") << u"9: 05"_s << -1 << 0;
    QTest::newRow("letters") << u"9h:05"_s << -1 << 0;
}

void TestCentralState::parseHourMinute()
{
    QFETCH(QString, text);
    QFETCH(int, hour);
    QFETCH(int, minute);
    const std::optional<std::pair<int, int>> parsed = ::parseHourMinute(text);
    if (hour < 0)
        QCOMPARE(parsed, std::nullopt);
    else
        QCOMPARE(parsed, (std::pair{hour, minute}));
}

QTEST_GUILESS_MAIN(TestCentralState)
#include "test_central_state.moc"
