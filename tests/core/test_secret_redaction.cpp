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
    QTest::newRow("prose parameter") << u"login with password=hunter2 failed"_s
                                     << u"login with password=REDACTED failed"_s;
    QTest::newRow("form body") << u"client_id=app&code=C2&grant_type=authorization_code"_s
                               << u"client_id=app&code=REDACTED&grant_type=authorization_code"_s;
    QTest::newRow("percent-encoded name") << u"https://x.example/?ke%79=K2&pa%67e=3"_s
                                          << u"https://x.example/?ke%79=REDACTED&pa%67e=3"_s;
    QTest::newRow("json members") << u"{\"access_token\": \"A\\\"2\", \"expires_in\": 3599, \"pin\": 1, \"apiKey\":42}"_s
                                  << u"{\"access_token\": \"REDACTED\", \"expires_in\": 3599, \"pin\": 1, \"apiKey\":REDACTED}"_s;
    QTest::newRow("authorization header keeps its scheme")
        << u"Authorization: Basic dXNlcjpwdw==\nAccept: */*"_s << u"Authorization: Basic REDACTED\nAccept: */*"_s;
    QTest::newRow("bearer anywhere") << u"sent bearer eyJhbGciOi.J9x-_y= to the hub"_s
                                     << u"sent bearer REDACTED to the hub"_s;
    QTest::newRow("bearer in any case, nothing else to find")
        << u"retry with BeArEr tok-1 now"_s << u"retry with BeArEr REDACTED now"_s;
    QTest::newRow("cookies to the end of the line")
        << u"Cookie: session=S1; theme=dark\r\nSet-Cookie: sid=S2; Path=/"_s
        << u"Cookie: REDACTED\r\nSet-Cookie: REDACTED"_s;
    QTest::newRow("plain text stays") << u"Saved 3 tasks; keyboard=us at 10:30, no secret"_s
                                      << u"Saved 3 tasks; keyboard=us at 10:30, no secret"_s;
    QTest::newRow("e-mail stays") << u"signed in as ann@example.com"_s << u"signed in as ann@example.com"_s;

    QTest::newRow("url inside a parameter") << u"open url=https://h.example/p?access_token=T1&x=1 done"_s
                                            << u"open url=https://h.example/p?access_token=REDACTED&x=1 done"_s;
    QTest::newRow("code and key inside a parameter")
        << u"next=https://h.example/cb?code=C3 redirect_uri=http://127.0.0.1:5/?key=K3"_s
        << u"next=https://h.example/cb?code=REDACTED redirect_uri=http://127.0.0.1:5/?key=REDACTED"_s;
    QTest::newRow("prose pairs")
        << u"password: p1, api_key: k1; access_token = t1 and Password is p2."_s
        << u"password: REDACTED, api_key: REDACTED; access_token = REDACTED and Password is REDACTED"_s;
    QTest::newRow("quoted values")
        << u"{'refresh_token': 'r 1', 'n': 2} client_secret='s 1' token=\"t 2\""_s
        << u"{'refresh_token': 'REDACTED', 'n': 2} client_secret='REDACTED' token=\"REDACTED\""_s;
    QTest::newRow("xml")
        << u"<r><ns:access_token>x1</ns:access_token><password kind=\"p\">x2</password><page>3</page></r>"_s
        << u"<r><ns:access_token>REDACTED</ns:access_token><password kind=\"p\">REDACTED</password><page>3</page></r>"_s;
    QTest::newRow("goog api key header") << u"X-Goog-Api-Key: AIzaSyD-1\nAccept: */*"_s
                                         << u"X-Goog-Api-Key: REDACTED\nAccept: */*"_s;
    QTest::newRow("bare google tokens")
        << u"got ya29.a0AfH6SMBx3-bd_xyz123456 and AIzaSyA1b2C3d4E5f6G7h8I9j0KlMnOpQrStU and 1//0gLk2jHcd-_9aBcDeFgHiJ"_s
        << u"got REDACTED and REDACTED and REDACTED"_s;
    QTest::newRow("jwt") << u"id eyJhbGciOiJSUzI1NiJ9.eyJzdWIiOiIxMjM0NTY3ODkwIn0.c2lnbmF0dXJl end"_s
                         << u"id REDACTED end"_s;
    QTest::newRow("prose words that are not secrets stay")
        << u"HTTP status code is 500; the API key is not configured; exit code: 1 at 10.0.0.1//x; <code>x</code>"_s
        << u"HTTP status code is 500; the API key is not configured; exit code: 1 at 10.0.0.1//x; <code>x</code>"_s;
}

void TestSecretRedaction::redact()
{
    QFETCH(QString, text);
    QTEST(SecretRedaction::redact(text), "redacted");
}

QTEST_GUILESS_MAIN(TestSecretRedaction)
#include "test_secret_redaction.moc"
