#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUuid>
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

// Reads the fields of one object. The first failure is recorded and every
// later read returns a default, so a codec reads all its fields and checks
// ok() once at the end. Each key is read at most once per Reader.
class Reader
{
public:
    // `object` must outlive the Reader.
    explicit Reader(const QJsonObject& object, QString* error = nullptr, QString context = {});

    bool ok() const { return m_ok; }
    const QJsonObject& object() const { return m_object; }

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

    // A nested value read with T::fromJson(const QJsonObject&, QString*).
    template <typename T>
    std::optional<T> optNested(QLatin1StringView key)
    {
        const auto obj = optObject(key);
        if (!obj)
            return std::nullopt;
        QString nestedError;
        auto value = T::fromJson(*obj, &nestedError);
        if (!value)
            fail(key, nestedError);
        return value;
    }

    template <typename T>
    QList<T> nestedList(QLatin1StringView key)
    {
        QList<T> out;
        const QJsonArray items = array(key);
        for (qsizetype i = 0; m_ok && i < items.size(); ++i) {
            if (!items.at(i).isObject()) {
                fail(key, QStringLiteral("element %1 is not an object").arg(i));
                break;
            }
            QString nestedError;
            auto value = T::fromJson(items.at(i).toObject(), &nestedError);
            if (!value) {
                fail(key, QStringLiteral("element %1: %2").arg(i).arg(nestedError));
                break;
            }
            out.append(std::move(*value));
        }
        return out;
    }

    // Records a failure of the field `key` (used by codecs for checks of their own).
    void fail(QLatin1StringView key, const QString& what);

private:
    // Present and not null; a missing required field fails.
    std::optional<QJsonValueConstRef> present(QLatin1StringView key, bool required);
    std::optional<qint64> optInt64Impl(QLatin1StringView key, bool required);
    std::optional<double> optNumberImpl(QLatin1StringView key, bool required);
    std::optional<bool> optBooleanImpl(QLatin1StringView key, bool required);
    std::optional<QDateTime> optDateImpl(QLatin1StringView key, bool required);
    std::optional<QUuid> optUuidImpl(QLatin1StringView key, bool required);
    std::optional<QStringList> optStringListImpl(QLatin1StringView key, bool required);
    std::optional<QJsonObject> optObjectImpl(QLatin1StringView key, bool required);

    const QJsonObject& m_object; // the caller's object outlives the Reader
    qsizetype m_size;
    QString* m_error;
    QString m_context;
    qsizetype m_found = 0; // keys of the object read so far (each field is read once)
    bool m_ok = true;
};

// Kind checks and exact conversions for single values.
std::optional<qint64> toInt64(const QJsonValue& value);
std::optional<QStringList> toStringList(const QJsonValue& value);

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
