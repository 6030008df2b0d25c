#pragma once

#include "TavikApp/Services/Bridge/ExtensionArchive.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

class QNetworkAccessManager;
namespace PoolTask {
class WorkerPool;
}

struct ChromeExtensionInstallState
{
    bool isInstalled = false;
    QString extensionDirectory;
    QString statusText;
    QString extensionId;
    bool nativeHostInstalled = false;
    QString nativeHostStatusText;
    QStringList nativeHostManifestPaths;

    bool operator==(const ChromeExtensionInstallState&) const = default;
};

struct ChromeExtensionSetupState
{
    bool hasExtensionDirectory = false;
    bool isExtensionInstalled = false;
    QString extensionDirectory;
    QString extensionId;
    bool isNativeHostAuthorized = false;
    bool isFullyConnected = false;
    QString statusSummary;
    QString nextStepMessage;

    bool operator==(const ChromeExtensionSetupState&) const = default;
};

struct ChromeNativeHostInstallResult
{
    QStringList manifestPaths;
    QString message() const;
};

// The installer of the browser extension and of its native-messaging host:
// static operations without state; every query reads the disk afresh.
namespace ChromeExtensionInstallService {

inline const QString manifestName = QStringLiteral("tavik-app Collector");
inline const QString nativeHostName = QStringLiteral("com.tavik_app.host");
inline const QString extensionDirectoryName = QStringLiteral("chrome_extension");
inline const QString hostExecutableName = QStringLiteral("TavikAppHost");
inline const QString hostPackageFolderName = QStringLiteral("NativeHost");
// The product's web host: the only source of the extension archive.
inline const QUrl extensionBundleURL = QUrl(QStringLiteral("https://tavik-app.com/chrome_extension.zip"));
// The browser's data folders in its configuration folder: stable, beta, dev,
// and the distribution's Chromium.
inline const QStringList chromeProfileRoots = {
    QStringLiteral("google-chrome"),
    QStringLiteral("google-chrome-beta"),
    QStringLiteral("google-chrome-unstable"),
    QStringLiteral("chromium"),
};
inline const QStringList chromeExtensionSettingsFileNames = {QStringLiteral("Preferences"),
                                                             QStringLiteral("Secure Preferences")};
// The largest extension archive downloaded.
inline constexpr qint64 maxArchiveBytes = 32 * 1024 * 1024;

// Where the installation and (in a developer build) the checkout are.
struct Places
{
    QString applicationFolder; // the program's own folder
    QString resourcesFolder;   // <prefix>/share/tavik-app; empty when absent
    QString privateFolder;     // <prefix>/lib/tavik-app: the bundled host
    // Developer builds also look in the checkout the program was built
    // from (never elsewhere) and may build the host there.
    bool developerBuild = false;
    QString sourceFolder; // the checkout, developer builds only
    // An extension identifier fixed by the build (empty: none).
    QString fixedExtensionId;

    static Places defaults();
};
Places places();
// For tests: replaces the places until reset with nullopt.
void setPlaces(const std::optional<Places>& places);

// Paths (none is created here).
QString supportFolderPath();
QString preferredExtensionDirectory();
// chromeProfileRoots in the browsers' configuration folder: $XDG_CONFIG_HOME,
// or ~/.config when that is unset, empty or not an absolute path.
QStringList chromeProfileRootPaths();
QString applicationSupportHostPath();

// Extension folder and states.
QString findExtensionDirectory();
QString normalizePath(const QString& path);
QStringList chromePreferencesFiles();
// The identifier of the extension loaded from `extensionDirectory` or named
// manifestName; `byPath` tells which.
struct FoundExtension
{
    QString id;
    bool byPath = false;
};
std::optional<FoundExtension> installedExtension(const QString& extensionDirectory);
ChromeExtensionInstallState state();
ChromeExtensionSetupState setupState();
// 32 letters from a to p, nothing trimmed.
bool isValidExtensionId(const QString& id);
// An identifier that may be written into a host manifest: it passes
// isValidExtensionId and is the build's fixed identifier, or a browser
// profile lists it as loaded from exactly the extension folder found here.
bool isAuthorizableExtensionId(const QString& id);

using ExtensionArchive::unzipArchive;
QCoro::Task<void> ensureExtensionDirectory(QNetworkAccessManager* network = nullptr,
                                           QUrl bundleUrl = extensionBundleURL);
QCoro::Task<ChromeExtensionSetupState> tryCompleteSetup();

// Opening the browser's page and revealing folders.
inline const QStringList browserExecutables = {
    QStringLiteral("google-chrome"),      QStringLiteral("google-chrome-stable"),
    QStringLiteral("google-chrome-beta"), QStringLiteral("google-chrome-unstable"),
    QStringLiteral("chromium"),           QStringLiteral("chromium-browser"),
};
inline const QString extensionsPageURL = QStringLiteral("chrome://extensions/");
// What the desktop did with a request to open the page or the folder.
struct InstallOpening
{
    std::optional<bool> pageOpened; // a browser was started on the page; absent when not asked
    bool folderShown = false;       // the file manager answered that it shows the folder
    QString folder;                 // the folder asked for, when it exists
};
// What the user opens by hand where the desktop did not; empty when it did.
QString manualOpeningText(const InstallOpening& opening);
// True when a browser was started on the page (else xdg-open was asked).
bool openChromeExtensionsPage();
// `done` hears what opened once the file manager answered (or at once).
void openInstallTargets(const ChromeExtensionInstallState& state, std::function<void(const InstallOpening&)> done = {});
void openExtensionDirectory(const QString& path, std::function<void(const InstallOpening&)> done = {});

// Host executable.
// A regular file the user may execute (a folder is not).
bool isExecutableFile(const QString& path);
struct ProcessResult
{
    int exitCode = 0;
    QString output;
};
ProcessResult runProcess(const QString& executable, const QStringList& arguments, const QString& currentDirectory);
std::optional<QString> findInstalledHostBinary();
QString findNativeHostDirectory();                                    // throws ChromeExtensionInstallServiceError
QString resolveHostBinary();                                          // throws
QString installHostBinaryToApplicationSupport(const QString& source); // throws
// The checkout in developer builds, else empty.
QString checkoutFolder();

// Host manifests.
QStringList nativeHostManifestDirectories();
QByteArray nativeHostManifestBytes(const QString& extensionId, const QString& hostPath);
struct NativeHostState
{
    bool isInstalled = false;
    QString statusText;
    QStringList manifestPaths;
};
NativeHostState nativeHostState(const std::optional<QString>& extensionId);
QCoro::Task<ChromeNativeHostInstallResult> installNativeHost(QString extensionId);
// The blocking body of installNativeHost (identifier already trimmed).
ChromeNativeHostInstallResult installNativeHostNow(const QString& extensionId);
// The threads of the installer's blocking work.
PoolTask::WorkerPool& installerPool();
// Writes `bytes` to `path` atomically with mode 0600; throws PlatformError.
void writePrivateFile(const QString& path, const QByteArray& bytes);

} // namespace ChromeExtensionInstallService
