#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <exception>
#include <optional>

// Strict readers and writers shared by every JSON codec.
//
// Reading: keys match exactly; a required field that is missing, null or of
// the wrong JSON kind fails the whole value; an optional field that is
// missing or null is absent; unknown keys are ignored. Integers must be
// integral and inside the signed 64-bit range (12.5 and "12" fail); dates
// are IsoDate strings; identifiers are UuidText strings.
//
// Writing: an absent optional field is left out, never written as null.
namespace Json {

class Tree;
class Object;

// One JSON value, read in place: a member of a QJsonObject, an element of a
// QJsonArray, or a node of a Json::Tree. Reading copies nothing but the
// result. The object or tree it comes from must outlive it.
class Value
{
public:
    Value(QJsonValueConstRef ref) : m_ref(ref), m_kind(Ref) {}
    Value(const QJsonValue& value) : m_value(value), m_kind(Owned) {}
    Value(const Tree* tree, qint32 index) : m_tree(tree), m_index(index), m_kind(TreeNode) {}

    QJsonValue::Type type() const;
    bool isString() const { return type() == QJsonValue::String; }
    bool isDouble() const { return type() == QJsonValue::Double; }
    bool isBool() const { return type() == QJsonValue::Bool; }
    QString toString() const;
    double toDouble() const;
    bool toBool() const;
    // Integral and inside 64 bits; nothing for 12.5, "12" or 2^63.
    std::optional<qint64> toInt64() const;
    // An array of strings only.
    std::optional<QStringList> toStringList() const;
    Object toObject() const;
    // Calls f for each element of an array, in order, while f returns true.
    void forEachElement(const std::function<bool(const Value&)>& f) const;

    QJsonValue toQJsonValue() const;

private:
    std::optional<QJsonValueConstRef> m_ref;
    QJsonValue m_value;
    const Tree* m_tree = nullptr;
    qint32 m_index = -1;
    enum { Ref, Owned, TreeNode } m_kind;
};

// One JSON object: a QJsonObject (kept by value) or an object node of a Json::Tree.
class Object
{
public:
    Object(const QJsonObject& object) : m_object(object) {}
    Object(const Tree* tree, qint32 index) : m_tree(tree), m_index(index) {}

    qsizetype size() const;
    // The member named `key` (null included), or nothing when there is none.
    // The Value refers into this Object.
    std::optional<Value> find(QLatin1StringView key) const;

    QJsonObject toQJsonObject() const;
    operator QJsonObject() const { return toQJsonObject(); }

private:
    QJsonObject m_object;
    const Tree* m_tree = nullptr;
    qint32 m_index = -1;
};

// Reads the fields of one object. The first failure is recorded and every
// later read returns a default, so a codec reads all its fields and checks
// ok() once at the end. Each key is read at most once per Reader.
class Reader
{
public:
    explicit Reader(const Object& object, QString* error = nullptr, QString context = {});

    bool ok() const { return m_ok; }

    QString string(QLatin1StringView key);
    std::optional<QString> optString(QLatin1StringView key);
    qint64 int64(QLatin1StringView key);
    std::optional<qint64> optInt64(QLatin1StringView key);
    double number(QLatin1StringView key);
    std::optional<double> optNumber(QLatin1StringView key);
    bool boolean(QLatin1StringView key);
    std::optional<bool> optBoolean(QLatin1StringView key);
    QDateTime date(QLatin1StringView key);
    std::optional<QDateTime> optDate(QLatin1StringView key);
    QUuid uuid(QLatin1StringView key);
    std::optional<QUuid> optUuid(QLatin1StringView key);
    QStringList stringList(QLatin1StringView key);
    std::optional<QStringList> optStringList(QLatin1StringView key);
    QJsonObject object(QLatin1StringView key);
    std::optional<QJsonObject> optObject(QLatin1StringView key);
    QJsonArray array(QLatin1StringView key);

    // A nested value read with T::fromJson(const Json::Object&, QString*)
    // (a T::fromJson taking a QJsonObject works too).
    template <typename T>
    std::optional<T> optNested(QLatin1StringView key)
    {
        const auto v = present(key, false);
        if (!v)
            return std::nullopt;
        if (v->type() != QJsonValue::Object) {
            fail(key, QStringLiteral("expected an object"));
            return std::nullopt;
        }
        QString nestedError;
        auto value = T::fromJson(v->toObject(), &nestedError);
        if (!value)
            fail(key, nestedError);
        return value;
    }

    template <typename T>
    QList<T> nestedList(QLatin1StringView key)
    {
        QList<T> out;
        const auto v = present(key, true);
        if (!v)
            return out;
        if (v->type() != QJsonValue::Array) {
            fail(key, QStringLiteral("expected an array"));
            return out;
        }
        qsizetype i = 0;
        v->forEachElement([&](const Value& item) {
            if (item.type() != QJsonValue::Object) {
                fail(key, QStringLiteral("element %1 is not an object").arg(i));
                return false;
            }
            QString nestedError;
            auto value = T::fromJson(item.toObject(), &nestedError);
            if (!value) {
                fail(key, QStringLiteral("element %1: %2").arg(i).arg(nestedError));
                return false;
            }
            out.append(std::move(*value));
            ++i;
            return true;
        });
        return out;
    }

    // Records a failure of the field `key` (used by codecs for checks of their own).
    void fail(QLatin1StringView key, const QString& what);

private:
    // Present and not null; a missing required field fails.
    std::optional<Value> present(QLatin1StringView key, bool required);
    std::optional<qint64> optInt64Impl(QLatin1StringView key, bool required);
    std::optional<double> optNumberImpl(QLatin1StringView key, bool required);
    std::optional<bool> optBooleanImpl(QLatin1StringView key, bool required);
    std::optional<QDateTime> optDateImpl(QLatin1StringView key, bool required);
    std::optional<QUuid> optUuidImpl(QLatin1StringView key, bool required);
    std::optional<QStringList> optStringListImpl(QLatin1StringView key, bool required);
    std::optional<QJsonObject> optObjectImpl(QLatin1StringView key, bool required);

    Object m_object;
    qsizetype m_size;
    QString* m_error;
    QString m_context;
    qsizetype m_found = 0; // keys of the object read so far (each field is read once)
    bool m_ok = true;
};

// Writing fails only for a date that is not valid, which has no text any
// reader accepts: put() and date() throw EncodeError, and a codec's toJson()
// lets it pass to its caller.
class EncodeError : public std::exception
{
public:
    EncodeError(QLatin1StringView key, const QString& what);
    const char* what() const noexcept override { return m_utf8.constData(); }
    // "\"key\": what", as decoding errors read.
    QString description() const { return m_description; }

private:
    QString m_description;
    QByteArray m_utf8;
};

// Writers.
QJsonValue date(const QDateTime& value);
QJsonValue uuid(const QUuid& value);
QJsonArray stringArray(const QStringList& values);

void put(QJsonObject& object, QLatin1StringView key, const QJsonValue& value);
void put(QJsonObject& object, QLatin1StringView key, const QDateTime& value);
void put(QJsonObject& object, QLatin1StringView key, const QUuid& value);
void put(QJsonObject& object, QLatin1StringView key, const QStringList& value);
void put(QJsonObject& object, QLatin1StringView key, const QString& value);
void put(QJsonObject& object, QLatin1StringView key, qint64 value);
void put(QJsonObject& object, QLatin1StringView key, bool value);
void put(QJsonObject& object, QLatin1StringView key, double value);
void put(QJsonObject& object, QLatin1StringView key, int value) = delete;  // say qint64 or double
void put(QJsonObject& object, QLatin1StringView key, const char* value) = delete; // would bind to bool

template <typename T>
void put(QJsonObject& object, QLatin1StringView key, const std::optional<T>& value)
{
    if (value)
        put(object, key, *value);
}

} // namespace Json
