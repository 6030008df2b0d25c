// What the extension installer's tests share: a home of its own with its
// own $TMPDIR and installation folders, and a log intake that refuses.
#pragma once

#include "TavikApp/Services/Diagnostics/AppLogService.h"
#include "TavikApp/Services/Bridge/ChromeExtensionInstallService.h"
#include "support/InstallerFixtures.h"
#include "support/LogLines.h"
#include "support/RunTask.h"
#include "support/TempHome.h"
#include "support/TestBackend.h"
#include "TestConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTest>
#include <sys/stat.h>

Q_DECLARE_METATYPE(QList<InstallerFixtures::ZipEntry>)

using namespace Qt::StringLiterals;
using namespace InstallerFixtures;
namespace Install = ChromeExtensionInstallService;

namespace ExtensionInstallerFixture {


inline const QString stable = u".config/google-chrome"_s;
inline const QString beta = u".config/google-chrome-beta"_s;
inline const QString chromium = u".config/chromium"_s;

inline int modeOf(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

inline QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A home with its own $TMPDIR and installation folders; release places.
class Fixture
{
public:
    Fixture()
    {
        QDir().mkpath(tmp());
        m_savedTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(tmp()));
        m_savedCwd = QDir::currentPath();
        QDir().mkpath(path(u"work/deep"_s));
        QDir::setCurrent(path(u"work/deep"_s));
        QTRY_VERIFY(!AppLogService::Testing::busy());
        AppLogService::Testing::clear();
        setPlaces(false);
    }
    ~Fixture()
    {
        QDir::setCurrent(m_savedCwd);
        Install::setPlaces(std::nullopt);
        if (m_savedTmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_savedTmp);
    }

    Install::Places places;

    void setPlaces(bool developer)
    {
        places.applicationFolder = path(u"app/bin"_s);
        places.privateFolder = path(u"app/lib/tavik-app"_s);
        places.resourcesFolder = path(u"app/share/tavik-app"_s);
        places.developerBuild = developer;
        places.sourceFolder = developer ? path(u"checkout"_s) : QString();
        apply();
    }
    void apply() { Install::setPlaces(places); }

    QString home() const { return m_home.path(); }
    QString path(const QString& name) const { return m_home.path() + u'/' + name; }
    QString tmp() const { return path(u"tmp"_s); }
    QStringList leftovers() const { return QDir(tmp()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); }
    QString support() const { return m_home.dataHome() + u"/tavik-app"_s; }
    QString preferred() const { return support() + u"/chrome_extension"_s; }
    QString manifestIn(const QString& root) const
    {
        return path(root + u"/NativeMessagingHosts/com.tavik_app.host.json"_s);
    }

    // The extension unpacked in the support folder and loaded from there.
    QString installTrusted(const QString& id, const QString& root = stable)
    {
        writeExtensionFolder(preferred());
        writePreferences(root, u"Default"_s, u"Preferences"_s, {{id, preferred(), {}}});
        return preferred();
    }

private:
    TempHome m_home;
    QByteArray m_savedTmp;
    QString m_savedCwd;
};


// The log records find an intake that refuses them.
inline void refuseLogUploads(TestBackend& intake)
{
    intake.setRefusing(true);
    qputenv("TAVIK_APP_API_BASE_URL", intake.baseUrl().toEncoded());
}

} // namespace ExtensionInstallerFixture
