#pragma once

#include "GoogleWorkspaceTypes.h"
#include "TavikAppCore/Support/Json.h"
#include "TavikAppCore/Support/JsonTree.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

// The records of the Workspace accounts: the token store as kept in the
// Secret Service, with its rules, and the answers of Google's token and
// user-info endpoints. Pure values, no network or QObject.
//
// Accounts match by e-mail with Qt::CaseInsensitive; a token without an
// e-mail matches nothing.

// One account's tokens.
struct GoogleStoredToken
{
    QString accessToken;
    std::optional<QString> refreshToken;
    std::optional<QString> scope;
    std::optional<QString> accountEmail; // the account's key in the store
    QDateTime expiresAtUtc;
    std::optional<QDateTime> lastSyncAtUtc;

    bool operator==(const GoogleStoredToken&) const = default;

    bool matches(const QString& email) const;

    // Dates are numbers: seconds (with fraction) since 2001-01-01 UTC.
    static std::optional<GoogleStoredToken> fromJson(const Json::Object& object, QString* error = nullptr);
    // Throws Json::EncodeError for a date that is not valid.
    QJsonObject toJson() const;
};

// Every connected account, in the order first stored, and the selected one.
struct GoogleStoredTokenStore
{
    std::optional<QString> selectedAccountEmail; // as given when selected
    QList<GoogleStoredToken> accounts;

    bool operator==(const GoogleStoredTokenStore&) const = default;

    // Absent unless one JSON object with "accounts" whose members are all of
    // their kinds; unknown keys are ignored.
    static std::optional<GoogleStoredTokenStore> decode(QByteArrayView json);
    static std::optional<GoogleStoredTokenStore> fromJson(const Json::Object& object, QString* error = nullptr);
    // Compact UTF-8 JSON; an absent optional is left out. Throws Json::EncodeError.
    QByteArray encode() const;

    // The token to use: the first match of a non-empty `accountEmail` (and no
    // other); else the first match of the selection, when one is stored; else
    // the first account.
    std::optional<GoogleStoredToken> selectToken(const std::optional<QString>& accountEmail = std::nullopt) const;
    // One row per account with a non-empty e-mail, selected when it matches
    // the selection, sorted by e-mail with a case-insensitive collation of
    // the user's locale (stable).
    QList<GoogleWorkspaceAccountState> accountStates() const;
    // A token with an e-mail replaces the first match in place (keeping its
    // refresh token when the new one has none or an empty one) or is
    // appended, and becomes the selection. Without an e-mail: no change.
    void upsert(const GoogleStoredToken& token);
    // Removes every account matching `email` (as given); a selection that
    // matched moves to the first remaining account's e-mail.
    void remove(const QString& email);
    // Applies `change` to the first account matching `email` and selects
    // `email`, as a store of that token would. False, with nothing changed,
    // when no account matches (it was disconnected meanwhile).
    bool updateAccount(const QString& email, const std::function<void(GoogleStoredToken&)>& change);
};

// The token a sync uses and the store it was chosen from.
struct GoogleTokenSelection
{
    GoogleStoredTokenStore store;
    GoogleStoredToken token;
};

// What the token endpoint answers. "expires_in" is required.
struct GoogleTokenResponse
{
    std::optional<QString> accessToken;
    std::optional<QString> refreshToken;
    qint64 expiresIn = 0;
    std::optional<QString> scope;

    bool operator==(const GoogleTokenResponse&) const = default;
    static std::optional<GoogleTokenResponse> fromJson(const Json::Object& object, QString* error = nullptr);
};

// What the user-info endpoint answers; only the e-mail is read.
struct GoogleUserInfoResponse
{
    std::optional<QString> email;

    bool operator==(const GoogleUserInfoResponse&) const = default;
    static std::optional<GoogleUserInfoResponse> fromJson(const Json::Object& object, QString* error = nullptr);
};

namespace GoogleWorkspaceJson {

// `body` as one JSON object read by T::fromJson; absent, with `error` set, otherwise.
template <typename T>
std::optional<T> decodeObject(QByteArrayView body, QString* error = nullptr)
{
    const auto tree = Json::Tree::parse(body, error);
    if (!tree)
        return std::nullopt;
    if (tree->node(Json::Tree::root()).kind != Json::Tree::Kind::Object) {
        if (error)
            *error = QStringLiteral("not a JSON object");
        return std::nullopt;
    }
    return T::fromJson(Json::Object(&*tree, Json::Tree::root()), error);
}

} // namespace GoogleWorkspaceJson
