#pragma once

#include "TestWait.h"

#include <QByteArray>
#include <QProcess>
#include <QString>

// Items of the session's Secret Service (gnome-keyring in the headless
// session) as a user would see them with secret-tool: the attributes
// QtKeychain gives an item, "server" (the service) and "user" (the key).
namespace SecretItems {

// The item's secret; empty when there is none.
inline QByteArray lookup(const QString& service, const QString& account)
{
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"),
               {QStringLiteral("lookup"), QStringLiteral("server"), service, QStringLiteral("user"), account});
    if (!tool.waitForFinished(TestWait::eventuallyMs) || tool.exitCode() != 0)
        return {};
    return tool.readAllStandardOutput();
}

inline bool store(const QString& service, const QString& account, const QByteArray& secret)
{
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"),
               {QStringLiteral("store"), QStringLiteral("--label=test"), QStringLiteral("server"), service,
                QStringLiteral("user"), account, QStringLiteral("type"), QStringLiteral("plaintext")});
    tool.write(secret);
    tool.closeWriteChannel();
    return tool.waitForFinished(TestWait::eventuallyMs) && tool.exitCode() == 0;
}

inline bool clear(const QString& service, const QString& account)
{
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"),
               {QStringLiteral("clear"), QStringLiteral("server"), service, QStringLiteral("user"), account});
    return tool.waitForFinished(TestWait::eventuallyMs);
}

} // namespace SecretItems
