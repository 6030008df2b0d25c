#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// The values the Workspace accounts (GoogleWorkspaceSyncService) hand to the
// settings screen, the central state's sync timer and the dashboard.

// One connected account. Its identity is the e-mail alone; equality takes
// every field.
struct GoogleWorkspaceAccountState
{
    QString accountEmail; // never empty
    std::optional<QDateTime> lastSyncAt;
    bool isSelected = false;

    const QString& id() const { return accountEmail; }
    bool operator==(const GoogleWorkspaceAccountState&) const = default;
};

size_t qHash(const GoogleWorkspaceAccountState& state, size_t seed = 0);

// The connection snapshot.
struct GoogleWorkspaceConnectionState
{
    bool isConfigured = false;           // a client identifier and a secret are both at hand
    bool isConnected = false;            // at least one stored account has an e-mail
    std::optional<QString> accountEmail; // the account used when none is named
    std::optional<QDateTime> lastSyncAt;
    QString status;                              // the settings screen's Korean status line
    QList<GoogleWorkspaceAccountState> accounts; // sorted by e-mail, case-insensitively

    bool operator==(const GoogleWorkspaceConnectionState&) const = default;
};

// What one account's sync pulled.
struct GoogleWorkspaceSyncResult
{
    QString accountEmail;
    qint64 emailCount = 0;
    qint64 calendarEventCount = 0;
    QDateTime syncedAt;

    bool operator==(const GoogleWorkspaceSyncResult&) const = default;
};
