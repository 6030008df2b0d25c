#include "TestConfig.h"
#include "support/StoreFixtures.h"
#include "support/TempHome.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Models/TaskModel.h"
#include "TavikApp/Models/TavikAppContainer.h"

#include <QFile>
#include <QProcess>
#include <QTest>

using namespace Qt::StringLiterals;

// Other processes on the same store file.
class TestStoreWriters : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void saveWaitsForAnotherWriter();
    void concurrentOpenersAllGetTheFile();
    void secondConnectionInProcessKeepsTheFirstOne();

private:
    std::unique_ptr<TempHome> m_home;
    QString m_path;
};

void TestStoreWriters::init()
{
    m_home = std::make_unique<TempHome>();
    m_path = TavikAppContainer::storePath();
}

void TestStoreWriters::cleanup()
{
    m_home.reset();
}

void TestStoreWriters::saveWaitsForAnotherWriter()
{
    auto store = openStore(m_path);
    RecordContext ctx(*store);
    ctx.insert(TaskModel::make(u"first"_s));
    QVERIFY(ctx.save());

    // A second process takes the write lock, writes, and holds it for 1.5 s.
    const QString locked = m_home->path() + u"/locked"_s;
    QProcess writer;
    writer.start(u"sqlite3"_s, {u"-batch"_s, m_path});
    QVERIFY(writer.waitForStarted());
    writer.write(u"BEGIN IMMEDIATE;\n"
                 "INSERT INTO TaskModel (id, title, isCompleted, priorityRaw, keywordsBlob, relatedDomainsBlob, "
                 "createdAt, manualUngrouped) VALUES ('0E0A3C8B-1C2D-4E5F-8A9B-0C1D2E3F4A5B', 'other', 0, 0, '', '', "
                 "'2026-12-15T09:00:00.000Z', 0);\n"
                 ".shell touch '%1'\n"
                 ".shell sleep 1.5\n"
                 "COMMIT;\n"_s.arg(locked)
                     .toUtf8());
    writer.closeWriteChannel();
    QTRY_VERIFY(QFile::exists(locked));
    QCOMPARE(writer.state(), QProcess::Running);

    // A save that reads (the unique look-up) before it writes.
    ctx.insert(TaskModel::make(u"second"_s));
    QString error;
    QVERIFY2(ctx.save(&error), qPrintable(error));
    QVERIFY(writer.waitForFinished(TestWait::eventuallyMs));
    QCOMPARE(writer.exitCode(), 0);
    QCOMPARE(count(m_path, u"TaskModel"_s), u"3"_s);
    RecordContext fresh(*store);
    QCOMPARE(fresh.fetchCount(TaskModel::description()), 3);
}

void TestStoreWriters::concurrentOpenersAllGetTheFile()
{
    // A new file: none of them finds it made already. Six race as well as
    // twenty, and on a starved machine twenty in a row outwait the store's
    // five-second lock wait.
    constexpr int openers = 6;
    QList<QProcess*> children;
    for (int i = 0; i < openers; ++i) {
        auto* p = new QProcess(this);
        p->start(QStringLiteral(TAVIK_TEST_PROGRAM_DIR "/store_opener"), {m_path});
        children.append(p);
    }
    for (QProcess* p : std::as_const(children))
        QVERIFY(p->waitForStarted());
    // Written out at once, not when each one is waited for.
    for (QProcess* p : std::as_const(children))
        p->write("go\n");
    for (QProcess* p : std::as_const(children))
        QVERIFY(p->waitForBytesWritten(TestWait::eventuallyMs));
    for (QProcess* p : std::as_const(children)) {
        QVERIFY(p->waitForFinished(60000));
        const QString out = QString::fromUtf8(p->readAllStandardOutput()).trimmed();
        QVERIFY2(p->exitCode() == 0 && out == u"file saved"_s, qPrintable(out + QString::fromUtf8(p->readAllStandardError())));
    }
    qDeleteAll(children);
    QCOMPARE(count(m_path, u"TaskModel"_s), QString::number(openers));
    QCOMPARE(SqliteShell::query(m_path, u"PRAGMA journal_mode"_s), u"wal"_s);
    QCOMPARE(SqliteShell::query(m_path, u"PRAGMA user_version"_s), QString::number(TavikAppContainer::schema().version()));
}

// A second store on the same file in this process (a worker's) opened while
// the first is open must leave the first one's locks alone: without them,
// another process closing the file takes itself for the last user and
// deletes the WAL that the first store goes on writing to.
void TestStoreWriters::secondConnectionInProcessKeepsTheFirstOne()
{
    auto first = openStore(m_path);
    RecordContext context(*first);
    context.insert(TaskModel::make(u"before"_s));
    QVERIFY(context.save());
    {
        QString error;
        auto second = RecordStore::openFile(m_path, TavikAppContainer::schema(), &error);
        QVERIFY2(second, qPrintable(error));
        RecordContext other(*second);
        QCOMPARE(other.fetch<TaskModel>().size(), 1);
        other.insert(TaskModel::make(u"beside"_s));
        QVERIFY(other.save());
    }
    QCOMPARE(count(m_path, u"TaskModel"_s), u"2"_s);
    context.insert(TaskModel::make(u"after"_s));
    QVERIFY(context.save());
    QCOMPARE(count(m_path, u"TaskModel"_s), u"3"_s);
}

QTEST_GUILESS_MAIN(TestStoreWriters)
#include "test_store_writers.moc"
