// The central state's Office document scan: which applications it asks
// about, the active time it gives the document in front, and one record per
// document and work day. The running applications come from a stand-in
// provider; the recent-document lists are property lists under $HOME.
#include "CaptureFixture.h"

#include "TavikApp/Models/GoogleDocActivityModel.h"
#include "TavikApp/Utils/StringExtras.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using CaptureTest::at;
using CaptureTest::Fixture;
using CaptureTest::render;

namespace {

const QString kWord = u"com.microsoft.Word"_s;
const QString kExcel = u"com.microsoft.Excel"_s;

// The application's recent-document list: path and time of last use.
QByteArray listXml(const QList<std::pair<QString, QDateTime>>& documents)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>\n";
    for (const auto& [path, lastUsed] : documents)
        xml += "<key>" + path.toUtf8() + "</key><dict><key>kLastUsedDateKey</key><date>"
            + lastUsed.toString(Qt::ISODate).toUtf8() + "</date></dict>\n";
    xml += "</dict></plist>\n";
    return xml;
}

QString listPath(const QString& bundleId)
{
    const QString folder = QDir::homePath() + u"/Library/Containers/"_s + bundleId + u"/Data/Library/Preferences"_s;
    QDir().mkpath(folder);
    return folder + u'/' + bundleId + u".securebookmarks.plist"_s;
}

void installList(const QString& bundleId, const QList<std::pair<QString, QDateTime>>& documents)
{
    const QByteArray xml = listXml(documents);
    QFile file(listPath(bundleId));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(xml), xml.size());
}

// Word used A at 10:05 and B at 10:20 today, and a document yesterday.
void installWordList(int day = 15)
{
    installList(kWord,
                {{u"/home/me/Documents/A.docx"_s, at(day, 10, 5)},
                 {u"/home/me/Documents/B.docx"_s, at(day, 10, 20)},
                 {u"/home/me/Documents/old.docx"_s, at(day - 1, 16)}});
}

void runApplications(Fixture& f, QSet<QString> running, std::optional<QString> frontmost)
{
    f.running = {running, frontmost};
}

// The rows as the state's context has them, sorted.
QStringList rows(Fixture& f)
{
    QStringList out;
    for (const auto& record : f.context().fetch<GoogleDocActivityModel>())
        out.append(render(*record));
    out.sort();
    return out;
}

// One scan, and the wait until it has stored `touched` documents (at the
// fixed clock's time).
void scanAndWait(Fixture& f, qsizetype touched)
{
    f.state.captures().scanOfficeDocs();
    QTRY_COMPARE(f.context().fetchCount(GoogleDocActivityModel::description(), Where::eq(u"lastActiveAt"_s, f.now())),
                 touched);
}

QString row(const QString& name, bool edit, int active, const QString& opened, const QString& last)
{
    return u"office:/home/me/Documents/%1 word '%1' /home/me/Documents/%1 edit=%2 active=%3 opened=%4 last=%5"_s.arg(
        name, edit ? u"yes"_s : u"no"_s, QString::number(active), opened, last);
}

} // namespace

class TestOfficeScan : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { CaptureTest::refuseLogUploads(); }
    void oneScan_data();
    void oneScan();
    void fiveScansInFront();
    void overlappingScansCountOnce();
    void nextWorkDayAndLostLink();
    void shortWorkDayKeepsOneRow();
};

void TestOfficeScan::oneScan_data()
{
    QTest::addColumn<QStringList>("running");
    QTest::addColumn<QString>("frontmost"); // empty: none
    QTest::addColumn<QStringList>("expected");

    const QStringList notInFront{row(u"A.docx"_s, false, 0, u"15 11:00"_s, u"15 11:00"_s),
                                 row(u"B.docx"_s, false, 0, u"15 11:00"_s, u"15 11:00"_s)};
    QTest::newRow("the default provider: nothing running") << QStringList() << QString() << QStringList();
    QTest::newRow("Word in front: its latest document gets the minute")
        << QStringList{kWord} << kWord
        << QStringList{row(u"A.docx"_s, false, 0, u"15 11:00"_s, u"15 11:00"_s),
                       row(u"B.docx"_s, true, 60, u"15 11:00"_s, u"15 11:00"_s)};
    QTest::newRow("Word behind Excel") << QStringList{kWord, kExcel} << kExcel << notInFront;
    QTest::newRow("nothing in front") << QStringList{kWord} << QString() << notInFront;
    QTest::newRow("a bundle identifier in another letter case")
        << QStringList{u"com.microsoft.word"_s} << u"com.microsoft.word"_s << QStringList();
}

void TestOfficeScan::oneScan()
{
    QFETCH(QStringList, running);
    QFETCH(QString, frontmost);
    QFETCH(QStringList, expected);
    Fixture f;
    f.clock.set(at(15, 11));
    installWordList();
    installList(u"com.microsoft.word"_s, {{u"/home/me/Documents/lower.docx"_s, at(15, 10)}});
    // None listed: the program's own provider, which reports none on Linux.
    if (!running.isEmpty())
        runApplications(f, QSet<QString>(running.begin(), running.end()), nilIfEmpty(frontmost));
    // A scan stores all it found at once; one that finds no application to
    // read starts nothing.
    f.state.captures().scanOfficeDocs();
    QTRY_COMPARE(rows(f), expected);
}

void TestOfficeScan::fiveScansInFront()
{
    Fixture f;
    f.clock.set(at(15, 11));
    installWordList();
    runApplications(f, {kWord}, kWord);
    // The first scan at start, then one a minute.
    f.state.start();
    QTRY_COMPARE(rows(f).size(), 2);
    for (int minute = 1; minute <= 4; ++minute) {
        f.scheduler.advance(60s);
        QTRY_COMPARE(
            f.context().fetchFirst<GoogleDocActivityModel>(Where::eq(u"title"_s, u"B.docx"_s))->activeSeconds(),
            60.0 * (minute + 1));
    }
    f.settle();
    QCOMPARE(f.query(u"SELECT title, activeSeconds, didEdit, openedAt, lastActiveAt FROM GoogleDocActivityModel "
                     "ORDER BY title"_s),
             u"A.docx|0.0|0|2026-12-15T11:00:00.000Z|2026-12-15T11:04:00.000Z\n"
             "B.docx|300.0|1|2026-12-15T11:00:00.000Z|2026-12-15T11:04:00.000Z"_s);
    QCOMPARE(
        CaptureTest::logLines(u"office doc captured"_s),
        (QStringList{u"office doc captured kind=word edit=false"_s, u"office doc captured kind=word edit=true"_s}));
    f.state.stop();
}

void TestOfficeScan::overlappingScansCountOnce()
{
    Fixture f;
    f.clock.set(at(15, 11));
    const QList<std::pair<QString, QDateTime>> documents{{u"/home/me/Documents/A.docx"_s, at(15, 10, 5)},
                                                         {u"/home/me/Documents/B.docx"_s, at(15, 10, 20)}};
    // The list is a pipe: the first scan waits in its read until the test
    // writes, so the second surely starts while the first still runs.
    const QByteArray path = QFile::encodeName(listPath(kWord));
    QFile::remove(QString::fromLocal8Bit(path));
    QCOMPARE(::mkfifo(path.constData(), 0600), 0);
    const auto feed = [&](int flags) {
        const int fd = ::open(path.constData(), O_WRONLY | flags);
        if (fd < 0)
            return false;
        const QByteArray xml = listXml(documents);
        const bool written = ::write(fd, xml.constData(), size_t(xml.size())) == xml.size();
        ::close(fd);
        return written;
    };
    runApplications(f, {kWord}, kWord);
    f.state.captures().scanOfficeDocs();
    f.state.captures().scanOfficeDocs();
    QVERIFY(feed(0));
    QTRY_COMPARE(rows(f).size(), 2);
    // The second call found the first running and started nothing: no one
    // is left to open the pipe for a read.
    QVERIFY2(!feed(O_NONBLOCK), "a second scan read the list");
    QCOMPARE(rows(f),
             (QStringList{row(u"A.docx"_s, false, 0, u"15 11:00"_s, u"15 11:00"_s),
                          row(u"B.docx"_s, true, 60, u"15 11:00"_s, u"15 11:00"_s)}));
    // Once it is done, the next scan counts again.
    QFile::remove(QString::fromLocal8Bit(path));
    installList(kWord, documents);
    f.clock.advance(60'000);
    scanAndWait(f, 2);
    QCOMPARE(rows(f).last(), row(u"B.docx"_s, true, 120, u"15 11:00"_s, u"15 11:01"_s));
}

void TestOfficeScan::nextWorkDayAndLostLink()
{
    Fixture f;
    f.clock.set(at(15, 11));
    installWordList();
    runApplications(f, {kWord}, std::nullopt);
    scanAndWait(f, 2);
    // A row whose link was emptied gets the path back; a link is never replaced.
    const auto a = f.context().fetchFirst<GoogleDocActivityModel>(Where::eq(u"title"_s, u"A.docx"_s));
    a->setUrl(u""_s);
    const auto b = f.context().fetchFirst<GoogleDocActivityModel>(Where::eq(u"title"_s, u"B.docx"_s));
    b->setUrl(u"/elsewhere/B.docx"_s);
    f.clock.advance(60'000);
    scanAndWait(f, 2);
    QCOMPARE(a->url(), u"/home/me/Documents/A.docx"_s);
    QCOMPARE(b->url(), u"/elsewhere/B.docx"_s);

    f.clock.set(at(16, 11));
    installWordList(16);
    scanAndWait(f, 2);
    QCOMPARE(rows(f),
             (QStringList{row(u"A.docx"_s, false, 0, u"15 11:00"_s, u"15 11:01"_s),
                          row(u"A.docx"_s, false, 0, u"16 11:00"_s, u"16 11:00"_s),
                          u"office:/home/me/Documents/B.docx word 'B.docx' /elsewhere/B.docx edit=no active=0 "
                          "opened=15 11:00 last=15 11:01"_s,
                          row(u"B.docx"_s, false, 0, u"16 11:00"_s, u"16 11:00"_s)}));
}

void TestOfficeScan::shortWorkDayKeepsOneRow()
{
    Fixture f;
    // 20:00 lies in no window of a 09:00 to 18:00 work day.
    WorkDay::configure(9, 0, 18, 0);
    f.clock.set(at(15, 20));
    installWordList();
    runApplications(f, {kWord}, kWord);
    scanAndWait(f, 2);
    f.clock.advance(60'000);
    scanAndWait(f, 2);
    f.clock.advance(60'000);
    scanAndWait(f, 2);
    QCOMPARE(rows(f),
             (QStringList{row(u"A.docx"_s, false, 0, u"15 20:00"_s, u"15 20:02"_s),
                          row(u"B.docx"_s, true, 180, u"15 20:00"_s, u"15 20:02"_s)}));
}

QTEST_GUILESS_MAIN(TestOfficeScan)
#include "test_office_scan.moc"
