#include "TavikApp/Services/Ai/AIServiceTypes.h"
#include "TavikApp/Services/Api/ApiError.h"
#include "TavikApp/Services/SignIn/GoogleSignInTypes.h"
#include "TavikApp/Services/Workspace/GoogleWorkspaceError.h"

#include <QTest>
#include <functional>

using namespace Qt::StringLiterals;

// Throws one failure of a service.
using Raise = std::function<void()>;
Q_DECLARE_METATYPE(Raise)

class TestHttpFailures : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void statusThroughTheFamily_data();
    void statusThroughTheFamily();
};

// Every service's status failure reads the same to a caller that catches
// the family; other failures, a broken transfer's status included, are none.
void TestHttpFailures::statusThroughTheFamily_data()
{
    QTest::addColumn<Raise>("raise");
    QTest::addColumn<int>("code"); // 0: no status
    QTest::addColumn<QString>("body");

    QTest::newRow("backend status") << Raise([] { throw Api::ApiError::httpStatus(503, u"busy"_s); }) << 503
                                    << u"busy"_s;
    QTest::newRow("backend status, body not UTF-8")
        << Raise([] { throw Api::ApiError::httpStatus(500, std::nullopt); }) << 500 << QString();
    QTest::newRow("backend, no answer") << Raise([] { throw Api::ApiError::invalidResponse(); }) << 0 << QString();
    QTest::newRow("AI http") << Raise([] { throw AIServiceError::http(429, u"quota"_s); }) << 429 << u"quota"_s;
    QTest::newRow("AI time-out") << Raise([] { throw AIServiceError::timeout(); }) << 0 << QString();
    QTest::newRow("sign-in http") << Raise([] { throw GoogleSignInError::http(400, u"invalid_grant"_s); }) << 400
                                  << u"invalid_grant"_s;
    QTest::newRow("sign-in refused in the browser")
        << Raise([] { throw GoogleSignInError::authorizationFailed(u"access_denied"_s); }) << 0 << QString();
    QTest::newRow("Workspace http, from the flow")
        << Raise([] { throw GoogleWorkspaceError(GoogleOAuthError::http(403, u"forbidden"_s)); }) << 403
        << u"forbidden"_s;
    QTest::newRow("transport, the answer had begun")
        << Raise([] { throw Api::TransportError(u"getTasks"_s, HttpTransportError(QNetworkReply::RemoteHostClosedError,
                                                                                   false, 200)); })
        << 0 << QString();
}

void TestHttpFailures::statusThroughTheFamily()
{
    QFETCH(Raise, raise);
    QFETCH(int, code);
    QFETCH(QString, body);
    std::optional<HttpFailure::Status> status;
    try {
        raise();
        QFAIL("nothing thrown");
    } catch (const HttpFailure& failure) {
        status = failure.httpStatus();
    }
    QCOMPARE(status.has_value(), code != 0);
    if (status) {
        QCOMPARE(status->code, code);
        QCOMPARE(status->body, body);
    }
}

QTEST_GUILESS_MAIN(TestHttpFailures)
#include "test_http_failures.moc"
