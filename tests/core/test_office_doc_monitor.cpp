#include "TavikAppCore/Services/OfficeDocMonitorService.h"
#include "TestConfig.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString kWord = u"com.microsoft.Word"_s;
const QString kExcel = u"com.microsoft.Excel"_s;
const QString kPowerpoint = u"com.microsoft.Powerpoint"_s;

const QMap<QString, QString> kKinds{{kWord, u"word"_s}, {kExcel, u"excel"_s}, {kPowerpoint, u"ppt"_s}};

const QDateTime kSince(QDate(2026, 12, 15), QTime(0, 0), Qt::UTC);

// Puts `contents` where the application keeps its recent-document list under $HOME.
void installList(const QString& bundleId, const QByteArray& contents)
{
    const QString folder = QDir::homePath() + u"/Library/Containers/"_s + bundleId + u"/Data/Library/Preferences"_s;
    QVERIFY(QDir().mkpath(folder));
    QFile file(folder + u'/' + bundleId + u".securebookmarks.plist"_s);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(contents), contents.size());
}

QByteArray fixture(const QString& name)
{
    QFile file(QStringLiteral(TAVIK_TEST_DATA_DIR "/office/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

// "kind title" with " *" for the edit proxy, sorted: the scan has no order.
QStringList summary(const QList<OfficeDocEntry>& entries)
{
    QStringList out;
    for (const OfficeDocEntry& e : entries)
        out << e.kind + u' ' + e.title + (e.isEditProxy ? u" *"_s : QString());
    out.sort();
    return out;
}

const QStringList kWordEntries{u"word My Report.docx"_s, u"word plain.docx"_s, u"word tie.docx"_s};
const QStringList kExcelEntries{u"excel a.xlsx"_s, u"excel b.xlsx"_s, u"excel c.xlsx"_s};

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

class TestOfficeDocMonitor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void scan_data();
    void scan();
    void entryFields();
};

void TestOfficeDocMonitor::scan_data()
{
    QTest::addColumn<QByteArray>("powerpointList"); // empty: no file
    QTest::addColumn<QStringList>("running");
    QTest::addColumn<QString>("frontmost"); // empty: none
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("skipLogged"); // the PowerPoint list is named in a warning

    const QByteArray none;
    QTest::newRow("nothing running") << none << QStringList() << kExcel << QStringList() << false;
    QTest::newRow("excel in front") << none << QStringList{kExcel} << kExcel
                                    << QStringList{u"excel a.xlsx"_s, u"excel b.xlsx *"_s, u"excel c.xlsx"_s} << false;
    QTest::newRow("word behind excel") << none << QStringList{kWord, kExcel} << kExcel
                                       << sorted(kWordEntries + QStringList{u"excel a.xlsx"_s, u"excel b.xlsx *"_s,
                                                                            u"excel c.xlsx"_s}) << false;
    QTest::newRow("no frontmost") << none << QStringList{kWord, kExcel} << QString()
                                  << sorted(kWordEntries + kExcelEntries) << false;
    QTest::newRow("another application in front") << none << QStringList{kWord} << u"com.example.Other"_s
                                                   << kWordEntries << false;
    // plain.docx and tie.docx share the latest time; the first met wins.
    QTest::newRow("word in front, tie") << none << QStringList{kWord} << kWord
                                        << QStringList{u"word My Report.docx"_s, u"word plain.docx *"_s,
                                                       u"word tie.docx"_s} << false;
    QTest::newRow("powerpoint list missing") << none << QStringList{kWord, kExcel, kPowerpoint} << kPowerpoint
                                             << sorted(kWordEntries + kExcelEntries) << false;
    QTest::newRow("powerpoint list not a plist") << QByteArray("not a property list\n")
                                                 << QStringList{kWord, kPowerpoint} << kPowerpoint << kWordEntries
                                                 << true;
    QTest::newRow("powerpoint list an array") << fixture(u"array.plist.xml"_s) << QStringList{kPowerpoint, kExcel}
                                              << kPowerpoint << kExcelEntries << true;
    QTest::newRow("powerpoint list truncated binary")
        << fixture(u"excel.securebookmarks.bplist"_s).chopped(20) << QStringList{kPowerpoint, kExcel} << QString()
        << kExcelEntries << true;
    // libplist aborts the process when asked for this list's key "\0a" (UTF-16).
    QTest::newRow("powerpoint list with a NUL in a key")
        << QByteArray::fromHex("62706c6973743030d101026200000061d0080b10000000000000010100000000000000030000000000"
                               "0000000000000000000011")
        << QStringList{kPowerpoint, kExcel} << kPowerpoint << kExcelEntries << true;
    QStringList slides{u"ppt s01.pptx"_s, u"ppt 발표.pptx"_s, u"ppt 회의 자료.pptx *"_s};
    for (int i = 2; i <= 15; ++i)
        slides << u"ppt s%1.pptx"_s.arg(i, 2, 10, QChar(u'0'));
    QTest::newRow("powerpoint binary list, 17 documents, keys beyond ASCII")
        << fixture(u"powerpoint.securebookmarks.bplist"_s) << QStringList{kPowerpoint} << kPowerpoint
        << sorted(slides) << false;
}

void TestOfficeDocMonitor::scan()
{
    QFETCH(QByteArray, powerpointList);
    QFETCH(QStringList, running);
    QFETCH(QString, frontmost);
    QFETCH(QStringList, expected);
    QFETCH(bool, skipLogged);

    TempHome home;
    installList(kWord, fixture(u"word.securebookmarks.xml"_s));
    installList(kExcel, fixture(u"excel.securebookmarks.bplist"_s));
    if (!powerpointList.isEmpty())
        installList(kPowerpoint, powerpointList);

    QMap<QString, QString> apps;
    for (const QString& id : running)
        apps.insert(id, kKinds.value(id));
    const auto front = frontmost.isEmpty() ? std::nullopt : std::optional(frontmost);
    if (skipLogged)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^skipped .*/com\\.microsoft\\.Powerpoint\\."_s));
    QCOMPARE(summary(OfficeDocMonitorService::scanTodayDocs(kSince, apps, front)), expected);
}

void TestOfficeDocMonitor::entryFields()
{
    TempHome home;
    installList(kWord, fixture(u"word.securebookmarks.xml"_s));
    installList(kExcel, fixture(u"excel.securebookmarks.bplist"_s));

    QHash<QString, OfficeDocEntry> byTitle;
    for (const OfficeDocEntry& e : OfficeDocMonitorService::scanTodayDocs(kSince, kKinds, std::nullopt))
        byTitle.insert(e.title, e);

    // Used exactly at `since`: listed. The file URL's escape is decoded.
    const OfficeDocEntry report = byTitle.value(u"My Report.docx"_s);
    QCOMPARE(report.path, u"/Users/me/Documents/My Report.docx"_s);
    QCOMPARE(report.lastUsed, kSince);
    QCOMPARE(byTitle.value(u"plain.docx"_s).path, u"/Users/me/Documents/plain.docx"_s);
    QCOMPARE(byTitle.value(u"plain.docx"_s).lastUsed, QDateTime(QDate(2026, 12, 15), QTime(5, 0), Qt::UTC));

    // The binary list: dates count from 2001-01-01 as well.
    const OfficeDocEntry b = byTitle.value(u"b.xlsx"_s);
    QCOMPARE(b.path, u"/Users/me/Sheets/b.xlsx"_s);
    QCOMPARE(b.kind, u"excel"_s);
    QCOMPARE(b.lastUsed, QDateTime(QDate(2026, 12, 15), QTime(3, 0), Qt::UTC));

    // A second before `since` is left out.
    QVERIFY(!byTitle.contains(u"old.docx"_s));
    const auto earlier = OfficeDocMonitorService::scanTodayDocs(kSince.addSecs(-1), {{kWord, u"word"_s}}, kWord);
    QCOMPARE(earlier.size(), 4);
}

QTEST_GUILESS_MAIN(TestOfficeDocMonitor)
#include "test_office_doc_monitor.moc"
