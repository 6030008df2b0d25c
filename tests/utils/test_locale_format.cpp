#include "TavikApp/Utils/LocaleFormat.h"

#include <QLocale>
#include <QTest>
#include <QTimeZone>

using namespace Qt::StringLiterals;

class TestLocaleFormat : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Korean, QLocale::SouthKorea)); }
    void cleanupTestCase() { QLocale::setDefault(QLocale::c()); }
    void shortDate_data();
    void shortDate();
    void shortDateTimeHasTheDateAndTime();
};

void TestLocaleFormat::shortDate_data()
{
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<QDate>("day");
    const QTime noon(12, 0);
    QTest::newRow("future") << QDateTime(QDate(2027, 3, 4), noon) << QDate(2027, 3, 4);
    QTest::newRow("past") << QDateTime(QDate(2019, 11, 30), noon) << QDate(2019, 11, 30);
    // Stored moments are UTC; the day is the local one.
    const QDateTime lateLocal(QDate(2026, 12, 15), QTime(23, 30));
    QTest::newRow("utc moment") << lateLocal.toUTC() << QDate(2026, 12, 15);
}

void TestLocaleFormat::shortDate()
{
    QFETCH(QDateTime, moment);
    QFETCH(QDate, day);
    const QString text = LocaleFormat::shortDate(moment);
    QCOMPARE(text, QLocale(QLocale::Korean, QLocale::SouthKorea).toString(day, QLocale::ShortFormat));
    // The numeric Korean style, with no time of day and no relative words.
    QVERIFY2(text.contains(QString::number(day.day())) && text.contains(QString::number(day.month())), qPrintable(text));
    QVERIFY2(!text.contains(u':') && !text.contains(u"오늘"_s) && !text.contains(u"오"_s), qPrintable(text));
}

void TestLocaleFormat::shortDateTimeHasTheDateAndTime()
{
    const QDateTime moment(QDate(2026, 12, 15), QTime(15, 5));
    const QString text = LocaleFormat::shortDateTime(moment.toUTC());
    QVERIFY2(text.startsWith(LocaleFormat::shortDate(moment)), qPrintable(text));
    QVERIFY2(text.endsWith(LocaleFormat::shortTime(moment)), qPrintable(text));
    QVERIFY2(text.contains(u"3:05"_s), qPrintable(text));
}

QTEST_GUILESS_MAIN(TestLocaleFormat)
#include "test_locale_format.moc"
