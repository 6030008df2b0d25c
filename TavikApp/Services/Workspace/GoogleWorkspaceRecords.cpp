#include "GoogleWorkspaceRecords.h"

#include "TavikApp/Services/SignIn/GoogleIdToken.h"

#include <QCollator>
#include <QJsonDocument>
#include <QLocale>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Stored dates count seconds from here.
const QDateTime referenceDate(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);

double secondsSinceReference(QLatin1StringView key, const QDateTime& date)
{
    if (!date.isValid())
        throw Json::EncodeError(key, u"not a valid date"_s);
    return double(referenceDate.msecsTo(date)) / 1000.0;
}

bool sameEmail(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

bool GoogleStoredToken::matches(const QString& email) const
{
    return accountEmail && sameEmail(*accountEmail, email);
}

std::optional<GoogleStoredToken> GoogleStoredToken::fromJson(const Json::Object& object, QString* error)
{
    Json::Reader r(object, error);
    GoogleStoredToken token;
    token.accessToken = r.string("accessToken"_L1);
    token.refreshToken = r.optString("refreshToken"_L1);
    token.scope = r.optString("scope"_L1);
    token.accountEmail = r.optString("accountEmail"_L1);
    const double expiresAt = r.number("expiresAtUtc"_L1);
    const std::optional<double> lastSyncAt = r.optNumber("lastSyncAtUtc"_L1);
    if (!r.ok())
        return std::nullopt;
    token.expiresAtUtc = GoogleIdToken::secondsSince(referenceDate, expiresAt);
    if (lastSyncAt)
        token.lastSyncAtUtc = GoogleIdToken::secondsSince(referenceDate, *lastSyncAt);
    return token;
}

QJsonObject GoogleStoredToken::toJson() const
{
    QJsonObject object;
    Json::put(object, "accessToken"_L1, accessToken);
    Json::put(object, "refreshToken"_L1, refreshToken);
    Json::put(object, "scope"_L1, scope);
    Json::put(object, "accountEmail"_L1, accountEmail);
    Json::put(object, "expiresAtUtc"_L1, secondsSinceReference("expiresAtUtc"_L1, expiresAtUtc));
    if (lastSyncAtUtc)
        Json::put(object, "lastSyncAtUtc"_L1, secondsSinceReference("lastSyncAtUtc"_L1, *lastSyncAtUtc));
    return object;
}

std::optional<GoogleStoredTokenStore> GoogleStoredTokenStore::decode(QByteArrayView json)
{
    return GoogleWorkspaceJson::decodeObject<GoogleStoredTokenStore>(json);
}

std::optional<GoogleStoredTokenStore> GoogleStoredTokenStore::fromJson(const Json::Object& object, QString* error)
{
    Json::Reader r(object, error);
    GoogleStoredTokenStore store;
    store.selectedAccountEmail = r.optString("selectedAccountEmail"_L1);
    store.accounts = r.nestedList<GoogleStoredToken>("accounts"_L1);
    if (!r.ok())
        return std::nullopt;
    return store;
}

QByteArray GoogleStoredTokenStore::encode() const
{
    QJsonArray list;
    for (const GoogleStoredToken& token : accounts)
        list.append(token.toJson());
    QJsonObject object;
    Json::put(object, "selectedAccountEmail"_L1, selectedAccountEmail);
    Json::put(object, "accounts"_L1, list);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<GoogleStoredToken> GoogleStoredTokenStore::selectToken(const std::optional<QString>& accountEmail) const
{
    const auto firstMatch = [this](const QString& email) -> std::optional<GoogleStoredToken> {
        for (const GoogleStoredToken& token : accounts) {
            if (token.matches(email))
                return token;
        }
        return std::nullopt;
    };
    if (accountEmail && !accountEmail->isEmpty())
        return firstMatch(*accountEmail);
    if (selectedAccountEmail) {
        if (auto selected = firstMatch(*selectedAccountEmail))
            return selected;
    }
    if (accounts.isEmpty())
        return std::nullopt;
    return accounts.first();
}

QList<GoogleWorkspaceAccountState> GoogleStoredTokenStore::accountStates() const
{
    QList<GoogleWorkspaceAccountState> rows;
    const QString selected = selectedAccountEmail.value_or(QString());
    for (const GoogleStoredToken& token : accounts) {
        if (!token.accountEmail || token.accountEmail->isEmpty())
            continue;
        rows.append({.accountEmail = *token.accountEmail,
                     .lastSyncAt = token.lastSyncAtUtc,
                     .isSelected = sameEmail(*token.accountEmail, selected)});
    }
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(rows.begin(), rows.end(), [&collator](const auto& a, const auto& b) {
        return collator.compare(a.accountEmail, b.accountEmail) < 0;
    });
    return rows;
}

void GoogleStoredTokenStore::upsert(const GoogleStoredToken& token)
{
    if (!token.accountEmail || token.accountEmail->isEmpty())
        return;
    const QString email = *token.accountEmail;
    const auto found = std::find_if(accounts.begin(), accounts.end(),
                                    [&email](const GoogleStoredToken& stored) { return stored.matches(email); });
    if (found == accounts.end()) {
        accounts.append(token);
    } else {
        GoogleStoredToken replacement = token;
        if (!replacement.refreshToken || replacement.refreshToken->isEmpty())
            replacement.refreshToken = found->refreshToken;
        *found = replacement;
    }
    selectedAccountEmail = email;
}

void GoogleStoredTokenStore::remove(const QString& email)
{
    accounts.removeIf([&email](const GoogleStoredToken& token) { return token.matches(email); });
    if (selectedAccountEmail && sameEmail(*selectedAccountEmail, email))
        selectedAccountEmail = accounts.isEmpty() ? std::nullopt : accounts.first().accountEmail;
}

bool GoogleStoredTokenStore::updateAccount(const QString& email, const std::function<void(GoogleStoredToken&)>& change)
{
    const auto found = std::find_if(accounts.begin(), accounts.end(),
                                    [&email](const GoogleStoredToken& stored) { return stored.matches(email); });
    if (found == accounts.end())
        return false;
    change(*found);
    selectedAccountEmail = email;
    return true;
}

std::optional<GoogleTokenResponse> GoogleTokenResponse::fromJson(const Json::Object& object, QString* error)
{
    Json::Reader r(object, error);
    GoogleTokenResponse response;
    response.accessToken = r.optString("access_token"_L1);
    response.refreshToken = r.optString("refresh_token"_L1);
    response.expiresIn = r.int64("expires_in"_L1);
    response.scope = r.optString("scope"_L1);
    if (!r.ok())
        return std::nullopt;
    return response;
}

std::optional<GoogleUserInfoResponse> GoogleUserInfoResponse::fromJson(const Json::Object& object, QString* error)
{
    Json::Reader r(object, error);
    GoogleUserInfoResponse response;
    response.email = r.optString("email"_L1);
    if (!r.ok())
        return std::nullopt;
    return response;
}
