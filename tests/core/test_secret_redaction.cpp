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
    void credentialNameInAnAddress_data();
    void credentialNameInAnAddress();
    void address_data();
    void address();
    void title_data();
    void title();
};

namespace {

// Names that are credentials by themselves, for the log rule and the address rule alike.
QStringList credentialNames()
{
    return {
        u"auth_code"_s,
        u"authcode"_s,
        u"device_code"_s,
        u"sig"_s,
        u"authorization"_s,
        u"assertion"_s,
        u"client_assertion"_s,
        u"otp"_s,
        u"passwd"_s,
        u"db_passwd"_s,
        u"pwd"_s,
        u"pw"_s,
        u"sessionid"_s,
        u"session_id"_s,
        u"ASPSESSIONID"_s,
        u"PHPSESSID"_s,
        u"JSESSIONID"_s,
        u"connect.sid"_s,
        u"cookie"_s,
        u"set-cookie"_s,
        u"auth_cookie"_s,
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
        u"private_key"_s,
        u"secretKey"_s,
        u"passphrase"_s,
        u"SAMLResponse"_s,
    };
}

} // namespace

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
    QTest::newRow("header values folded onto the next line")
        << u"Cookie: theme=dark;\r\n session=S1;\r\n\tsid=S2\r\nX-Api-Key:\r\n\tK1\r\nAccept: */*"_s
        << u"Cookie: REDACTED\r\nX-Api-Key:\r\n\tREDACTED\r\nAccept: */*"_s;
    QTest::newRow("authorization's token on the next line")
        << u"Authorization: Bearer\r\n eyJhbGciOi.x-1\r\nProxy-Authorization: Basic\ndXNlcjpwdw==\nAccept: */*"_s
        << u"Authorization: Bearer\r\n REDACTED\r\nProxy-Authorization: Basic\nREDACTED\nAccept: */*"_s;
    QTest::newRow("an empty header value takes no other header")
        << u"Authorization:\nAccept: */*"_s << u"Authorization:\nAccept: */*"_s;
    QTest::newRow("session identifiers")
        << u"PHPSESSID=abc123; JSESSIONID=DEF456 at https://shop.example/cart;jsessionid=GHI789 done"_s
        << u"PHPSESSID=REDACTED; JSESSIONID=REDACTED at https://shop.example/cart;jsessionid=REDACTED done"_s;
    QTest::newRow("passphrase")
        << u"unlock with passphrase: sesame2 failed; {\"passphrase\":\"p 2\"} key_passphrase=p3"_s
        << u"unlock with passphrase: REDACTED failed; {\"passphrase\":\"REDACTED\"} key_passphrase=REDACTED"_s;
    QTest::newRow("nested form fields")
        << u"user[name]=ann&user[password]=P1&user%5Bpassword%5D=P2&user[auth][token]=T1 [password]: P3"_s
        << u"user[name]=ann&user[password]=REDACTED&user%5Bpassword%5D=REDACTED&user[auth][token]=REDACTED [password]: REDACTED"_s;
    QTest::newRow("names that only look like secrets stay")
        << u"monkey=1&keyboard=us&hotkeys=2 {\"name\":\"theme\",\"value\":\"dark\"} [[\"Accept\",\"a=b\"]] session: 3 pages"_s
        << u"monkey=1&keyboard=us&hotkeys=2 {\"name\":\"theme\",\"value\":\"dark\"} [[\"Accept\",\"a=b\"]] session: 3 pages"_s;
    QTest::newRow("a value on the line after its name")
        << u"prompt\npassword:\nhunter2\npassphrase:\r\n  sesame 2\nPassword:\nLogin failed for ann\npassword:\nuser: ann"_s
        << u"prompt\npassword:\nREDACTED\npassphrase:\r\n  REDACTED 2\nPassword:\nLogin failed for ann\npassword:\nuser: ann"_s;
    QTest::newRow("command-line options")
        << u"mysql --password hunter2 --user ann; tool --api-key \"K 1\" --no-password --verbose --password-file /p --key k"_s
        << u"mysql --password REDACTED --user ann; tool --api-key \"REDACTED\" --no-password --verbose --password-file /p --key k"_s;
    QTest::newRow("curl's user and password")
        << u"curl -u ann:hunter2 https://h.example/x; curl --user 'ann:p w' x; sort -u notes.txt; python -u http://h.example"_s
        << u"curl -u ann:REDACTED https://h.example/x; curl --user 'ann:REDACTED' x; sort -u notes.txt; python -u http://h.example"_s;
    QTest::newRow("a password named in Korean")
        << u"비밀번호: hunter2, 새 비밀번호 = p2; {\"비밀번호\":\"p3\"} 비밀번호는 바뀌었어요"_s
        << u"비밀번호: REDACTED, 새 비밀번호 = REDACTED; {\"비밀번호\":\"REDACTED\"} 비밀번호는 바뀌었어요"_s;
}

void TestSecretRedaction::redact()
{
    QFETCH(QString, text);
    QTEST(SecretRedaction::redact(text), "redacted");
}

void TestSecretRedaction::everySecretNameInEverySyntax_data()
{
    QTest::addColumn<QString>("text");

    // Every kind of name the redaction knows, written as services write them:
    // the credentials both rules know, and the log's wider words.
    const QStringList names =
        credentialNames() + QStringList{u"key"_s, u"code"_s, u"user_code"_s, u"auth"_s, u"session"_s, u"accessKey"_s};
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

void TestSecretRedaction::credentialNameInAnAddress_data()
{
    QTest::addColumn<QString>("address");

    for (const QString& name : credentialNames()) {
        QTest::addRow("%s in a query", qPrintable(name))
            << u"https://h.example/p?page=2&%1=Zq7Hidden&lang=Seoul12"_s.arg(name);
        QTest::addRow("%s in a fragment", qPrintable(name))
            << u"https://h.example/p#/cb?page=2&%1=Zq7Hidden&lang=Seoul12"_s.arg(name);
    }
}

void TestSecretRedaction::credentialNameInAnAddress()
{
    QFETCH(QString, address);
    const QString stored = SecretRedaction::redactAddress(address);
    QCOMPARE(stored, QString(address).replace(u"Zq7Hidden"_s, u"REDACTED"_s));
}

void TestSecretRedaction::address_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("stored");

    const auto stays = [](const char* row, const QString& address) { QTest::newRow(row) << address << address; };
    // What tells pages apart.
    stays("keys that name things",
          u"https://wiki.example/pages?spaceKey=DEV&projectKey=ABC&sortKey=date&key=PROJ-142"_s);
    stays("a code without an OAuth answer", u"https://shop.example/cart?code=SUMMER10&coupon=1"_s);
    stays("ambiguous names in short values", u"https://h.example/?session=3&sid=12&auth=google&monkey=banana"_s);
    stays("no credential at all", u"https://video.example/watch?v=dQw4w9WgXcQ&t=42#comments"_s);
    stays("a nested address without a credential",
          u"https://login.example/?continue=https%3A%2F%2Fwiki.example%2Fpages%3FspaceKey%3DDEV%26code%3DSUMMER10"_s);
    stays("a lone state", u"https://tax.example/rates?state=CA&year=2024"_s);
    stays("redacted before", u"https://wiki.example/pages?spaceKey=REDACTED&code=REDACTED&access_token=REDACTED"_s);
    stays("words that are no parameters", u"https://h.example/a;b/c?d&e=&=f#g"_s);
    // A name that only ends in a credential's word ("show_password") with a
    // flag for its value (true, false, yes, no, on, off, 0 or 1, in any case)
    // holds no secret; the word alone ("password=false") still does.
    stays(
        "flags of names ending in a credential's word",
        u"https://h.example/login?show_password=false&remember_password=1&has_token=TRUE&use_signature=off#s?save_password=yes"_s);
    QTest::newRow("the words alone with a flag")
        << u"https://h.example/p?password=false&token=1&pwd=no&show_password=no1"_s
        << u"https://h.example/p?password=REDACTED&token=REDACTED&pwd=REDACTED&show_password=REDACTED"_s;
    stays(
        "a nested address encoded twice without a credential",
        u"https://login.example/?continue=https%253A%252F%252Fwiki.example%252Fpages%253FspaceKey%253DDEV%2526code%253DSUMMER10"_s);

    // Credentials by themselves.
    QTest::newRow("credential names")
        << u"https://h.example/p?access_token=A1&client_secret=S1&password=P1&passphrase=Q1&X-Amz-Signature=S2"
           u"&sig=S3&api_key=K1&apiKey=K2&x-api-key=K3&PHPSESSID=S4&JSESSIONID=S5&session_id=S6&otp=1&x=1"_s
        << u"https://h.example/p?access_token=REDACTED&client_secret=REDACTED&password=REDACTED&passphrase=REDACTED"
           u"&X-Amz-Signature=REDACTED&sig=REDACTED&api_key=REDACTED&apiKey=REDACTED&x-api-key=REDACTED"
           u"&PHPSESSID=REDACTED&JSESSIONID=REDACTED&session_id=REDACTED&otp=REDACTED&x=1"_s;
    QTest::newRow("SAML response")
        << u"https://sp.example/acs?SAMLResponse=PHNhbWxwOlJlc3BvbnNl%2B%3D&RelayState=%2Fhome"_s
        << u"https://sp.example/acs?SAMLResponse=REDACTED&RelayState=%2Fhome"_s;
    QTest::newRow("path parameter") << u"https://shop.example/cart;jsessionid=1A2B3C;lang=ko/item?n=7"_s
                                    << u"https://shop.example/cart;jsessionid=REDACTED;lang=ko/item?n=7"_s;
    QTest::newRow("user info") << u"https://ann:p@ss@h.example/x?q=1"_s << u"https://ann:REDACTED@h.example/x?q=1"_s;
    QTest::newRow("nested form field") << u"https://h.example/login?user[name]=ann&user%5Bpassword%5D=P1"_s
                                       << u"https://h.example/login?user[name]=ann&user%5Bpassword%5D=REDACTED"_s;
    QTest::newRow("percent-encoded name")
        << u"https://h.example/?access%5Ftoken=T1&ke%79=K"_s << u"https://h.example/?access%5Ftoken=REDACTED&ke%79=K"_s;

    // Ambiguous names where the address shows a credential.
    QTest::newRow("OAuth answer") << u"http://127.0.0.1:5/oauth2redirect/?code=C1&state=s1&scope=email"_s
                                  << u"http://127.0.0.1:5/oauth2redirect/?code=REDACTED&state=s1&scope=email"_s;
    QTest::newRow("OAuth answer in a route's fragment")
        << u"https://app.example/#/cb?state=s1&code=C1"_s << u"https://app.example/#/cb?state=s1&code=REDACTED"_s;
    QTest::newRow("a fragment's parameters before a value's '?'")
        << u"https://app.example/cb#access_token=A1&token_type=Bearer&expires_in=3599&state=/inbox?folder=1"_s
        << u"https://app.example/cb#access_token=REDACTED&token_type=Bearer&expires_in=3599&state=/inbox?folder=1"_s;
    QTest::newRow("keys in an API key's form")
        << u"https://maps.example/js?key=AIzaSyA1b2C3d4E5f6G7h8I9j0KlMnOpQrStU&appKey=a8f5f167f44f4964e6c9&v=3"_s
        << u"https://maps.example/js?key=REDACTED&appKey=REDACTED&v=3"_s;
    QTest::newRow("a key's form ends at a blank")
        << u"https://maps.example/js?key=AIzaSyA1b2C3d4E5f6G7h8I9j0KlMnOpQrStU more&v=3"_s
        << u"https://maps.example/js?key=REDACTED more&v=3"_s;
    QTest::newRow("a code and a session in a token's form")
        << u"https://git.example/cb?code=9f8e7d6c5b4a39281706&session=Zk3Jq9Lm2Np8Rt5Vw1&sid=abc"_s
        << u"https://git.example/cb?code=REDACTED&session=REDACTED&sid=abc"_s;

    // Addresses inside a parameter's value.
    QTest::newRow("nested, encoded once")
        << u"https://accounts.example/signin?continue=https%3A%2F%2Fapp.example%2Fcb%3Fstate%3Ds1%26code%3DC1%26lang%3Dko&hl=ko"_s
        << u"https://accounts.example/signin?continue=https%3A%2F%2Fapp.example%2Fcb%3Fstate%3Ds1%26code%3DREDACTED%26lang%3Dko&hl=ko"_s;
    QTest::newRow("nested, encoded twice")
        << u"https://a.example/?next=https%3A%2F%2Fb.example%2Flogin%3Fcontinue%3Dhttps%253A%252F%252Fc.example%252Fcb"
           u"%253Faccess_token%253DT1%2526x%253D1%26y%3D2"_s
        << u"https://a.example/?next=https%3A%2F%2Fb.example%2Flogin%3Fcontinue%3Dhttps%253A%252F%252Fc.example%252Fcb"
           u"%253Faccess_token%253DREDACTED%2526x%253D1%26y%3D2"_s;
    QTest::newRow("nested, encoded twice at the top")
        << u"https://a.example/?next=https%253A%252F%252Fc.example%252Fcb%253Faccess_token%253DT1%2526x%253D1&y=2"_s
        << u"https://a.example/?next=https%253A%252F%252Fc.example%252Fcb%253Faccess_token%253DREDACTED%2526x%253D1&y=2"_s;
    // Read as an address, not in a credential's form: what its own token
    // leaves is no credential either, so a second pass keeps it.
    QTest::newRow("a code that is an address")
        << u"https://h.example/cb?code=c.example%253Faccess_token%253DT1!x"_s
        << u"https://h.example/cb?code=c.example%253Faccess_token%253DREDACTED"_s;
    QTest::newRow("nested, encoded user info and fragment")
        << u"https://a.example/?next=https%3A%2F%2Fann%3Apw1%40b.example%2Fcb%23id_token%3DI1%26k%3D1"_s
        << u"https://a.example/?next=https%3A%2F%2Fann%3AREDACTED%40b.example%2Fcb%23id_token%3DREDACTED%26k%3D1"_s;
    QTest::newRow("nested as written") << u"https://h.example/login?next=/cb?token=T1&lang=ko"_s
                                       << u"https://h.example/login?next=/cb?token=REDACTED&lang=ko"_s;
}

void TestSecretRedaction::address()
{
    QFETCH(QString, address);
    QTEST(SecretRedaction::redactAddress(address), "stored");
    QFETCH(QString, stored);
    // Stored once, pushed again: the same address.
    QCOMPARE(SecretRedaction::redactAddress(stored), stored);
}

void TestSecretRedaction::title_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("stored");

    // A browser names an untitled page's tab after its address.
    QTest::newRow("an untitled sign-in answer")
        << u"127.0.0.1:53682/oauth2redirect/?state=s1&code=4/0AX4XfWh7Ab-cD_eF9gHiJ&scope=email%20openid"_s
        << u"127.0.0.1:53682/oauth2redirect/?state=s1&code=REDACTED&scope=email%20openid"_s;
    QTest::newRow("an address among words") << u"Sign in – https://app.example/cb#access_token=T1&x=1 – Portal"_s
                                            << u"Sign in – https://app.example/cb#access_token=REDACTED&x=1 – Portal"_s;
    QTest::newRow("words stay") << u"What is new? Q&A #3: ann@example.com; spaceKey=DEV"_s
                                << u"What is new? Q&A #3: ann@example.com; spaceKey=DEV"_s;
    // An untitled page's address is shown decoded: "%20" is a blank.
    QTest::newRow("an untitled page's address with blanks") << u"a.example/search?q=my report&token=T1&lang=ko"_s
                                                            << u"a.example/search?q=my report&token=REDACTED&lang=ko"_s;
    QTest::newRow("a password with a blank, last")
        << u"h.example/login?user=ann&password=my secret"_s << u"h.example/login?user=ann&password=REDACTED"_s;
    QTest::newRow("an untitled page's address with blanks and no credential")
        << u"a.example/search?q=my report & notes&sortKey=due date#top part"_s
        << u"a.example/search?q=my report & notes&sortKey=due date#top part"_s;
    QTest::newRow("a title that begins with a slash and a question")
        << u"AC/DC? Q&A with the band #3 – token talk"_s << u"AC/DC? Q&A with the band #3 – token talk"_s;
    // Its first word's '/' is in its fragment: words, each read alone.
    QTest::newRow("a slash after the first word's '#'")
        << u"ht8tp:cengX#Amz-./\t\t\t\ts\uFFFDs;token=A1 cQient_ntinue,=S1&password=P1&passporaselangX#Amz-./\t\tz\t127.0.01.:"_s
        << u"ht8tp:cengX#Amz-./\t\t\t\ts\uFFFDs;token=REDACTED cQient_ntinue,=S1&password=P1&passporaselangX#Amz-./\t\tz\t127.0.01.:"_s;
    QTest::newRow("an address first, words after")
        << u"https://maps.example/js?key=AIzaSyA1b2C3d4E5f6G7h8I9j0KlMnOpQrStU – Maps"_s
        << u"https://maps.example/js?key=REDACTED – Maps"_s;
}

void TestSecretRedaction::title()
{
    QFETCH(QString, title);
    QTEST(SecretRedaction::redactTitle(title), "stored");
    QFETCH(QString, stored);
    QCOMPARE(SecretRedaction::redactTitle(stored), stored);
}

QTEST_GUILESS_MAIN(TestSecretRedaction)
#include "test_secret_redaction.moc"
