// The retention sweep over a store file: which records go by which date,
// what the count holds, the recordings' audio files, the period's floor and
// the central state's trigger.
#include "support/LogLines.h"
#include "support/StoreFixtures.h"
#include "support/TempHome.h"
#include "support/TestBackend.h"

#include "TavikApp/Models/ActivitySessionModel.h"
#include "TavikApp/Models/AppNotificationModel.h"
#include "TavikApp/Models/AttendedMeetingModel.h"
#include "TavikApp/Models/ChatConversationModel.h"
#include "TavikApp/Models/ChatSnippetModel.h"
#include "TavikApp/Models/EmailMessageModel.h"
#include "TavikApp/Models/GoogleDocActivityModel.h"
#include "TavikApp/Models/HiddenMeetingModel.h"
#include "TavikApp/Models/JiraCommentModel.h"
#include "TavikApp/Models/JiraIssueModel.h"
#include "TavikApp/Models/MeetingRecordingModel.h"
#include "TavikApp/Models/MemoModel.h"
#include "TavikApp/Models/ProjectModel.h"
#include "TavikApp/Models/SettingsModel.h"
#include "TavikApp/Models/SharedFolderModel.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Models/TaskCommentModel.h"
#include "TavikApp/Models/TaskModel.h"
#include "TavikApp/Models/TimeEntryModel.h"
#include "TavikApp/Models/UploadedFileModel.h"
#include "TavikApp/Models/WebCalendarEventModel.h"
#include "TavikApp/Models/WorkPunchModel.h"
#include "TavikApp/Services/Diagnostics/AppLogService.h"
#include "TavikApp/Services/RetentionSweeper.h"
#include "TavikApp/State/AppState.h"
#include "TavikApp/Utils/SupportFolder.h"
#include "TavikAppCore/Services/WorkDay.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

const QDateTime now(QDate(2026, 12, 15), QTime(10, 0), Qt::UTC);

QDateTime daysAgo(double days)
{
    return now.addMSecs(-qint64(days * 86'400'000));
}

// One record of a swept class whose compared date is `date`; every other
// date it has lies far in the past, so a sweep by the wrong field shows.
std::shared_ptr<Record> dated(const QString& cls, const QDateTime& date)
{
    const QDateTime ancient = daysAgo(5000);
    if (cls == u"ActivitySessionModel")
        return ActivitySessionModel::make(ActivitySession::make(u"Chrome"_s, {}, {}, {}, date, date.addSecs(60)));
    if (cls == u"ChatSnippetModel")
        return ChatSnippetModel::make(u"윤"_s, date, u"안녕"_s);
    if (cls == u"ChatConversationModel")
        return ChatConversationModel::make(std::nullopt, u"방"_s, {}, ancient, date);
    if (cls == u"EmailMessageModel")
        return EmailMessageModel::make(std::nullopt, std::nullopt, u"제목"_s, {}, u"a@example.com"_s, {}, date,
                                       EmailDirection::inbound, std::nullopt);
    if (cls == u"GoogleDocActivityModel")
        return GoogleDocActivityModel::make(u"office:/home/u/a.docx"_s, u"word"_s, u"a.docx"_s, {}, false, 0, ancient,
                                            date);
    if (cls == u"WebCalendarEventModel")
        return WebCalendarEventModel::make(QUuid::createUuid().toString(), u"회의"_s, ancient, date, {}, {}, {}, false,
                                           {}, {}, {}, {});
    if (cls == u"JiraCommentModel")
        return JiraCommentModel::make(u"AB-1"_s, QUuid::createUuid().toString(), u"윤"_s, u"댓글"_s, date, false, {});
    if (cls == u"MeetingRecordingModel")
        return MeetingRecordingModel::make(QString(), 60, ancient, date, {});
    qFatal("no such class");
}

const QStringList sweptClasses = {
    u"ActivitySessionModel"_s,   u"ChatSnippetModel"_s,      u"ChatConversationModel"_s, u"EmailMessageModel"_s,
    u"GoogleDocActivityModel"_s, u"WebCalendarEventModel"_s, u"JiraCommentModel"_s,      u"MeetingRecordingModel"_s,
};

void writeFile(const QString& path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write("audio") == 5);
}

} // namespace

class TestRetentionSweeper : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void eachClassByItsOwnDate_data();
    void eachClassByItsOwnDate();
    void snippetsCountedOneByOne();
    void ownRecordsUntouchedOneSave();
    void emptyStoreStillSaves();
    void periodHasAFloor_data();
    void periodHasAFloor();
    void recordingAudio_data();
    void recordingAudio();
    void centralStateTrigger();

private:
    RecordContext& context() { return *m_context; }
    void save()
    {
        QString error;
        QVERIFY2(m_context->save(&error), qPrintable(error));
    }
    QString rows(const QString& table) { return count(m_path, table); }

    std::unique_ptr<TestBackend> m_logIntake;
    std::unique_ptr<TempHome> m_home;
    QString m_path;
    std::unique_ptr<RecordStore> m_store;
    std::unique_ptr<RecordContext> m_context;
};

void TestRetentionSweeper::initTestCase()
{
    m_logIntake = std::make_unique<TestBackend>();
    m_logIntake->setRefusing(true);
    qputenv("TAVIK_APP_API_BASE_URL", m_logIntake->baseUrl().toEncoded());
}

void TestRetentionSweeper::init()
{
    m_home = std::make_unique<TempHome>();
    m_path = m_home->dataHome() + u"/sweep.store"_s;
    m_store = openStore(m_path);
    QVERIFY(m_store);
    m_context = std::make_unique<RecordContext>(*m_store);
    WorkDay::resetConfiguration();
    QTRY_VERIFY(!AppLogService::Testing::busy());
    AppLogService::Testing::clear();
}

void TestRetentionSweeper::cleanup()
{
    m_context.reset();
    m_store.reset();
    m_home.reset();
    WorkDay::resetConfiguration();
}

void TestRetentionSweeper::eachClassByItsOwnDate_data()
{
    QTest::addColumn<QString>("cls");
    for (const QString& cls : sweptClasses)
        QTest::newRow(qPrintable(cls)) << cls;
}

void TestRetentionSweeper::eachClassByItsOwnDate()
{
    QFETCH(QString, cls);
    // 90 days: the cutoff is now − 7,776,000 s.
    const QDateTime cutoff = now.addSecs(-7'776'000);
    const auto atCutoff = dated(cls, cutoff);
    context().insert(atCutoff);
    context().insert(dated(cls, cutoff.addMSecs(-1)));
    save();

    QCOMPARE(RetentionSweeper::purge(context(), 90, now), qint64(1));
    QCOMPARE(rows(cls), u"1"_s);
    const auto left = context().fetchRecords(atCutoff->recordClass());
    QCOMPARE(left.size(), 1);
    QCOMPARE(left.first(), atCutoff);
}

void TestRetentionSweeper::snippetsCountedOneByOne()
{
    const QDateTime old = daysAgo(40);
    const QDateTime recent = daysAgo(1);
    // An old conversation: its three old snippets are counted, its recent
    // one goes with it uncounted.
    auto gone = ChatConversationModel::make(std::nullopt, u"지난 방"_s, {}, old, old);
    // A live conversation keeps its record and its count, and loses its old snippets.
    auto live = ChatConversationModel::make(std::nullopt, u"지금 방"_s, {}, old, recent);
    live->setMessageCount(3);
    context().insert(gone);
    context().insert(live);
    auto attach = [&](const std::shared_ptr<ChatConversationModel>& chat, const QDateTime& at) {
        auto snippet = ChatSnippetModel::make(u"윤"_s, at, u"메시지"_s);
        snippet->setConversation(chat);
        context().insert(snippet);
        return snippet;
    };
    for (int i = 0; i < 3; ++i)
        attach(gone, old.addSecs(i));
    attach(gone, recent);
    attach(live, old);
    attach(live, old.addSecs(1));
    const auto kept = attach(live, recent);
    save();

    QCOMPARE(RetentionSweeper::purge(context(), 30, now), qint64(3 + 2 + 1));
    QCOMPARE(rows(u"ChatConversationModel"_s), u"1"_s);
    QCOMPARE(rows(u"ChatSnippetModel"_s), u"1"_s);
    QCOMPARE(live->snippets(), QList<std::shared_ptr<ChatSnippetModel>>{kept});
    QCOMPARE(live->messageCount(), qint64(3));
}

void TestRetentionSweeper::ownRecordsUntouchedOneSave()
{
    const QDateTime ancient = daysAgo(3000);
    for (const QString& cls : sweptClasses)
        context().insert(dated(cls, ancient));
    // The user's own records and the keyed bookkeeping, all of great age.
    auto task = TaskModel::make(u"할 일"_s);
    task->setCreatedAt(ancient);
    context().insert(task);
    context().insert(ProjectModel::make(u"프로젝트"_s));
    context().insert(TimeEntryModel::make(task, ancient, ancient.addSecs(600), std::nullopt));
    context().insert(TaskCommentModel::make(u"메모"_s, ancient));
    context().insert(WorkPunchModel::make(ancient, ancient.addSecs(3600), std::nullopt));
    context().insert(MemoModel::make(u"메모"_s, {}, ancient, ancient));
    context().insert(AppNotificationModel::make(u"memo-target"_s, u"알림"_s, {}, {}));
    context().insert(SettingsModel::make());
    context().insert(JiraIssueModel::make(u"AB-1"_s, {}, {}, {}, {}, {}));
    context().insert(HiddenMeetingModel::make(u"m1"_s, {}));
    context().insert(AttendedMeetingModel::make(u"m2"_s, {}, ancient, ancient, {}));
    auto folder = SharedFolderModel::make(u"공유"_s, u"https://drive.example/folders/abc"_s, {});
    context().insert(folder);
    context().insert(UploadedFileModel::make(folder->id(), u"a.txt"_s, u"/nowhere/a.txt"_s, {}, 1, {}, {}));
    save();
    const QStringList own = {
        u"TaskModel"_s,        u"ProjectModel"_s,       u"TimeEntryModel"_s,       u"TaskCommentModel"_s,
        u"WorkPunchModel"_s,   u"MemoModel"_s,          u"AppNotificationModel"_s, u"SettingsModel"_s,
        u"JiraIssueModel"_s,   u"HiddenMeetingModel"_s, u"AttendedMeetingModel"_s, u"SharedFolderModel"_s,
        u"UploadedFileModel"_s};

    QSignalSpy commits(m_store.get(), &RecordStore::committed);
    QCOMPARE(RetentionSweeper::purge(context(), 7, now), qint64(sweptClasses.size()));
    QCOMPARE(commits.size(), 1);
    QVERIFY(!context().hasChanges());
    for (const QString& cls : sweptClasses)
        QCOMPARE(rows(cls), u"0"_s);
    for (const QString& cls : own)
        QVERIFY2(rows(cls) == u"1"_s, qPrintable(cls));
}

void TestRetentionSweeper::emptyStoreStillSaves()
{
    // Nothing to delete, and the context is still saved.
    context().insert(TaskModel::make(u"아직 저장 전"_s));
    QCOMPARE(RetentionSweeper::purge(context(), 90, now), qint64(0));
    QVERIFY(!context().hasChanges());
    QCOMPARE(rows(u"TaskModel"_s), u"1"_s);
}

void TestRetentionSweeper::periodHasAFloor_data()
{
    QTest::addColumn<qint64>("days");
    QTest::addColumn<int>("deleted");
    // Sessions 6, 8, 100 and 366 days old.
    QTest::newRow("0 days counts as 7") << qint64(0) << 3;
    QTest::newRow("a negative period counts as 7") << qint64(-5) << 3;
    QTest::newRow("7 days") << qint64(7) << 3;
    QTest::newRow("90 days") << qint64(90) << 2;
    QTest::newRow("365 days") << qint64(365) << 1;
    // Longer than the settings screen offers (an imported record): kept as it is.
    QTest::newRow("400 days keeps the 366-day-old session") << qint64(400) << 0;
    QTest::newRow("a huge period keeps everything") << qint64(1'000'000'000'000) << 0;
    QTest::newRow("the largest period keeps everything") << std::numeric_limits<qint64>::max() << 0;
}

void TestRetentionSweeper::periodHasAFloor()
{
    QFETCH(qint64, days);
    QFETCH(int, deleted);
    for (double age : {6.0, 8.0, 100.0, 366.0})
        context().insert(dated(u"ActivitySessionModel"_s, daysAgo(age)));
    save();
    QCOMPARE(RetentionSweeper::purge(context(), days, now), qint64(deleted));
    QCOMPARE(rows(u"ActivitySessionModel"_s), QString::number(4 - deleted));
}

void TestRetentionSweeper::recordingAudio_data()
{
    QTest::addColumn<QString>("folder"); // below the support folder; empty: no file
    QTest::addColumn<QString>("padding");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<bool>("fileRemoved");
    QTest::addColumn<bool>("logged");

    QTest::newRow("in recordings, blank before and line break after")
        << u"recordings"_s << u" %1\n"_s << false << true << false;
    QTest::newRow("in shared-drive") << u"shared-drive"_s << u"%1"_s << false << false << true;
    QTest::newRow("beside the store") << u"."_s << u"%1"_s << false << false << true;
    QTest::newRow("in recordings, folder not writable") << u"recordings"_s << u"%1"_s << true << false << true;
    QTest::newRow("file missing") << QString() << u"%1"_s << false << false << false;
    QTest::newRow("empty path") << QString() << u" "_s << false << false << false;
}

void TestRetentionSweeper::recordingAudio()
{
    QFETCH(QString, folder);
    QFETCH(QString, padding);
    QFETCH(bool, locked);
    QFETCH(bool, fileRemoved);
    QFETCH(bool, logged);

    const QString dir = SupportFolder::subfolder(folder.isEmpty() ? u"recordings"_s : folder);
    const QString file = QDir(dir).filePath(u"meeting.m4a"_s);
    if (!folder.isEmpty())
        writeFile(file);
    auto recording = MeetingRecordingModel::make(padding.contains(u"%1"_s) ? padding.arg(file) : padding, 60,
                                                 daysAgo(31), daysAgo(30), {});
    context().insert(recording);
    save();

    std::optional<PermissionsApply> permissions;
    if (locked) {
        QVERIFY(QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        permissions.emplace();
    }
    QCOMPARE(RetentionSweeper::purge(context(), 7, now), qint64(1));
    permissions.reset();
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QCOMPARE(rows(u"MeetingRecordingModel"_s), u"0"_s);
    if (!folder.isEmpty())
        QCOMPARE(!QFileInfo::exists(file), fileRemoved);
    const QStringList lines = LogLines::messages(u"retention sweep failed to delete recording file: "_s);
    QCOMPARE(lines.size(), logged ? 1 : 0);
}

void TestRetentionSweeper::centralStateTrigger()
{
    auto settings = SettingsModel::make();
    settings->setRetentionDays(30);
    context().insert(settings);
    for (double age : {29.0, 31.0, 40.0, 50.0})
        context().insert(dated(u"ActivitySessionModel"_s, daysAgo(age)));
    save();

    AppState state;
    state.attach(*m_store);
    QCOMPARE(state.runRetentionSweep(now), qint64(3));
    QCOMPARE(state.runRetentionSweep(now), qint64(0));
    QTRY_VERIFY(!AppLogService::Testing::busy());
    QCOMPARE(LogLines::messages(u"retention sweep"_s), QStringList{u"retention sweep deleted 3 rows"_s});
    QCOMPARE(rows(u"ActivitySessionModel"_s), u"1"_s);
}

QTEST_GUILESS_MAIN(TestRetentionSweeper)
#include "test_retention_sweeper.moc"
