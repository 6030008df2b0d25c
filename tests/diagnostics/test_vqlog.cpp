#include "support/TempHome.h"
#include "support/TestBackend.h"

#include "TavikApp/Services/Diagnostics/AppLogService.h"
#include "TavikApp/Services/Diagnostics/VQLog.h"

#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

class TestVQLog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void routing_data();
    void routing();
    void urlSummary_data();
    void urlSummary();

private:
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<TestBackend> m_backend;
};

void TestVQLog::initTestCase()
{
    m_home = std::make_unique<TempHome>();
    // Uploads are refused, so every filed record stays queued for inspection.
    m_backend = std::make_unique<TestBackend>();
    m_backend->setRefusing(true);
    qputenv("TAVIK_APP_API_BASE_URL", m_backend->baseUrl().toEncoded());
}

void TestVQLog::init()
{
    QTRY_VERIFY(!AppLogService::Testing::busy());
    AppLogService::Testing::clear();
}

void TestVQLog::routing_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("isError");

    QTest::newRow("failed") << u"CloudDataSyncService.pushTask failed: offline"_s << true;
    QTest::newRow("failure") << u"Keychain failure while saving"_s << true;
    QTest::newRow("error") << u"decoder error at line 3"_s << true;
    QTest::newRow("timeout") << u"transcription timeout after 60 s"_s << true;
    QTest::newRow("denied") << u"microphone access denied"_s << true;
    QTest::newRow("invalid") << u"invalid payload from extension"_s << true;
    QTest::newRow("fail") << u"will fail over to the journal"_s << true;
    QTest::newRow("capitals") << u"UPLOAD FAILED"_s << true;
    QTest::newRow("mixed case") << u"Request Timeout"_s << true;
    QTest::newRow("inside a word: invalidated") << u"cache invalidated"_s << true;
    QTest::newRow("inside a word: failover") << u"failover to backup host"_s << true;
    QTest::newRow("inside a word: errors") << u"0 errors"_s << true;
    QTest::newRow("korean 실패") << u"회의록 저장 실패"_s << true;
    QTest::newRow("korean 오류") << u"전사 중 오류가 발생했습니다"_s << true;
    QTest::newRow("capitals beside korean") << u"전송 FAILED"_s << true;
    QTest::newRow("keyword at the end") << u"upload will fail"_s << true;
    QTest::newRow("keyword cut at the end") << u"request timeou"_s << false;
    QTest::newRow("korean without keyword") << u"작업 3개를 저장했습니다"_s << false;
    QTest::newRow("count of saved tasks") << u"Saved 12 tasks"_s << false;
    QTest::newRow("state line") << u"Tracking enabled: true"_s << false;
    QTest::newRow("empty line") << QString() << false;
}

void TestVQLog::routing()
{
    QFETCH(QString, line);
    QFETCH(bool, isError);
    VQLog::write(line);
    const QList<QJsonObject> pending = AppLogService::Testing::pendingEntries();
    QCOMPARE(pending.size(), 1);
    const QJsonObject entry = pending.at(0);
    QCOMPARE(entry.value("source"_L1).toString(), u"VQLog"_s);
    QCOMPARE(entry.value("message"_L1).toString(), line);
    QCOMPARE(entry.value("level"_L1).toString(), isError ? u"Error"_s : u"Info"_s);
    QCOMPARE(entry.value("category"_L1).toString(), isError ? u"InterfaceError"_s : u"Event"_s);
    QVERIFY(!entry.contains("detail"_L1));
}

void TestVQLog::urlSummary_data()
{
    QTest::addColumn<std::optional<QString>>("text");
    QTest::addColumn<QString>("summary");

    QTest::newRow("absent") << std::optional<QString>() << u"-"_s;
    QTest::newRow("empty") << std::optional(QString()) << u"-"_s;
    QTest::newRow("full address") << std::optional(u"https://user:pw@mail.example.com:8443/inbox/1?token=x#top"_s)
                                  << u"https://mail.example.com"_s;
    QTest::newRow("bare path") << std::optional(u"/docs/report"_s) << u"unknown://unknown"_s;
    QTest::newRow("host without scheme") << std::optional(u"example.com/path"_s) << u"unknown://unknown"_s;
    QTest::newRow("mail-to") << std::optional(u"mailto:someone@example.com"_s) << u"mailto://unknown"_s;
    QTest::newRow("not a reference") << std::optional(u"http://exa mple.com"_s) << u"invalid"_s;
    QTest::newRow("bad scheme") << std::optional(u"ht^tp://x"_s) << u"invalid"_s;
}

void TestVQLog::urlSummary()
{
    QFETCH(std::optional<QString>, text);
    QTEST(VQLog::urlSummary(text), "summary");
}

QTEST_GUILESS_MAIN(TestVQLog)
#include "test_vqlog.moc"
