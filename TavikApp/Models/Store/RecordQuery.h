#pragma once

#include "RecordClass.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <memory>
#include <stdexcept>

class Record;

// A condition on a record's fields, evaluated by SQL with bound parameters
// and the same way in memory for records with unsaved changes. There is no
// pattern match: a look-up by outside text compares exactly, and a "begins
// with" test is made on the fetched value.
struct Predicate
{
    enum class Op { all, is, isNot, less, lessOrEqual, greater, greaterOrEqual, in, refersTo, pkIn, allOf, anyOf };

    Op op = Op::all;
    QString field;
    QVariant value;           // absent value: `is` means IS NULL, `isNot` IS NOT NULL
    QVariantList values;      // in, pkIn
    const Record* target = nullptr; // refersTo
    QList<Predicate> children; // allOf, anyOf
};

namespace Where {
Predicate all();
// Null-safe equality (SQL IS): an absent value matches absent fields.
Predicate eq(QString field, QVariant value);
Predicate ne(QString field, QVariant value);
Predicate lt(QString field, QVariant value);
Predicate le(QString field, QVariant value);
Predicate gt(QString field, QVariant value);
Predicate ge(QString field, QVariant value);
Predicate isNull(QString field);
Predicate notNull(QString field);
Predicate in(QString field, QVariantList values);
// A to-one field pointing at `target`.
Predicate refersTo(QString field, const Record* target);
Predicate pkIn(QList<qint64> pks);
Predicate allOf(QList<Predicate> children);
Predicate anyOf(QList<Predicate> children);
} // namespace Where

struct SortBy
{
    QString field;
    bool ascending = true;
};

struct FetchDescriptor
{
    Predicate where = Where::all();
    QList<SortBy> sort;
    qsizetype limit = -1;
};

namespace RecordQuery {

// A field name that the class has no column for is a fault of the calling
// code: a fetch, count, sort or live list naming one throws, in every build,
// rather than match nothing or leave the order out.
class UnknownFieldError : public std::logic_error
{
public:
    using std::logic_error::logic_error;
};

// Throws UnknownFieldError for the first field of `fetch` that `cls` has no column for.
void check(const RecordClass& cls, const FetchDescriptor& fetch);
void check(const RecordClass& cls, const Predicate& where);

// " WHERE ..." (or empty) with its parameters appended to `params`.
QString whereSql(const RecordClass& cls, const Predicate& p, QVariantList& params);
// How records equal on every sort field are ordered: by persistent id in
// the direction of the last sort field (so an index read backwards serves a
// descending sort alone), or not at all when a required unique field among
// the sort fields already tells every two records apart.
enum class TieBreak { ascending, descending, none };
TieBreak tieBreak(const RecordClass& cls, const QList<SortBy>& sort);
// " ORDER BY ..., pk <direction>"
QString orderSql(const RecordClass& cls, const QList<SortBy>& sort);

// The one comparison of the store, for records in memory: SQLite's order of
// the stored columns (text by code point, absent first). Fetches of unsaved
// changes and live lists order by it, so they agree with the SQL.
int compareValues(FieldKind kind, const QVariant& a, const QVariant& b);
bool matches(const Predicate& p, const Record& r);
// By the fields of `sort` only: <0, 0, >0.
int compareFields(const QList<SortBy>& sort, const Record& a, const Record& b);
// Sort order of `sort`, then persistent id in the tie-break's direction
// (unsaved after every stored record, as they are given the next ids).
bool lessThan(const QList<SortBy>& sort, const Record& a, const Record& b);
// The same, with the tie-break decided once for a whole sort.
bool lessThan(const QList<SortBy>& sort, TieBreak tie, const Record& a, const Record& b);

} // namespace RecordQuery
