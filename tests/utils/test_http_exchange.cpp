// A compressed answer that cannot be inflated is a failed exchange, not a
// 2xx with an empty body: a damaged one, and a bomb that Qt's guard stops
// (which left the reply waiting for the deadline); an error answer so
// stopped ends at once with its status. The deadline is a scheduler job that
// never fires here, so an exchange that does not end by itself does not end.
#include "support/FakeScheduler.h"
#include "support/RunTask.h"
#include "support/TestBackend.h"

#include "TavikApp/Utils/HttpExchange.h"

#include <QNetworkAccessManager>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// "deflate" is the zlib format, as qCompress writes it after its four bytes of length.
QByteArray deflated(const QByteArray& data)
{
    return qCompress(data, 9).mid(4);
}

} // namespace

class TestHttpExchange : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void compressedAnswers_data();
    void compressedAnswers();
};

void TestHttpExchange::compressedAnswers_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<qint64>("cap");
    // "body: <text>", "status", "cut" (an error answer ended early), "undecodable", "too large"
    QTest::addColumn<QString>("outcome");

    QTest::newRow("intact") << 200 << QByteArray("deflate") << deflated("{\"ok\":true}") << qint64(1 << 20)
                            << u"body: {\"ok\":true}"_s;
    QTest::newRow("damaged gzip") << 200 << QByteArray("gzip") << QByteArray(4096, 'x') << qint64(1 << 20)
                                  << u"undecodable"_s;
    QTest::newRow("damaged, 201") << 201 << QByteArray("deflate") << deflated("{}").chopped(2) + "junk"
                                  << qint64(1 << 20) << u"undecodable"_s;
    // 64 MiB of zeros in 64 KiB: past Qt's guard (10 MiB, then the ratio)
    // before the caller's cap, as for a backend record list.
    QTest::newRow("bomb under the cap") << 200 << QByteArray("deflate") << TestBackend::deflatedZeros(64 << 20)
                                        << qint64(64 << 20) << u"undecodable"_s;
    QTest::newRow("bomb past the cap") << 200 << QByteArray("deflate") << TestBackend::deflatedZeros(8 << 20)
                                       << qint64(1 << 20) << u"too large"_s;
    // Each service judges an error answer by its status.
    QTest::newRow("damaged error answer")
        << 404 << QByteArray("gzip") << QByteArray(4096, 'x') << qint64(1 << 20) << u"status"_s;
    // The bomb in an error answer: Qt reads no more of it, and it ends with its status.
    QTest::newRow("bomb, 404") << 404 << QByteArray("deflate") << TestBackend::deflatedZeros(64 << 20)
                               << qint64(1 << 20) << u"cut"_s;
    QTest::newRow("bomb, 500") << 500 << QByteArray("deflate") << TestBackend::deflatedZeros(64 << 20)
                               << qint64(1 << 20) << u"cut"_s;
    // Qt gives it the error of a body it could not inflate, at its end.
    QTest::newRow("error answer of no known code") << 422 << QByteArray("deflate") << deflated("{\"title\":\"bad\"}")
                                                   << qint64(1 << 20) << u"body: {\"title\":\"bad\"}"_s;
}

void TestHttpExchange::compressedAnswers()
{
    QFETCH(int, status);
    QFETCH(QByteArray, encoding);
    QFETCH(QByteArray, body);
    QFETCH(qint64, cap);
    QFETCH(QString, outcome);

    FakeScheduler scheduler;
    TestBackend server;
    server.setDefaultAnswer({.status = status, .body = body, .headers = {{"Content-Encoding", encoding}}});
    QNetworkAccessManager network;
    HttpExchange::Request request{.url = server.originUrl().resolved(QUrl(u"/records"_s))};
    const HttpExchange::Limits limits{
        .deadlineJob = u"TestHttpExchange.deadline"_s, .maxBodyBytes = cap, .readBufferBytes = 16 * 1024};
    const auto result = RunTask::run(HttpExchange::send(&network, std::move(request), limits));
    QVERIFY(result.finished);
    QCOMPARE(scheduler.count(u"TestHttpExchange.deadline"_s), 0);

    if (outcome.startsWith(u"body: "_s)) {
        QVERIFY2(result.value, result.what().constData());
        QCOMPARE(result.value->status, std::optional<int>(status));
        QCOMPARE(QString::fromUtf8(result.value->body), outcome.mid(6));
        QVERIFY(!result.value->bodyCut);
    } else if (outcome == u"status"_s || outcome == u"cut"_s) {
        QVERIFY2(result.value, result.what().constData());
        QCOMPARE(result.value->status, std::optional<int>(status));
        if (outcome == u"cut"_s) {
            QVERIFY(result.value->bodyCut);
            QVERIFY(result.value->body.size() <= HttpExchange::errorBodyCap);
            QCOMPARE(result.value->error,
                     status >= 500 ? QNetworkReply::UnknownServerError : QNetworkReply::UnknownContentError);
        }
    } else if (outcome == u"undecodable"_s) {
        const auto failure = result.failure<HttpTransportError>();
        QVERIFY2(failure, result.value ? "taken as an answer" : result.what().constData());
        QCOMPARE(failure->code(), QNetworkReply::UnknownContentError);
        QCOMPARE(failure->status(), std::optional<int>(status));
        QVERIFY(!failure->pastDeadline());
        QCOMPARE(failure->description(), u"The answer's content could not be decoded."_s);
    } else {
        QVERIFY(result.failure<HttpTooLargeError>());
    }
}

QTEST_GUILESS_MAIN(TestHttpExchange)
#include "test_http_exchange.moc"
