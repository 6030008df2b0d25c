// Shown dates and times are Korean whatever the locale the program runs in
// (LANG=C.UTF-8, en_US, de_DE, ko_KR), in local time.
#include "support/TempHome.h"

#include "TavikApp/Utils/LocaleFormat.h"

#include <QLocale>
#include <QTest>

using namespace Qt::StringLiterals;

class TestLocaleFormat : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { QLocale::setDefault(QLocale::c()); }
    void koreanWhateverTheLocale_data();
    void koreanWhateverTheLocale();
    void localDay();
};

void TestLocaleFormat::koreanWhateverTheLocale_data()
{
    QTest::addColumn<QString>("locale");
    for (const QString& name : {u"C"_s, u"en_US"_s, u"de_DE"_s, u"ko_KR"_s})
        QTest::newRow(qPrintable(name)) << name;
}

void TestLocaleFormat::koreanWhateverTheLocale()
{
    QFETCH(QString, locale);
    TempHome home("Asia/Seoul");
    QLocale::setDefault(QLocale(locale));
    const QDateTime moment(QDate(2026, 12, 15), QTime(15, 5, 7));
    QCOMPARE(LocaleFormat::abbreviatedDate(moment.toUTC()), u"2026년 12월 15일"_s);
    QCOMPARE(LocaleFormat::shortTime(moment.toUTC()), u"오후 3:05"_s);
    QCOMPARE(LocaleFormat::shortDateTime(moment.toUTC()), u"2026년 12월 15일 오후 3:05"_s);
    QCOMPARE(LocaleFormat::shortDate(moment.toUTC()), u"26. 12. 15."_s);
    QCOMPARE(LocaleFormat::pattern(moment.toUTC(), u"M/d HH:mm"_s), u"12/15 15:05"_s);
    QCOMPARE(LocaleFormat::korean().toString(moment.date(), LocaleFormat::dateEditFormat()), u"2026년 12월 15일"_s);
    QCOMPARE(LocaleFormat::korean().toString(moment, LocaleFormat::dateTimeEditFormat()), u"2026년 12월 15일 15:05"_s);
    // A past day reads like a future one: no relative words.
    QCOMPARE(LocaleFormat::abbreviatedDate(QDateTime(QDate(2019, 3, 4), QTime(9, 0))), u"2019년 3월 4일"_s);
}

void TestLocaleFormat::localDay()
{
    // Stored moments are UTC; the day is the local one.
    TempHome home("Asia/Seoul");
    const QDateTime lateLocal(QDate(2026, 12, 15), QTime(23, 30));
    QCOMPARE(LocaleFormat::abbreviatedDate(lateLocal.toUTC()), u"2026년 12월 15일"_s);
    QCOMPARE(LocaleFormat::shortTime(lateLocal.toUTC()), u"오후 11:30"_s);
}

QTEST_GUILESS_MAIN(TestLocaleFormat)
#include "test_locale_format.moc"
