#include "TavikAppCore/Support/SecretRedaction.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestSecretRedaction : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void redact_data();
    void redact();
};

void TestSecretRedaction::redact_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("redacted");

    QTest::newRow("api key") << u"GET https://x.example/v1?key=SECRET&page=2 failed"_s
                             << u"GET https://x.example/v1?key=REDACTED&page=2 failed"_s;
    QTest::newRow("oauth parameters")
        << u"https://oauth2.example/token?code=C1&client_secret=S1&refresh_token=R1&id_token=I1&grant_type=x"_s
        << u"https://oauth2.example/token?code=REDACTED&client_secret=REDACTED&refresh_token=REDACTED&id_token=REDACTED&grant_type=x"_s;
    QTest::newRow("fragment token") << u"http://127.0.0.1/cb#access_token=A1&state=s"_s
                                    << u"http://127.0.0.1/cb#access_token=REDACTED&state=s"_s;
    QTest::newRow("upper-case name") << u"https://x.example/?API_KEY=K1"_s << u"https://x.example/?API_KEY=REDACTED"_s;
    QTest::newRow("signed url") << u"https://s3.example/f?X-Amz-Signature=abc&X-Amz-Date=1"_s
                                << u"https://s3.example/f?X-Amz-Signature=REDACTED&X-Amz-Date=1"_s;
    QTest::newRow("qt error text")
        << u"Error transferring http://127.0.0.1:5000/api/x?token=T1 - server replied: Internal Server Error"_s
        << u"Error transferring http://127.0.0.1:5000/api/x?token=REDACTED - server replied: Internal Server Error"_s;
    QTest::newRow("user info password") << u"see https://ann:hunter2@example.com/x"_s
                                        << u"see https://ann:REDACTED@example.com/x"_s;
    QTest::newRow("harmless parameters stay") << u"https://x.example/?page=2&monkey=1&keyboard=us"_s
                                              << u"https://x.example/?page=2&monkey=1&keyboard=us"_s;
    QTest::newRow("plain text stays") << u"Saved 3 tasks; key=value is not in a URL"_s
                                      << u"Saved 3 tasks; key=value is not in a URL"_s;
    QTest::newRow("e-mail stays") << u"signed in as ann@example.com"_s << u"signed in as ann@example.com"_s;
}

void TestSecretRedaction::redact()
{
    QFETCH(QString, text);
    QTEST(SecretRedaction::redact(text), "redacted");
}

QTEST_GUILESS_MAIN(TestSecretRedaction)
#include "test_secret_redaction.moc"
