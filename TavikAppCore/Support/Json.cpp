#include "Json.h"

#include "IsoDate.h"
#include "UuidText.h"

namespace Json {

Reader::Reader(const QJsonObject& object, QString* error, QString context)
    : m_object(object)
    , m_size(object.size())
    , m_error(error)
    , m_context(std::move(context))
{
}

void Reader::fail(QLatin1StringView key, const QString& what)
{
    if (!m_ok)
        return;
    m_ok = false;
    if (m_error) {
        QString where = m_context.isEmpty() ? QString(key) : m_context + u'.' + key;
        *m_error = QStringLiteral("\"%1\": %2").arg(where, what);
    }
}

std::optional<QJsonValueConstRef> Reader::present(QLatin1StringView key, bool required)
{
    if (!m_ok)
        return std::nullopt;
    // Once every key of the object has been read, the rest are absent: the
    // lookups of absent optionals dominate decoding otherwise.
    if (m_found >= m_size) {
        if (required)
            fail(key, QStringLiteral("missing"));
        return std::nullopt;
    }
    // A reference into the object: reading through it copies nothing but the scalar.
    const auto it = m_object.constFind(key);
    if (it != m_object.constEnd())
        ++m_found;
    const QJsonValue::Type type = it == m_object.constEnd() ? QJsonValue::Undefined : it->type();
    if (type == QJsonValue::Null || type == QJsonValue::Undefined) {
        if (required)
            fail(key, it == m_object.constEnd() ? QStringLiteral("missing") : QStringLiteral("null"));
        return std::nullopt;
    }
    return *it;
}

QString Reader::string(QLatin1StringView key)
{
    const auto v = present(key, true);
    if (!v)
        return {};
    if (!v->isString()) {
        fail(key, QStringLiteral("expected a string"));
        return {};
    }
    return v->toString();
}

std::optional<QString> Reader::optString(QLatin1StringView key)
{
    const auto v = present(key, false);
    if (!v)
        return std::nullopt;
    if (!v->isString()) {
        fail(key, QStringLiteral("expected a string"));
        return std::nullopt;
    }
    return v->toString();
}

template <typename Value>
std::optional<qint64> int64Of(const Value& value)
{
    if (!value.isDouble())
        return std::nullopt;
    // toInteger() gives its default for fractions and anything outside 64 bits;
    // two different defaults tell that apart from a real value.
    const qint64 a = value.toInteger(0);
    const qint64 b = value.toInteger(1);
    if (a != b)
        return std::nullopt;
    return a;
}

std::optional<qint64> toInt64(const QJsonValue& value)
{
    return int64Of(value);
}

qint64 Reader::int64(QLatin1StringView key)
{
    return optInt64Impl(key, true).value_or(0);
}

std::optional<qint64> Reader::optInt64(QLatin1StringView key)
{
    return optInt64Impl(key, false);
}

std::optional<qint64> Reader::optInt64Impl(QLatin1StringView key, bool required)
{
    const auto v = present(key, required);
    if (!v)
        return std::nullopt;
    const auto n = int64Of(*v);
    if (!n)
        fail(key, QStringLiteral("expected an integral number"));
    return n;
}

double Reader::number(QLatin1StringView key)
{
    return optNumberImpl(key, true).value_or(0);
}

std::optional<double> Reader::optNumber(QLatin1StringView key)
{
    return optNumberImpl(key, false);
}

std::optional<double> Reader::optNumberImpl(QLatin1StringView key, bool required)
{
    const auto v = present(key, required);
    if (!v)
        return std::nullopt;
    if (!v->isDouble()) {
        fail(key, QStringLiteral("expected a number"));
        return std::nullopt;
    }
    return v->toDouble();
}

bool Reader::boolean(QLatin1StringView key)
{
    return optBooleanImpl(key, true).value_or(false);
}

std::optional<bool> Reader::optBoolean(QLatin1StringView key)
{
    return optBooleanImpl(key, false);
}

std::optional<bool> Reader::optBooleanImpl(QLatin1StringView key, bool required)
{
    const auto v = present(key, required);
    if (!v)
        return std::nullopt;
    if (!v->isBool()) {
        fail(key, QStringLiteral("expected true or false"));
        return std::nullopt;
    }
    return v->toBool();
}

QDateTime Reader::date(QLatin1StringView key)
{
    return optDateImpl(key, true).value_or(QDateTime());
}

std::optional<QDateTime> Reader::optDate(QLatin1StringView key)
{
    return optDateImpl(key, false);
}

std::optional<QDateTime> Reader::optDateImpl(QLatin1StringView key, bool required)
{
    const auto v = present(key, required);
    if (!v)
        return std::nullopt;
    if (!v->isString()) {
        fail(key, QStringLiteral("expected an ISO 8601 date string"));
        return std::nullopt;
    }
    auto d = IsoDate::parse(v->toString());
    if (!d)
        fail(key, QStringLiteral("not an ISO 8601 date-time with a zone"));
    return d;
}

QUuid Reader::uuid(QLatin1StringView key)
{
    return optUuidImpl(key, true).value_or(QUuid());
}

std::optional<QUuid> Reader::optUuid(QLatin1StringView key)
{
    return optUuidImpl(key, false);
}

std::optional<QUuid> Reader::optUuidImpl(QLatin1StringView key, bool required)
{
    const auto v = present(key, required);
    if (!v)
        return std::nullopt;
    if (!v->isString()) {
        fail(key, QStringLiteral("expected a UUID string"));
        return std::nullopt;
    }
    auto id = UuidText::parse(v->toString());
    if (!id)
        fail(key, QStringLiteral("not a UUID"));
    return id;
}

std::optional<QStringList> stringListOf(const QJsonArray& items)
{
    QStringList out;
    out.reserve(items.size());
    for (const QJsonValue& item : items) {
        if (!item.isString())
            return std::nullopt;
        out.append(item.toString());
    }
    return out;
}

std::optional<QStringList> toStringList(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    return stringListOf(value.toArray());
}

QStringList Reader::stringList(QLatin1StringView key)
{
    return optStringListImpl(key, true).value_or(QStringList());
}

std::optional<QStringList> Reader::optStringList(QLatin1StringView key)
{
    return optStringListImpl(key, false);
}

std::optional<QStringList> Reader::optStringListImpl(QLatin1StringView key, bool required)
{
    const auto v = present(key, required);
    if (!v)
        return std::nullopt;
    auto list = v->isArray() ? stringListOf(v->toArray()) : std::nullopt;
    if (!list)
        fail(key, QStringLiteral("expected an array of strings"));
    return list;
}

QJsonObject Reader::object(QLatin1StringView key)
{
    return optObjectImpl(key, true).value_or(QJsonObject());
}

std::optional<QJsonObject> Reader::optObject(QLatin1StringView key)
{
    return optObjectImpl(key, false);
}

std::optional<QJsonObject> Reader::optObjectImpl(QLatin1StringView key, bool required)
{
    const auto v = present(key, required);
    if (!v)
        return std::nullopt;
    if (!v->isObject()) {
        fail(key, QStringLiteral("expected an object"));
        return std::nullopt;
    }
    return v->toObject();
}

QJsonArray Reader::array(QLatin1StringView key)
{
    const auto v = present(key, true);
    if (!v)
        return {};
    if (!v->isArray()) {
        fail(key, QStringLiteral("expected an array"));
        return {};
    }
    return v->toArray();
}

QJsonValue date(const QDateTime& value)
{
    return IsoDate::format(value);
}

QJsonValue uuid(const QUuid& value)
{
    return UuidText::format(value);
}

QJsonArray stringArray(const QStringList& values)
{
    return QJsonArray::fromStringList(values);
}

void put(QJsonObject& object, QLatin1StringView key, const QJsonValue& value) { object.insert(key, value); }
void put(QJsonObject& object, QLatin1StringView key, const QDateTime& value) { object.insert(key, date(value)); }
void put(QJsonObject& object, QLatin1StringView key, const QUuid& value) { object.insert(key, uuid(value)); }
void put(QJsonObject& object, QLatin1StringView key, const QStringList& value) { object.insert(key, stringArray(value)); }
void put(QJsonObject& object, QLatin1StringView key, const QString& value) { object.insert(key, value); }
void put(QJsonObject& object, QLatin1StringView key, qint64 value) { object.insert(key, value); }
void put(QJsonObject& object, QLatin1StringView key, bool value) { object.insert(key, value); }
void put(QJsonObject& object, QLatin1StringView key, double value) { object.insert(key, value); }

} // namespace Json
