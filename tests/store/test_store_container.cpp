#include "support/StoreFixtures.h"
#include "support/TempHome.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Models/TaskModel.h"
#include "TavikApp/Models/TavikAppContainer.h"
#include "TavikApp/Services/Diagnostics/AppLogService.h"

#include <QJsonObject>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString kFallbackLine =
    u"TavikAppContainer: persistent store open failed, falling back to in-memory (store preserved): "_s;

void writeGarbage(const QString& path)
{
    QByteArray bytes(64 * 1024, '\0');
    QRandomGenerator gen(42);
    for (char& b : bytes)
        b = char(gen.bounded(256));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

bool usable(RecordStore& store)
{
    RecordContext ctx(store);
    ctx.insert(TaskModel::make(u"works"_s));
    return ctx.save() && ctx.fetchCount(TaskModel::description()) == 1;
}

// A store file holding `tasks` tasks, closed again.
void makeStore(const QString& path, int tasks)
{
    auto store = openStore(path);
    QVERIFY(store && !store->isInMemory());
    RecordContext ctx(*store);
    for (int i = 0; i < tasks; ++i)
        ctx.insert(TaskModel::make(u"a task whose title fills some of the page, number %1"_s.arg(i)));
    QVERIFY(ctx.save());
}

enum class Trouble { damagedPage, readOnly };

} // namespace

class TestStoreContainer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void garbageFileFallsBackToMemoryAndStaysUntouched();
    void troubledFileFallsBackLeavingItAsItWas_data();
    void troubledFileFallsBackLeavingItAsItWas();
    void unusableSupportFolderNamesTheCause_data();
    void unusableSupportFolderNamesTheCause();
    void newFileIsPrivateAndPersistent();
    void existingFileKeepsItsMode();
};

void TestStoreContainer::garbageFileFallsBackToMemoryAndStaysUntouched()
{
    TempHome home;
    const QString path = TavikAppContainer::storePath();
    writeGarbage(path);
    const QByteArray before = sha256(path);
    AppLogService::Testing::clear();

    // The line reaches the log service as an error record.
    RecordStore& store = TavikAppContainer::shared();
    QVERIFY(store.isInMemory());
    QCOMPARE(&TavikAppContainer::shared(), &store);
    const QList<QJsonObject> entries = AppLogService::Testing::pendingEntries();
    QCOMPARE(entries.size(), 1);
    const QString message = entries.first().value("message"_L1).toString();
    QVERIFY2(message.startsWith(kFallbackLine), qPrintable(message));
    QVERIFY(message.size() > kFallbackLine.size()); // carries the store's error
    QCOMPARE(entries.first().value("level"_L1).toString(), u"Error"_s);
    QVERIFY(usable(store));
    QCOMPARE(sha256(path), before);
    QVERIFY(!QFile::exists(path + u"-wal"_s));
    QVERIFY(!QFile::exists(path + u"-shm"_s));
}

void TestStoreContainer::troubledFileFallsBackLeavingItAsItWas_data()
{
    QTest::addColumn<Trouble>("trouble");
    QTest::addColumn<QString>("cause");
    QTest::newRow("damaged page") << Trouble::damagedPage << u"malformed"_s;
    QTest::newRow("read-only file") << Trouble::readOnly << u"Permission denied"_s;
}

void TestStoreContainer::troubledFileFallsBackLeavingItAsItWas()
{
    QFETCH(Trouble, trouble);
    QFETCH(QString, cause);
    TempHome home;
    const QString path = TavikAppContainer::storePath();
    makeStore(path, trouble == Trouble::damagedPage ? 3000 : 1);
    if (trouble == Trouble::damagedPage)
        QVERIFY(damageLeafPage(path, u"TaskModel"_s));
    else
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner));
    PermissionsApply permissions;
    const QByteArray before = sha256(path);
    const auto mode = QFile::permissions(path);

    QStringList log;
    {
        auto store = TavikAppContainer::build(path, [&](const QString& l) { log.append(l); });
        QVERIFY(store && store->isInMemory());
        QVERIFY(usable(*store));
    }
    QCOMPARE(log.size(), 1);
    QVERIFY2(log.first().startsWith(kFallbackLine) && log.first().contains(cause), qPrintable(log.first()));
    QCOMPARE(sha256(path), before);
    QCOMPARE(QFile::permissions(path), mode);
    QVERIFY(!QFile::exists(path + u"-wal"_s));
    QVERIFY(!QFile::exists(path + u"-shm"_s));
}

void TestStoreContainer::unusableSupportFolderNamesTheCause_data()
{
    QTest::addColumn<QString>("blocked"); // relative to the data home; "" is the data home itself
    QTest::addColumn<bool>("asFile");
    QTest::addColumn<QString>("cause");
    QTest::newRow("data home is a file") << QString() << true << u"Not a directory"_s;
    QTest::newRow("support folder is a file") << u"tavik-app"_s << true << u"Not a directory"_s;
    QTest::newRow("data home not writable") << QString() << false << u"Permission denied"_s;
}

void TestStoreContainer::unusableSupportFolderNamesTheCause()
{
    QFETCH(QString, blocked);
    QFETCH(bool, asFile);
    QFETCH(QString, cause);
    TempHome home;
    const QString target = blocked.isEmpty() ? home.dataHome() : home.dataHome() + u'/' + blocked;
    if (asFile) {
        QDir(target).removeRecursively();
        QFile blocker(target);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    } else {
        QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::ExeOwner));
    }
    PermissionsApply permissions;
    QStringList log;
    auto store = TavikAppContainer::build(TavikAppContainer::storePath(), [&](const QString& l) { log.append(l); });
    QVERIFY(store && store->isInMemory());
    QCOMPARE(log.size(), 1);
    QVERIFY2(log.first().startsWith(kFallbackLine) && log.first().contains(cause), qPrintable(log.first()));
    QVERIFY(usable(*store));
    if (!asFile)
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestStoreContainer::newFileIsPrivateAndPersistent()
{
    TempHome home;
    const QString path = TavikAppContainer::storePath();
    QStringList log;
    {
        auto store = TavikAppContainer::build(path, [&](const QString& l) { log.append(l); });
        QVERIFY(!store->isInMemory());
        QVERIFY(usable(*store));
        QCOMPARE(QFile::permissions(path + u"-wal"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    }
    QVERIFY(log.isEmpty());
    QCOMPARE(QFile::permissions(path), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    auto store = TavikAppContainer::build(path, [&](const QString& l) { log.append(l); });
    RecordContext ctx(*store);
    QCOMPARE(ctx.fetchCount(TaskModel::description()), 1);
}

void TestStoreContainer::existingFileKeepsItsMode()
{
    TempHome home;
    const QString path = TavikAppContainer::storePath();
    makeStore(path, 1);
    const auto mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup;
    QVERIFY(QFile::setPermissions(path, mode));
    auto store = openStore(path);
    QVERIFY(!store->isInMemory());
    RecordContext ctx(*store);
    ctx.insert(TaskModel::make(u"second"_s));
    QVERIFY(ctx.save());
    QCOMPARE(QFile::permissions(path), mode);
}

QTEST_GUILESS_MAIN(TestStoreContainer)
#include "test_store_container.moc"
