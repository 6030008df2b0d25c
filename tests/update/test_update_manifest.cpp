#include "TestConfig.h"

#include "TavikApp/Utils/SecurityPolicy.h"
#include "TavikApp/Services/Update/UpdateService.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString kDigest = u"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"_s;

QJsonObject goodManifest()
{
    return QJsonObject{
        {"version", "2.0.0"}, {"url", "https://tavik-app.com/releases/tavik-app-2.0.0.zip"}, {"sha256", kDigest}};
}

QByteArray bytes(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QJsonObject with(QJsonObject object, const QString& key, const QJsonValue& value)
{
    if (value.isUndefined())
        object.remove(key);
    else
        object.insert(key, value);
    return object;
}

} // namespace

class TestUpdateManifest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { QCoreApplication::setApplicationVersion(u"1.0.0"_s); }
    void isNewer_data();
    void isNewer();
    void parseManifest_data();
    void parseManifest();
    void acceptedManifestFields();
    void isForceful_data();
    void isForceful();
    void runningVersion();
    void shellQuoting();
    void installerScriptMatchesGoldenFile();
};

void TestUpdateManifest::isNewer_data()
{
    QTest::addColumn<QString>("candidate");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<bool>("newer");
    QTest::newRow("1.10 over 1.9") << u"1.10"_s << u"1.9"_s << true;
    QTest::newRow("1.9 under 1.10") << u"1.9"_s << u"1.10"_s << false;
    QTest::newRow("1.2.0 equals 1.2") << u"1.2.0"_s << u"1.2"_s << false;
    QTest::newRow("v1.2 equals 1.2") << u"v1.2"_s << u"1.2"_s << false;
    QTest::newRow("V1.2 equals 1.2") << u"V1.2"_s << u"1.2"_s << false;
    QTest::newRow("1.2 equals 1.2") << u"1.2"_s << u"1.2"_s << false;
    QTest::newRow("1.2.1-beta over 1.2") << u"1.2.1-beta"_s << u"1.2"_s << true;
    QTest::newRow("1.2-rc.9 equals 1.2") << u"1.2-rc.9"_s << u"1.2"_s << false;
    QTest::newRow("V2 over 1.9.9") << u"V2"_s << u"1.9.9"_s << true;
    QTest::newRow("spaced 2 over 1") << u"  2 \n"_s << u"1"_s << true;
    QTest::newRow("letters not over empty") << u"abc"_s << u""_s << false;
    QTest::newRow("1 over letters") << u"1"_s << u"abc"_s << true;
    QTest::newRow("twenty nines count 0") << u"99999999999999999999"_s << u"1"_s << false;
    QTest::newRow("vv2 reads 0") << u"vv2"_s << u"1"_s << false;
    QTest::newRow("3rc1 reads 3") << u"1.3rc1"_s << u"1.2"_s << true;
    QTest::newRow("007 reads 7") << u"1.007"_s << u"1.6"_s << true;
    QTest::newRow("leading hyphen skipped") << u"-1.3"_s << u"1.2"_s << true;
    QTest::newRow("double full stop") << u"1..3"_s << u"1.2"_s << true;
    QTest::newRow("Arabic-Indic digits count 0") << u"1.\u0663"_s << u"1.0"_s << false;
    QTest::newRow("signed piece counts 0") << u"1.+3"_s << u"1.0"_s << false;
}

void TestUpdateManifest::isNewer()
{
    QFETCH(QString, candidate);
    QFETCH(QString, reference);
    QFETCH(bool, newer);
    QCOMPARE(UpdateService::isNewer(candidate, reference), newer);
}

void TestUpdateManifest::parseManifest_data()
{
    QTest::addColumn<QByteArray>("manifest");
    QTest::addColumn<bool>("accepted");
    const QJsonObject good = goodManifest();
    QTest::newRow("good") << bytes(good) << true;
    QTest::newRow("not JSON") << QByteArray("{version") << false;
    QTest::newRow("an array") << QByteArray("[]") << false;
    QTest::newRow("running version") << bytes(with(good, "version", "1.0.0")) << false;
    QTest::newRow("older version") << bytes(with(good, "version", "0.9")) << false;
    QTest::newRow("version a number") << bytes(with(good, "version", 2)) << false;
    QTest::newRow("blank version") << bytes(with(good, "version", " \n")) << false;
    QTest::newRow("no url") << bytes(with(good, "url", QJsonValue::Undefined)) << false;
    QTest::newRow("url with a query") << bytes(with(good, "url", "https://tavik-app.com/r/a.zip?sig=1")) << true;
    QTest::newRow("capital ZIP") << bytes(with(good, "url", "https://tavik-app.com/r/A.ZIP")) << true;
    QTest::newRow("dmg") << bytes(with(good, "url", "https://tavik-app.com/r/a.dmg")) << true;
    QTest::newRow("trailing slash") << bytes(with(good, "url", "https://tavik-app.com/r/a.zip/")) << false;
    QTest::newRow("other host") << bytes(with(good, "url", "https://example.com/a.zip")) << false;
    QTest::newRow("plain http") << bytes(with(good, "url", "http://tavik-app.com/a.zip")) << false;
    QTest::newRow("fragment") << bytes(with(good, "url", "https://tavik-app.com/a.zip#x")) << false;
    QTest::newRow("credentials") << bytes(with(good, "url", "https://u:p@tavik-app.com/a.zip")) << false;
    QTest::newRow("not a package") << bytes(with(good, "url", "https://tavik-app.com/a.tar")) << false;
    QTest::newRow("space in url") << bytes(with(good, "url", "https://tavik-app.com/a b.zip")) << false;
    QTest::newRow("escaped slash in name") << bytes(with(good, "url", "https://tavik-app.com/x%2F..%2Fa.zip")) << false;
    QTest::newRow("escaped NUL in name") << bytes(with(good, "url", "https://tavik-app.com/a%00.zip")) << false;
    QTest::newRow("upper-case digest") << bytes(with(good, "sha256", kDigest.toUpper())) << true;
    QTest::newRow("63 digits") << bytes(with(good, "sha256", kDigest.left(63))) << false;
    QTest::newRow("space inside digest") << bytes(with(good, "sha256", kDigest.left(32) + u' ' + kDigest.mid(33)))
                                         << false;
    QTest::newRow("no digest") << bytes(with(good, "sha256", QJsonValue::Undefined)) << false;
    QTest::newRow("digest a number") << bytes(with(good, "sha256", 12)) << false;
    QTest::newRow("forceUpdate a text") << bytes(with(good, "forceUpdate", "yes")) << true;
}

void TestUpdateManifest::parseManifest()
{
    QFETCH(QByteArray, manifest);
    QFETCH(bool, accepted);
    QCOMPARE(UpdateService::parseManifest(manifest).has_value(), accepted);
}

void TestUpdateManifest::acceptedManifestFields()
{
    QJsonObject object = goodManifest();
    object.insert("version", "  v2.1.0\n");
    object.insert("url", " https://tavik-app.com/r/Tavik%20App.ZIP?x=1 ");
    object.insert("sha256", kDigest.toUpper() + u'\n');
    object.insert("notes", "\n고친 것\n");
    object.insert("forceUpdate", "true");
    object.insert("minVersion", "  ");
    const auto info = UpdateService::parseManifest(bytes(object));
    QVERIFY(info);
    const UpdateInfo expected{u"v2.1.0"_s,
                              u"https://tavik-app.com/r/Tavik%20App.ZIP?x=1"_s,
                              u"Tavik App.ZIP"_s,
                              u"\n고친 것\n"_s,
                              kDigest,
                              false,
                              std::nullopt};
    QCOMPARE(*info, expected);
    QCOMPARE(info->id(), u"v2.1.0"_s);

    object.insert("forceUpdate", true);
    object.insert("minVersion", " 1.5 ");
    object.remove("notes");
    const auto forced = UpdateService::parseManifest(bytes(object));
    QVERIFY(forced);
    QVERIFY(forced->forceUpdate);
    QCOMPARE(forced->minVersion, u"1.5"_s);
    QCOMPARE(forced->releaseNotes, QString());

    // Another trusted host for test servers.
    object.insert("url", "https://localhost:4443/a.zip");
    QVERIFY(!UpdateService::parseManifest(bytes(object)));
    QVERIFY(UpdateService::parseManifest(bytes(object), u"localhost"_s));
}

void TestUpdateManifest::isForceful_data()
{
    QTest::addColumn<bool>("force");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("minVersion");
    QTest::addColumn<bool>("forceful");
    QTest::newRow("forced, same version") << true << u"1.0"_s << QString() << false;
    QTest::newRow("forced, newer") << true << u"1.1"_s << QString() << true;
    QTest::newRow("not forced, no minimum") << false << u"1.1"_s << QString() << false;
    QTest::newRow("newer minimum") << false << u"1.1"_s << u"1.0.1"_s << true;
    QTest::newRow("older minimum") << false << u"1.1"_s << u"0.9"_s << false;
}

void TestUpdateManifest::isForceful()
{
    QFETCH(bool, force);
    QFETCH(QString, version);
    QFETCH(QString, minVersion);
    QFETCH(bool, forceful);
    UpdateInfo info{version,
                    {},
                    u"a.zip"_s,
                    {},
                    kDigest,
                    force,
                    minVersion.isEmpty() ? std::nullopt : std::optional<QString>(minVersion)};
    QCOMPARE(info.isForceful(u"1.0"_s), forceful);
}

void TestUpdateManifest::runningVersion()
{
    QCoreApplication::setApplicationVersion(u" 2.0 "_s);
    QCOMPARE(UpdateService::currentVersion(), u" 2.0 "_s);
    QCoreApplication::setApplicationVersion(u" \t"_s);
    QCOMPARE(UpdateService::currentVersion(), u"0.1.38"_s);
}

void TestUpdateManifest::shellQuoting()
{
    QCOMPARE(UpdateService::shellQuoted(u"a'b"_s), u"'a'\\''b'"_s);
    QCOMPARE(UpdateService::shellQuoted(u"/x y/$HOME `z`"_s), u"'/x y/$HOME `z`'"_s);
}

void TestUpdateManifest::installerScriptMatchesGoldenFile()
{
    const QString script =
        UpdateService::installerScript({.pid = 4242,
                                        .source = u"/tmp/u/extracted/tavik app"_s,
                                        .target = u"/home/o'neil/Apps/tavik app"_s,
                                        .executableName = u"tavik-app"_s,
                                        .updateFolder = u"/tmp/u"_s,
                                        .version = u"2.0.0 'beta'"_s,
                                        .startFailureMark = u"/home/o'neil/.cache/tavik-app/updates/d/start-failed"_s,
                                        .quitWaitSeconds = 60});
    QFile golden(QStringLiteral(TAVIK_TEST_DATA_DIR) + u"/update/install-update.sh"_s);
    QVERIFY(golden.open(QIODevice::ReadOnly));
    QCOMPARE(script, QString::fromUtf8(golden.readAll()));
}

QTEST_GUILESS_MAIN(TestUpdateManifest)
#include "test_update_manifest.moc"
