#include "support/StoreFixtures.h"
#include "support/FakeClock.h"
#include "support/SqliteShell.h"
#include "support/TempHome.h"
#include "TestConfig.h"
#include "TavikApp/Models/AppNotificationModel.h"
#include "TavikApp/Models/MemoModel.h"
#include "TavikApp/Models/ProjectModel.h"
#include "TavikApp/Models/ReportTemplateDefaults.h"
#include "TavikApp/Models/SettingsModel.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Models/TaskCommentModel.h"
#include "TavikApp/Models/TaskModel.h"
#include "TavikApp/Models/TavikAppContainer.h"
#include "TavikApp/Models/TimeEntryModel.h"
#include "TavikApp/Models/WorkPunchModel.h"
#include "TavikAppCore/Version.h"

#include <QFile>
#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;

class TestWorkItemRecords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { m_home = std::make_unique<TempHome>(); }
    void cleanup() { m_home.reset(); }

    void newTaskDefaults();
    void rawValuesReadBackAfterReopening();
    void priorityFromRaw_data();
    void priorityFromRaw();
    void planningBucketFromRaw_data();
    void planningBucketFromRaw();
    void keywordBlob_data();
    void keywordBlob();
    void keywordWrites();
    void commentsMoveBetweenTasks();
    void otherRecordsDefaults();
    void punchAndEntryDurations();

    void settingsFromDefaults();
    void settingsSchemaOrderAndDefaults();
    void settingsDomainLines_data();
    void settingsDomainLines();
    void settingsCreatedOnce();
    void settingsWhenTheStoreCannotWrite();

    void dailyTemplateMatchesGoldenFile();
    void normalizedTemplate_data();
    void normalizedTemplate();

private:
    std::unique_ptr<TempHome> m_home;
};

void TestWorkItemRecords::newTaskDefaults()
{
    FakeClock clock;
    const auto task = TaskModel::make(u"Only a title"_s);
    QVERIFY(!task->id().isNull());
    QVERIFY(task->id() != TaskModel::make(u"Only a title"_s)->id());
    QCOMPARE(task->isCompleted(), false);
    QCOMPARE(task->planningBucketRaw(), std::optional<QString>(u"today"_s));
    QCOMPARE(task->priorityRaw(), 0);
    QCOMPARE(task->keywordsBlob(), QString());
    QCOMPARE(task->relatedDomainsBlob(), QString());
    QCOMPARE(task->createdAt(), clock.currentDateTimeUtc());
    QVERIFY(!task->completedAt());
    QVERIFY(!task->manualGroupId());
    QCOMPARE(task->manualUngrouped(), false);
    QVERIFY(!task->notes() && !task->dueDate() && !task->estimatedDuration() && !task->project());
    QVERIFY(task->comments().isEmpty() && task->timeEntries().isEmpty());
    QVERIFY(!TaskModel::make(u"done"_s, std::nullopt, true)->completedAt());
}

void TestWorkItemRecords::rawValuesReadBackAfterReopening()
{
    {
        auto store = openStore();
        RecordContext ctx(*store);
        auto task = TaskModel::make(u"t"_s);
        task->setPlanningBucketRaw(u"scheduled"_s);
        task->setPriorityRaw(7);
        task->setKeywordsBlob(u"a,,b,"_s);
        ctx.insert(task);
        QVERIFY(ctx.save());
    }
    auto store = openStore();
    RecordContext ctx(*store);
    const auto task = ctx.fetchFirst<TaskModel>();
    QVERIFY(task);
    QCOMPARE(task->planningBucket(), TaskPlanningBucket::today);
    QCOMPARE(task->priority(), VQTask::Priority::none);
    QCOMPARE(task->keywords(), (QStringList{u"a"_s, u"b"_s}));
    const VQTask core = task->toCore();
    QCOMPARE(core.priority, VQTask::Priority::none);
    QCOMPARE(core.keywords, (QStringList{u"a"_s, u"b"_s}));
    QVERIFY(!ctx.hasChanges()); // reading rewrites nothing
    const QString path = TavikAppContainer::storePath();
    QCOMPARE(SqliteShell::query(path, u"SELECT planningBucketRaw || '|' || priorityRaw || '|' || keywordsBlob FROM TaskModel"_s),
             u"scheduled|7|a,,b,"_s);

    task->setPlanningBucket(TaskPlanningBucket::today);
    QVERIFY(ctx.save());
    QCOMPARE(SqliteShell::query(path, u"SELECT planningBucketRaw FROM TaskModel"_s), u"today"_s);
}

void TestWorkItemRecords::priorityFromRaw_data()
{
    QTest::addColumn<qint64>("raw");
    QTest::addColumn<int>("priority");
    QTest::newRow("0") << qint64(0) << int(VQTask::Priority::none);
    QTest::newRow("1") << qint64(1) << int(VQTask::Priority::low);
    QTest::newRow("3") << qint64(3) << int(VQTask::Priority::high);
    QTest::newRow("4") << qint64(4) << int(VQTask::Priority::none);
    QTest::newRow("-1") << qint64(-1) << int(VQTask::Priority::none);
    QTest::newRow("99") << qint64(99) << int(VQTask::Priority::none);
}

void TestWorkItemRecords::priorityFromRaw()
{
    QFETCH(qint64, raw);
    QFETCH(int, priority);
    auto task = TaskModel::make(u"t"_s);
    task->setPriorityRaw(raw);
    QCOMPARE(int(task->priority()), priority);
    QCOMPARE(int(task->toCore().priority), priority);
    QCOMPARE(task->priorityRaw(), raw);
}

void TestWorkItemRecords::planningBucketFromRaw_data()
{
    QTest::addColumn<std::optional<QString>>("raw");
    QTest::addColumn<bool>("someday");
    QTest::newRow("someday") << std::optional<QString>(u"someday"_s) << true;
    QTest::newRow("today") << std::optional<QString>(u"today"_s) << false;
    QTest::newRow("absent") << std::optional<QString>() << false;
    QTest::newRow("empty") << std::optional<QString>(u""_s) << false;
    QTest::newRow("scheduled") << std::optional<QString>(u"scheduled"_s) << false;
    QTest::newRow("other case") << std::optional<QString>(u"Someday"_s) << false;
    QTest::newRow("spaces") << std::optional<QString>(u" someday "_s) << false;
}

void TestWorkItemRecords::planningBucketFromRaw()
{
    QFETCH(std::optional<QString>, raw);
    QFETCH(bool, someday);
    auto task = TaskModel::make(u"t"_s);
    task->setPlanningBucketRaw(raw);
    QCOMPARE(task->planningBucket(), someday ? TaskPlanningBucket::someday : TaskPlanningBucket::today);
    QCOMPARE(task->planningBucketRaw(), raw);
}

void TestWorkItemRecords::keywordBlob_data()
{
    QTest::addColumn<QString>("blob");
    QTest::addColumn<QStringList>("keywords");
    QTest::newRow("empty pieces") << u"a,,b,"_s << QStringList{u"a"_s, u"b"_s};
    QTest::newRow("one comma") << u","_s << QStringList{};
    QTest::newRow("empty") << QString() << QStringList{};
    QTest::newRow("spaces kept") << u" a , b "_s << QStringList{u" a "_s, u" b "_s};
    QTest::newRow("duplicates kept") << u"x,x"_s << QStringList{u"x"_s, u"x"_s};
}

void TestWorkItemRecords::keywordBlob()
{
    QFETCH(QString, blob);
    QFETCH(QStringList, keywords);
    auto task = TaskModel::make(u"t"_s);
    task->setKeywordsBlob(blob);
    task->setRelatedDomainsBlob(blob);
    QCOMPARE(task->keywords(), keywords);
    QCOMPARE(task->relatedDomains(), keywords);
}

void TestWorkItemRecords::keywordWrites()
{
    auto task = TaskModel::make(u"t"_s);
    task->setKeywords({u"a,b"_s});
    QCOMPARE(task->keywordsBlob(), u"a,b"_s);
    QCOMPARE(task->keywords(), (QStringList{u"a"_s, u"b"_s}));
    task->setKeywords({QString(), u"a"_s});
    QCOMPARE(task->keywordsBlob(), u",a"_s);
    QCOMPARE(task->keywords(), QStringList{u"a"_s});
    task->setRelatedDomains({});
    QCOMPARE(task->relatedDomainsBlob(), QString());
}

void TestWorkItemRecords::commentsMoveBetweenTasks()
{
    auto store = openStore();
    RecordContext ctx(*store);
    auto first = TaskModel::make(u"first"_s);
    auto second = TaskModel::make(u"second"_s);
    ctx.insert(first);
    ctx.insert(second);
    auto comment = TaskCommentModel::make(u"  spaced  "_s);
    QVERIFY(!comment->task());
    comment->setTask(first);
    QCOMPARE(first->comments(), QList<std::shared_ptr<TaskCommentModel>>{comment});
    QVERIFY(ctx.save());
    comment->setTask(second);
    QVERIFY(first->comments().isEmpty());
    QCOMPARE(second->comments().size(), 1);
    QVERIFY(ctx.save());
    QCOMPARE(SqliteShell::query(TavikAppContainer::storePath(), u"SELECT '[' || text || ']' FROM TaskCommentModel"_s),
             u"[  spaced  ]"_s);
    ctx.remove(comment);
    QVERIFY(ctx.save());
    QVERIFY(second->comments().isEmpty());
    QCOMPARE(ctx.fetchCount(TaskModel::description()), 2);
}

void TestWorkItemRecords::otherRecordsDefaults()
{
    FakeClock clock;
    const auto project = ProjectModel::make(u"P"_s);
    QCOMPARE(project->colorHex(), u"#4A90E2"_s);
    QCOMPARE(project->sortOrder(), 0);
    QCOMPARE(project->createdAt(), clock.currentDateTimeUtc());

    const auto memo = MemoModel::make({}, {}, std::nullopt, std::nullopt);
    QCOMPARE(memo->title(), QString());
    QCOMPARE(memo->memoDate(), clock.currentDateTimeUtc());
    QCOMPARE(memo->targetNotified(), false);
    QVERIFY(memo->updatedAt() >= memo->createdAt());

    const auto note = AppNotificationModel::make(u"memo-target"_s, u"title"_s, std::nullopt, std::nullopt);
    QVERIFY(!note->bodyText() && !note->refId() && !note->isRead());
    note->setReadAt(clock.currentDateTimeUtc());
    QVERIFY(note->isRead());
    note->setReadAt(std::nullopt);
    QVERIFY(!note->isRead());

    const auto entry = TimeEntryModel::make(nullptr, clock.currentDateTimeUtc(), clock.currentDateTimeUtc(), std::nullopt);
    QCOMPARE(entry->isManual(), true);
    QVERIFY(!entry->note());
}

void TestWorkItemRecords::punchAndEntryDurations()
{
    FakeClock clock(QDateTime(QDate(2026, 12, 15), QTime(9, 0), Qt::UTC));
    const QDateTime nine = clock.currentDateTimeUtc();
    auto punch = WorkPunchModel::make(std::nullopt, std::nullopt, std::nullopt);
    QVERIFY(punch->isOpen());
    clock.advance(45 * 60 * 1000);
    QCOMPARE(punch->duration(), 2700.0);
    punch->setPunchOutAt(nine.addSecs(9 * 3600));
    QVERIFY(!punch->isOpen());
    QCOMPARE(punch->duration(), 32400.0);
    punch->setPunchOutAt(nine.addSecs(-30));
    QCOMPARE(punch->duration(), -30.0);
    punch->setPunchOutAt(nine);
    QVERIFY(!punch->isOpen());
    QCOMPARE(punch->duration(), 0.0);

    const auto entry = TimeEntryModel::make(nullptr, nine, nine.addSecs(5400), std::nullopt, false);
    QCOMPARE(entry->duration(), 5400.0);
    entry->setEndTime(nine.addSecs(-60));
    QCOMPARE(entry->duration(), -60.0);
}

void TestWorkItemRecords::settingsFromDefaults()
{
    const auto s = SettingsModel::make();
    QCOMPARE(s->toCore(), AppSettings::defaults());
    QCOMPARE(s->excludedDomainsBlob(), AppSettings::defaults().excludedDomains.join(u'\n'));
    QCOMPARE(s->reportTemplate(), ReportTemplateDefaults::daily());
    QCOMPARE(s->theme(), u"System"_s);
    QCOMPARE(s->appVersion(), TavikAppCore::version());
    QCOMPARE(TavikAppCore::version(), u"0.1.38"_s);
    QCOMPARE(s->sheetTaskClaimStatus(), u"확인 중"_s);
    QCOMPARE(s->autoReportDays(), u"Mon,Tue,Wed,Thu,Fri"_s);

    {
        auto store = openStore();
        RecordContext ctx(*store);
        QVERIFY(SettingsModel::loadOrCreate(ctx));
    }
    auto store = openStore();
    RecordContext ctx(*store);
    const auto stored = ctx.fetchFirst<SettingsModel>();
    QVERIFY(stored);
    QCOMPARE(stored->toCore(), AppSettings::defaults());
    QCOMPARE(stored->reportTemplate(), ReportTemplateDefaults::daily());
}

void TestWorkItemRecords::settingsSchemaOrderAndDefaults()
{
    {
        auto store = openStore();
    }
    const QString names = SqliteShell::query(TavikAppContainer::storePath(),
                                             u"SELECT group_concat(name, ',') FROM pragma_table_info('SettingsModel')"_s);
    QVERIFY(names.contains(u"workDayEndTime,reportTemplate,appVersion,theme"_s));
    // Values that change with a release stay out of the table's definition,
    // so a new release finds the table up to date.
    const QString definition = SqliteShell::query(TavikAppContainer::storePath(),
                                                  u"SELECT sql FROM sqlite_master WHERE name = 'SettingsModel'"_s);
    QVERIFY(!definition.isEmpty());
    QVERIFY(!definition.contains(TavikAppCore::version()));
    QVERIFY(!definition.contains(u"DEFAULT"_s));
    {
        auto store = openStore();
        RecordContext ctx(*store);
        ctx.insert(SettingsModel::make());
        QVERIFY(ctx.save());
    }
    auto store = openStore();
    RecordContext ctx(*store);
    const auto row = ctx.fetchFirst<SettingsModel>();
    QVERIFY(row);
    QCOMPARE(row->reportTemplate(), ReportTemplateDefaults::daily());
    QCOMPARE(row->appVersion(), TavikAppCore::version());
    QCOMPARE(row->sheetTaskClaimStatus(), u"확인 중"_s);
    QCOMPARE(row->theme(), u"System"_s);
}

void TestWorkItemRecords::settingsDomainLines_data()
{
    QTest::addColumn<QString>("blob");
    QTest::addColumn<QStringList>("domains");
    QTest::newRow("empty") << QString() << QStringList{};
    QTest::newRow("blank lines and ends") << u"\na.com\n\n\nb.com\n"_s << QStringList{u"a.com"_s, u"b.com"_s};
    QTest::newRow("blanks kept") << u"  \n a.com "_s << QStringList{u"  "_s, u" a.com "_s};
    QTest::newRow("crlf is not cut") << u"a.com\r\nb.com"_s << QStringList{u"a.com\r\nb.com"_s};
    QTest::newRow("lone cr") << u"a.com\rb.com\nc.com"_s << QStringList{u"a.com\rb.com"_s, u"c.com"_s};
}

void TestWorkItemRecords::settingsDomainLines()
{
    QFETCH(QString, blob);
    QFETCH(QStringList, domains);
    auto s = SettingsModel::make();
    s->setExcludedDomainsBlob(blob);
    s->setIdleExemptDomainsBlob(blob);
    QCOMPARE(s->toCore().excludedDomains, domains);
    QCOMPARE(s->toCore().idleExemptDomains, domains);

    AppSettings value = AppSettings::defaults();
    value.excludedDomains = {u"a"_s, QString(), u"b\nc"_s};
    QCOMPARE(SettingsModel::make(value)->toCore().excludedDomains, (QStringList{u"a"_s, u"b"_s, u"c"_s}));
}

void TestWorkItemRecords::settingsCreatedOnce()
{
    auto store = openStore();
    auto second = openStore(); // another connection to the same file
    RecordContext screen(*store);
    RecordContext state(*store);
    RecordContext elsewhere(*second);
    // Three callers ask before anyone saves anything.
    const auto a = SettingsModel::loadOrCreate(screen);
    const auto b = SettingsModel::loadOrCreate(state);
    const auto c = SettingsModel::loadOrCreate(elsewhere);
    QVERIFY(a && b && c);
    QCOMPARE(a->persistentId(), b->persistentId());
    QCOMPARE(a->persistentId(), c->persistentId());
    QCOMPARE(SqliteShell::query(TavikAppContainer::storePath(), u"SELECT count(*) FROM SettingsModel"_s), u"1"_s);
    QCOMPARE(SettingsModel::loadOrCreate(screen), a);
}

void TestWorkItemRecords::settingsWhenTheStoreCannotWrite()
{
    auto store = openStore();
    auto locker = openStore();
    QSqlQuery lock(locker->database());
    QVERIFY(lock.exec(u"BEGIN IMMEDIATE"_s)); // another writer holds the store
    RecordContext ctx(*store);
    QString error;
    const auto settings = SettingsModel::loadOrCreate(ctx, &error);
    QVERIFY(settings);
    QVERIFY(error.contains(u"locked"_s));
    QCOMPARE(settings->toCore(), AppSettings::defaults());
    QVERIFY(ctx.hasChanges());
    QVERIFY(lock.exec(u"ROLLBACK"_s));
    QVERIFY(ctx.save());
    QCOMPARE(SqliteShell::query(TavikAppContainer::storePath(), u"SELECT count(*) FROM SettingsModel"_s), u"1"_s);
}

void TestWorkItemRecords::dailyTemplateMatchesGoldenFile()
{
    QFile golden(QStringLiteral(TAVIK_TEST_DATA_DIR "/report-template-daily.md"));
    QVERIFY(golden.open(QIODevice::ReadOnly));
    const QByteArray bytes = golden.readAll();
    QCOMPARE(bytes.size(), 483);
    QCOMPARE(ReportTemplateDefaults::daily().toUtf8(), bytes);
    QCOMPARE(ReportTemplateDefaults::daily().split(u'\n').size(), 28);
    QCOMPARE(ReportTemplateDefaults::daily().toUcs4().size(), 320);
    QCOMPARE(&ReportTemplateDefaults::daily(), &ReportTemplateDefaults::daily());
}

void TestWorkItemRecords::normalizedTemplate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected"); // empty: the default
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("blanks and breaks") << u" \n\t\r\n \u2028"_s << QString();
    QTest::newRow("daily itself") << ReportTemplateDefaults::daily() << ReportTemplateDefaults::daily();
    QTest::newRow("leading blank lines, trailing feed") << u"\n\n# R\n{{date}}\n"_s << u"# R\n{{date}}"_s;
    QTest::newRow("no slot") << u"# Report\n## Done"_s << QString();
    QTest::newRow("open braces only") << u"  see {{ here"_s << u"see {{ here"_s;
    QTest::newRow("braces inside a word") << u"a{{b"_s << u"a{{b"_s;
    QTest::newRow("closing braces only") << u"}} x"_s << QString();
    QTest::newRow("no-break and ideographic spaces") << u"\u00A0{{x}}\u3000"_s << u"{{x}}"_s;
    QTest::newRow("inner blanks kept") << u"{{a}}\n\n  b"_s << u"{{a}}\n\n  b"_s;
}

void TestWorkItemRecords::normalizedTemplate()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(ReportTemplateDefaults::normalized(text), expected.isEmpty() ? ReportTemplateDefaults::daily() : expected);
}

QTEST_GUILESS_MAIN(TestWorkItemRecords)
#include "test_work_item_records.moc"
