#include "TavikApp/Services/SignIn/GoogleStoredAuthSession.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;

class TestStoredSession : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writtenForm();
};

void TestStoredSession::writtenForm()
{
    const GoogleStoredAuthSession record{.idToken = u"t"_s, .email = u""_s};
    // Absent fields are left out, present empty ones written as empty strings.
    QCOMPARE(record.toJson(), R"({"email":"","idToken":"t"})");
    const GoogleStoredAuthSession nulls =
        *GoogleStoredAuthSession::fromJson(R"({"idToken":"t","refreshToken":null,"idTokenExpiresAt":null,"x":1})");
    QCOMPARE(nulls, GoogleStoredAuthSession{.idToken = u"t"_s});
    QCOMPARE(GoogleStoredAuthSession::fromJson(R"({"idToken":"t","idTokenExpiresAt":0})")->idTokenExpiresAt,
             QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC));
}

QTEST_GUILESS_MAIN(TestStoredSession)
#include "test_stored_session.moc"
