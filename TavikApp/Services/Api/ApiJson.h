#pragma once

#include "TavikAppCore/Support/Json.h"
#include "TavikAppCore/Support/JsonTree.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QJsonValue>
#include <QList>
#include <optional>

// The backend client's JSON reader and writer beside Json::Reader and
// Json::put: its date forms, optional lists, and whole answers read with
// the strict tree (cheaper than QJsonDocument for long lists).
namespace Api {

// Internet date-time with or without a fraction and with a zone ("Z" or an
// offset); then the same without a zone, read as UTC. Nothing else.
std::optional<QDateTime> decodeDate(QStringView text);

// Dates of a record: a string that decodeDate reads; otherwise the reader
// fails with "Invalid ISO-8601 date: <text>". Written by Json::put
// (UTC, three fractional digits, "Z").
QDateTime readDate(Json::Reader& reader, QLatin1StringView key);
std::optional<QDateTime> readOptDate(Json::Reader& reader, QLatin1StringView key);

// A list that may be absent: a missing key or null is absent, an empty
// array an empty list; one rejected element fails the reader.
template <typename T>
std::optional<QList<T>> readOptList(Json::Reader& reader, const Json::Object& object, QLatin1StringView key)
{
    const auto value = object.find(key);
    if (!value || value->type() == QJsonValue::Null)
        return std::nullopt;
    return reader.nestedList<T>(key);
}

template <typename T>
QJsonArray writeList(const QList<T>& items)
{
    QJsonArray array;
    for (const T& item : items)
        array.append(item.toJson());
    return array;
}

// Whether every number in `value` is finite; else `*error` names the member.
bool isEncodable(const QJsonValue& value, QString* error);

// Whether the parse of a whole answer succeeded with a root of `kind`; else `*error` says why.
bool isAnswerOf(const std::optional<Json::Tree>& tree, const QString& parseError, Json::Tree::Kind kind,
                QString* error);

// An answer holding one record.
template <typename T>
std::optional<T> decodeObject(QByteArrayView body, QString* error)
{
    QString parseError;
    const auto tree = Json::Tree::parse(body, &parseError);
    if (!isAnswerOf(tree, parseError, Json::Tree::Kind::Object, error))
        return std::nullopt;
    return T::fromJson(Json::Object(&*tree, Json::Tree::root()), error);
}

// An answer holding a list of records; one rejected element rejects the answer.
template <typename T>
std::optional<QList<T>> decodeArray(QByteArrayView body, QString* error)
{
    QString parseError;
    const auto tree = Json::Tree::parse(body, &parseError);
    if (!isAnswerOf(tree, parseError, Json::Tree::Kind::Array, error))
        return std::nullopt;
    QList<T> out;
    out.reserve(tree->node(Json::Tree::root()).childCount);
    bool ok = true;
    qsizetype index = 0;
    Json::Value(&*tree, Json::Tree::root()).forEachElement([&](const Json::Value& item) {
        if (item.type() != QJsonValue::Object) {
            ok = false;
            *error = QStringLiteral("element %1 is not an object").arg(index);
            return false;
        }
        QString elementError;
        auto value = T::fromJson(item.toObject(), &elementError);
        if (!value) {
            ok = false;
            *error = QStringLiteral("element %1: %2").arg(index).arg(elementError);
            return false;
        }
        out.append(std::move(*value));
        ++index;
        return true;
    });
    if (!ok)
        return std::nullopt;
    return out;
}

} // namespace Api
