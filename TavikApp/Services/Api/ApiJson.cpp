#include "ApiJson.h"

#include "TavikAppCore/Support/IsoDate.h"

#include <QJsonArray>
#include <QJsonObject>
#include <cmath>

using namespace Qt::StringLiterals;

namespace Api {

std::optional<QDateTime> decodeDate(QStringView text)
{
    if (auto date = IsoDate::parse(text))
        return date;
    // The zone-less forms: a time that ends in a digit of its seconds or fraction.
    if (text.size() < 19 || !text.back().isDigit())
        return std::nullopt;
    return IsoDate::parse(QString(text.toString() + u'Z'));
}

QDateTime readDate(Json::Reader& reader, QLatin1StringView key)
{
    const QString text = reader.string(key);
    if (!reader.ok())
        return {};
    const auto date = decodeDate(text);
    if (!date) {
        reader.fail(key, u"Invalid ISO-8601 date: "_s + text);
        return {};
    }
    return *date;
}

std::optional<QDateTime> readOptDate(Json::Reader& reader, QLatin1StringView key)
{
    const auto text = reader.optString(key);
    if (!text || !reader.ok())
        return std::nullopt;
    const auto date = decodeDate(*text);
    if (!date)
        reader.fail(key, u"Invalid ISO-8601 date: "_s + *text);
    return date;
}

bool isEncodable(const QJsonValue& value, QString* error)
{
    switch (value.type()) {
    case QJsonValue::Double:
        if (!std::isfinite(value.toDouble())) {
            *error = u"a number that is not finite"_s;
            return false;
        }
        return true;
    case QJsonValue::Array:
        for (const QJsonValue& item : value.toArray()) {
            if (!isEncodable(item, error))
                return false;
        }
        return true;
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!isEncodable(it.value(), error)) {
                *error = u"\""_s + it.key() + u"\": "_s + *error;
                return false;
            }
        }
        return true;
    }
    default:
        return true;
    }
}

bool isAnswerOf(const std::optional<Json::Tree>& tree, const QString& parseError, Json::Tree::Kind kind,
                QString* error)
{
    if (!tree) {
        *error = u"not JSON ("_s + parseError + u')';
        return false;
    }
    if (tree->node(Json::Tree::root()).kind != kind) {
        *error = kind == Json::Tree::Kind::Object ? u"expected a JSON object"_s : u"expected a JSON array"_s;
        return false;
    }
    return true;
}

} // namespace Api
