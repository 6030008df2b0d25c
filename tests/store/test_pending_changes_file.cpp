#include "support/SqliteShell.h"
#include "support/StoreFixtures.h"
#include "support/TempHome.h"
#include "TavikApp/Models/MemoModel.h"
#include "TavikApp/Models/Store/PendingChangesFile.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Models/TaskCommentModel.h"
#include "TavikApp/Models/TaskModel.h"
#include "TavikApp/Models/TavikAppContainer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTest>
#include <csignal>
#include <cstring>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

// A record of `cls` with a value in every column that differs from its
// default and from every other record's (`n`); to-one fields stay empty.
std::shared_ptr<Record> filled(const RecordClass& cls, int n)
{
    std::shared_ptr<Record> r = cls.makeStored();
    for (int i : cls.columns()) {
        const QVariant value = [&]() -> QVariant {
            switch (cls.field(i).kind) {
            case FieldKind::text: return u"값 %1.%2 #%3"_s.arg(cls.name()).arg(i).arg(n);
            case FieldKind::int64: return QVariant::fromValue<qint64>(1000 * n + i);
            case FieldKind::real: return 0.25 + n + i;
            case FieldKind::boolean: return !cls.field(i).defaultValue.toBool();
            case FieldKind::date: return QDateTime(QDate(2026, 12, 15), QTime(9, n % 60, i % 60, 123), Qt::UTC);
            case FieldKind::uuid: return QUuid::createUuid();
            default: return {};
            }
        }();
        if (value.isValid())
            r->setValue(i, value);
    }
    return r;
}

// The identity a test compares targets by.
QVariant uniqueOf(const Record* r)
{
    if (!r)
        return {};
    const int u = r->recordClass().uniqueField();
    return u >= 0 ? r->value(u) : QVariant(r->persistentId());
}

std::shared_ptr<Record> stored(RecordContext& context, const Record& like)
{
    const RecordClass& cls = like.recordClass();
    FetchDescriptor fetch;
    if (cls.uniqueField() >= 0)
        fetch.where = Where::eq(cls.field(cls.uniqueField()).name, like.value(cls.uniqueField()));
    const auto found = context.fetchRecords(cls, fetch);
    return found.size() == 1 ? found.first() : nullptr;
}

} // namespace

class TestPendingChangesFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void everyClassReachesTheNextContext();
    void changesMeetTheStoreAsItIsThen();
    void unreadableFileChangesNothing_data();
    void unreadableFileChangesNothing();
    void failedWriteLeavesTheKeptFile();
    void saveWaitsForABusyStoreWithinItsBound_data();
    void saveWaitsForABusyStoreWithinItsBound();

private:
    std::unique_ptr<TempHome> m_home;
    QString m_path;
    QString m_kept;
    std::unique_ptr<RecordStore> m_store;
};

void TestPendingChangesFile::init()
{
    m_home = std::make_unique<TempHome>();
    m_path = m_home->dataHome() + u"/records.store"_s;
    m_kept = m_home->dataHome() + u"/unsaved.json"_s;
    m_store = openStore(m_path);
    QVERIFY(m_store);
}

void TestPendingChangesFile::cleanup()
{
    m_store.reset();
    m_home.reset();
}

// Each class through its description: every column, and relations to a
// stored record and to one inserted with it.
void TestPendingChangesFile::everyClassReachesTheNextContext()
{
    const StoreSchema& schema = TavikAppContainer::schema();
    QList<std::shared_ptr<Record>> expected;
    {
        RecordContext earlier(*m_store);
        QHash<const RecordClass*, std::shared_ptr<Record>> storedTargets;
        for (const RecordClass* cls : schema.classes()) {
            for (int i : cls->columns()) {
                if (cls->field(i).kind == FieldKind::toOne) {
                    const RecordClass* target = schema.classNamed(cls->field(i).target);
                    if (!storedTargets.contains(target)) {
                        storedTargets.insert(target, filled(*target, 1));
                        earlier.insert(storedTargets.value(target));
                    }
                }
            }
        }
        QVERIFY(earlier.save());
        int n = 10;
        for (const RecordClass* cls : schema.classes()) {
            const auto toStored = filled(*cls, ++n);
            std::shared_ptr<Record> toNew;
            for (int i : cls->columns()) {
                if (cls->field(i).kind != FieldKind::toOne)
                    continue;
                toStored->setReference(i, storedTargets.value(schema.classNamed(cls->field(i).target)));
                if (!toNew)
                    toNew = filled(*cls, ++n);
                toNew->setReference(i, filled(*schema.classNamed(cls->field(i).target), ++n));
            }
            for (const auto& r : {toStored, toNew}) {
                if (r) {
                    earlier.insert(r);
                    expected.append(r);
                }
            }
        }
        QCOMPARE(PendingChangesFile::write(earlier, m_kept), QString());
        QCOMPARE(QFileInfo(m_kept).permissions(),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
        // The context goes with its changes unsaved, as a process that ends.
    }

    RecordContext next(*m_store);
    QString error;
    const auto applied = PendingChangesFile::apply(next, m_kept, &error);
    QVERIFY2(applied, qPrintable(error));
    QVERIFY(applied->changes >= expected.size());
    QVERIFY2(next.save(&error), qPrintable(error));

    RecordContext fresh(*m_store);
    for (const auto& want : std::as_const(expected)) {
        const RecordClass& cls = want->recordClass();
        const auto got = stored(fresh, *want);
        QVERIFY2(got, qPrintable(cls.name()));
        for (int i : cls.columns()) {
            const QString what = cls.name() + u'.' + cls.field(i).name;
            if (cls.field(i).kind == FieldKind::toOne) {
                const auto target = got->reference(i);
                QVERIFY2(target, qPrintable(what));
                QCOMPARE(uniqueOf(target.get()), uniqueOf(want->heldReference(i)));
            } else {
                QVERIFY2(got->value(i) == want->value(i), qPrintable(what));
            }
        }
    }
}

// Inserts take the place of the row holding their unique value, a changed
// record gets only the fields changed (another writer's stay), a changed
// record removed meanwhile comes back whole, removals remove; a second
// apply of the same file doubles nothing.
void TestPendingChangesFile::changesMeetTheStoreAsItIsThen()
{
    QUuid planId, goneId, memoId, commentId;
    {
        RecordContext setup(*m_store);
        const auto plan = TaskModel::make(u"계획"_s, u"메모"_s);
        const auto gone = TaskModel::make(u"사라질 일"_s);
        const auto memo = MemoModel::make(u"지울 메모"_s, u""_s, std::nullopt, std::nullopt);
        for (const std::shared_ptr<Record>& r : std::initializer_list<std::shared_ptr<Record>>{plan, gone, memo})
            setup.insert(r);
        QVERIFY(setup.save());
        planId = plan->id();
        goneId = gone->id();
        memoId = memo->id();

        RecordContext earlier(*m_store);
        const auto mine = earlier.fetchFirst<TaskModel>(Where::eq(u"id"_s, planId));
        mine->setTitle(u"계획 (고침)"_s);
        earlier.fetchFirst<TaskModel>(Where::eq(u"id"_s, goneId))->setIsCompleted(true);
        earlier.remove(earlier.fetchFirst<MemoModel>(Where::eq(u"id"_s, memoId)));
        const auto comment = TaskCommentModel::make(u"댓글"_s);
        comment->setTask(mine);
        earlier.insert(comment);
        commentId = comment->id();
        QCOMPARE(PendingChangesFile::write(earlier, m_kept), QString());
    }
    // Meanwhile another writer.
    QCOMPARE(SqliteShell::query(m_path, u"UPDATE TaskModel SET notes = '남의 메모' WHERE title = '계획'"_s), QString());
    QCOMPARE(SqliteShell::query(m_path, u"DELETE FROM TaskModel WHERE title = '사라질 일'"_s), QString());

    for (int round = 0; round < 2; ++round) {
        RecordContext next(*m_store);
        QString error;
        const auto applied = PendingChangesFile::apply(next, m_kept, &error);
        QVERIFY2(applied, qPrintable(error));
        QCOMPARE(applied->changes, 4);
        QCOMPARE(applied->removed.size(), 1);
        QCOMPARE(applied->removed.first().second.toUuid(), memoId);
        QVERIFY2(next.save(&error), qPrintable(error));
    }

    RecordContext fresh(*m_store);
    QCOMPARE(fresh.fetchCount(TaskModel::description()), 2);
    const auto plan = fresh.fetchFirst<TaskModel>(Where::eq(u"id"_s, planId));
    QCOMPARE(plan->title(), u"계획 (고침)"_s);
    QCOMPARE(plan->notes(), std::optional(u"남의 메모"_s));
    const auto gone = fresh.fetchFirst<TaskModel>(Where::eq(u"id"_s, goneId));
    QVERIFY(gone);
    QCOMPARE(gone->title(), u"사라질 일"_s);
    QVERIFY(gone->isCompleted());
    QCOMPARE(fresh.fetchCount(MemoModel::description()), 0);
    QCOMPARE(fresh.fetchCount(TaskCommentModel::description()), 1);
    const auto comment = fresh.fetchFirst<TaskCommentModel>(Where::eq(u"id"_s, commentId));
    QCOMPARE(comment->task(), plan);
}

void TestPendingChangesFile::unreadableFileChangesNothing_data()
{
    QTest::addColumn<QByteArray>("content");
    const QByteArray memo = R"({"class":"MemoModel","id":{"key":"6C1A7C3E-64A4-4C8E-9D4B-6F4D9B0E2A11"},)"
                            R"("values":{"id":"6C1A7C3E-64A4-4C8E-9D4B-6F4D9B0E2A11","title":"메모"}})";
    const auto file = [](const QByteArray& format, const QByteArray& inserted) {
        return R"({"format":)" + format + R"(,"store":"","inserted":[)" + inserted + R"(],"changed":[],"removed":[]})";
    };
    QTest::newRow("cut short") << file("1", memo).chopped(20);
    QTest::newRow("a later format") << file("2", memo);
    QTest::newRow("no such class") << file("1", memo + ',' + QByteArray(memo).replace("MemoModel", "NoteModel"));
    QTest::newRow("a field of the wrong kind") << file("1", memo + ',' + QByteArray(memo).replace(R"("메모")", "7"));
    QTest::newRow("a reference that is no identity")
        << file("1", R"({"class":"TaskCommentModel","id":{},"values":{"task":"plan"}})");
}

void TestPendingChangesFile::unreadableFileChangesNothing()
{
    QFETCH(QByteArray, content);
    QFile f(m_kept);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    RecordContext next(*m_store);
    QString error;
    QVERIFY(!PendingChangesFile::apply(next, m_kept, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!next.hasChanges());
}

// A full disk or a file-size limit: what was kept stays as it was, whole,
// and nothing half-written is left beside it.
void TestPendingChangesFile::failedWriteLeavesTheKeptFile()
{
    RecordContext context(*m_store);
    context.insert(MemoModel::make(u"먼저"_s, u""_s, std::nullopt, std::nullopt));
    QCOMPARE(PendingChangesFile::write(context, m_kept), QString());
    const QByteArray before = sha256(m_kept);
    const qint64 size = QFileInfo(m_kept).size();
    context.insert(MemoModel::make(u"나중"_s, QString(4000, u'가'), std::nullopt, std::nullopt));

    struct rlimit saved;
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = rlim_t(size + 100);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    {
        auto restore = qScopeGuard([&] {
            setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, previousHandler);
        });
        QCOMPARE(PendingChangesFile::write(context, m_kept), QString::fromLocal8Bit(std::strerror(EFBIG)));
    }
    QCOMPARE(sha256(m_kept), before);
    QCOMPARE(QDir(m_home->dataHome()).entryList({u"unsaved.json*"_s}, QDir::Files | QDir::Hidden),
             QStringList{u"unsaved.json"_s});

    RecordContext next(*m_store);
    const auto applied = PendingChangesFile::apply(next, m_kept);
    QVERIFY(applied);
    QCOMPARE(applied->written.size(), 1);
    QCOMPARE(std::static_pointer_cast<MemoModel>(applied->written.first())->title(), u"먼저"_s);
}

void TestPendingChangesFile::saveWaitsForABusyStoreWithinItsBound_data()
{
    QTest::addColumn<double>("heldSeconds"); // 0: past the save
    QTest::addColumn<int>("boundMs");
    QTest::addColumn<bool>("saves");
    QTest::newRow("let go within the bound") << 1.0 << 20'000 << true;
    // Sooner than a statement's own wait for the lock (5 s).
    QTest::newRow("held past the bound") << 0.0 << 1'000 << false;
}

void TestPendingChangesFile::saveWaitsForABusyStoreWithinItsBound()
{
    QFETCH(double, heldSeconds);
    QFETCH(int, boundMs);
    QFETCH(bool, saves);
    RecordContext context(*m_store);
    SqliteShell::Lock lock(m_path, heldSeconds);
    QVERIFY(lock.isHeld());
    context.insert(MemoModel::make(u"기다린 메모"_s, u""_s, std::nullopt, std::nullopt));
    QElapsedTimer waited;
    waited.start();
    QString error;
    QCOMPARE(context.saveWaiting(std::chrono::milliseconds(boundMs), &error), saves);
    if (!saves) {
        QVERIFY2(waited.elapsed() >= boundMs && waited.elapsed() < 4'000,
                 qPrintable(QString::number(waited.elapsed())));
        QCOMPARE(error, u"database is locked"_s);
        QVERIFY(context.hasChanges());
        lock.release();
        QVERIFY(context.saveWaiting(std::chrono::milliseconds(boundMs)));
    }
    lock.release();
    QCOMPARE(count(m_path, u"MemoModel"_s), u"1"_s);
}

QTEST_GUILESS_MAIN(TestPendingChangesFile)
#include "test_pending_changes_file.moc"
