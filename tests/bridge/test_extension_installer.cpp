// The extension installer: Chrome's profiles and their channels, the native
// host's registration and the setup stages. Fetching and unpacking the
// extension is test_extension_archive.
#include "ExtensionInstallerFixture.h"
#include "support/FileSizeLimit.h"

#include <QCryptographicHash>
#include <QScopeGuard>

using namespace ExtensionInstallerFixture;

class TestExtensionInstaller : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { refuseLogUploads(m_logBackend); }

    void constants()
    {
        QCOMPARE(Install::extensionBundleURL.scheme(), u"https"_s);
        const ChromeExtensionInstallServiceError error(u"메시지"_s);
        QCOMPARE(error.description(), u"메시지"_s);
    }

    void extensionKeyGivesTheBuildsIdentifier()
    {
        // The browser names an extension after its key: the first 32 hex
        // digits of the key's SHA-256, each digit mapped 0-f to a-p.
        QFile file(QStringLiteral(TAVIK_CHECKOUT_DIR "/chrome_extension/manifest.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject manifest = QJsonDocument::fromJson(file.readAll()).object();
        QCOMPARE(manifest.value("name"_L1).toString(), Install::manifestName);
        const QByteArray key = QByteArray::fromBase64(manifest.value("key"_L1).toString().toLatin1());
        QVERIFY(key.size() > 200);
        QString id;
        for (const char digit : QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(32))
            id += QChar(u'a' + QByteArray(1, digit).toInt(nullptr, 16));
        QCOMPARE(Install::Places::defaults().fixedExtensionId, id);
        QVERIFY(Install::isValidExtensionId(id));
    }

    void installMessage_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("message");
        QTest::newRow("none") << 0 << u"Native Messaging 설정을 완료했지만 설치 위치를 확인하지 못했습니다."_s;
        QTest::newRow("one") << 1 << u"Native Messaging 설정 완료: 1개 Chrome 프로필에 적용했습니다."_s;
        QTest::newRow("two") << 2 << u"Native Messaging 설정 완료: 2개 Chrome 프로필에 적용했습니다."_s;
    }
    void installMessage()
    {
        QFETCH(int, count);
        QFETCH(QString, message);
        ChromeNativeHostInstallResult result;
        for (int i = 0; i < count; ++i)
            result.manifestPaths.append(QString::number(i));
        QCOMPARE(result.message(), message);
    }

    // --- host executable

    void supportCopyLikeTheInstallationsIsLeftAlone()
    {
        Fixture f;
        const QString copy = f.support() + u"/TavikAppHost"_s;
        writeHost(copy);
        const QString own = f.places.applicationFolder + u"/TavikAppHost"_s;
        writeHost(own);
        const QDateTime written = QFileInfo(copy).lastModified();
        QCOMPARE(Install::resolveHostBinary(), own);
        QCOMPARE(Install::installHostBinaryToApplicationSupport(own), copy);
        QCOMPARE(QFileInfo(copy).lastModified(), written);
        // With no host of the installation's, the copy is the one.
        QVERIFY(QFile::remove(own));
        QCOMPARE(Install::resolveHostBinary(), copy);
        QCOMPARE(Install::installHostBinaryToApplicationSupport(copy), copy);
        QCOMPARE(QFileInfo(copy).lastModified(), written);
    }

    void olderCopyIsReplacedByTheInstallationsHost()
    {
        Fixture f;
        const QString copy = f.support() + u"/TavikAppHost"_s;
        writeFile(copy, "#!/bin/sh\n# the host of an earlier version\nexit 0\n");
        QVERIFY(QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QString own = f.places.privateFolder + u"/TavikAppHost"_s;
        writeHost(own);
        // A host running from the old copy keeps its file.
        QFile running(copy);
        QVERIFY(running.open(QIODevice::ReadOnly));
        const QString id = extensionId(1);
        f.installTrusted(id);

        auto outcome = RunTask::run(Install::installNativeHost(id));
        QVERIFY2(outcome.value, outcome.what().constData());
        QCOMPARE(readAll(copy), readAll(own));
        QCOMPARE(modeOf(copy), 0755);
        QVERIFY(running.readAll().contains("earlier version"));
        QCOMPARE(QDir(f.support()).entryList({u"TavikAppHost*"_s}, QDir::Files | QDir::Hidden),
                 QStringList{u"TavikAppHost"_s});
        const QJsonObject manifest = QJsonDocument::fromJson(readAll(f.manifestIn(stable))).object();
        QCOMPARE(manifest.value("path"_L1).toString(), copy);
        QVERIFY(Install::nativeHostState(id).isInstalled);
    }

    void bundledHostIsCopiedOverANonExecutableFile()
    {
        Fixture f;
        writeHost(f.support() + u"/TavikAppHost"_s, false);
        writeHost(f.places.privateFolder + u"/TavikAppHost"_s);
        const QString own = f.places.applicationFolder + u"/TavikAppHost"_s;
        writeHost(own);
        QFile::setPermissions(own, QFile::permissions(own)); // same content as the other
        QCOMPARE(Install::resolveHostBinary(), own);
        const QString copy = Install::installHostBinaryToApplicationSupport(own);
        QCOMPARE(copy, f.support() + u"/TavikAppHost"_s);
        QCOMPARE(modeOf(copy), 0755);
        QCOMPARE(readAll(copy), readAll(own));
    }

    void aHostPackageOutsideTheCheckoutIsNeverBuilt()
    {
        Fixture f;
        // Host packages planted in the working folder and the folders above
        // it and the checkout; configuring one would leave its mark.
        const QString mark = f.path(u"configured"_s);
        const QByteArray planted = "cmake_minimum_required(VERSION 3.25)\nproject(planted NONE)\nfile(WRITE \""
            + QFile::encodeName(mark) + "\" \"ran\")\n";
        for (const QString& folder : {u"work/deep/"_s, u"work/"_s, QString()}) {
            const QString package = f.path(folder + u"NativeHost"_s);
            writeFile(package + u"/CMakeLists.txt"_s, planted);
            writeHost(package + u"/.build/release/TavikAppHost"_s);
            writeFile(f.path(folder + u"TavikApp/NativeHost/CMakeLists.txt"_s), planted);
        }
        for (const bool developer : {false, true}) {
            f.setPlaces(developer);
            QVERIFY_THROWS_EXCEPTION(ChromeExtensionInstallServiceError, Install::resolveHostBinary());
            try {
                Install::findNativeHostDirectory();
                QFAIL("found a host package outside the checkout");
            } catch (const ChromeExtensionInstallServiceError& e) {
                QCOMPARE(e.message, u"NativeHost 폴더를 찾지 못했습니다."_s);
            }
        }
        QVERIFY(!QFileInfo::exists(mark));
        // The checkout's own package: release builds still leave it alone.
        writeFile(f.path(u"checkout/NativeHost/CMakeLists.txt"_s), {});
        f.setPlaces(false);
        QVERIFY_THROWS_EXCEPTION(ChromeExtensionInstallServiceError, Install::findNativeHostDirectory());
        f.setPlaces(true);
        QCOMPARE(Install::findNativeHostDirectory(), f.path(u"checkout/NativeHost"_s));
    }

    void developerBuildBuildsTheHostOnce()
    {
        Fixture f;
        f.setPlaces(true);
        const QString package = f.path(u"checkout/NativeHost"_s);
        writeFile(package + u"/CMakeLists.txt"_s,
                  "cmake_minimum_required(VERSION 3.25)\nproject(host C)\nadd_executable(TavikAppHost main.c)\n");
        writeFile(package + u"/main.c"_s, "int main(void) { return 0; }\n");
        // A cmake where the relative PATH entry "bin" names from the build's
        // working folder (the package), and from the program's: never run.
        const QString mark = f.path(u"planted-ran"_s);
        for (const QString& folder : {package, QDir::currentPath()}) {
            const QString planted = folder + u"/bin/cmake"_s;
            writeFile(planted, "#!/bin/sh\necho \"$0\" >> '" + QFile::encodeName(mark) + "'\nexit 1\n");
            QVERIFY(QFile::setPermissions(planted, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", "bin:" + path);
        const auto restore = qScopeGuard([&] { qputenv("PATH", path); });
        QString built;
        try {
            built = Install::resolveHostBinary();
        } catch (const ChromeExtensionInstallServiceError& e) {
            QFAIL(qPrintable(e.message));
        }
        QVERIFY2(!QFileInfo::exists(mark), readAll(mark).constData());
        QCOMPARE(built, package + u"/.build/release/TavikAppHost"_s);
        QVERIFY(QFileInfo(built).isExecutable());
        const QString copy = Install::installHostBinaryToApplicationSupport(built);
        QCOMPARE(Install::resolveHostBinary(), copy);
    }

    void failedBuildCarriesItsLog()
    {
        Fixture f;
        f.setPlaces(true);
        const QString package = f.path(u"checkout/NativeHost"_s);
        writeFile(package + u"/CMakeLists.txt"_s,
                  "cmake_minimum_required(VERSION 3.25)\nproject(host NONE)\nmessage(FATAL_ERROR \"broken host\")\n");
        try {
            Install::resolveHostBinary();
            QFAIL("a failed build resolved");
        } catch (const ChromeExtensionInstallServiceError& e) {
            QVERIFY2(e.message.startsWith(u"NativeHost 빌드 실패: "_s), qPrintable(e.message));
            QVERIFY(e.message.contains(u"broken host"_s));
            QCOMPARE(e.message, e.message.trimmed());
        }
    }

    // --- host manifests

    void installWritesEveryPresentChannel()
    {
        Fixture f;
        writeHost(f.places.applicationFolder + u"/TavikAppHost"_s);
        const QString first = extensionId(1);
        const QString second = extensionId(2);
        writeExtensionFolder(f.preferred());
        writePreferences(stable, u"Default"_s, u"Preferences"_s, {{first, f.preferred(), {}}});
        writePreferences(chromium, u"Profile 1"_s, u"Preferences"_s, {{second, f.preferred() + u'/', {}}});

        auto outcome = RunTask::run(Install::installNativeHost(u"  "_s + first + u"\n"_s));
        QVERIFY2(outcome.value, outcome.what().constData());
        QCOMPARE(outcome.value->manifestPaths, QStringList({f.manifestIn(stable), f.manifestIn(chromium)}));
        QCOMPARE(outcome.value->message(), u"Native Messaging 설정 완료: 2개 Chrome 프로필에 적용했습니다."_s);
        QVERIFY(!QFileInfo::exists(f.manifestIn(beta)));
        const QByteArray text = readAll(f.manifestIn(stable));
        QCOMPARE(modeOf(f.manifestIn(stable)), 0600);
        QVERIFY(text.indexOf("allowed_origins") < text.indexOf("description"));
        QVERIFY(text.indexOf("name") < text.indexOf("path"));
        QVERIFY(text.indexOf("path") < text.indexOf("type"));
        const QJsonObject manifest = QJsonDocument::fromJson(text).object();
        QCOMPARE(manifest.value("allowed_origins"_L1).toArray(), QJsonArray({u"chrome-extension://"_s + first + u'/'}));
        QCOMPARE(manifest.value("path"_L1).toString(), f.support() + u"/TavikAppHost"_s);
        QCOMPARE(manifest.value("type"_L1).toString(), u"stdio"_s);
        QCOMPARE(manifest.value("name"_L1).toString(), u"com.tavik_app.host"_s);
        QCOMPARE(manifest.value("description"_L1).toString(), u"tavik-app native messaging host"_s);
        QCOMPARE(LogLines::messages(u"ChromeExtensionInstallService installed"_s),
                 QStringList({u"ChromeExtensionInstallService installed native host manifests=2"_s}));

        // Another identifier replaces every manifest whole.
        outcome = RunTask::run(Install::installNativeHost(second));
        QVERIFY2(outcome.value, outcome.what().constData());
        for (const QString& root : {stable, chromium})
            QVERIFY(!readAll(f.manifestIn(root)).contains(first.toUtf8()));
        QVERIFY(Install::nativeHostState(second).isInstalled);
        QVERIFY(!Install::nativeHostState(first).isInstalled);
    }

    void aFailingChannelKeepsTheEarlierManifests()
    {
        Fixture f;
        writeHost(f.places.applicationFolder + u"/TavikAppHost"_s);
        f.installTrusted(extensionId(1));
        writeFile(f.path(beta + u"/NativeMessagingHosts"_s), "a file where the folder goes");
        const auto outcome = RunTask::run(Install::installNativeHost(extensionId(1)));
        QVERIFY(outcome.failure<PlatformError>());
        QVERIFY(Install::nativeHostState(extensionId(1)).isInstalled);
        QVERIFY(QFileInfo(f.manifestIn(stable)).isFile());
        QCOMPARE(LogLines::messages(u"ChromeExtensionInstallService installed"_s), QStringList());
    }

    void aManifestPastAFileSizeLimitKeepsTheOldOne()
    {
        Fixture f;
        writeHost(f.places.applicationFolder + u"/TavikAppHost"_s);
        writeExtensionFolder(f.preferred());
        writePreferences(stable, u"Default"_s, u"Preferences"_s,
                         {{extensionId(1), f.preferred(), {}}, {extensionId(2), f.preferred(), {}}});
        QVERIFY(RunTask::run(Install::installNativeHost(extensionId(1))).value);
        const QString manifest = f.manifestIn(stable);
        const QByteArray old = readAll(manifest);
        QVERIFY(old.size() > 64);
        AppLogService::Testing::clear();

        // The host's copy is in place already: the manifest is all it writes.
        FileSizeLimit limit(64);
        QVERIFY(limit.isSet());
        const auto outcome = RunTask::run(Install::installNativeHost(extensionId(2)));
        limit.lift();
        const auto error = outcome.failure<PlatformError>();
        QVERIFY2(error, outcome.what().constData());
        QCOMPARE(error->description(), manifest + u": File too large"_s);
        QCOMPARE(readAll(manifest), old);
        QCOMPARE(modeOf(manifest), 0600);
        QCOMPARE(QDir(QFileInfo(manifest).path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QFileInfo(manifest).fileName()});
        QVERIFY(Install::nativeHostState(extensionId(1)).isInstalled);
        QCOMPARE(LogLines::messages(u"ChromeExtensionInstallService installed"_s), QStringList());
    }

    void fixedIdentifierWithoutChannelsUsesStable()
    {
        Fixture f;
        writeHost(f.places.applicationFolder + u"/TavikAppHost"_s);
        f.places.fixedExtensionId = extensionId(5);
        f.apply();
        auto outcome = RunTask::run(Install::installNativeHost(extensionId(5)));
        QVERIFY2(outcome.value, outcome.what().constData());
        QCOMPARE(outcome.value->manifestPaths, QStringList({f.manifestIn(stable)}));
        QCOMPARE(outcome.value->message(), u"Native Messaging 설정 완료: 1개 Chrome 프로필에 적용했습니다."_s);
    }

    void installRefusesWhatItCannotTrust_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("message");
        const QString untrusted = u"설치 폴더에서 로드한 확장 프로그램만 앱과 연결할 수 있습니다."_s;
        QTest::newRow("blank") << u" \n\t "_s << u"확장 프로그램 ID를 찾지 못했습니다."_s;
        QTest::newRow("found by name only") << extensionId(7) << untrusted;
        QTest::newRow("not the strict form") << extensionId(1).toUpper() << untrusted;
        QTest::newRow("listed nowhere") << extensionId(9) << untrusted;
    }
    void installRefusesWhatItCannotTrust()
    {
        QFETCH(QString, id);
        QFETCH(QString, message);
        Fixture f;
        writeHost(f.places.applicationFolder + u"/TavikAppHost"_s);
        writeExtensionFolder(f.preferred());
        // Loaded from elsewhere under our name, and our own folder under another case.
        writePreferences(stable, u"Default"_s, u"Preferences"_s,
                         {{extensionId(7), f.path(u"elsewhere"_s), u"TAVIK-APP COLLECTOR"_s},
                          {extensionId(1).toUpper(), f.preferred(), {}}});
        QCOMPARE(Install::installedExtension(f.preferred())->byPath, true);
        const auto outcome = RunTask::run(Install::installNativeHost(id));
        const auto error = outcome.failure<ChromeExtensionInstallServiceError>();
        QVERIFY(error);
        QCOMPARE(error->message, message);
        QVERIFY(!QFileInfo::exists(f.manifestIn(stable)));
        QVERIFY(!QFileInfo::exists(f.support() + u"/TavikAppHost"_s));
    }

    void nativeHostState_data()
    {
        QTest::addColumn<QByteArray>("manifest"); // empty: no file
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("status");
        const QByteArray origin = "chrome-extension://" + extensionId(3).toUtf8() + "/";
        QTest::newRow("none") << QByteArray() << false << u"자동 설정 필요"_s;
        QTest::newRow("not JSON") << QByteArray("{nope") << false << u"자동 설정 필요"_s;
        QTest::newRow("array") << QByteArray("[]") << false << u"자동 설정 필요"_s;
        QTest::newRow("matching, bare") << QByteArray(R"({"allowed_origins":[")" + origin + R"("],"path":"HOST"})")
                                        << true << u"설치됨"_s;
        QTest::newRow("no trailing slash")
            << QByteArray(R"({"allowed_origins":[")" + origin.chopped(1) + R"("],"path":"HOST"})") << false
            << u"Extension ID 갱신 필요"_s;
        QTest::newRow("other case") << QByteArray(R"({"allowed_origins":[")" + origin.toUpper()
                                                  + R"("],"path":"HOST"})")
                                    << false << u"Extension ID 갱신 필요"_s;
        QTest::newRow("host not executable")
            << QByteArray(R"({"allowed_origins":[")" + origin + R"("],"path":"PLAIN"})") << false
            << u"Extension ID 갱신 필요"_s;
        QTest::newRow("host missing") << QByteArray(R"({"allowed_origins":[")" + origin
                                                    + R"("],"path":"/nonexistent/TavikAppHost"})")
                                      << false << u"Extension ID 갱신 필요"_s;
    }
    void nativeHostState()
    {
        QFETCH(QByteArray, manifest);
        QFETCH(bool, installed);
        QFETCH(QString, status);
        Fixture f;
        const QString host = f.path(u"bin/TavikAppHost"_s);
        const QString plain = f.path(u"bin/plain"_s);
        writeHost(host);
        writeHost(plain, false);
        if (!manifest.isNull())
            writeFile(f.manifestIn(stable), manifest.replace("HOST", host.toUtf8()).replace("PLAIN", plain.toUtf8()));
        const Install::NativeHostState state = Install::nativeHostState(extensionId(3));
        QCOMPARE(state.isInstalled, installed);
        QCOMPARE(state.statusText, status);
        QCOMPARE(state.manifestPaths, installed ? QStringList{f.manifestIn(stable)} : QStringList{});
        QCOMPARE(Install::nativeHostState(std::nullopt).statusText, u"확장 설치 후 자동 설정됩니다."_s);
    }

    void onlyTheMatchingChannelIsListed()
    {
        Fixture f;
        const QString host = f.path(u"bin/TavikAppHost"_s);
        writeHost(host);
        for (const QString& root : {stable, beta})
            writeFile(f.manifestIn(root), Install::nativeHostManifestBytes(extensionId(root == beta ? 4 : 6), host));
        const auto state = Install::nativeHostState(extensionId(4));
        QVERIFY(state.isInstalled);
        QCOMPARE(state.manifestPaths, QStringList{f.manifestIn(beta)});
    }

    // --- the extension in the browser's profiles

    void findsTheExtension_data()
    {
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("entryPath"); // FOLDER: the extension folder
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("found");
        QTest::addColumn<bool>("byPath");
        QTest::newRow("by folder") << stable << u"Default"_s << u"Preferences"_s << u"FOLDER"_s << QString() << true
                                   << true;
        QTest::newRow("by folder, other case and slash")
            << chromium << u"Default"_s << u"Preferences"_s << u"FOLDER-UPPER/"_s << QString() << true << true;
        QTest::newRow("by name in capitals")
            << beta << u"Default"_s << u"Preferences"_s << u"/elsewhere"_s << u"TAVIK-APP COLLECTOR"_s << true << false;
        QTest::newRow("secure preferences")
            << stable << u"Profile 2"_s << u"Secure Preferences"_s << u"FOLDER"_s << QString() << true << true;
        QTest::newRow("other extension") << stable << u"Default"_s << u"Preferences"_s << u"/elsewhere"_s << u"Other"_s
                                         << false << false;
        QTest::newRow("deeper than a profile")
            << stable << u"Default/Extensions/abc"_s << u"Preferences"_s << u"FOLDER"_s << QString() << false << false;
        QTest::newRow("an unknown root") << u".config/vivaldi"_s << u"Default"_s << u"Preferences"_s << u"FOLDER"_s
                                         << QString() << false << false;
    }
    void findsTheExtension()
    {
        QFETCH(QString, root);
        QFETCH(QString, profile);
        QFETCH(QString, file);
        QFETCH(QString, entryPath);
        QFETCH(QString, name);
        QFETCH(bool, found);
        QFETCH(bool, byPath);
        Fixture f;
        writeExtensionFolder(f.preferred());
        entryPath.replace(u"FOLDER-UPPER"_s, f.preferred().toUpper()).replace(u"FOLDER"_s, f.preferred());
        // A damaged file beside it is skipped.
        writeFile(f.path(stable + u"/Broken/Preferences"_s), "{\"extensions\": [");
        writePreferences(root, profile, file, {{extensionId(8), entryPath, name}});
        const auto result = Install::installedExtension(f.preferred());
        QCOMPARE(result.has_value(), found);
        if (found) {
            QCOMPARE(result->id, extensionId(8));
            QCOMPARE(result->byPath, byPath);
        }
    }

    // The browsers keep their folders in $XDG_CONFIG_HOME when it is an
    // absolute path: the extension is looked for and the host registered there.
    void browsersConfigFolder_data()
    {
        QTest::addColumn<QString>("configHome"); // null: unset; HOME: the home folder
        QTest::addColumn<QString>("base");
        QTest::newRow("set") << u"HOME/elsewhere"_s << u"HOME/elsewhere"_s;
        QTest::newRow("set, with a trailing slash") << u"HOME/elsewhere/"_s << u"HOME/elsewhere"_s;
        QTest::newRow("the default") << u"HOME/.config"_s << u"HOME/.config"_s;
        QTest::newRow("unset") << QString() << u"HOME/.config"_s;
        QTest::newRow("empty") << u""_s << u"HOME/.config"_s;
        QTest::newRow("relative") << u"elsewhere"_s << u"HOME/.config"_s;
    }
    void browsersConfigFolder()
    {
        QFETCH(QString, configHome);
        QFETCH(QString, base);
        Fixture f;
        base.replace(u"HOME"_s, f.home());
        if (configHome.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome.replace(u"HOME"_s, f.home())));
        QCOMPARE(Install::chromeProfileRootPaths(),
                 QStringList({base + u"/google-chrome"_s, base + u"/google-chrome-beta"_s,
                              base + u"/google-chrome-unstable"_s, base + u"/chromium"_s}));

        writeHost(f.places.applicationFolder + u"/TavikAppHost"_s);
        const QString id = extensionId(12);
        f.installTrusted(id, base + u"/chromium"_s);
        QCOMPARE(Install::state().extensionId, id);
        const auto outcome = RunTask::run(Install::tryCompleteSetup());
        QVERIFY(outcome.value);
        QVERIFY(outcome.value->isFullyConnected);
        QCOMPARE(Install::state().nativeHostManifestPaths,
                 QStringList{base + u"/chromium/NativeMessagingHosts/com.tavik_app.host.json"_s});
        // Nothing in the other candidates, the working folder's among them.
        for (const QString& other : {f.path(u".config/chromium"_s), f.path(u"elsewhere/chromium"_s),
                                     QDir::current().filePath(u"elsewhere"_s)}) {
            if (!other.startsWith(base + u'/'))
                QVERIFY2(!QFileInfo::exists(other), qPrintable(other));
        }
    }

    void setupStages()
    {
        Fixture f;
        const QString id = extensionId(10);
        writePreferences(stable, u"Default"_s, u"Preferences"_s, {{id, f.preferred(), u"tavik-app Collector"_s}});
        // No folder: not installed however the browser lists it.
        ChromeExtensionInstallState s = Install::state();
        QVERIFY(!s.isInstalled);
        QCOMPARE(s.statusText, u"chrome_extension 폴더를 찾지 못했습니다."_s);
        QCOMPARE(Install::setupState().statusSummary, u"설치 폴더 없음"_s);
        // The step that exists here: the program's own installer.
        QCOMPARE(Install::setupState().nextStepMessage, u"scripts/install 로 다시 설치하거나 앱을 재시작해 주세요."_s);

        writeExtensionFolder(f.preferred());
        QDir().mkpath(f.path(beta));
        s = Install::state();
        QVERIFY(s.isInstalled);
        QCOMPARE(s.statusText, u"설치됨"_s);
        QCOMPARE(s.extensionId, id);
        QCOMPARE(s.nativeHostStatusText, u"자동 설정 필요"_s);
        QCOMPARE(Install::setupState().statusSummary, u"확장 설치됨 · 앱 연결 대기"_s);

        // No host anywhere: the setup stays at stage 3, silently.
        auto outcome = RunTask::run(Install::tryCompleteSetup());
        QVERIFY(outcome.value);
        QCOMPARE(outcome.value->statusSummary, u"확장 설치됨 · 앱 연결 대기"_s);
        QVERIFY(!outcome.value->isFullyConnected);

        writeHost(f.places.applicationFolder + u"/TavikAppHost"_s);
        outcome = RunTask::run(Install::tryCompleteSetup());
        QVERIFY(outcome.value);
        QCOMPARE(outcome.value->statusSummary, u"설치·연결 완료"_s);
        QCOMPARE(outcome.value->nextStepMessage, u"Chrome 확장 팝업에 연결됨이 표시되면 준비가 끝났습니다."_s);
        QVERIFY(outcome.value->isFullyConnected);
        QCOMPARE(Install::state().nativeHostManifestPaths, QStringList({f.manifestIn(stable), f.manifestIn(beta)}));

        // Installed elsewhere under our name: found, but never authorised.
        writePreferences(stable, u"Default"_s, u"Preferences"_s,
                         {{extensionId(11), f.path(u"elsewhere"_s), u"tavik-app Collector"_s}});
        outcome = RunTask::run(Install::tryCompleteSetup());
        QVERIFY(outcome.value);
        QCOMPARE(outcome.value->extensionId, extensionId(11));
        QVERIFY(!outcome.value->isNativeHostAuthorized);
    }

    void stageTwoWithoutTheExtension()
    {
        Fixture f;
        writeExtensionFolder(f.preferred());
        const ChromeExtensionSetupState u = Install::setupState();
        QVERIFY(u.hasExtensionDirectory);
        QCOMPARE(u.statusSummary, u"Chrome 확장 미설치"_s);
        QCOMPARE(Install::state().statusText, u"미설치"_s);
    }

private:
    TestBackend m_logBackend;
};

QTEST_GUILESS_MAIN(TestExtensionInstaller)
#include "test_extension_installer.moc"
