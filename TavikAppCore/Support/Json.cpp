#include "Json.h"

#include "IsoDate.h"
#include "JsonTree.h"
#include "UuidText.h"

#include <algorithm>
#include <vector>

namespace Json {

namespace {

QJsonValue::Type treeType(const Tree::Node& n)
{
    switch (n.kind) {
    case Tree::Kind::Null: return QJsonValue::Null;
    case Tree::Kind::Bool: return QJsonValue::Bool;
    case Tree::Kind::Number: return QJsonValue::Double;
    case Tree::Kind::String: return QJsonValue::String;
    case Tree::Kind::Array: return QJsonValue::Array;
    case Tree::Kind::Object: return QJsonValue::Object;
    }
    return QJsonValue::Undefined;
}

template <typename V>
std::optional<qint64> int64Of(const V& value)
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

// The same rule for a tree number: exact when written as an integer, else a
// double that is integral and inside 64 bits.
std::optional<qint64> int64Of(const Tree::Node& n)
{
    if (n.isInteger)
        return n.integer;
    return int64Of(QJsonValue(n.number));
}

} // namespace

QJsonValue::Type Value::type() const
{
    switch (m_kind) {
    case Ref: return m_ref->type();
    case Owned: return m_value.type();
    case TreeNode: return treeType(m_tree->node(m_index));
    }
    return QJsonValue::Undefined;
}

QString Value::toString() const
{
    switch (m_kind) {
    case Ref: return m_ref->toString();
    case Owned: return m_value.toString();
    case TreeNode: return m_tree->node(m_index).kind == Tree::Kind::String ? m_tree->string(m_index) : QString();
    }
    return {};
}

double Value::toDouble() const
{
    switch (m_kind) {
    case Ref: return m_ref->toDouble();
    case Owned: return m_value.toDouble();
    case TreeNode: return m_tree->node(m_index).toDouble();
    }
    return 0;
}

bool Value::toBool() const
{
    switch (m_kind) {
    case Ref: return m_ref->toBool();
    case Owned: return m_value.toBool();
    case TreeNode: return m_tree->node(m_index).boolean;
    }
    return false;
}

std::optional<qint64> Value::toInt64() const
{
    switch (m_kind) {
    case Ref: return int64Of(*m_ref);
    case Owned: return int64Of(m_value);
    case TreeNode: {
        const Tree::Node& n = m_tree->node(m_index);
        return n.kind == Tree::Kind::Number ? int64Of(n) : std::nullopt;
    }
    }
    return std::nullopt;
}

std::optional<QStringList> Value::toStringList() const
{
    if (type() != QJsonValue::Array)
        return std::nullopt;
    QStringList out;
    bool ok = true;
    forEachElement([&](const Value& item) {
        if (item.type() != QJsonValue::String)
            return ok = false;
        out.append(item.toString());
        return true;
    });
    if (!ok)
        return std::nullopt;
    return out;
}

Object Value::toObject() const
{
    switch (m_kind) {
    case Ref: return Object(m_ref->toObject());
    case Owned: return Object(m_value.toObject());
    case TreeNode: return Object(m_tree, m_index);
    }
    return Object(QJsonObject());
}

void Value::forEachElement(const std::function<bool(const Value&)>& f) const
{
    if (m_kind == TreeNode) {
        const Tree::Node& n = m_tree->node(m_index);
        if (n.kind != Tree::Kind::Array)
            return;
        for (qint32 i = n.firstChild; i >= 0; i = m_tree->node(i).next) {
            if (!f(Value(m_tree, i)))
                return;
        }
        return;
    }
    const QJsonArray items = m_kind == Ref ? m_ref->toArray() : m_value.toArray();
    for (const QJsonValue& item : items) {
        if (!f(Value(item)))
            return;
    }
}

QJsonValue Value::toQJsonValue() const
{
    switch (m_kind) {
    case Ref: return QJsonValue(*m_ref);
    case Owned: return m_value;
    case TreeNode: break;
    }
    const Tree::Node& n = m_tree->node(m_index);
    switch (n.kind) {
    case Tree::Kind::Null: return QJsonValue::Null;
    case Tree::Kind::Bool: return n.boolean;
    case Tree::Kind::Number: {
        // As QJsonDocument keeps it: integral and inside 64 bits is an integer
        // (QJsonObject's == tells the two apart).
        const auto integer = int64Of(n);
        return integer ? QJsonValue(*integer) : QJsonValue(n.number);
    }
    case Tree::Kind::String: return m_tree->string(m_index);
    case Tree::Kind::Object: return Object(m_tree, m_index).toQJsonObject();
    case Tree::Kind::Array: {
        QJsonArray out;
        forEachElement([&](const Value& item) {
            out.append(item.toQJsonValue());
            return true;
        });
        return out;
    }
    }
    return {};
}

qsizetype Object::size() const
{
    return m_tree ? m_tree->node(m_index).childCount : m_object.size();
}

std::optional<Value> Object::find(QLatin1StringView key) const
{
    if (m_tree) {
        const qint32 i = m_tree->find(m_index, key);
        return i < 0 ? std::nullopt : std::optional<Value>(Value(m_tree, i));
    }
    const auto it = m_object.constFind(key);
    return it == m_object.constEnd() ? std::nullopt : std::optional<Value>(Value(*it));
}

QJsonObject Object::toQJsonObject() const
{
    if (!m_tree)
        return m_object;
    // QJsonObject keeps its keys sorted: an insert in the middle moves the
    // members after it, one at the end moves none. A stable sort keeps the
    // last of a repeated key last, so it wins as in QJsonDocument.
    struct Member
    {
        QString key;
        qint32 index;
    };
    std::vector<Member> members;
    members.reserve(size_t(m_tree->node(m_index).childCount));
    for (qint32 i = m_tree->node(m_index).firstChild; i >= 0; i = m_tree->node(i).next)
        members.push_back({m_tree->key(i), i});
    std::stable_sort(members.begin(), members.end(), [](const Member& a, const Member& b) { return a.key < b.key; });
    QJsonObject out;
    for (const Member& m : members)
        out.insert(m.key, Value(m_tree, m.index).toQJsonValue());
    return out;
}

Reader::Reader(const Object& object, QString* error, QString context)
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

std::optional<Value> Reader::present(QLatin1StringView key, bool required)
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
    auto v = m_object.find(key);
    if (v)
        ++m_found;
    const QJsonValue::Type type = v ? v->type() : QJsonValue::Undefined;
    if (type == QJsonValue::Null || type == QJsonValue::Undefined) {
        if (required)
            fail(key, v ? QStringLiteral("null") : QStringLiteral("missing"));
        return std::nullopt;
    }
    return v;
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
    const auto n = v->toInt64();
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
    const QString text = v->toString();
    auto d = IsoDate::parse(text);
    if (!d)
        fail(key, QStringLiteral("Unparseable ISO8601 date: ") + text);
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
    auto list = v->toStringList();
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
    if (v->type() != QJsonValue::Object) {
        fail(key, QStringLiteral("expected an object"));
        return std::nullopt;
    }
    return v->toObject().toQJsonObject();
}

QJsonArray Reader::array(QLatin1StringView key)
{
    const auto v = present(key, true);
    if (!v)
        return {};
    if (v->type() != QJsonValue::Array) {
        fail(key, QStringLiteral("expected an array"));
        return {};
    }
    return v->toQJsonValue().toArray();
}

EncodeError::EncodeError(QLatin1StringView key, const QString& what)
    : m_description(key.isEmpty() ? what : QStringLiteral("\"%1\": %2").arg(key, what))
    , m_utf8(m_description.toUtf8())
{
}

namespace {
QJsonValue dateOf(QLatin1StringView key, const QDateTime& value)
{
    if (!value.isValid())
        throw EncodeError(key, QStringLiteral("not a valid date"));
    return IsoDate::format(value);
}
} // namespace

QJsonValue date(const QDateTime& value)
{
    return dateOf({}, value);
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
void put(QJsonObject& object, QLatin1StringView key, const QDateTime& value)
{
    object.insert(key, dateOf(key, value));
}
void put(QJsonObject& object, QLatin1StringView key, const QUuid& value) { object.insert(key, uuid(value)); }
void put(QJsonObject& object, QLatin1StringView key, const QStringList& value) { object.insert(key, stringArray(value)); }
void put(QJsonObject& object, QLatin1StringView key, const QString& value) { object.insert(key, value); }
void put(QJsonObject& object, QLatin1StringView key, qint64 value) { object.insert(key, value); }
void put(QJsonObject& object, QLatin1StringView key, bool value) { object.insert(key, value); }
void put(QJsonObject& object, QLatin1StringView key, double value) { object.insert(key, value); }

} // namespace Json
