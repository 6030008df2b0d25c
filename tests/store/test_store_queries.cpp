#include "support/StoreFixtures.h"
#include "support/TempHome.h"
#include "TavikApp/Models/ActivitySessionModel.h"
#include "TavikApp/Models/ChatConversationModel.h"
#include "TavikApp/Models/ChatSnippetModel.h"
#include "TavikApp/Models/JiraIssueModel.h"
#include "TavikApp/Models/Store/RecordListModel.h"
#include "TavikApp/Models/TaskModel.h"

#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QDateTime kNoon(QDate(2026, 12, 15), QTime(12, 0), Qt::UTC);

// SQLite's plan of a fetch, its lines joined.
QString queryPlan(RecordStore& store, const RecordClass& cls, const FetchDescriptor& fetch)
{
    QVariantList params;
    const QString sql = u"EXPLAIN QUERY PLAN SELECT * FROM "_s + SqlValue::quoted(cls.name())
        + RecordQuery::whereSql(cls, fetch.where, params) + RecordQuery::orderSql(cls, fetch.sort);
    QSqlQuery q(store.database());
    q.prepare(sql);
    for (const QVariant& p : std::as_const(params))
        q.addBindValue(p);
    if (!q.exec())
        return u"failed: "_s + sql;
    QStringList lines;
    while (q.next())
        lines.append(q.value(3).toString());
    return lines.join(u"; "_s);
}

QStringList titles(const RecordListModel& model)
{
    QStringList out;
    for (int i = 0; i < model.rowCount(); ++i)
        out.append(std::static_pointer_cast<TaskModel>(model.recordAt(i))->title());
    return out;
}

QStringList titles(const QList<std::shared_ptr<TaskModel>>& tasks)
{
    QStringList out;
    for (const auto& t : tasks)
        out.append(t->title());
    return out;
}

std::shared_ptr<TaskModel> taskMadeAt(const QString& title, const QDateTime& at)
{
    auto t = TaskModel::make(title);
    t->setCreatedAt(at);
    return t;
}

enum class LoopCase { lookUpThenInsert, insertThenLookUp, lookUpAndChange, otherClassLookedUp };

} // namespace

// What the store asks SQLite, and what a fetch looks at in memory.
class TestStoreQueries : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void tieBreakFollowsTheSort_data();
    void tieBreakFollowsTheSort();
    void equalKeysComeInTheTieBreaksOrder();
    void listModelsHoldTheFirstRowsOnly();
    void lookUpsAmongUnsavedRowsStayLinear_data();
    void lookUpsAmongUnsavedRowsStayLinear();
    void valuesWithoutRecords();
    void misspeltFieldsFailLoudly_data();
    void misspeltFieldsFailLoudly();

private:
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<RecordStore> m_store;
};

void TestStoreQueries::init()
{
    m_home = std::make_unique<TempHome>();
    m_store = openStore();
    QVERIFY(m_store);
}

void TestStoreQueries::cleanup()
{
    m_store.reset();
    m_home.reset();
}

void TestStoreQueries::tieBreakFollowsTheSort_data()
{
    QTest::addColumn<bool>("snippets"); // else sessions
    QTest::addColumn<FetchDescriptor>("fetch");
    QTest::addColumn<QString>("orderBy");
    const Predicate ofConversation = Where::eq(u"conversation"_s, qint64(1));
    QTest::newRow("latest snippets of a conversation")
        << true << FetchDescriptor{ofConversation, {{u"timestamp"_s, false}}, 50}
        << u" ORDER BY \"timestamp\" DESC, pk DESC"_s;
    QTest::newRow("earliest snippets of a conversation")
        << true << FetchDescriptor{ofConversation, {{u"timestamp"_s, true}}, 50}
        << u" ORDER BY \"timestamp\" ASC, pk ASC"_s;
    QTest::newRow("latest sessions") << false << FetchDescriptor{Where::all(), {{u"startTime"_s, false}}}
                                     << u" ORDER BY \"startTime\" DESC, pk DESC"_s;
    QTest::newRow("sessions of a day, latest first")
        << false
        << FetchDescriptor{Where::allOf({Where::ge(u"startTime"_s, kNoon.addDays(-1)), Where::lt(u"startTime"_s, kNoon)}),
                           {{u"startTime"_s, false}}}
        << u" ORDER BY \"startTime\" DESC, pk DESC"_s;
    QTest::newRow("by the unique id: no tie to break")
        << false << FetchDescriptor{Where::all(), {{u"id"_s, false}}} << u" ORDER BY \"id\" DESC"_s;
    QTest::newRow("no sort") << false << FetchDescriptor{} << u" ORDER BY pk ASC"_s;
}

void TestStoreQueries::tieBreakFollowsTheSort()
{
    QFETCH(bool, snippets);
    QFETCH(FetchDescriptor, fetch);
    QFETCH(QString, orderBy);
    const RecordClass& cls = snippets ? ChatSnippetModel::description() : ActivitySessionModel::description();
    QCOMPARE(RecordQuery::orderSql(cls, fetch.sort), orderBy);
    // The index gives the order alone, read backwards for a latest-first fetch.
    const QString plan = queryPlan(*m_store, cls, fetch);
    QVERIFY2(!plan.contains(u"TEMP B-TREE"_s), qPrintable(plan));
    if (!fetch.sort.isEmpty())
        QVERIFY2(plan.contains(u"USING INDEX"_s) || plan.contains(u"USING COVERING INDEX"_s), qPrintable(plan));
}

void TestStoreQueries::equalKeysComeInTheTieBreaksOrder()
{
    RecordContext ctx(*m_store);
    for (const QString& title : {u"a"_s, u"b"_s})
        ctx.insert(taskMadeAt(title, kNoon));
    QVERIFY(ctx.save());
    ctx.insert(taskMadeAt(u"c"_s, kNoon)); // unsaved: the next id
    const FetchDescriptor newestFirst{Where::all(), {{u"createdAt"_s, false}}};
    const FetchDescriptor oldestFirst{Where::all(), {{u"createdAt"_s, true}}};
    QCOMPARE(titles(ctx.fetch<TaskModel>(newestFirst)), (QStringList{u"c"_s, u"b"_s, u"a"_s}));
    QCOMPARE(titles(ctx.fetch<TaskModel>(oldestFirst)), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
    QVERIFY(ctx.save());
    RecordContext fresh(*m_store);
    QCOMPARE(titles(fresh.fetch<TaskModel>(newestFirst)), (QStringList{u"c"_s, u"b"_s, u"a"_s}));

    // A live list places a new row among equal ones the same way.
    TypedRecordListModel<TaskModel> list(fresh, newestFirst);
    RecordContext writer(*m_store);
    writer.insert(taskMadeAt(u"d"_s, kNoon));
    QVERIFY(writer.save());
    QCOMPARE(titles(list), (QStringList{u"d"_s, u"c"_s, u"b"_s, u"a"_s}));
}

void TestStoreQueries::listModelsHoldTheFirstRowsOnly()
{
    RecordContext writer(*m_store);
    QList<std::shared_ptr<TaskModel>> tasks;
    for (int i = 0; i < 6; ++i) {
        tasks.append(taskMadeAt(u"t%1"_s.arg(i), kNoon.addSecs(i)));
        writer.insert(tasks.last());
    }
    QVERIFY(writer.save());
    RecordContext ctx(*m_store);
    const FetchDescriptor newestThree{Where::eq(u"isCompleted"_s, false), {{u"createdAt"_s, false}}, 3};
    TypedRecordListModel<TaskModel> list(ctx, newestThree);
    auto expect = [&](const QStringList& shown) {
        QCOMPARE(titles(list), shown);
        RecordContext fresh(*m_store);
        QCOMPARE(titles(fresh.fetch<TaskModel>(newestThree)), shown);
    };
    expect({u"t5"_s, u"t4"_s, u"t3"_s});

    writer.insert(taskMadeAt(u"new"_s, kNoon.addSecs(60)));
    QVERIFY(writer.save());
    expect({u"new"_s, u"t5"_s, u"t4"_s}); // t3 leaves

    writer.remove(tasks[5]);
    tasks[4]->setIsCompleted(true);
    QVERIFY(writer.save());
    expect({u"new"_s, u"t3"_s, u"t2"_s}); // two rows from beyond come in

    tasks[0]->setCreatedAt(kNoon.addSecs(30)); // from the end to the middle
    QVERIFY(writer.save());
    expect({u"new"_s, u"t0"_s, u"t3"_s});

    list.setFetch({Where::all(), {{u"createdAt"_s, true}}, 2});
    QCOMPARE(titles(list), (QStringList{u"t1"_s, u"t2"_s}));
}

void TestStoreQueries::lookUpsAmongUnsavedRowsStayLinear_data()
{
    QTest::addColumn<LoopCase>("loop");
    QTest::newRow("each key looked up, then inserted") << LoopCase::lookUpThenInsert;
    QTest::newRow("each insert looked up again") << LoopCase::insertThenLookUp;
    QTest::newRow("each stored row looked up and changed") << LoopCase::lookUpAndChange;
    QTest::newRow("another class looked up") << LoopCase::otherClassLookedUp;
}

void TestStoreQueries::lookUpsAmongUnsavedRowsStayLinear()
{
    QFETCH(LoopCase, loop);
    // Enough that walking every unsaved row per look-up (n * n / 2) is far
    // past the bound below.
    constexpr int n = 1000;
    auto keyOf = [](int i) { return u"PROJ-%1"_s.arg(i); };
    auto issue = [&](int i) {
        return JiraIssueModel::make(keyOf(i), u"issue %1"_s.arg(i), std::nullopt, std::nullopt, std::nullopt,
                                    std::nullopt);
    };
    if (loop == LoopCase::lookUpAndChange) {
        RecordContext writer(*m_store);
        for (int i = 0; i < n; ++i)
            writer.insert(issue(i));
        QVERIFY(writer.save());
    }
    RecordContext ctx(*m_store);
    const Predicate byTitle = Where::eq(u"title"_s, u"a task"_s);
    for (int i = 0; i < n; ++i) {
        const Predicate byKey = Where::eq(u"key"_s, keyOf(i));
        switch (loop) {
        case LoopCase::lookUpThenInsert:
            QVERIFY(!ctx.fetchFirst<JiraIssueModel>(byKey));
            ctx.insert(issue(i));
            break;
        case LoopCase::insertThenLookUp: {
            const auto made = issue(i);
            ctx.insert(made);
            QCOMPARE(ctx.fetchFirst<JiraIssueModel>(byKey), made);
            break;
        }
        case LoopCase::lookUpAndChange: {
            const auto found = ctx.fetchFirst<JiraIssueModel>(byKey);
            QVERIFY(found);
            found->setStatus(u"Done"_s);
            break;
        }
        case LoopCase::otherClassLookedUp:
            QVERIFY(!ctx.fetchFirst<TaskModel>(byTitle));
            ctx.insert(issue(i));
            break;
        }
    }
    // Walking every unsaved row per look-up would be n * n / 2.
    QVERIFY2(ctx.pendingRecordsExamined() <= quint64(3 * n), qPrintable(QString::number(ctx.pendingRecordsExamined())));
    QCOMPARE(ctx.fetchCount(JiraIssueModel::description()), n);
    QVERIFY(ctx.save());
    QCOMPARE(count(m_store->path(), u"JiraIssueModel"_s), QString::number(n));
    if (loop == LoopCase::lookUpAndChange)
        QCOMPARE(count(m_store->path(), u"JiraIssueModel"_s, u"status = 'Done'"_s), QString::number(n));
}


void TestStoreQueries::valuesWithoutRecords()
{
    RecordContext ctx(*m_store);
    for (int i = 0; i < 5; ++i)
        ctx.insert(taskMadeAt(u"t%1"_s.arg(i), kNoon.addSecs(i % 3)));
    QVERIFY(ctx.save());
    ctx.insert(taskMadeAt(u"unsaved"_s, kNoon.addDays(1)));
    const FetchDescriptor newest{Where::ne(u"title"_s, u"t4"_s), {{u"createdAt"_s, false}}, 3};

    // The stored rows in the fetch's order, ties too; unsaved changes are not seen.
    QList<RecordStore::Values> rows;
    QString error;
    QVERIFY2(m_store->selectValues(TaskModel::description(), newest, {u"title"_s, u"createdAt"_s}, rows, &error),
             qPrintable(error));
    RecordContext fresh(*m_store);
    const auto records = fresh.fetch<TaskModel>(newest);
    QCOMPARE(rows.size(), records.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QCOMPARE(rows[i].pk, records[i]->persistentId());
        QCOMPARE(rows[i].values, (QVariantList{records[i]->title(), records[i]->createdAt()}));
    }
    QCOMPARE(titles(records), (QStringList{u"t2"_s, u"t1"_s, u"t3"_s}));

    QVERIFY(!m_store->selectValues(TaskModel::description(), {}, {u"noSuchField"_s}, rows, &error));
    QVERIFY(error.contains(u"noSuchField"_s));

    // A second connection for reads sees what is committed.
    const auto reader = RecordStore::openReader(m_store->path(), m_store->schema(), &error);
    QVERIFY2(reader, qPrintable(error));
    RecordContext onReader(*reader);
    QCOMPARE(onReader.fetchCount(TaskModel::description()), 5);
    QVERIFY(!RecordStore::openReader(m_store->path() + u".gone"_s, m_store->schema(), &error));
}

void TestStoreQueries::misspeltFieldsFailLoudly_data()
{
    QTest::addColumn<FetchDescriptor>("fetch");
    QTest::addColumn<bool>("inCondition"); // else in the sort only
    QTest::newRow("condition") << FetchDescriptor{Where::eq(u"titel"_s, u"a"_s)} << true;
    QTest::newRow("condition inside any-of")
        << FetchDescriptor{Where::anyOf({Where::eq(u"title"_s, u"a"_s), Where::isNull(u"dueDat"_s)})} << true;
    QTest::newRow("to-many field as a condition") << FetchDescriptor{Where::notNull(u"comments"_s)} << true;
    QTest::newRow("sort") << FetchDescriptor{Where::all(), {{u"createdAt"_s, false}, {u"creatdAt"_s, true}}}
                          << false;
}

void TestStoreQueries::misspeltFieldsFailLoudly()
{
    QFETCH(FetchDescriptor, fetch);
    QFETCH(bool, inCondition);
    const RecordClass& cls = TaskModel::description();
    RecordContext writer(*m_store);
    writer.insert(taskMadeAt(u"a"_s, kNoon));
    QVERIFY(writer.save());

    // Stored rows, rows with unsaved changes, a live list, the store itself, counts.
    RecordContext ctx(*m_store);
    QVERIFY_THROWS_EXCEPTION(RecordQuery::UnknownFieldError, ctx.fetch<TaskModel>(fetch));
    ctx.insert(taskMadeAt(u"b"_s, kNoon));
    QVERIFY_THROWS_EXCEPTION(RecordQuery::UnknownFieldError, ctx.fetch<TaskModel>(fetch));
    QVERIFY_THROWS_EXCEPTION(RecordQuery::UnknownFieldError, TypedRecordListModel<TaskModel>(ctx, fetch));
    QList<RecordStore::Values> rows;
    QVERIFY_THROWS_EXCEPTION(RecordQuery::UnknownFieldError,
                             m_store->selectValues(cls, fetch, {u"title"_s}, rows, nullptr));
    if (inCondition) {
        QVERIFY_THROWS_EXCEPTION(RecordQuery::UnknownFieldError, ctx.fetchCount(cls, fetch.where));
        RecordContext fresh(*m_store);
        QVERIFY_THROWS_EXCEPTION(RecordQuery::UnknownFieldError, fresh.fetchCount(cls, fetch.where));
    }
    // The context is still usable.
    QCOMPARE(titles(ctx.fetch<TaskModel>({Where::all(), {{u"title"_s, true}}})), (QStringList{u"a"_s, u"b"_s}));
}

QTEST_GUILESS_MAIN(TestStoreQueries)
#include "test_store_queries.moc"
