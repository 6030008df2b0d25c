#include "TavikAppCore/Support/SecretRedaction.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestSecretRedaction : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void redact_data();
    void redact();
    void everySecretNameInEverySyntax_data();
    void everySecretNameInEverySyntax();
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
    QTest::newRow("bearer after a parameter's name")
        << u"authorization=Bearer eyJhbGciOi.x-1 next; Authorization = Bearer tok-2 done"_s
        << u"authorization=Bearer REDACTED next; Authorization = Bearer REDACTED done"_s;
    QTest::newRow("private key block")
        << u"key file:\n-----BEGIN PRIVATE KEY-----\nMIIEvQIBADANBgkqhkiG9w0BAQEFAASC\nBKcwggSjAgEAAoIBAQC7\n-----END PRIVATE KEY-----\nloaded"_s
        << u"key file:\n-----BEGIN PRIVATE KEY-----REDACTED-----END PRIVATE KEY-----\nloaded"_s;
    QTest::newRow("a block cut before its end") << u"got -----BEGIN RSA PRIVATE KEY-----\nMIIEowIBAAKCAQEA1"_s
                                                << u"got -----BEGIN RSA PRIVATE KEY-----REDACTED"_s;
    QTest::newRow("google client secret and authorization code")
        << u"client GOCSPX-1a2B3c4D5e6F7g8H9i0JkLmNoPq and 4/0AX4XfWh7Ab-cD_eF9gHiJ in the answer"_s
        << u"client REDACTED and REDACTED in the answer"_s;
    QTest::newRow("user info with @ in the password")
        << u"see https://ann:p@ss@w0rd@example.com/x?q=1"_s << u"see https://ann:REDACTED@example.com/x?q=1"_s;
    QTest::newRow("an object value is searched, not replaced")
        << u"{\"session\": {\"id\": 7, \"token\": \"t1\"}}"_s
        << u"{\"session\": {\"id\": 7, \"token\": \"REDACTED\"}}"_s;
    QTest::newRow("prose words that are not secrets stay")
        << u"HTTP status code is 500; the API key is not configured; exit code: 1 at 10.0.0.1//x; <code>x</code>"_s
        << u"HTTP status code is 500; the API key is not configured; exit code: 1 at 10.0.0.1//x; <code>x</code>"_s;
    QTest::newRow("names that only look like secrets stay")
        << u"monkey=1&keyboard=us&hotkeys=2 {\"name\":\"theme\",\"value\":\"dark\"} [[\"Accept\",\"a=b\"]] session: 3 pages"_s
        << u"monkey=1&keyboard=us&hotkeys=2 {\"name\":\"theme\",\"value\":\"dark\"} [[\"Accept\",\"a=b\"]] session: 3 pages"_s;
}

void TestSecretRedaction::redact()
{
    QFETCH(QString, text);
    QTEST(SecretRedaction::redact(text), "redacted");
}

void TestSecretRedaction::everySecretNameInEverySyntax_data()
{
    QTest::addColumn<QString>("text");

    // Every kind of name the redaction knows, written as services write them.
    const QStringList names = {
        u"key"_s,
        u"code"_s,
        u"auth_code"_s,
        u"device_code"_s,
        u"user_code"_s,
        u"sig"_s,
        u"auth"_s,
        u"authorization"_s,
        u"assertion"_s,
        u"otp"_s,
        u"passwd"_s,
        u"pwd"_s,
        u"pw"_s,
        u"session"_s,
        u"sessionid"_s,
        u"cookie"_s,
        u"set-cookie"_s,
        u"access_token"_s,
        u"refresh_token"_s,
        u"id_token"_s,
        u"accessToken"_s,
        u"client_secret"_s,
        u"clientSecret"_s,
        u"password"_s,
        u"newPassword"_s,
        u"signature"_s,
        u"X-Amz-Signature"_s,
        u"api_key"_s,
        u"x-api-key"_s,
        u"apikey"_s,
        u"apiKey"_s,
        u"privateKey"_s,
        u"secretKey"_s,
        u"accessKey"_s,
        u"private_key"_s,
    };
    // Names that are also common words in prose ("status code: 500") are
    // secrets there only in the forms a program writes.
    const QStringList proseWords = {u"key"_s, u"code"_s, u"sig"_s, u"auth"_s, u"session"_s};
    // "{n}" the name, "{v}" the secret; "Seoul12" is a neighbour that stays.
    const QList<std::pair<const char*, QString>> syntaxes = {
        {"=", u"GET /x?page=2&{n}={v}&lang=Seoul12"_s},
        {"= in prose", u"failed with {n}={v} for Seoul12"_s},
        {": in prose", u"{n}: {v}\nSeoul12"_s},
        {"= in prose, spaced", u"{n} = {v}\nSeoul12"_s},
        {"double-quoted", u"{n}=\"{v} and more\" lang=Seoul12"_s},
        {"single-quoted", u"{n}='{v}' lang=Seoul12"_s},
        {"JSON member", u"{\"page\":2,\"{n}\":\"{v}\",\"lang\":\"Seoul12\"}"_s},
        {"JSON member, bare", u"{\"{n}\": {v}, \"lang\": \"Seoul12\"}"_s},
        {"JSON array", u"{\"{n}\":[\"{v}\", \"{v}2\"],\"lang\":\"Seoul12\"}"_s},
        {"name and value members",
         u"[{\"name\":\"{n}\",\"value\":\"{v}\"},{\"name\":\"lang\",\"value\":\"Seoul12\"}]"_s},
        {"value and name members", u"{\"value\": \"{v}\", \"name\": \"{n}\"} Seoul12"_s},
        {"name and value in a list", u"[[\"{n}\",\"{v}\"],[\"lang\",\"Seoul12\"]]"_s},
        {"percent-encoded once", u"next=https%3A%2F%2Fh.example%2Fcb%3Fpage%3D2%26{n}%3D{v}%26lang%3DSeoul12"_s},
        {"percent-encoded twice",
         u"next=https%253A%252F%252Fh.example%252Fcb%253Fpage%253D2%2526{n}%253D{v}%2526lang%253DSeoul12"_s},
        {"multipart field",
         u"--b1\r\nContent-Disposition: form-data; name=\"{n}\"\r\n\r\n{v}\r\n--b1\r\n"
         u"Content-Disposition: form-data; name=\"lang\"\r\n\r\nSeoul12\r\n--b1--"_s},
        {"XML attribute", u"<login user=\"Seoul12\" {n}=\"{v}\"/>"_s},
        {"HTML input", u"<input type=\"text\" name=\"{n}\" value=\"{v}\"><i>Seoul12</i>"_s},
        {"HTML input, value first", u"<input value=\"{v}\" name=\"{n}\"> Seoul12"_s},
        {"hash arrow", u"{\"{n}\" => \"{v}\", \"lang\" => \"Seoul12\"}"_s},
    };
    for (const QString& name : names) {
        for (const auto& [syntax, form] : syntaxes) {
            if (QByteArrayView(syntax).endsWith("in prose") || QByteArrayView(syntax).endsWith("spaced")) {
                if (proseWords.contains(name))
                    continue;
            }
            QString text = form;
            text.replace(u"{n}"_s, name).replace(u"{v}"_s, u"Zq7Hidden"_s);
            QTest::addRow("%s, %s", qPrintable(name), syntax) << text;
        }
    }
    // The password of an HTML password input, whatever its name.
    QTest::newRow("password input") << u"<input type=\"password\" name=\"pin\" value=\"Zq7Hidden\">Seoul12"_s;
}

void TestSecretRedaction::everySecretNameInEverySyntax()
{
    QFETCH(QString, text);
    const QString redacted = SecretRedaction::redact(text);
    QVERIFY2(!redacted.contains(u"Zq7Hidden"_s), qPrintable(redacted));
    QVERIFY2(redacted.contains(u"REDACTED"_s), qPrintable(redacted));
    QVERIFY2(redacted.contains(u"Seoul12"_s), qPrintable(redacted));
}

QTEST_GUILESS_MAIN(TestSecretRedaction)
#include "test_secret_redaction.moc"
