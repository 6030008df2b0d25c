#include "GoogleStoredAuthSession.h"

#include "GoogleIdToken.h"
#include "TavikAppCore/Support/Json.h"
#include "TavikAppCore/Support/JsonTree.h"

#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace {

// The stored expiry counts seconds from here.
const QDateTime referenceDate(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);

} // namespace

QByteArray GoogleStoredAuthSession::toJson() const
{
    QJsonObject object;
    Json::put(object, "idToken"_L1, idToken);
    Json::put(object, "refreshToken"_L1, refreshToken);
    Json::put(object, "email"_L1, email);
    Json::put(object, "displayName"_L1, displayName);
    if (idTokenExpiresAt)
        Json::put(object, "idTokenExpiresAt"_L1, double(referenceDate.msecsTo(*idTokenExpiresAt)) / 1000.0);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<GoogleStoredAuthSession> GoogleStoredAuthSession::fromJson(QByteArrayView json)
{
    const auto tree = Json::Tree::parse(json);
    if (!tree || tree->node(Json::Tree::root()).kind != Json::Tree::Kind::Object)
        return std::nullopt;
    Json::Reader r(Json::Object(&*tree, Json::Tree::root()));
    GoogleStoredAuthSession record;
    record.idToken = r.string("idToken"_L1);
    record.refreshToken = r.optString("refreshToken"_L1);
    record.email = r.optString("email"_L1);
    record.displayName = r.optString("displayName"_L1);
    if (const auto seconds = r.optNumber("idTokenExpiresAt"_L1))
        record.idTokenExpiresAt = GoogleIdToken::secondsSince(referenceDate, *seconds);
    if (!r.ok())
        return std::nullopt;
    return record;
}
