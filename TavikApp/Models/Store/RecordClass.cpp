#include "RecordClass.h"

#include "TavikAppCore/Support/IsoDate.h"
#include "TavikAppCore/Support/UuidText.h"

#include <QDateTime>
#include <QUuid>
#include <cmath>

using namespace Qt::StringLiterals;

namespace Fields {

namespace {
FieldSpec make(QString name, FieldKind kind)
{
    FieldSpec f;
    f.name = std::move(name);
    f.kind = kind;
    return f;
}
} // namespace

FieldSpec text(QString name) { return make(std::move(name), FieldKind::text); }
FieldSpec int64(QString name) { return make(std::move(name), FieldKind::int64); }
FieldSpec real(QString name) { return make(std::move(name), FieldKind::real); }
FieldSpec boolean(QString name) { return make(std::move(name), FieldKind::boolean); }
FieldSpec date(QString name) { return make(std::move(name), FieldKind::date); }
FieldSpec uuid(QString name) { return make(std::move(name), FieldKind::uuid); }

FieldSpec toOne(QString name, QString target)
{
    FieldSpec f = make(std::move(name), FieldKind::toOne);
    f.target = std::move(target);
    f.isOptional = true;
    return f;
}

FieldSpec toMany(QString name, QString target, QString inverse, DeleteRule rule)
{
    FieldSpec f = make(std::move(name), FieldKind::toMany);
    f.target = std::move(target);
    f.inverse = std::move(inverse);
    f.rule = rule;
    return f;
}

} // namespace Fields

RecordClass::RecordClass(QString name, QList<FieldSpec> fields, Factory factory, QList<QStringList> indexes)
    : m_name(std::move(name))
    , m_fields(std::move(fields))
    , m_factory(factory)
    , m_indexes(std::move(indexes))
{
    Q_ASSERT_X(m_fields.size() <= 64, "RecordClass", "at most 64 fields");
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].isColumn())
            m_columns.append(i);
        if (m_fields[i].isUnique)
            m_unique = i;
    }
}

int RecordClass::fieldIndex(QStringView name) const
{
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].name == name)
            return i;
    }
    return -1;
}

namespace SqlValue {

QVariant toSql(FieldKind kind, const QVariant& value)
{
    if (!value.isValid()) {
        switch (kind) {
        case FieldKind::int64:
        case FieldKind::boolean:
        case FieldKind::toOne:
            return QVariant(QMetaType::fromType<qlonglong>());
        case FieldKind::real:
            return QVariant(QMetaType::fromType<double>());
        default:
            return QVariant(QMetaType::fromType<QString>());
        }
    }
    switch (kind) {
    case FieldKind::text: {
        // The SQL driver binds a null QString as NULL; an empty text is a value.
        const QString text = value.toString();
        return text.isNull() ? QString(u""_s) : text;
    }
    case FieldKind::int64:
    case FieldKind::toOne:
        return value.toLongLong();
    case FieldKind::real:
        return value.toDouble();
    case FieldKind::boolean:
        return qlonglong(value.toBool() ? 1 : 0);
    case FieldKind::date:
        return IsoDate::format(value.toDateTime());
    case FieldKind::uuid:
        return UuidText::format(value.toUuid());
    case FieldKind::toMany:
        break;
    }
    return {};
}

namespace {
// The text a column holds, without a copy when it is text already.
QStringView textOf(const QVariant& column, QString& converted)
{
    if (column.typeId() == QMetaType::QString)
        return *static_cast<const QString*>(column.constData());
    converted = column.toString();
    return converted;
}
} // namespace

void convertFromSql(FieldKind kind, QVariant& value)
{
    if (!value.isValid())
        return;
    if (value.isNull()) {
        value = QVariant();
        return;
    }
    // A column already of the field's type stays as it came, untouched:
    // fetches of many rows pass every column of every row through here.
    const int type = value.typeId();
    switch (kind) {
    case FieldKind::text:
        if (type != QMetaType::QString)
            value = value.toString();
        return;
    case FieldKind::int64:
    case FieldKind::toOne:
        if (type != QMetaType::fromType<qint64>().id())
            value = QVariant::fromValue<qint64>(value.toLongLong());
        return;
    case FieldKind::real:
        if (type != QMetaType::Double)
            value = value.toDouble();
        return;
    case FieldKind::boolean: value = value.toLongLong() != 0; return;
    case FieldKind::date: {
        QString converted;
        const auto parsed = IsoDate::parse(textOf(value, converted));
        value = parsed ? QVariant(*parsed) : QVariant();
        return;
    }
    case FieldKind::uuid: {
        QString converted;
        const auto parsed = UuidText::parse(textOf(value, converted));
        value = parsed ? QVariant(*parsed) : QVariant();
        return;
    }
    case FieldKind::toMany:
        break;
    }
    value = QVariant();
}

QString zeroLiteral(FieldKind kind)
{
    switch (kind) {
    case FieldKind::text:
        return u"''"_s;
    case FieldKind::real:
        return u"0.0"_s;
    case FieldKind::date:
        return u"'1970-01-01T00:00:00.000Z'"_s;
    case FieldKind::uuid:
        return u"'00000000-0000-0000-0000-000000000000'"_s;
    default:
        return u"0"_s;
    }
}

QString literal(FieldKind kind, const QVariant& value)
{
    const QVariant sql = toSql(kind, value);
    if (sql.typeId() == QMetaType::QString)
        return u'\'' + sql.toString().replace(u'\'', u"''"_s) + u'\'';
    if (sql.typeId() == QMetaType::Double)
        return QString::number(sql.toDouble(), 'g', 17);
    return QString::number(sql.toLongLong());
}

QString quoted(QStringView identifier)
{
    return u'"' + identifier.toString().replace(u'"', u"\"\""_s) + u'"';
}

QString jsonArray(FieldKind kind, const QVariantList& values)
{
    QString out = u"["_s;
    for (const QVariant& v : values) {
        if (out.size() > 1)
            out += u',';
        const QVariant sql = toSql(kind, v);
        if (sql.isNull()) {
            out += u"null"_s;
        } else if (sql.typeId() == QMetaType::QString) {
            out += u'"';
            for (QChar c : sql.toString()) {
                if (c == u'"' || c == u'\\')
                    out += u'\\' + QString(c);
                else if (c.unicode() < 0x20)
                    out += u"\\u%1"_s.arg(int(c.unicode()), 4, 16, QChar(u'0'));
                else
                    out += c;
            }
            out += u'"';
        } else if (sql.typeId() == QMetaType::Double) {
            const double d = sql.toDouble();
            // JSON has no infinity; SQLite reads an out-of-range number as one.
            out += std::isinf(d) ? (d > 0 ? u"9e999"_s : u"-9e999"_s) : QString::number(d, 'g', 17);
        } else {
            out += QString::number(sql.toLongLong());
        }
    }
    return out + u']';
}

QString wellFormed(const QString& text)
{
    if (text.isValidUtf16())
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
        } else {
            out += c.isSurrogate() ? QChar(QChar::ReplacementCharacter) : c;
        }
    }
    return out;
}

QVariant entering(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return wellFormed(value.toString());
    case QMetaType::Double:
        return std::isnan(value.toDouble()) ? QVariant() : value;
    default:
        return value;
    }
}

} // namespace SqlValue
