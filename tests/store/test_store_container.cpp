#include "support/TempHome.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Models/TaskModel.h"
#include "TavikApp/Models/TavikAppContainer.h"
#include "TavikApp/Services/AppLogService.h"

#include <QJsonObject>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString kFallbackLine =
    u"TavikAppContainer: persistent store open failed, falling back to in-memory (store preserved): "_s;

QByteArray sha256(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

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

} // namespace

class TestStoreContainer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void garbageFileFallsBackToMemoryAndStaysUntouched();
    void missingSupportFolderFallsBackToMemory();
    void newFileIsPrivateAndPersistent();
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

void TestStoreContainer::missingSupportFolderFallsBackToMemory()
{
    TempHome home;
    // The data home is a file: no support folder can be made in it.
    QFile blocker(home.dataHome());
    QDir(home.dataHome()).removeRecursively();
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QStringList log;
    auto store = TavikAppContainer::build(TavikAppContainer::storePath(), [&](const QString& l) { log.append(l); });
    QVERIFY(store && store->isInMemory());
    QCOMPARE(log.size(), 1);
    QVERIFY(log.first().startsWith(kFallbackLine));
    QVERIFY(usable(*store));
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
    }
    QVERIFY(log.isEmpty());
    QCOMPARE(QFile::permissions(path), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    auto store = TavikAppContainer::build(path, [&](const QString& l) { log.append(l); });
    RecordContext ctx(*store);
    QCOMPARE(ctx.fetchCount(TaskModel::description()), 1);
}

QTEST_GUILESS_MAIN(TestStoreContainer)
#include "test_store_container.moc"
