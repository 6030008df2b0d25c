#include "TavikAppCore/Models/ActivitySession.h"
#include "TavikAppCore/Models/Settings.h"
#include "TavikAppCore/Services/URLNormalizer.h"

#include <QJsonDocument>
#include <QTest>
#include <type_traits>

using namespace Qt::StringLiterals;

using OptText = std::optional<QString>;
Q_DECLARE_METATYPE(OptText)

class TestTrackingValues : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void domain_data();
    void domain();
    void matches_data();
    void matches();
    void listTests();
    void defaultsAndJson();
    void sessionValues();
};

void TestTrackingValues::domain_data()
{
    QTest::addColumn<OptText>("url");
    QTest::addColumn<OptText>("expected");
    const OptText none;
    QTest::newRow("mixed case, www, port, query") << OptText(u"https://WWW.Example.COM:8443/x?q"_s) << OptText(u"example.com"_s);
    QTest::newRow("only one www removed") << OptText(u"https://www.www.example.com/"_s) << OptText(u"www.example.com"_s);
    QTest::newRow("www.www. host") << OptText(u"http://www.www./"_s) << OptText(u"www."_s);
    // Removing "www." from the host "www." leaves an empty text, which is still a domain.
    QTest::newRow("bare www. host") << OptText(u"http://www./"_s) << OptText(QString());
    QTest::newRow("subdomain kept") << OptText(u"https://mail.example.com/u/0"_s) << OptText(u"mail.example.com"_s);
    QTest::newRow("user info dropped") << OptText(u"https://user:pw@Host.example.org/"_s) << OptText(u"host.example.org"_s);
    QTest::newRow("www inside kept") << OptText(u"https://awww.example.com/"_s) << OptText(u"awww.example.com"_s);
    QTest::newRow("no scheme: no host") << OptText(u"WWW.Example.COM:8443/x?q"_s) << none;
    QTest::newRow("absent") << none << none;
    QTest::newRow("rejected by the parser") << OptText(u"http://exa mple.com/"_s) << none;
    QTest::newRow("raw brace and bar in query") << OptText(u"https://vault.bitwarden.com/#/x?a={b}|c"_s) << OptText(u"vault.bitwarden.com"_s);
    QTest::newRow("no host") << OptText(u"file:///tmp/x"_s) << none;
    QTest::newRow("mailto") << OptText(u"mailto:a@example.com"_s) << none;
    QTest::newRow("empty") << OptText(QString()) << none;
    // One site, one name: Qt decodes punycode only under the top-level domains on its list.
    QTest::newRow("punycode under a listed top-level domain")
        << OptText(u"https://xn--3e0b707e.kr/"_s) << OptText(u"xn--3e0b707e.kr"_s);
    QTest::newRow("unicode host to its ascii form")
        << OptText(u"https://WWW.한국.KR/x"_s) << OptText(u"xn--3e0b707e.kr"_s);
    QTest::newRow("unicode host, unlisted top-level domain")
        << OptText(u"https://bücher.example/"_s) << OptText(u"xn--bcher-kva.example"_s);
}

void TestTrackingValues::domain()
{
    QFETCH(OptText, url);
    QFETCH(OptText, expected);
    QCOMPARE(URLNormalizer::domain(url), expected);
}

void TestTrackingValues::matches_data()
{
    QTest::addColumn<QString>("domain");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("match");
    QTest::newRow("equal") << u"example.com"_s << u"example.com"_s << true;
    QTest::newRow("pattern lower-cased") << u"mail.example.com"_s << u"Example.com"_s << true;
    QTest::newRow("subdomain") << u"a.b.example.com"_s << u"example.com"_s << true;
    QTest::newRow("dot boundary") << u"notexample.com"_s << u"example.com"_s << false;
    QTest::newRow("star matches itself") << u"example.com"_s << u"*.example.com"_s << true;
    QTest::newRow("star matches subdomain") << u"mail.example.com"_s << u"*.example.com"_s << true;
    QTest::newRow("star dot boundary") << u"notexample.com"_s << u"*.example.com"_s << false;
    QTest::newRow("star elsewhere literal") << u"mail.example.com"_s << u"mail.*.com"_s << false;
    QTest::newRow("leading blank") << u"example.com"_s << u" example.com"_s << false;
    QTest::newRow("trailing blank") << u"example.com"_s << u"example.com "_s << false;
    QTest::newRow("padded star") << u"example.com"_s << u" *.example.com"_s << false;
    QTest::newRow("domain not lower-cased") << u"Example.com"_s << u"example.com"_s << false;
    QTest::newRow("parent does not match child pattern") << u"example.com"_s << u"mail.example.com"_s << false;
    QTest::newRow("unicode pattern") << u"xn--3e0b707e.kr"_s << u"한국.kr"_s << true;
    QTest::newRow("unicode star pattern, capitals") << u"mail.xn--3e0b707e.kr"_s << u"*.한국.KR"_s << true;
    QTest::newRow("unicode capitals lower-cased first") << u"xn--bcher-kva.example"_s << u"BÜCHER.example"_s << true;
    QTest::newRow("unicode pattern with a blank") << u"xn--3e0b707e.kr"_s << u" 한국.kr"_s << false;
}

void TestTrackingValues::matches()
{
    QFETCH(QString, domain);
    QFETCH(QString, pattern);
    QFETCH(bool, match);
    QCOMPARE(URLNormalizer::matches(domain, pattern), match);
}

void TestTrackingValues::listTests()
{
    const QStringList list{u"nothing.org"_s, u"*.example.com"_s};
    QVERIFY(URLNormalizer::isExcluded(u"https://docs.example.com/x"_s, list));
    QVERIFY(URLNormalizer::isIdleExempt(u"https://docs.example.com/x"_s, list));
    QVERIFY(!URLNormalizer::isExcluded(u"https://docs.example.com/x"_s, {}));
    QVERIFY(!URLNormalizer::isExcluded(u"about:blank"_s, {u"blank"_s, u"*."_s}));
    QVERIFY(!URLNormalizer::isExcluded(std::nullopt, list));
    QVERIFY(URLNormalizer::isExcluded(u"https://xn--3e0b707e.kr/x"_s, {u"한국.kr"_s}));
    QVERIFY(URLNormalizer::isIdleExempt(u"https://한국.kr/x"_s, {u"xn--3e0b707e.kr"_s}));
    QVERIFY(URLNormalizer::isExcluded(u"https://accounts.google.com/signin"_s, AppSettings::defaults().excludedDomains));
    QVERIFY(URLNormalizer::isIdleExempt(u"https://www.youtube.com/watch?v=1"_s, AppSettings::defaults().idleExemptDomains));
}

void TestTrackingValues::defaultsAndJson()
{
    const AppSettings& d = AppSettings::defaults();
    QCOMPARE(d.minSessionSeconds, 5);
    QCOMPARE(d.idleThresholdSeconds, 180);
    QCOMPARE(d.autoUnlinkAfterIdleMinutes, 30);
    QCOMPARE(d.retentionDays, 90);
    QVERIFY(d.trackingEnabled && d.chatCollectionEnabled && !d.summarizationEnabled);
    QCOMPARE(d.excludedDomains.size(), 5);
    QCOMPARE(d.idleExemptDomains.size(), 6);
    for (const QString& p : d.excludedDomains + d.idleExemptDomains)
        QVERIFY2(p == p.toLower() && !p.startsWith(u"www.") && !p.contains(u'*') && !p.contains(u':'), qPrintable(p));

    QCOMPARE(AppSettings::fromJson(d.toJson()), std::optional<AppSettings>(d));
    QJsonObject lacking = d.toJson();
    lacking.remove("summarizationEnabled"_L1);
    QVERIFY(!AppSettings::fromJson(lacking));
    QJsonObject wrongKind = d.toJson();
    wrongKind.insert("retentionDays"_L1, u"90"_s);
    QVERIFY(!AppSettings::fromJson(wrongKind));

    // Nothing half-built: the constructor takes all nine fields.
    static_assert(!std::is_default_constructible_v<AppSettings>);
    const AppSettings fromText = *AppSettings::fromJson(
        QJsonDocument::fromJson(
            R"({"minSessionSeconds":1,"idleThresholdSeconds":2,"autoUnlinkAfterIdleMinutes":3,"retentionDays":4,)"
            R"("trackingEnabled":false,"chatCollectionEnabled":true,"excludedDomains":["x.example"],)"
            R"("idleExemptDomains":["y.example","z.example"],"summarizationEnabled":true})")
            .object());
    QCOMPARE(fromText, AppSettings(1, 2, 3, 4, false, true, {u"x.example"_s}, {u"y.example"_s, u"z.example"_s}, true));
    QCOMPARE(fromText.retentionDays, 4);
    QCOMPARE(fromText.idleExemptDomains, (QStringList{u"y.example"_s, u"z.example"_s}));
}

void TestTrackingValues::sessionValues()
{
    const QDateTime start(QDate(2026, 12, 15), QTime(10, 0), Qt::UTC);
    const auto backwards = ActivitySession::make(u"Google Chrome"_s, std::nullopt, std::nullopt, std::nullopt,
                                                 start, start.addSecs(-90));
    QCOMPARE(backwards.duration, -90.0);
    QVERIFY(!backwards.isFiltered && !backwards.taskId && !backwards.linkSource);

    for (const QString& raw : {u"activeTask"_s, u"manual"_s, u"autoSuggested"_s}) {
        const auto source = linkSourceFromRaw(raw);
        QVERIFY(source);
        QCOMPARE(toRaw(*source), raw);
    }
    QVERIFY(!linkSourceFromRaw(u"Manual"));

    auto linked = ActivitySession::make(u"Google Chrome"_s, u"https://a.example.com/"_s, u"a.example.com"_s,
                                        u"A"_s, start, start.addMSecs(4900), true, QUuid::createUuid(),
                                        ActivitySession::LinkSource::autoSuggested);
    linked.duration = 12.5; // a decoded duration is kept, not recomputed
    const QJsonObject json = linked.toJson();
    QCOMPARE(json.value("linkSource"_L1).toString(), u"autoSuggested"_s);
    QCOMPARE(ActivitySession::fromJson(json), std::optional<ActivitySession>(linked));
    QCOMPARE(qHash(*ActivitySession::fromJson(json)), qHash(linked));

    const QJsonObject bare = backwards.toJson();
    for (const auto key : {"url"_L1, "domain"_L1, "title"_L1, "taskId"_L1, "linkSource"_L1})
        QVERIFY(!bare.contains(key));
    QCOMPARE(ActivitySession::fromJson(bare), std::optional<ActivitySession>(backwards));
}

QTEST_GUILESS_MAIN(TestTrackingValues)
#include "test_tracking_values.moc"
