// A store file's write-ahead log is folded into the file by the checkpoint
// thread, not inside the commits of the connection that writes.
#include "support/TempHome.h"

#include "TavikApp/Models/Store/WalCheckpointer.h"

#include <QFileInfo>
#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;

class TestWalCheckpointer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void logFoldedInOffTheCommittingThread();
};

void TestWalCheckpointer::logFoldedInOffTheCommittingThread()
{
    TempHome home;
    const QString path = home.path() + u"/wal.store"_s;
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"wal-test"_s);
    db.setDatabaseName(path);
    QVERIFY(db.open());
    {
        QSqlQuery q(db);
        QVERIFY(q.exec(u"PRAGMA journal_mode = WAL"_s));
        QVERIFY(q.exec(u"PRAGMA synchronous = NORMAL"_s)); // as the store has it
        QVERIFY(q.exec(u"CREATE TABLE t (v TEXT)"_s));
        auto checkpointer = std::make_unique<WalCheckpointer>(db, path);

        // Well over the 1,000 pages that make a checkpoint due, in small commits.
        const QString row(4000, u'x');
        QSqlQuery insert(db);
        QVERIFY(insert.prepare(u"INSERT INTO t (v) VALUES (?)"_s));
        for (int i = 0; i < 1500; ++i) {
            insert.bindValue(0, row);
            QVERIFY(insert.exec());
        }
        QTRY_VERIFY(checkpointer->checkpoints() > 0);
        // Rows are in the file itself while the connection stays open.
        QTRY_VERIFY(QFileInfo(path).size() > 500 * 4096);
        checkpointer.reset();
        QVERIFY(q.exec(u"SELECT count(*) FROM t"_s) && q.next());
        QCOMPARE(q.value(0).toInt(), 1500);
    }
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(u"wal-test"_s);
}

QTEST_GUILESS_MAIN(TestWalCheckpointer)
#include "test_wal_checkpointer.moc"
