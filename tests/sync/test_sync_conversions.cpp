#include "support/BackendFixtures.h"
#include "support/FakeClock.h"

#include "TavikApp/Models/ActivitySessionModel.h"
#include "TavikApp/Models/MemoModel.h"
#include "TavikApp/Models/ProjectModel.h"
#include "TavikApp/Models/ReportTemplateDefaults.h"
#include "TavikApp/Models/SettingsModel.h"
#include "TavikApp/Models/TaskModel.h"
#include "TavikApp/Models/WorkPunchModel.h"
#include "TavikApp/Services/Sync/CloudDataSyncConversions.h"
#include "TavikAppCore/Support/IsoDate.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QDateTime at(const QString& iso)
{
    return *IsoDate::parse(iso);
}

template <typename T>
T record(const QString& name)
{
    return *T::fromJson(BackendFixtures::record(name));
}

// "in 09:00" and the like, on 2024-05-01 UTC.
Api::WorkPunchPayload row(const QString& direction, const QString& time, std::optional<QString> note = {})
{
    Api::WorkPunchPayload r;
    r.id = QUuid::createUuid();
    r.punchTime = at(u"2024-05-01T"_s + time + u":00Z"_s);
    r.direction = direction;
    r.note = note;
    return r;
}

// "09:00-18:00 note" or "09:00- " per punch, joined by "; ".
QString describe(const QList<std::shared_ptr<WorkPunchModel>>& punches)
{
    QStringList out;
    for (const auto& p : punches) {
        QString text = p->punchInAt().toString(u"HH:mm"_s) + u'-';
        if (p->punchOutAt())
            text += p->punchOutAt()->toString(u"HH:mm"_s);
        text += u' ' + p->note().value_or(QString());
        out.append(text.trimmed());
    }
    return out.join(u"; "_s);
}

} // namespace

Q_DECLARE_METATYPE(QList<Api::WorkPunchPayload>)

class TestSyncConversions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void taskFromWire_data();
    void taskFromWire();
    void taskKeepsServerFields();
    void memoFromWire_data();
    void memoFromWire();
    void sessionFromWire();
    void settingsFromWire();
    void pairPunchRows_data();
    void pairPunchRows();
    void taskToWire();
    void memoToWire_data();
    void memoToWire();
    void sessionAndSettingsToWire();
};

void TestSyncConversions::taskFromWire_data()
{
    QTest::addColumn<QString>("keywords");
    QTest::addColumn<std::optional<QString>>("bucket");
    QTest::addColumn<qint64>("priority");
    QTest::addColumn<QString>("storedKeywords");
    QTest::addColumn<std::optional<QString>>("storedBucket");
    QTest::addColumn<qint64>("storedPriority");

    using B = std::optional<QString>;
    QTest::newRow("empty pieces dropped")
        << u",보고서,,분기,"_s << B(u"today"_s) << qint64(3) << u"보고서,분기"_s << B(u"today"_s) << qint64(3);
    QTest::newRow("blanks kept") << u" a , b"_s << B(u"someday"_s) << qint64(1) << u" a , b"_s << B(u"someday"_s)
                                 << qint64(1);
    QTest::newRow("unknown bucket kept, priority 7")
        << u""_s << B(u"scheduled"_s) << qint64(7) << u""_s << B(u"scheduled"_s) << qint64(0);
    QTest::newRow("no bucket, priority -1") << u"x"_s << B() << qint64(-1) << u"x"_s << B() << qint64(0);
}

void TestSyncConversions::taskFromWire()
{
    QFETCH(QString, keywords);
    QFETCH(std::optional<QString>, bucket);
    QFETCH(qint64, priority);
    auto payload = record<Api::TaskPayload>(u"TaskPayload"_s);
    payload.keywordsBlob = keywords;
    payload.relatedDomainsBlob = keywords;
    payload.planningBucket = bucket;
    payload.priority = priority;
    const auto task = Api::toModel(payload);
    QTEST(task->keywordsBlob(), "storedKeywords");
    QTEST(task->relatedDomainsBlob(), "storedKeywords");
    QTEST(task->planningBucketRaw(), "storedBucket");
    QTEST(task->priorityRaw(), "storedPriority");
}

void TestSyncConversions::taskKeepsServerFields()
{
    FakeClock clock(at(u"2026-01-01T00:00:00Z"_s));
    const auto payload = record<Api::TaskPayload>(u"TaskPayload"_s);
    const auto task = Api::toModel(payload);
    QCOMPARE(task->id(), payload.id);
    QCOMPARE(task->title(), payload.title);
    QCOMPARE(task->notes(), payload.notes);
    QCOMPARE(task->dueDate(), payload.dueDate);
    QCOMPARE(task->estimatedDuration(), payload.estimatedDuration);
    QCOMPARE(task->createdAt(), payload.createdAt);
    QCOMPARE(task->completedAt(), payload.completedAt);
    QCOMPARE(task->manualGroupId(), payload.manualGroupId);
    QCOMPARE(task->isCompleted(), true);
    // The fixture carries a project, time entries and comments: none arrive.
    QVERIFY(!task->project());
    QVERIFY(task->timeEntries().isEmpty());
    QVERIFY(task->comments().isEmpty());
}

void TestSyncConversions::memoFromWire_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("body");
    QTest::newRow("no separator") << u"  장보기 목록 \n우유"_s << u"장보기 목록 \n우유"_s.trimmed() << u""_s;
    QTest::newRow("title and two body lines") << u" 장보기 \n\n우유\n\n달걀 "_s << u"장보기"_s << u"우유\n\n달걀 "_s;
    QTest::newRow("three line feeds") << u"a\n\n\nb"_s << u"a"_s << u"\nb"_s;
    QTest::newRow("empty") << u""_s << u""_s << u""_s;
}

void TestSyncConversions::memoFromWire()
{
    QFETCH(QString, content);
    auto payload = record<Api::MemoPayload>(u"MemoPayload"_s);
    payload.content = content;
    const auto memo = Api::toModel(payload);
    QTEST(memo->title(), "title");
    QTEST(memo->bodyText(), "body");
    QCOMPARE(memo->id(), payload.id);
    QCOMPARE(memo->memoDate(), payload.createdAt);
    QCOMPARE(memo->updatedAt(), *payload.updatedAt);
    QCOMPARE(memo->targetDate(), payload.targetDate);

    payload.reminderEnabled = false;
    payload.updatedAt.reset();
    const auto quiet = Api::toModel(payload);
    QCOMPARE(quiet->targetDate(), std::nullopt);
    QCOMPARE(quiet->updatedAt(), payload.createdAt);
}

void TestSyncConversions::sessionFromWire()
{
    auto payload = record<Api::ActivitySessionPayload>(u"ActivitySessionPayload"_s);
    payload.startTime = at(u"2024-05-01T01:00:00Z"_s);
    payload.endTime = at(u"2024-05-01T01:01:00Z"_s);
    payload.duration = 10;
    auto session = Api::toModel(payload);
    QCOMPARE(session->duration(), 10.0);
    QCOMPARE(session->linkSourceRaw(), std::optional<QString>(u"activeTask"_s));
    QCOMPARE(session->id(), payload.id);
    QCOMPARE(session->taskId(), payload.taskId);
    payload.linkSource = u"ActiveTask"_s;
    QCOMPARE(Api::toModel(payload)->linkSourceRaw(), std::nullopt);
}

void TestSyncConversions::settingsFromWire()
{
    auto payload = record<Api::SettingsPayload>(u"SettingsPayload"_s);
    payload.theme.reset();
    payload.autoInstallUpdates.reset();
    payload.sheetTaskClaimStatus.reset();
    payload.reportTemplate = u"보고서"_s;
    auto settings = Api::toModel(payload);
    QCOMPARE(settings->theme(), u"System"_s);
    QCOMPARE(settings->autoInstallUpdates(), true);
    QCOMPARE(settings->sheetTaskClaimStatus(), u"확인 중"_s);
    QCOMPARE(settings->reportTemplate(), ReportTemplateDefaults::daily());
    QCOMPARE(settings->appVersion(), payload.appVersion);
    QCOMPARE(settings->excludedDomainsBlob(), payload.excludedDomainsBlob);
    QCOMPARE(settings->userDisplayName(), payload.userDisplayName);
    QCOMPARE(settings->chatCollectionEnabled(), payload.chatCollectionEnabled);
    payload.reportTemplate = u" \n# {{date}}\n\t"_s;
    QCOMPARE(Api::toModel(payload)->reportTemplate(), u"# {{date}}"_s);
}

void TestSyncConversions::pairPunchRows_data()
{
    QTest::addColumn<QList<Api::WorkPunchPayload>>("rows");
    QTest::addColumn<QString>("punches");
    using Rows = QList<Api::WorkPunchPayload>;
    QTest::newRow("in, out") << Rows{row(u"in"_s, u"09:00"_s), row(u"out"_s, u"18:00"_s)} << u"09:00-18:00"_s;
    QTest::newRow("out listed first") << Rows{row(u"out"_s, u"18:00"_s), row(u"in"_s, u"09:00"_s)} << u"09:00-18:00"_s;
    QTest::newRow("in, in, out") << Rows{row(u"in"_s, u"09:00"_s), row(u"in"_s, u"10:00"_s), row(u"out"_s, u"18:00"_s)}
                                 << u"09:00-; 10:00-18:00"_s;
    QTest::newRow("lone out") << Rows{row(u"out"_s, u"18:00"_s)} << u""_s;
    QTest::newRow("out, then in") << Rows{row(u"out"_s, u"08:00"_s), row(u"in"_s, u"09:00"_s)} << u"09:00-"_s;
    QTest::newRow("second out dropped") << Rows{row(u"in"_s, u"09:00"_s), row(u"out"_s, u"12:00"_s),
                                                row(u"out"_s, u"18:00"_s)}
                                        << u"09:00-12:00"_s;
    QTest::newRow("capital IN counts, others skipped") << Rows{row(u"IN"_s, u"09:00"_s), row(u" out"_s, u"10:00"_s),
                                                               row(u"break"_s, u"11:00"_s), row(u"Out"_s, u"18:00"_s)}
                                                       << u"09:00-18:00"_s;
    QTest::newRow("note of the clock-out when the clock-in has none")
        << Rows{row(u"in"_s, u"09:00"_s), row(u"out"_s, u"18:00"_s, u"퇴근"_s)} << u"09:00-18:00 퇴근"_s;
    QTest::newRow("clock-in note wins") << Rows{row(u"in"_s, u"09:00"_s, u"재택"_s),
                                                row(u"out"_s, u"18:00"_s, u"퇴근"_s)}
                                        << u"09:00-18:00 재택"_s;
    QTest::newRow("out and in at one time, out first")
        << Rows{row(u"out"_s, u"09:00"_s), row(u"in"_s, u"09:00"_s)} << u"09:00-"_s;
    QTest::newRow("empty") << Rows{} << u""_s;
}

void TestSyncConversions::pairPunchRows()
{
    QFETCH(QList<Api::WorkPunchPayload>, rows);
    const auto punches = CloudDataSyncService::pairPunchRows(rows);
    QTEST(describe(punches), "punches");
    for (const auto& p : punches) {
        for (const auto& r : rows)
            QVERIFY(p->id() != r.id);
    }
}

void TestSyncConversions::taskToWire()
{
    auto project = ProjectModel::make(u"사업계획"_s, u"#4A90E2"_s);
    auto task = TaskModel::make(u"보고서"_s, std::nullopt, false, std::nullopt, TaskPlanningBucket::today,
                                VQTask::Priority::medium, std::nullopt, {u"a"_s, u"b"_s}, {}, project);
    task->setPlanningBucketRaw(u"scheduled"_s);
    const Api::TaskPayload payload = Api::fromModel(*task);
    QCOMPARE(payload.id, task->id());
    QCOMPARE(payload.projectId, std::optional<QUuid>(project->id()));
    QCOMPARE(payload.planningBucket, std::optional<QString>(u"scheduled"_s));
    QCOMPARE(payload.keywordsBlob, u"a,b"_s);
    QCOMPARE(payload.priority, qint64(2));
    QCOMPARE(payload.createdAt, task->createdAt());
    const QJsonObject json = payload.toJson();
    for (const char* key : {"project", "timeEntries", "comments", "notes", "dueDate", "completedAt"})
        QVERIFY2(!json.contains(QLatin1StringView(key)), key);
}

void TestSyncConversions::memoToWire_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("content");
    QTest::newRow("empty body") << u"장보기"_s << u""_s << u"장보기"_s;
    QTest::newRow("blank body") << u"장보기"_s << u" \n\t\n"_s << u"장보기"_s;
    QTest::newRow("empty title") << u""_s << u"우유"_s << u"\n\n우유"_s;
    QTest::newRow("trailing blanks kept") << u"장보기"_s << u"우유  "_s << u"장보기\n\n우유  "_s;
}

void TestSyncConversions::memoToWire()
{
    QFETCH(QString, title);
    QFETCH(QString, body);
    const QDateTime memoDate = at(u"2024-04-30T00:00:00Z"_s);
    const auto memo = MemoModel::make(title, body, memoDate, std::nullopt);
    const Api::MemoPayload payload = Api::fromModel(*memo);
    QTEST(payload.content, "content");
    QCOMPARE(payload.createdAt, memoDate);
    QCOMPARE(payload.updatedAt, std::optional<QDateTime>(memo->updatedAt()));
    QCOMPARE(payload.reminderEnabled, false);
    memo->setTargetDate(at(u"2024-05-04T00:00:00Z"_s));
    QCOMPARE(Api::fromModel(*memo).reminderEnabled, true);
}

void TestSyncConversions::sessionAndSettingsToWire()
{
    const auto session = Api::toModel(record<Api::ActivitySessionPayload>(u"ActivitySessionPayload"_s));
    session->setLinkSourceRaw(u"somethingElse"_s);
    // A row stored before addresses and titles were redacted.
    session->setUrl(u"http://127.0.0.1:5/oauth2redirect/?state=s1&code=C1"_s);
    session->setTitle(u"127.0.0.1:5/oauth2redirect/?state=s1&code=C1"_s);
    const Api::ActivitySessionPayload sent = Api::fromModel(*session);
    QCOMPARE(sent.url, u"http://127.0.0.1:5/oauth2redirect/?state=s1&code=REDACTED"_s);
    QCOMPARE(sent.title, u"127.0.0.1:5/oauth2redirect/?state=s1&code=REDACTED"_s);
    QCOMPARE(sent.linkSource, std::optional<QString>(u"somethingElse"_s));
    QCOMPARE(sent.userId, std::nullopt);
    QCOMPARE(sent.duration, session->duration());

    auto stored = Api::toModel(record<Api::SettingsPayload>(u"SettingsPayload"_s));
    auto wire = Api::fromModel(*stored);
    auto expected = record<Api::SettingsPayload>(u"SettingsPayload"_s);
    expected.id = wire.id;
    expected.reportTemplate = ReportTemplateDefaults::normalized(expected.reportTemplate);
    QCOMPARE(wire, expected);
    QVERIFY(Api::fromModel(*stored).id != wire.id);
}

QTEST_MAIN(TestSyncConversions)
#include "test_sync_conversions.moc"
