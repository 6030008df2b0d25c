#include "RecordQuery.h"

#include "Record.h"
#include "TavikAppCore/Support/IsoDate.h"

#include <QDateTime>
#include <QUuid>
#include <limits>

using namespace Qt::StringLiterals;

namespace Where {

namespace {
Predicate compare(Predicate::Op op, QString field, QVariant value)
{
    Predicate p;
    p.op = op;
    p.field = std::move(field);
    p.value = SqlValue::entering(value);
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
    for (const QVariant& v : values)
        p.values.append(SqlValue::entering(v));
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
    if (i < 0 || !cls.field(i).isColumn())
        throw UnknownFieldError(u"RecordQuery: %1 has no column %2"_s.arg(cls.name(), name).toStdString());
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
        if (p.values.size() == 1) { // one record, as references and live lists ask
            params.append(p.values.first());
            return u"pk = ?"_s;
        }
        params.append(SqlValue::jsonArray(FieldKind::int64, p.values));
        return u"pk IN (SELECT value FROM json_each(?))"_s;
    }
    default:
        break;
    }
    const int fi = fieldOf(cls, p.field);
    const FieldSpec& f = cls.field(fi);
    const QString column = SqlValue::quoted(f.name);
    if (p.op == Op::refersTo) {
        params.append(p.target && p.target->persistentId() > 0 ? p.target->persistentId() : qint64(-1));
        return column + u" IS ?"_s;
    }
    if (p.op == Op::in) {
        if (p.values.isEmpty())
            return u"0"_s;
        params.append(SqlValue::jsonArray(f.kind, p.values));
        return column + u" IN (SELECT value FROM json_each(?))"_s;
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

// SQLite compares text as UTF-8 bytes, which is code-point order: over
// UTF-16 that is unit order except that surrogates (U+10000 and up) come
// after U+E000..U+FFFF.
int compareText(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if (x == y)
            continue;
        if (x >= 0xD800 && y >= 0xD800) {
            x = x >= 0xE000 ? char16_t(x - 0x800) : char16_t(x + 0x2000);
            y = y >= 0xE000 ? char16_t(y - 0x800) : char16_t(y + 0x2000);
        }
        return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

template <typename T>
int threeWay(T x, T y)
{
    return x < y ? -1 : (x > y ? 1 : 0);
}

int compareDates(const QDateTime& a, const QDateTime& b)
{
    // Stored as fixed-width text, whose order is the instants' for years 1
    // to 9999; beyond, the text is compared as SQLite compares it.
    constexpr qint64 first = -62135596800000; // 0001-01-01T00:00:00Z
    constexpr qint64 end = 253402300800000;   // 10000-01-01T00:00:00Z
    const qint64 x = a.toMSecsSinceEpoch(), y = b.toMSecsSinceEpoch();
    if (x >= first && x < end && y >= first && y < end)
        return threeWay(x, y);
    return compareText(IsoDate::format(a), IsoDate::format(b));
}

int compareUuids(const QUuid& a, const QUuid& b)
{
    // The order of the upper-case hex text.
    if (a.data1 != b.data1)
        return threeWay(a.data1, b.data1);
    if (a.data2 != b.data2)
        return threeWay(a.data2, b.data2);
    if (a.data3 != b.data3)
        return threeWay(a.data3, b.data3);
    for (int i = 0; i < 8; ++i) {
        if (a.data4[i] != b.data4[i])
            return threeWay(a.data4[i], b.data4[i]);
    }
    return 0;
}

} // namespace

// Orders values of one kind exactly as SQLite orders their columns (absent,
// that is NULL, first).
int compareValues(FieldKind kind, const QVariant& a, const QVariant& b)
{
    if (!a.isValid() || !b.isValid())
        return int(a.isValid()) - int(b.isValid());
    switch (kind) {
    case FieldKind::text:
        return compareText(a.toString(), b.toString());
    case FieldKind::int64:
    case FieldKind::toOne:
        return threeWay(a.toLongLong(), b.toLongLong());
    case FieldKind::boolean:
        return threeWay(int(a.toBool()), int(b.toBool()));
    case FieldKind::real:
        return threeWay(a.toDouble(), b.toDouble());
    case FieldKind::date:
        return compareDates(a.toDateTime(), b.toDateTime());
    case FieldKind::uuid:
        return compareUuids(a.toUuid(), b.toUuid());
    case FieldKind::toMany:
        break;
    }
    return 0;
}

namespace {

qint64 refPk(const Record& r, int field)
{
    const QVariant& v = r.value(field);
    return v.isValid() ? v.toLongLong() : 0;
}

} // namespace

void check(const RecordClass& cls, const Predicate& where)
{
    switch (where.op) {
    case Predicate::Op::all:
    case Predicate::Op::pkIn:
        return;
    case Predicate::Op::allOf:
    case Predicate::Op::anyOf:
        for (const Predicate& c : where.children)
            check(cls, c);
        return;
    default:
        fieldOf(cls, where.field);
    }
}

void check(const RecordClass& cls, const FetchDescriptor& fetch)
{
    check(cls, fetch.where);
    for (const SortBy& s : fetch.sort)
        fieldOf(cls, s.field);
}

QString whereSql(const RecordClass& cls, const Predicate& p, QVariantList& params)
{
    if (p.op == Predicate::Op::all)
        return {};
    return u" WHERE "_s + condition(cls, p, params);
}

TieBreak tieBreak(const RecordClass& cls, const QList<SortBy>& sort)
{
    const int unique = cls.uniqueField();
    const SortBy* last = nullptr;
    for (const SortBy& s : sort) {
        const int fi = fieldOf(cls, s.field);
        if (fi == unique && !cls.field(fi).isOptional)
            return TieBreak::none;
        last = &s;
    }
    return !last || last->ascending ? TieBreak::ascending : TieBreak::descending;
}

QString orderSql(const RecordClass& cls, const QList<SortBy>& sort)
{
    QStringList parts;
    for (const SortBy& s : sort) {
        const int fi = fieldOf(cls, s.field);
        parts.append(SqlValue::quoted(cls.field(fi).name) + (s.ascending ? u" ASC"_s : u" DESC"_s));
    }
    switch (tieBreak(cls, sort)) {
    case TieBreak::ascending: parts.append(u"pk ASC"_s); break;
    case TieBreak::descending: parts.append(u"pk DESC"_s); break;
    case TieBreak::none: break;
    }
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

int compareFields(const QList<SortBy>& sort, const Record& a, const Record& b)
{
    const RecordClass& cls = a.recordClass();
    for (const SortBy& s : sort) {
        const int fi = fieldOf(cls, s.field);
        const int c = compareValues(cls.field(fi).kind, a.value(fi), b.value(fi));
        if (c != 0)
            return s.ascending ? c : -c;
    }
    return 0;
}

bool lessThan(const QList<SortBy>& sort, TieBreak tie, const Record& a, const Record& b)
{
    if (const int c = compareFields(sort, a, b))
        return c < 0;
    // Unsaved records get the next ids.
    const auto position = [](const Record& r) {
        return r.persistentId() > 0 ? r.persistentId() : std::numeric_limits<qint64>::max();
    };
    return tie == TieBreak::descending ? position(a) > position(b) : position(a) < position(b);
}

bool lessThan(const QList<SortBy>& sort, const Record& a, const Record& b)
{
    return lessThan(sort, tieBreak(a.recordClass(), sort), a, b);
}

} // namespace RecordQuery
