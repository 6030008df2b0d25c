// The journal of browser events left by the native host while nobody listened.
#include "support/LogLines.h"
#include "support/TempHome.h"
#include "support/TestBackend.h"

#include "TavikApp/Services/Diagnostics/AppLogService.h"
#include "TavikApp/Services/Bridge/JournalDrainer.h"
#include "TavikApp/Utils/SecurityPolicy.h"

#include <QDir>
#include <QTest>
#include <atomic>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;

class TestJournalDrainer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void lines_data();
    void lines();
    void sizeLimit_data();
    void sizeLimit();
    void linesAppendedWhileDrainingAreKept();
    void aStoppedHostHoldsNothingUp();
    void aHostMidAppendFinishesItsLineFirst();
    void fileLeftAsideByAnEarlierDrainComesFirst();
    void fileGoesOnlyWhenFinished();
    void fileIsHeldForThePageItLeftOpen();
    void missingJournal();

private:
    void writeJournal(const QByteArray& bytes);
    QList<QByteArray> drain();

    std::unique_ptr<TestBackend> m_logBackend;
    std::unique_ptr<TempHome> m_home;
    QString m_path;
};

void TestJournalDrainer::initTestCase()
{
    m_logBackend = std::make_unique<TestBackend>();
    m_logBackend->setRefusing(true);
    qputenv("TAVIK_APP_API_BASE_URL", m_logBackend->baseUrl().toEncoded());
}

void TestJournalDrainer::init()
{
    m_home = std::make_unique<TempHome>();
    m_path = m_home->path() + u"/pending.jsonl"_s;
    QTRY_VERIFY(!AppLogService::Testing::busy());
    AppLogService::Testing::clear();
}

void TestJournalDrainer::cleanup()
{
    m_home.reset();
}

void TestJournalDrainer::writeJournal(const QByteArray& bytes)
{
    QFile file(m_path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Every file to its end, each finished as the intake does once its lines are stored.
QList<QByteArray> TestJournalDrainer::drain()
{
    QList<QByteArray> handled;
    JournalDrainer drainer(m_path);
    for (bool open = drainer.open(); open; open = drainer.finishFile(std::nullopt)) {
        QByteArray line;
        while (drainer.next(&line))
            handled.append(line);
    }
    return handled;
}

void TestJournalDrainer::lines_data()
{
    QTest::addColumn<QByteArray>("journal");
    QTest::addColumn<QList<QByteArray>>("handled");
    QTest::addColumn<QStringList>("logged");

    QTest::newRow("three lines in order, the last unterminated")
        << QByteArray("{\"n\":1}\n{\"n\":2}\n{\"n\":3}") << QList<QByteArray>{"{\"n\":1}", "{\"n\":2}", "{\"n\":3}"}
        << QStringList{};
    QTest::newRow("blank lines skipped without a word")
        << QByteArray("\n{\"n\":1}\n\n\n{\"n\":2}\n") << QList<QByteArray>{"{\"n\":1}", "{\"n\":2}"} << QStringList{};
    const QByteArray oversized(SecurityPolicy::maxIPCMessageBytes + 1, 'x');
    QTest::newRow("an oversized line between two")
        << QByteArray("{\"n\":1}\n" + oversized + "\n{\"n\":2}\n") << QList<QByteArray>{"{\"n\":1}", "{\"n\":2}"}
        << QStringList{u"journal dropped oversized line bytes=1048577"_s};
    QTest::newRow("an oversized final line") << QByteArray("{\"n\":1}\n" + oversized) << QList<QByteArray>{"{\"n\":1}"}
                                             << QStringList{u"journal dropped oversized final line bytes=1048577"_s};
    const QByteArray longest(SecurityPolicy::maxIPCMessageBytes, 'y');
    QTest::newRow("a line at the limit") << QByteArray(longest + '\n') << QList<QByteArray>{longest} << QStringList{};
}

void TestJournalDrainer::lines()
{
    QFETCH(QByteArray, journal);
    QFETCH(QList<QByteArray>, handled);
    QFETCH(QStringList, logged);
    writeJournal(journal);
    QCOMPARE(drain(), handled);
    QCOMPARE(LogLines::messages(u"journal"_s), logged);
    QVERIFY(!QFileInfo::exists(m_path));
    QCOMPARE(QDir(m_home->path()).entryList(QDir::Files), QStringList{}); // nothing set aside is left
}

void TestJournalDrainer::sizeLimit_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("drained");
    QTest::newRow("exactly 10 MiB is drained") << SecurityPolicy::maxJournalBytes << true;
    QTest::newRow("one byte more is removed unread") << SecurityPolicy::maxJournalBytes + 1 << false;
}

void TestJournalDrainer::sizeLimit()
{
    QFETCH(qint64, size);
    QFETCH(bool, drained);
    // Lines of 1,000 bytes each, ended by line feeds, filled up to `size`.
    QByteArray journal;
    journal.reserve(size);
    const QByteArray line = QByteArray(999, 'z') + '\n';
    while (journal.size() + line.size() <= size)
        journal += line;
    journal += QByteArray(size - journal.size(), 'z');
    writeJournal(journal);

    const QList<QByteArray> handled = drain();
    QCOMPARE(handled.isEmpty(), !drained);
    QCOMPARE(LogLines::messages(u"journal exceeded"_s),
             drained ? QStringList{} : QStringList{u"journal exceeded max bytes=10485761; removing"_s});
    QVERIFY(!QFileInfo::exists(m_path));
}

void TestJournalDrainer::linesAppendedWhileDrainingAreKept()
{
    writeJournal("{\"n\":1}\n{\"n\":2}\n");
    // The host appends as it always does: to the journal's path.
    QList<QByteArray> handled;
    JournalDrainer drainer(m_path);
    QVERIFY(drainer.open());
    QByteArray line;
    while (drainer.next(&line)) {
        handled.append(line);
        QFile journal(m_path);
        QVERIFY(journal.open(QIODevice::Append));
        journal.write("{\"late\":" + line + "}\n");
    }
    QCOMPARE(handled, (QList<QByteArray>{"{\"n\":1}", "{\"n\":2}"}));
    // The new journal is taken next.
    QVERIFY(drainer.finishFile(std::nullopt));
    handled.clear();
    while (drainer.next(&line))
        handled.append(line);
    QCOMPARE(handled, (QList<QByteArray>{"{\"late\":{\"n\":1}}", "{\"late\":{\"n\":2}}"}));
    QVERIFY(!drainer.finishFile(std::nullopt));
    QVERIFY(!QFileInfo::exists(m_path));
}

void TestJournalDrainer::aStoppedHostHoldsNothingUp()
{
    // A host stopped with the journal's lock taken (a browser stopped from
    // its terminal): the drain neither waits for it nor loses its line.
    writeJournal("{\"n\":1}\n");
    const int host = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    QVERIFY(host >= 0);
    QCOMPARE(::flock(host, LOCK_EX), 0);
    JournalDrainer drainer(m_path);
    QVERIFY(!drainer.open());
    QVERIFY(QFileInfo::exists(m_path));
    ::flock(host, LOCK_UN);
    QVERIFY(drainer.takeJournal());
    QByteArray line;
    QVERIFY(drainer.next(&line));
    QCOMPARE(line, QByteArray("{\"n\":1}"));

    // Stopped on the file set aside, before it found it is no longer the
    // journal: the end waits for the lock, the file stays open.
    QCOMPARE(::flock(host, LOCK_EX), 0);
    QVERIFY(!drainer.next(&line));
    QVERIFY(drainer.isWaitingForLock());
    QVERIFY(drainer.isReading());
    QVERIFY(!drainer.next(&line));
    ::close(host);
    drainer.retry();
    QVERIFY(!drainer.next(&line));
    QVERIFY(!drainer.isReading());
    QVERIFY(!drainer.finishFile(std::nullopt));
    QCOMPARE(QDir(m_home->path()).entryList(QDir::Files), QStringList{});
}

namespace {

// A blocked flock waiter on the file at `path` shows in /proc/locks.
bool someoneWaitsToLock(const QString& path)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    QFile locks(u"/proc/locks"_s);
    if (!locks.open(QIODevice::ReadOnly))
        return false;
    const QByteArray inode = ':' + QByteArray::number(quint64(info.st_ino)) + ' ';
    for (const QByteArray& line : locks.readAll().split('\n')) {
        if (line.contains("-> FLOCK") && line.contains(inode))
            return true;
    }
    return false;
}

} // namespace

void TestJournalDrainer::aHostMidAppendFinishesItsLineFirst()
{
    writeJournal("{\"n\":1}\n");
    // A host as it appends: the journal open, its lock taken and the file
    // found still at the path; its line not yet written.
    const int host = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    QVERIFY(host >= 0);
    QCOMPARE(::flock(host, LOCK_EX), 0);

    QList<QByteArray> handled;
    std::atomic<bool> drained = false;
    std::thread drainer([&] {
        handled = drain();
        drained.store(true);
    });
    // Drained already, or waiting for the host.
    const bool waited = TestWait::until([&] { return drained.load() || someoneWaitsToLock(m_path); });
    const QByteArray late = "{\"n\":2}\n";
    const bool written = ::write(host, late.constData(), size_t(late.size())) == late.size();
    ::close(host);
    drainer.join();
    QVERIFY(waited);
    QVERIFY(written);
    QCOMPARE(handled + drain(), (QList<QByteArray>{"{\"n\":1}", "{\"n\":2}"}));
}

void TestJournalDrainer::fileLeftAsideByAnEarlierDrainComesFirst()
{
    // As a drain killed before its delete leaves them.
    {
        QFile aside(m_path + u".draining"_s);
        QVERIFY(aside.open(QIODevice::WriteOnly));
        aside.write("{\"n\":1}\n{\"n\":2}\n");
    }
    writeJournal("{\"n\":3}\n");
    QCOMPARE(drain(), (QList<QByteArray>{"{\"n\":1}", "{\"n\":2}", "{\"n\":3}"}));
    QCOMPARE(QDir(m_home->path()).entryList(QDir::Files), QStringList{});

    // Also when no new journal has come since.
    {
        QFile aside(m_path + u".draining"_s);
        QVERIFY(aside.open(QIODevice::WriteOnly));
        aside.write("{\"n\":4}");
    }
    QCOMPARE(drain(), QList<QByteArray>{"{\"n\":4}"});
    QCOMPARE(QDir(m_home->path()).entryList(QDir::Files), QStringList{});
}

void TestJournalDrainer::fileGoesOnlyWhenFinished()
{
    writeJournal("{\"n\":1}\n{\"n\":2}\n");
    {
        // Read to its end, then the program ends before its lines are stored.
        JournalDrainer drainer(m_path);
        QVERIFY(drainer.open());
        QVERIFY(!drainer.isResumed());
        QByteArray line;
        while (drainer.next(&line)) {
        }
    }
    QVERIFY(!QFileInfo::exists(m_path));
    QVERIFY(QFileInfo::exists(m_path + u".draining"_s));

    // The next start reads it again, as a resumed file, then the new journal.
    writeJournal("{\"n\":3}\n");
    JournalDrainer drainer(m_path);
    QVERIFY(drainer.open());
    QVERIFY(drainer.isResumed());
    QByteArray line;
    QVERIFY(drainer.next(&line));
    QCOMPARE(line, QByteArray("{\"n\":1}"));
    while (drainer.next(&line)) {
    }
    QVERIFY(drainer.finishFile(std::nullopt));
    QVERIFY(!drainer.isResumed());
    QVERIFY(drainer.next(&line));
    QCOMPARE(line, QByteArray("{\"n\":3}"));
    QVERIFY(!drainer.next(&line));
    QVERIFY(!drainer.finishFile(std::nullopt));
    QCOMPARE(QDir(m_home->path()).entryList(QDir::Files), QStringList{});
}

void TestJournalDrainer::fileIsHeldForThePageItLeftOpen()
{
    const QDateTime page(QDate(2026, 12, 15), QTime(9, 0), Qt::UTC);
    const auto readAll = [](JournalDrainer& drainer) {
        QList<QByteArray> out;
        QByteArray line;
        while (drainer.next(&line))
            out.append(line);
        return out;
    };
    writeJournal("{\"n\":1}\n");
    {
        JournalDrainer drainer(m_path);
        QVERIFY(drainer.open());
        readAll(drainer);
        QVERIFY(!drainer.finishFile(page));
        QVERIFY(drainer.isHolding());
        drainer.release(page); // still open
        QVERIFY(QFileInfo::exists(m_path + u".held"_s));
        // The program is killed here, and the host journals.
    }
    writeJournal("{\"n\":2}\n");
    JournalDrainer drainer(m_path);
    QVERIFY(drainer.open());
    QVERIFY(drainer.isResumed());
    QCOMPARE(readAll(drainer), QList<QByteArray>{"{\"n\":1}"});
    // The page is still open after the held file: it stays, and the journal comes next.
    QVERIFY(drainer.finishFile(page));
    QVERIFY(!drainer.isResumed());
    QCOMPARE(readAll(drainer), QList<QByteArray>{"{\"n\":2}"});
    QVERIFY(!drainer.finishFile(page.addSecs(60))); // the journal closed that page and opened another
    QCOMPARE(QDir(m_home->path()).entryList(QDir::Files), QStringList{u"pending.jsonl.held"_s});
    QVERIFY(drainer.isHolding());
    drainer.release(std::nullopt);
    QVERIFY(!drainer.isHolding());
    QCOMPARE(QDir(m_home->path()).entryList(QDir::Files), QStringList{});
}

void TestJournalDrainer::missingJournal()
{
    QCOMPARE(drain(), QList<QByteArray>{});
    QCOMPARE(LogLines::messages(), QStringList{});
    QVERIFY(!QFileInfo::exists(m_path));
}

QTEST_GUILESS_MAIN(TestJournalDrainer)
#include "test_journal_drainer.moc"
