#pragma once

#include "TavikApp/Utils/SecurityPolicy.h"
#include "TavikApp/Services/Update/UpdateInfo.h"
#include "TavikApp/Utils/DescribedError.h"

#include <QByteArray>
#include <QDateTime>
#include <QHashFunctions>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QNetworkAccessManager;
namespace PoolTask {
class WorkerPool;
}

// The extraction or the replacement found in it was not acceptable; its
// description is the case name.
class UpdateInstallError : public DescribedError
{
public:
    enum class Case { archiveExtractionFailed, replacementAppNotFound };
    explicit UpdateInstallError(Case c) : m_case(c) {}
    Case errorCase() const { return m_case; }
    QString description() const override;
    bool operator==(const UpdateInstallError& other) const { return m_case == other.m_case; }

private:
    Case m_case;
};

inline size_t qHash(const UpdateInstallError& error, size_t seed = 0)
{
    return qHash(int(error.errorCase()), seed);
}

// The self-update: the manifest check, the verified download and the
// self-replacing installation, with their published state. Main thread only;
// `changed()` follows every assignment to the published state. The program
// has one (AppState::updates()): the window's start-up and every settings
// screen read and write the same state.
class UpdateService : public QObject
{
    Q_OBJECT

public:
    // An installed program: a folder holding the marker "tavik-app.bundle.json"
    // ({"id","version"}) and bin/<executableName>.
    struct Installation
    {
        QString path;
        QString executableName;
        QString id; // the marker's, empty when it has none
    };

    struct Options
    {
        // The trusted update host and, when not -1, the port of the manifest address.
        QString host = SecurityPolicy::trustedUpdateHost;
        int port = -1;
        // The running installation, absent when the program runs outside one.
        std::function<std::optional<Installation>()> locateInstallation = &UpdateService::runningInstallation;
        // Open a package with its default application; failing that, show it
        // in the file manager. Each answers whether it worked.
        std::function<bool(const QString& path)> openFile = &UpdateService::openWithDefaultApplication;
        std::function<bool(const QString& path)> revealFile = &UpdateService::showInFileManager;
        // The process the installer waits for (-1: this one), and how long.
        qint64 pid = -1;
        int quitWaitSeconds = 60;
        // The largest package taken; tests show the refusal with a small one.
        qint64 maxDownloadBytes = SecurityPolicy::maxUpdateDownloadBytes;
    };

    explicit UpdateService(QObject* parent = nullptr);
    explicit UpdateService(Options options, QObject* parent = nullptr);
    ~UpdateService() override;

    std::optional<UpdateInfo> availableUpdate() const { return m_availableUpdate; }
    bool isChecking() const { return m_isChecking; }
    bool isInstalling() const { return m_isInstalling; }
    int downloadProgress() const { return m_downloadProgress; }
    std::optional<QString> statusMessage() const { return m_statusMessage; }
    std::optional<QDateTime> lastCheckedAt() const { return m_lastCheckedAt; }
    // Why the last check got no usable answer, a Korean sentence for the
    // user; none after a check that was answered, and once statusMessage is
    // written after it (the newer news).
    std::optional<QString> lastCheckFailure() const { return m_lastCheckFailure; }

    // https://<host>[:port]/version-linux.json
    QUrl manifestURL() const;
    // The most of a manifest the check reads (a few hundred bytes of JSON).
    static constexpr qint64 manifestCapBytes = 256 * 1024;

    // Fetches and judges the manifest; never throws: failures end in a log
    // record, lastCheckFailure and no result.
    QCoro::Task<std::optional<UpdateInfo>> checkForUpdate();

    enum class InstallOutcome {
        failed,
        installerStarted, // the installer waits for this process to end
        packageOpened,    // opened (or shown) for a manual install
    };

    // Downloads the package into the cache folder (hashed as it is written;
    // a package of this digest already there is checked and taken instead),
    // checks its digest, and hands a ".zip" to the self-replacing
    // installation or opens the package for a manual one. `onProgress` gets
    // each percentage right after downloadProgress takes it.
    // One installation at a time: asked for the package being installed, it
    // waits for that installation and answers its outcome (with its
    // percentages from then on); asked for another, it answers failed and
    // leaves the running one alone.
    QCoro::Task<InstallOutcome> install(UpdateInfo info, std::function<void(int)> onProgress = {});
    // install(), true once the installer runs or the package is open.
    QCoro::Task<bool> downloadAndInstall(UpdateInfo info, std::function<void(int)> onProgress = {});

    // Whether an earlier install() of `info`, in this run or another, opened
    // its package for the user or started the installer with it.
    static bool wasOffered(const UpdateInfo& info);
    // Whether the installer put the previous version back because this
    // package's version ended with a failure at its start. Such a version
    // is not offered as available: its offer says it failed.
    static bool failedToStart(const UpdateInfo& info);
    // Whether an installation nobody asked for may take `info`: the about
    // tab's check, the start-up's and the forced-update sheet's own start.
    // Not a version that failed at its start, which would end the same way
    // at every launch; asked for, it is installed.
    static bool installsByItself(const UpdateInfo& info);
    // The version of such a put-back, once: the first call after it answers
    // (and files a record), later ones answer nothing.
    static std::optional<QString> takeStartFailure();

    // The running version: the application's, else the build's, else "0.1.0".
    static QString currentVersion();
    // Whether `candidate` is strictly newer than `reference` (numeric
    // components before any hyphen; a missing component counts 0).
    static bool isNewer(const QString& candidate, const QString& reference);
    // How a manifest was judged: an update, nothing newer than the running
    // version, or nothing usable (not a manifest, or a newer version whose
    // package may not be fetched).
    enum class ManifestVerdict { offered, notNewer, unusable };
    // The manifest judged: an update newer than the running version from
    // `trustedHost`, or nothing; `verdict`, when given, says which.
    static std::optional<UpdateInfo> parseManifest(const QByteArray& bytes,
                                                   const QString& trustedHost = SecurityPolicy::trustedUpdateHost,
                                                   ManifestVerdict* verdict = nullptr);
    // One single-quoted shell word.
    static QString shellQuoted(const QString& text);

    struct ScriptParameters
    {
        qint64 pid = 0;
        QString source;         // the replacement installation
        QString target;         // the running installation
        QString executableName; // under bin/
        QString updateFolder;
        QString version;          // the replacement's, written into the mark
        QString startFailureMark; // written when the new version fails at its start and is put back
        int quitWaitSeconds = 60;
    };
    // The text of "install-update.sh".
    static QString installerScript(const ScriptParameters& parameters);

    // The installation holding this program, when its folder has the marker.
    static std::optional<Installation> runningInstallation();
    // The installation in `folder` when it holds the marker (its "id" text, if any).
    static std::optional<Installation> readInstallation(const QString& folder, const QString& executableName);
    static bool openWithDefaultApplication(const QString& path);
    static bool showInFileManager(const QString& path);

    static constexpr qint64 progressStep = 262'144;

Q_SIGNALS:
    void changed();
    // An installation ended; those waiting for it read its outcome.
    void installEnded();

private:
    void setAvailableUpdate(std::optional<UpdateInfo> value);
    void setChecking(bool value);
    void setInstalling(bool value);
    void setDownloadProgress(int value);
    void setStatusMessage(std::optional<QString> value);
    void setLastCheckedAt(std::optional<QDateTime> value);
    void setLastCheckFailure(std::optional<QString> value);

    QString userAgentHeader() const;
    // One thread for the blocking steps: digests of kept packages, extraction.
    static PoolTask::WorkerPool& blockingPool();

    // True once the installer script runs, false when the program cannot
    // replace itself here or the script could not be written or started
    // (logged): the caller opens the package instead. Throws when extraction
    // or validation fails. The update folder (extraction, script) is made here.
    QCoro::Task<bool> prepareSelfReplacingInstall(QString package, QString version, QString startFailureMark);
    bool canSelfReplace(const std::optional<Installation>& running) const;
    static std::optional<QString> findReplacement(const QString& extracted, const QString& folderName);
    static bool isValidReplacement(const QString& candidate, const Installation& running);
    bool launchInstaller(const QString& replacement, const Installation& running, const QString& updateFolder,
                         const QString& version, const QString& startFailureMark);
    // The package of `info` in the cache: taken when its digest holds, else downloaded.
    QCoro::Task<InstallOutcome> fetchAndHandOver(UpdateInfo info, std::function<void(int)> onProgress);

    Options m_options;
    QNetworkAccessManager* m_network;

    std::optional<UpdateInfo> m_availableUpdate;
    bool m_isChecking = false;
    bool m_isInstalling = false;
    int m_downloadProgress = 0;
    std::optional<QString> m_statusMessage;
    std::optional<QDateTime> m_lastCheckedAt;
    std::optional<QString> m_lastCheckFailure;
    // The status line the last check that found an update wrote.
    std::optional<QString> m_offerLine;

    struct RunningInstall
    {
        UpdateInfo info;
        std::vector<std::function<void(int)>> listeners;
        std::optional<InstallOutcome> outcome;
    };
    std::shared_ptr<RunningInstall> m_running;
};
