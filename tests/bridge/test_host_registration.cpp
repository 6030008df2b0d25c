#include "TavikApp/Services/Bridge/ChromeExtensionInstallService.h"
#include "TavikApp/Services/Bridge/MacNativeHostRegistrationService.h"
#include "support/InstallerFixtures.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace InstallerFixtures;
namespace Install = ChromeExtensionInstallService;
namespace Registration = MacNativeHostRegistrationService;
using Error = MacNativeHostRegistrationError;

namespace {

const QString mismatch = u"Native Messaging 매니페스트가 현재 확장 ID 또는 host 경로와 맞지 않습니다."_s;
const QString needsId = u"Chrome 확장 프로그램 설치 후 Extension ID가 감지되면 등록할 수 있습니다."_s;

// A home where the extension is unpacked in the support folder and loaded
// from there as `id`; release places.
class Fixture
{
public:
    Fixture()
    {
        m_cwd = QDir::currentPath();
        QDir().mkpath(path(u"a/b/c"_s));
        QDir::setCurrent(path(u"a/b/c"_s));
        places.applicationFolder = path(u"app/bin"_s);
        places.privateFolder = path(u"app/lib"_s);
        Install::setPlaces(places);
        writeExtensionFolder(extensionFolder());
        writePreferences(u".config/google-chrome"_s, u"Default"_s, u"Preferences"_s, {{id, extensionFolder(), {}}});
    }
    ~Fixture()
    {
        QDir::setCurrent(m_cwd);
        Install::setPlaces(std::nullopt);
    }

    QString path(const QString& name) const { return m_home.path() + u'/' + name; }
    QString extensionFolder() const { return m_home.dataHome() + u"/tavik-app/chrome_extension"_s; }
    QString manifest() const { return path(u".config/google-chrome/NativeMessagingHosts/com.tavik_app.host.json"_s); }
    void writeManifest(const QByteArray& bytes) const { writeFile(manifest(), bytes); }

    const QString id = extensionId(0);
    Install::Places places;

private:
    TempHome m_home;
    QString m_cwd;
};

} // namespace

class TestHostRegistration : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void identifierRule_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("valid");
        QTest::newRow("32 of a-p") << extensionId(0) << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("one capital") << u"A"_s + extensionId(0).mid(1) << false;
        QTest::newRow("trailing space") << extensionId(0) + u' ' << false;
        QTest::newRow("letter q") << u"q"_s + extensionId(0).mid(1) << false;
        QTest::newRow("digit") << u"1"_s + extensionId(0).mid(1) << false;
        QTest::newRow("31") << extensionId(0).mid(1) << false;
    }
    void identifierRule()
    {
        QFETCH(QString, id);
        QFETCH(bool, valid);
        QCOMPARE(Registration::isValidExtensionId(id), valid);
    }

    void emptyIdentifier()
    {
        Fixture f;
        writeHost(f.places.applicationFolder + u"/TavikAppHost"_s);
        const auto s = Registration::state({});
        QCOMPARE(s.connectionStatus, u"미등록"_s);
        QCOMPARE(s.statusText, needsId);
        QVERIFY(!s.canRegister);
        try {
            Registration::registerHost({});
            QFAIL("registered an empty identifier");
        } catch (const Error& e) {
            QCOMPARE(e.errorCase, Error::Case::invalidExtensionId);
            QCOMPARE(e.description(),
                     u"유효한 Chrome Extension ID가 필요합니다. 확장 프로그램을 로드한 뒤 완료 확인을 눌러 주세요."_s);
        }
        QVERIFY(!QFileInfo::exists(f.manifest()));
    }

    void noExecutableAnywhere()
    {
        Fixture f;
        const auto s = Registration::state(f.id);
        QVERIFY(s.statusText.startsWith(u"Native host 실행 파일을 찾지 못했습니다. "_s));
        QVERIFY(!s.canRegister);
        QCOMPARE(s.hostPath, std::nullopt);
        try {
            Registration::registerHost(f.id);
            QFAIL("registered without a host");
        } catch (const Error& e) {
            QCOMPARE(e.errorCase, Error::Case::hostBinaryNotFound);
            QCOMPARE(e.description(), s.statusText);
        }
        QVERIFY(!QFileInfo::exists(f.manifest()));
    }

    void registersPrivately()
    {
        Fixture f;
        const QString host = f.places.applicationFolder + u"/TavikAppHost"_s;
        writeHost(host);
        auto before = Registration::state(f.id);
        QVERIFY(before.canRegister);
        QCOMPARE(before.statusText, u"Native Messaging 매니페스트가 등록되지 않았습니다."_s);
        QCOMPARE(before.manifestPath, std::nullopt);
        QCOMPARE(before.hostPath, host);
        const auto after = Registration::registerHost(f.id);
        QVERIFY(after.isRegistered);
        QCOMPARE(after.connectionStatus, u"연결됨"_s);
        QCOMPARE(after.statusText, u"Native Messaging 매니페스트가 등록되어 있습니다."_s);
        QCOMPARE(after.manifestPath, f.manifest());
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(f.manifest()).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 07777), 0600);
        // The installer's reader agrees.
        QVERIFY(Install::nativeHostState(f.id).isInstalled);
    }

    void registersInTheBrowsersConfigFolder()
    {
        Fixture f;
        const QString config = f.path(u"elsewhere"_s);
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
        writePreferences(config + u"/google-chrome"_s, u"Default"_s, u"Preferences"_s,
                         {{f.id, f.extensionFolder(), {}}});
        writeHost(f.places.applicationFolder + u"/TavikAppHost"_s);
        const QString manifest = config + u"/google-chrome/NativeMessagingHosts/com.tavik_app.host.json"_s;
        const auto s = Registration::registerHost(f.id);
        QVERIFY(s.isRegistered);
        QCOMPARE(s.manifestPath, manifest);
        QVERIFY(QFileInfo(manifest).isFile());
        QVERIFY(!QFileInfo::exists(f.manifest()));
    }

    void installerManifestIsRegistered()
    {
        Fixture f;
        const QString host = f.path(u"somewhere/TavikAppHost"_s);
        writeHost(host);
        f.writeManifest(Install::nativeHostManifestBytes(f.id, host));
        const auto s = Registration::state(f.id);
        QVERIFY(s.isRegistered);
        QCOMPARE(s.hostPath, host);
        QCOMPARE(Registration::loadManifest(f.manifest())->allowedOrigins,
                 QStringList{u"chrome-extension://"_s + f.id + u'/'});
    }

    void mismatchingManifests_data()
    {
        QTest::addColumn<QString>("change"); // member to drop or alter
        QTest::newRow("no description") << u"-description"_s;
        QTest::newRow("other type") << u"type"_s;
        QTest::newRow("other name") << u"name"_s;
        QTest::newRow("other extension") << u"allowed_origins"_s;
    }
    void mismatchingManifests()
    {
        QFETCH(QString, change);
        Fixture f;
        const QString host = f.places.applicationFolder + u"/TavikAppHost"_s;
        writeHost(host);
        QJsonObject manifest =
            QJsonDocument::fromJson(
                Install::nativeHostManifestBytes(change == "allowed_origins"_L1 ? extensionId(3) : f.id, host))
                .object();
        if (change.startsWith(u'-'))
            manifest.remove(change.mid(1));
        else if (change != "allowed_origins"_L1)
            manifest.insert(change, u"other"_s);
        f.writeManifest(QJsonDocument(manifest).toJson());
        const auto s = Registration::state(f.id);
        QVERIFY(!s.isRegistered);
        QCOMPARE(s.connectionStatus, u"미등록"_s);
        QCOMPARE(s.statusText, mismatch);
        QCOMPARE(s.manifestPath, f.manifest());
        QVERIFY(s.canRegister);
    }

    void deletedHostIsRewritten()
    {
        Fixture f;
        const QString found = f.places.applicationFolder + u"/TavikAppHost"_s;
        writeHost(found);
        f.writeManifest(Install::nativeHostManifestBytes(f.id, f.path(u"gone/TavikAppHost"_s)));
        auto s = Registration::state(f.id);
        QVERIFY(!s.isRegistered);
        QCOMPARE(s.hostPath, f.path(u"gone/TavikAppHost"_s));
        QVERIFY(s.canRegister);
        s = Registration::registerHost(f.id);
        QVERIFY(s.isRegistered);
        QCOMPARE(s.hostPath, found);
    }

    void identifierFoundByNameOnlyCannotRegister()
    {
        Fixture f;
        writeHost(f.places.applicationFolder + u"/TavikAppHost"_s);
        const QString stranger = extensionId(9);
        writePreferences(u".config/google-chrome"_s, u"Default"_s, u"Preferences"_s,
                         {{stranger, f.path(u"elsewhere"_s), u"tavik-app Collector"_s}});
        QCOMPARE(Install::state().extensionId, stranger);
        const auto s = Registration::state(stranger);
        QVERIFY(!s.canRegister);
        QCOMPARE(s.statusText, needsId);
        QVERIFY_THROWS_EXCEPTION(Error, Registration::registerHost(stranger));
        QVERIFY(!QFileInfo::exists(f.manifest()));
    }

    void searchLooksOnlyInTheCheckout()
    {
        Fixture f;
        // Planted in the working folder and above it: never a candidate.
        writeHost(f.path(u"a/b/c/NativeHost/.build/release/TavikAppHost"_s));
        writeHost(f.path(u"a/NativeHost/.build/release/TavikAppHost"_s));
        writeHost(f.path(u"NativeHost/.build/release/TavikAppHost"_s));
        QCOMPARE(Registration::findHostBinary(), std::nullopt);
        f.places.developerBuild = true;
        f.places.sourceFolder = f.path(u"checkout"_s);
        Install::setPlaces(f.places);
        QCOMPARE(Registration::findHostBinary(), std::nullopt);
        const QString built = f.path(u"checkout/NativeHost/.build/release/TavikAppHost"_s);
        writeHost(built);
        QCOMPARE(Registration::findHostBinary(), built);
        // The support-folder copy comes first.
        const QString copy = Install::applicationSupportHostPath();
        writeHost(copy);
        QCOMPARE(Registration::findHostBinary(), copy);
    }
};

QTEST_GUILESS_MAIN(TestHostRegistration)
#include "test_host_registration.moc"
