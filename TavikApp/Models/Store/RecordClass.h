#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

class Record;

// What a stored field holds. A to-one field is a column holding the target's
// persistent id; a to-many field is no column: it is the set of records whose
// to-one field (its inverse) points here.
enum class FieldKind { text, int64, real, boolean, date, uuid, toOne, toMany };

// What deleting the record at the other end of a relation does to the records
// that point at it.
enum class DeleteRule { nullify, cascade };

struct FieldSpec
{
    QString name;
    FieldKind kind = FieldKind::text;
    bool isOptional = false;
    QVariant defaultValue; // declared default; invalid when none
    bool isUnique = false;
    QString target;   // toOne / toMany: the other class
    QString inverse;  // toMany: the to-one field of the other class
    DeleteRule rule = DeleteRule::nullify;

    bool isColumn() const { return kind != FieldKind::toMany; }

    FieldSpec optional() const { FieldSpec f = *this; f.isOptional = true; return f; }
    FieldSpec unique() const { FieldSpec f = *this; f.isUnique = true; return f; }
    FieldSpec defaults(QVariant value) const { FieldSpec f = *this; f.defaultValue = std::move(value); return f; }
};

namespace Fields {
FieldSpec text(QString name);
FieldSpec int64(QString name);
FieldSpec real(QString name);
FieldSpec boolean(QString name);
FieldSpec date(QString name);
FieldSpec uuid(QString name);
// Optional reference to one record of `target`.
FieldSpec toOne(QString name, QString target);
// The records of `target` whose `inverse` points here; `rule` applies when this record is deleted.
FieldSpec toMany(QString name, QString target, QString inverse, DeleteRule rule);
} // namespace Fields

// The one description of a record class: it drives the table, reads and writes.
class RecordClass
{
public:
    using Factory = std::shared_ptr<Record> (*)();
    // The factory of class T: its record and the handle's count in one
    // allocation, as a fetch makes one per row.
    template <class T>
    static std::shared_ptr<Record> make()
    {
        return std::make_shared<T>();
    }

    RecordClass(QString name, QList<FieldSpec> fields, Factory factory, QList<QStringList> indexes = {});

    const QString& name() const { return m_name; }
    const QList<FieldSpec>& fields() const { return m_fields; }
    const FieldSpec& field(int index) const { return m_fields.at(index); }
    // -1 when the class has no such field.
    int fieldIndex(QStringView name) const;
    // Field indices that are table columns, in field order.
    const QList<int>& columns() const { return m_columns; }
    // The one unique field, or -1.
    int uniqueField() const { return m_unique; }
    const QList<QStringList>& indexes() const { return m_indexes; }
    std::shared_ptr<Record> makeStored() const { return m_factory(); }

private:
    QString m_name;
    QList<FieldSpec> m_fields;
    Factory m_factory;
    QList<QStringList> m_indexes;
    QList<int> m_columns;
    int m_unique = -1;
};

// The persistent identity column every table has first.
inline constexpr QLatin1StringView kPkColumn{"pk"};

// Conversions between a field's value in memory (QVariant of QString, qint64,
// double, bool, QDateTime, QUuid; invalid for absent) and its column value.
namespace SqlValue {
QVariant toSql(FieldKind kind, const QVariant& value);
// A column value as read turned into the field's value, in place. The
// common cases are decided here, without a call: fetches pass every column
// of every row through it. (SQLite's driver reads NULL as a null text.)
void convertFromSql(FieldKind kind, QVariant& value);
// `Q_ALWAYS_INLINE`: a call per column cost a fetch of many rows more than
// the checks themselves. A number's null flag is read from the variant's
// data, as QVariant::isNull does for a type that is no pointer.
Q_ALWAYS_INLINE void fromSql(FieldKind kind, QVariant& value)
{
    const int type = value.typeId();
    if (type == QMetaType::QString) {
        if (static_cast<const QString*>(value.constData())->isNull()) {
            value = QVariant();
            return;
        }
        if (kind == FieldKind::text)
            return;
    } else if (!value.data_ptr().is_null) {
        switch (kind) {
        case FieldKind::real:
            if (type == QMetaType::Double)
                return;
            break;
        case FieldKind::int64:
        case FieldKind::toOne:
            if (type == QMetaType::LongLong)
                return;
            break;
        case FieldKind::boolean:
            if (type == QMetaType::LongLong) {
                value = QVariant(*static_cast<const qlonglong*>(value.constData()) != 0);
                return;
            }
            break;
        default: break;
        }
    }
    convertFromSql(kind, value);
}
// A value never absent for a column that must not be null (migrations).
QString zeroLiteral(FieldKind kind);
// A DDL literal of a declared default.
QString literal(FieldKind kind, const QVariant& value);
QString quoted(QStringView identifier);
// A list of values bound as one parameter: a JSON array of their column
// values, read with json_each, so one statement serves every length.
QString jsonArray(FieldKind kind, const QVariantList& values);

// A value as it enters a record or a look-up: text with ill-formed UTF-16
// (a lone surrogate) has each such unit replaced by U+FFFD, and NaN, which
// SQLite stores as NULL, is absent. So the value in memory, the stored one
// and the one a look-up compares agree.
QVariant entering(const QVariant& value);
QString wellFormed(const QString& text);
} // namespace SqlValue
