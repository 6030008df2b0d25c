#include "RecordQuery.h"

#include "Record.h"
#include "TavikAppCore/Support/UuidText.h"

#include <QDateTime>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace Where {

namespace {
Predicate compare(Predicate::Op op, QString field, QVariant value)
{
    Predicate p;
    p.op = op;
    p.field = std::move(field);
    p.value = std::move(value);
    return p;
}
} // namespace

Predicate all() { return {}; }
Predicate eq(QString field, QVariant value) { return compare(Predicate::Op::is, std::move(field), std::move(value)); }
Predicate ne(QString field, QVariant value) { return compare(Predicate::Op::isNot, std::move(field), std::move(value)); }
Predicate lt(QString field, QVariant value) { return compare(Predicate::Op::less, std::move(field), std::move(value)); }
Predicate le(QString field, QVariant value) { return compare(Predicate::Op::lessOrEqual, std::move(field), std::move(value)); }
Predicate gt(QString field, QVariant value) { return compare(Predicate::Op::greater, std::move(field), std::move(value)); }
Predicate ge(QString field, QVariant value) { return compare(Predicate::Op::greaterOrEqual, std::move(field), std::move(value)); }
Predicate isNull(QString field) { return compare(Predicate::Op::is, std::move(field), {}); }
Predicate notNull(QString field) { return compare(Predicate::Op::isNot, std::move(field), {}); }

Predicate in(QString field, QVariantList values)
{
    Predicate p = compare(Predicate::Op::in, std::move(field), {});
    p.values = std::move(values);
    return p;
}

Predicate refersTo(QString field, const Record* target)
{
    Predicate p = compare(Predicate::Op::refersTo, std::move(field), {});
    p.target = target;
    return p;
}

Predicate pkIn(QList<qint64> pks)
{
    Predicate p;
    p.op = Predicate::Op::pkIn;
    for (qint64 pk : pks)
        p.values.append(pk);
    return p;
}

Predicate allOf(QList<Predicate> children)
{
    Predicate p;
    p.op = Predicate::Op::allOf;
    p.children = std::move(children);
    return p;
}

Predicate anyOf(QList<Predicate> children)
{
    Predicate p;
    p.op = Predicate::Op::anyOf;
    p.children = std::move(children);
    return p;
}

} // namespace Where

namespace RecordQuery {

namespace {

int fieldOf(const RecordClass& cls, const QString& name)
{
    const int i = cls.fieldIndex(name);
    Q_ASSERT_X(i >= 0 && cls.field(i).isColumn(), "RecordQuery", qPrintable(cls.name() + u'.' + name));
    return i;
}

QString condition(const RecordClass& cls, const Predicate& p, QVariantList& params)
{
    using Op = Predicate::Op;
    switch (p.op) {
    case Op::all:
        return u"1"_s;
    case Op::allOf:
    case Op::anyOf: {
        if (p.children.isEmpty())
            return p.op == Op::allOf ? u"1"_s : u"0"_s;
        QStringList parts;
        for (const Predicate& c : p.children)
            parts.append(u'(' + condition(cls, c, params) + u')');
        return parts.join(p.op == Op::allOf ? u" AND "_s : u" OR "_s);
    }
    case Op::pkIn: {
        if (p.values.isEmpty())
            return u"0"_s;
        for (const QVariant& v : p.values)
            params.append(v);
        return u"pk IN ("_s + QStringList(p.values.size(), u"?"_s).join(u',') + u')';
    }
    default:
        break;
    }
    const int fi = fieldOf(cls, p.field);
    if (fi < 0)
        return u"0"_s;
    const FieldSpec& f = cls.field(fi);
    const QString column = SqlValue::quoted(f.name);
    if (p.op == Op::refersTo) {
        params.append(p.target && p.target->persistentId() > 0 ? p.target->persistentId() : qint64(-1));
        return column + u" IS ?"_s;
    }
    if (p.op == Op::in) {
        if (p.values.isEmpty())
            return u"0"_s;
        for (const QVariant& v : p.values)
            params.append(SqlValue::toSql(f.kind, v));
        return column + u" IN ("_s + QStringList(p.values.size(), u"?"_s).join(u',') + u')';
    }
    if ((p.op == Op::is || p.op == Op::isNot) && !p.value.isValid())
        return column + (p.op == Op::is ? u" IS NULL"_s : u" IS NOT NULL"_s);
    params.append(SqlValue::toSql(f.kind, p.value));
    switch (p.op) {
    case Op::is: return column + u" IS ?"_s;
    case Op::isNot: return column + u" IS NOT ?"_s;
    case Op::less: return column + u" < ?"_s;
    case Op::lessOrEqual: return column + u" <= ?"_s;
    case Op::greater: return column + u" > ?"_s;
    default: return column + u" >= ?"_s;
    }
}

// Orders values of one kind as SQLite orders their columns.
int compareValues(FieldKind kind, const QVariant& a, const QVariant& b)
{
    if (!a.isValid() || !b.isValid())
        return int(a.isValid()) - int(b.isValid());
    switch (kind) {
    case FieldKind::text:
        return QString::compare(a.toString(), b.toString());
    case FieldKind::int64:
    case FieldKind::boolean:
    case FieldKind::toOne: {
        const qint64 x = kind == FieldKind::boolean ? a.toBool() : a.toLongLong();
        const qint64 y = kind == FieldKind::boolean ? b.toBool() : b.toLongLong();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case FieldKind::real: {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case FieldKind::date: {
        const qint64 x = a.toDateTime().toMSecsSinceEpoch(), y = b.toDateTime().toMSecsSinceEpoch();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case FieldKind::uuid:
        return QString::compare(UuidText::format(a.toUuid()), UuidText::format(b.toUuid()));
    case FieldKind::toMany:
        break;
    }
    return 0;
}

qint64 refPk(const Record& r, int field)
{
    const QVariant& v = r.value(field);
    return v.isValid() ? v.toLongLong() : 0;
}

} // namespace

QString whereSql(const RecordClass& cls, const Predicate& p, QVariantList& params)
{
    if (p.op == Predicate::Op::all)
        return {};
    return u" WHERE "_s + condition(cls, p, params);
}

QString orderSql(const RecordClass& cls, const QList<SortBy>& sort)
{
    QStringList parts;
    for (const SortBy& s : sort) {
        const int fi = fieldOf(cls, s.field);
        if (fi >= 0)
            parts.append(SqlValue::quoted(cls.field(fi).name) + (s.ascending ? u" ASC"_s : u" DESC"_s));
    }
    parts.append(u"pk ASC"_s);
    return u" ORDER BY "_s + parts.join(u", "_s);
}

bool matches(const Predicate& p, const Record& r)
{
    using Op = Predicate::Op;
    const RecordClass& cls = r.recordClass();
    switch (p.op) {
    case Op::all:
        return true;
    case Op::allOf:
        return std::all_of(p.children.begin(), p.children.end(), [&](const Predicate& c) { return matches(c, r); });
    case Op::anyOf:
        return std::any_of(p.children.begin(), p.children.end(), [&](const Predicate& c) { return matches(c, r); });
    case Op::pkIn:
        return r.persistentId() > 0 && p.values.contains(QVariant(r.persistentId()));
    default:
        break;
    }
    const int fi = fieldOf(cls, p.field);
    if (fi < 0)
        return false;
    const FieldKind kind = cls.field(fi).kind;
    const QVariant& v = r.value(fi);
    switch (p.op) {
    case Op::refersTo: {
        if (!p.target)
            return false;
        if (const Record* held = r.heldReference(fi))
            return held == p.target;
        return p.target->persistentId() > 0 && refPk(r, fi) == p.target->persistentId();
    }
    case Op::in:
        return v.isValid() && std::any_of(p.values.begin(), p.values.end(), [&](const QVariant& x) {
                   return compareValues(kind, v, x) == 0;
               });
    case Op::is:
    case Op::isNot: {
        const bool same = (!v.isValid() && !p.value.isValid())
            || (v.isValid() && p.value.isValid() && compareValues(kind, v, p.value) == 0);
        return p.op == Op::is ? same : !same;
    }
    default:
        break;
    }
    if (!v.isValid() || !p.value.isValid())
        return false;
    const int c = compareValues(kind, v, p.value);
    switch (p.op) {
    case Op::less: return c < 0;
    case Op::lessOrEqual: return c <= 0;
    case Op::greater: return c > 0;
    default: return c >= 0;
    }
}

bool lessThan(const QList<SortBy>& sort, const Record& a, const Record& b)
{
    const RecordClass& cls = a.recordClass();
    for (const SortBy& s : sort) {
        const int fi = cls.fieldIndex(s.field);
        if (fi < 0)
            continue;
        const int c = compareValues(cls.field(fi).kind, a.value(fi), b.value(fi));
        if (c != 0)
            return s.ascending ? c < 0 : c > 0;
    }
    const qint64 pa = a.persistentId(), pb = b.persistentId();
    if (pa == 0 || pb == 0)
        return pa != 0 && pb == 0;
    return pa < pb;
}

} // namespace RecordQuery
