#include "GoogleIdToken.h"

#include "TavikApp/Utils/Base64Url.h"
#include "TavikAppCore/Support/Json.h"
#include "TavikAppCore/Support/JsonTree.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace GoogleIdToken {

namespace {

const QDateTime unixEpoch = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);

std::optional<QString> nonBlankString(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    const QString trimmed = value.toString().trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

std::optional<QDateTime> expiry(const QJsonObject& claims)
{
    const auto seconds = numericClaim(claims.value("exp"_L1));
    if (!seconds)
        return std::nullopt;
    return secondsSince(unixEpoch, *seconds);
}

} // namespace

std::optional<QJsonObject> payload(const QString& token)
{
    const QStringList pieces = token.split(u'.', Qt::SkipEmptyParts);
    if (pieces.size() < 2)
        return std::nullopt;
    const auto bytes = Base64Url::decode(pieces.at(1));
    if (!bytes)
        return std::nullopt;
    const auto tree = Json::Tree::parse(*bytes);
    if (!tree || tree->node(Json::Tree::root()).kind != Json::Tree::Kind::Object)
        return std::nullopt;
    return Json::Object(&*tree, Json::Tree::root()).toQJsonObject();
}

std::optional<double> numericClaim(const QJsonValue& value)
{
    double number = 0;
    if (value.isDouble()) {
        number = value.toDouble();
    } else if (value.isString()) {
        static const QRegularExpression decimal(uR"(\A[+-]?(?:[0-9]+(?:\.[0-9]*)?|\.[0-9]+)(?:[eE][+-]?[0-9]+)?\z)"_s);
        const QString text = value.toString();
        if (!decimal.match(text).hasMatch())
            return std::nullopt;
        number = text.toDouble();
    } else {
        return std::nullopt;
    }
    if (!std::isfinite(number))
        return std::nullopt;
    return number;
}

QDateTime secondsSince(const QDateTime& epoch, double seconds)
{
    static const QDateTime first(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
    static const QDateTime last(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC);
    const double lowest = double(epoch.msecsTo(first)) / 1000.0;
    const double highest = double(epoch.msecsTo(last)) / 1000.0;
    const double held = std::clamp(seconds, lowest, highest);
    return epoch.addMSecs(qint64(std::llround(held * 1000.0)));
}

Claims readClaims(const QString& token)
{
    const auto claims = payload(token);
    if (!claims)
        return {};
    return Claims{
        .email = nonBlankString(claims->value("email"_L1)),
        .displayName = nonBlankString(claims->value("name"_L1)),
        .expiresAt = expiry(*claims),
    };
}

GoogleIDTokenIdentity decodeIdentity(const QString& token, const QDateTime& now)
{
    const auto claims = payload(token);
    if (!claims)
        throw GoogleSignInError(GoogleSignInError::Kind::invalidIDToken);
    const auto email = nonBlankString(claims->value("email"_L1));
    if (!email)
        throw GoogleSignInError(GoogleSignInError::Kind::emailMissing);
    const auto expiresAt = expiry(*claims);
    if (!expiresAt)
        throw GoogleSignInError(GoogleSignInError::Kind::invalidIDToken);
    if (*expiresAt <= now)
        throw GoogleSignInError(GoogleSignInError::Kind::idTokenExpired);
    return GoogleIDTokenIdentity{
        .email = *email,
        .displayName = nonBlankString(claims->value("name"_L1)),
        .expiresAt = *expiresAt,
    };
}

} // namespace GoogleIdToken
