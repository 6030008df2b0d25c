#pragma once

#include "TestWait.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// One Secret Service item as QtKeychain keeps it (attributes "server" =
// service, "user" = key, "type", and the schema "org.qt.keychain"), read and
// written with secret-tool, for tests that look at the keyring from outside
// the program. An item stored without the schema would not be the one that
// QtKeychain replaces: its writes would add a second item beside it.
class SecretTool
{
public:
    SecretTool(QString service, QString key) : m_service(std::move(service)), m_key(std::move(key)) {}

    // The item's text; null when there is none.
    QByteArray lookup() const
    {
        QProcess tool;
        tool.start(QStringLiteral("secret-tool"), QStringList{QStringLiteral("lookup")} + attributes());
        if (!tool.waitForFinished(TestWait::eventuallyMs) || tool.exitCode() != 0)
            return {};
        return tool.readAllStandardOutput();
    }

    bool store(const QByteArray& text) const
    {
        QProcess tool;
        tool.start(QStringLiteral("secret-tool"),
                   QStringList{QStringLiteral("store"), QStringLiteral("--label=test")} + attributes()
                       + QStringList{QStringLiteral("type"), QStringLiteral("plaintext"), QStringLiteral("xdg:schema"),
                                     QStringLiteral("org.qt.keychain")});
        tool.write(text);
        tool.closeWriteChannel();
        return tool.waitForFinished(TestWait::eventuallyMs) && tool.exitCode() == 0;
    }

    bool clear() const
    {
        QProcess tool;
        tool.start(QStringLiteral("secret-tool"), QStringList{QStringLiteral("clear")} + attributes());
        return tool.waitForFinished(TestWait::eventuallyMs);
    }

private:
    QStringList attributes() const { return {QStringLiteral("server"), m_service, QStringLiteral("user"), m_key}; }

    QString m_service;
    QString m_key;
};
