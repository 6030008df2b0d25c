// The program itself as a child process, as a user starts it, with its
// developer trace on stderr; and its windows as the X server shows them.
#pragma once

#include "TestConfig.h"
#include "support/FakeIdToken.h"
#include "support/SecretItems.h"

#include "TavikApp/Services/SignIn/GoogleStoredAuthSession.h"
#include "TavikApp/Services/SignIn/ZadeAuthSession.h"
#include "TavikApp/UI/MainWindow/ContentView.h"
#include "TavikApp/Utils/UserDefaults.h"
#include "TavikAppCore/Support/IsoDate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <csignal>
#include <optional>

class AppProcess
{
public:
    // Rules the environment gives (QT_LOGGING_RULES) turn on more trace.
    explicit AppProcess(QProcessEnvironment environment = QProcessEnvironment::systemEnvironment())
    {
        const QString more = environment.value(QStringLiteral("QT_LOGGING_RULES"));
        environment.insert(QStringLiteral("QT_LOGGING_RULES"),
                           QStringLiteral("tavik.app.*.debug=true") + (more.isEmpty() ? QString() : u';' + more));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        QObject::connect(&m_process, &QProcess::readyReadStandardError,
                         [this] { m_trace += QString::fromUtf8(m_process.readAllStandardError()); });
    }
    ~AppProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    bool start()
    {
        m_process.start(QStringLiteral(TAVIK_APP_BINARY), {});
        return m_process.waitForStarted(TestWait::eventuallyMs);
    }
    // Waits for a trace line, turning the event loop (the test servers
    // answer in this thread).
    bool waitFor(const QString& line)
    {
        return TestWait::until([&] { return lines().contains(line) || m_process.state() == QProcess::NotRunning; })
            && lines().contains(line);
    }
    bool waitForExit()
    {
        return TestWait::until([&] { return m_process.state() == QProcess::NotRunning; });
    }
    void terminate() { ::kill(pid_t(m_process.processId()), SIGTERM); }
    qint64 pid() const { return m_process.processId(); }
    int exitCode() const { return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1; }

    QStringList lines() const { return m_trace.split(u'\n', Qt::SkipEmptyParts); }
    QString trace() const { return m_trace; }
    // The trace lines of `category`, in order.
    QStringList lines(const QString& category) const
    {
        QStringList out;
        for (const QString& line : lines()) {
            if (line.startsWith(category + QStringLiteral(": ")))
                out.append(line);
        }
        return out;
    }

private:
    QProcess m_process;
    QString m_trace;
};

namespace AppRuns {

// The next start finds a Google session in the keyring and the login flags.
// `promptShown`: the extension's install prompt was shown on an earlier run;
// else it opens over the window, as on a first signed-in run.
inline void signInForTheNextStart(bool promptShown)
{
    const QDateTime expiry = QDateTime::currentDateTimeUtc().addSecs(3600);
    GoogleStoredAuthSession record;
    record.idToken = FakeIdToken::make(QStringLiteral("user@example.com"), expiry);
    record.refreshToken = QStringLiteral("1//refresh");
    record.email = QStringLiteral("user@example.com");
    record.idTokenExpiresAt = expiry;
    QVERIFY(SecretItems::store(ZadeAuthSession::keychainService, ZadeAuthSession::keychainAccount, record.toJson()));
    UserDefaults::setBoolean(QStringLiteral("hasCompletedLogin"), true);
    UserDefaults::setString(QStringLiteral("loginMode"), QStringLiteral("google"));
    UserDefaults::setString(QStringLiteral("loggedInEmail"), QStringLiteral("user@example.com"));
    UserDefaults::setBoolean(ContentView::extensionInstallPromptShownKey, promptShown);
}

// A line of the browser's host into "host.sock": the page `url` came to the
// front at `when`.
inline QByteArray pageLine(const QDateTime& when, const QByteArray& url)
{
    return "{\"type\":\"tabActivated\",\"timestamp\":\"" + IsoDate::format(when).toUtf8() + "\",\"url\":\"" + url
        + "\"}\n";
}

} // namespace AppRuns

namespace XWindows {

// What a desktop tool prints (trimmed), or nothing when it fails.
inline std::optional<QString> run(const QString& program, const QStringList& arguments)
{
    QProcess tool;
    tool.start(program, arguments);
    if (!tool.waitForFinished(TestWait::eventuallyMs) || tool.exitStatus() != QProcess::NormalExit
        || tool.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

// The title the window manager shows for window `id` (_NET_WM_NAME).
inline QString title(const QString& id)
{
    // _NET_WM_NAME(UTF8_STRING) = "..."
    const QString line =
        run(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_WM_NAME")}).value_or(QString());
    const qsizetype quote = line.indexOf(u'"');
    return quote < 0 || !line.endsWith(u'"') ? QString() : line.mid(quote + 1).chopped(1);
}

// The X ids of the mapped windows of process `pid` (the window manager
// shows them), its tray icon's among them.
inline QStringList shown(qint64 pid)
{
    const QString ids = run(QStringLiteral("xdotool"),
                            {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                             QString::number(pid), QStringLiteral("--class"), QStringLiteral(".")})
                            .value_or(QString());
    return ids.split(u'\n', Qt::SkipEmptyParts);
}

// Those titled `wanted`. xdotool's own name match misreads titles beyond
// Latin-1, so the titles are read with xprop.
inline QStringList shown(qint64 pid, const QString& wanted)
{
    QStringList out;
    for (const QString& id : shown(pid))
        if (title(id) == wanted)
            out.append(id);
    return out;
}

// The window that has the keyboard.
inline QString active()
{
    return run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}).value_or(QString());
}

// Closes the window as its title bar's close button does: the window
// manager sends it WM_DELETE_WINDOW.
inline bool closeByWindowManager(const QString& id)
{
    return run(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-c"), id}).has_value();
}

// Activates the window and types `keys` ("ctrl+w") into it, as the keyboard would.
inline bool type(const QString& id, const QString& keys)
{
    return run(QStringLiteral("xdotool"),
               {QStringLiteral("windowactivate"), QStringLiteral("--sync"), id, QStringLiteral("key"),
                QStringLiteral("--clearmodifiers"), keys})
        .has_value();
}

// The whole screen, as the user sees it.
inline bool screenshot(const QDir& dir, const QString& name)
{
    const QString path = dir.filePath(name + QStringLiteral(".png"));
    QFile::remove(path);
    return run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path}).has_value()
        && QFileInfo(path).size() > 0;
}

} // namespace XWindows
