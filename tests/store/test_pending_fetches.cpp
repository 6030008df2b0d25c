#include "support/TempHome.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Models/Store/RecordListModel.h"

#include <QRandomGenerator>
#include <QTest>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// A small class with one field of every kind the order depends on.
class Item : public Record
{
public:
    struct F
    {
        enum : int { key, name, rank, score, flag, at, tag };
    };
    static const RecordClass& description()
    {
        static const RecordClass cls(u"Item"_s,
                                     {Fields::text(u"key"_s).unique(), Fields::text(u"name"_s).optional(),
                                      Fields::int64(u"rank"_s), Fields::real(u"score"_s).optional(),
                                      Fields::boolean(u"flag"_s), Fields::date(u"at"_s).optional(),
                                      Fields::uuid(u"tag"_s).optional()},
                                     [] { return std::shared_ptr<Record>(new Item); });
        return cls;
    }
    Item() : Record(description()) {}
    static std::shared_ptr<Item> make(const QString& key, const QString& name = {})
    {
        auto item = std::make_shared<Item>();
        item->setValue(F::key, key);
        item->setValue(F::name, name);
        item->setValue(F::rank, qint64(0));
        item->setValue(F::flag, false);
        return item;
    }
};

std::unique_ptr<RecordStore> openItems(const QString& path)
{
    static const StoreSchema schema(1, {&Item::description()});
    QString error;
    auto store = RecordStore::openFile(path, schema, &error);
    if (!store)
        qWarning("%s", qPrintable(error));
    return store;
}

// Values whose order in UTF-16 units differs from SQLite's, and the edges of each kind.
const QStringList kTexts{u""_s, u"a"_s, u"B"_s, u"b"_s, u"ab"_s, u"！"_s, u"😀"_s, u"\uFFFD"_s, u"\uE000"_s,
                         u"가"_s, u"é"_s, QString(QChar(0xD800)) + u"x"_s};
const QStringList kKeys{u"k1"_s, u"k2"_s, u"k3"_s, u"k4"_s, u"😀"_s, u"！"_s, u"가"_s, u"\uE000"_s};

QVariant randomValue(QRandomGenerator& gen, int field, bool allowAbsent)
{
    const FieldSpec& f = Item::description().field(field);
    if (allowAbsent && f.isOptional && gen.bounded(5) == 0)
        return {};
    switch (f.kind) {
    case FieldKind::text:
        return kTexts.at(gen.bounded(int(kTexts.size())));
    case FieldKind::int64: {
        static const QList<qint64> ints{0, 1, -1, 2, 42, std::numeric_limits<qint64>::max(),
                                        std::numeric_limits<qint64>::min()};
        return ints.at(gen.bounded(int(ints.size())));
    }
    case FieldKind::real: {
        static const QList<double> reals{0.0, -0.0, 1.5, -2.25, 3.0, 1e300, std::numeric_limits<double>::infinity(),
                                         -std::numeric_limits<double>::infinity()};
        return reals.at(gen.bounded(int(reals.size())));
    }
    case FieldKind::boolean:
        return gen.bounded(2) == 1;
    case FieldKind::date: {
        static const QList<QDateTime> dates{
            QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC), QDateTime::fromMSecsSinceEpoch(0, Qt::UTC),
            QDateTime(QDate(2026, 12, 15), QTime(9, 0, 0, 1), Qt::UTC),
            QDateTime(QDate(2026, 12, 15), QTime(9, 0, 0, 2), Qt::UTC),
            QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC)};
        return dates.at(gen.bounded(int(dates.size())));
    }
    case FieldKind::uuid: {
        static const QList<QUuid> ids{QUuid(u"00000000-0000-0000-0000-000000000001"_s),
                                      QUuid(u"8F000000-0000-0000-0000-000000000000"_s),
                                      QUuid(u"F0000000-0000-0000-0000-000000000000"_s),
                                      QUuid(u"00000000-0000-0000-C000-000000000000"_s)};
        return ids.at(gen.bounded(int(ids.size())));
    }
    default:
        return {};
    }
}

Predicate randomPredicate(QRandomGenerator& gen, int depth = 0)
{
    const int field = gen.bounded(7);
    const QString name = Item::description().field(field).name;
    switch (gen.bounded(depth < 2 ? 11 : 9)) {
    case 0: return Where::all();
    case 1: return Where::eq(name, randomValue(gen, field, true));
    case 2: return Where::ne(name, randomValue(gen, field, true));
    case 3: return Where::lt(name, randomValue(gen, field, false));
    case 4: return Where::le(name, randomValue(gen, field, false));
    case 5: return Where::gt(name, randomValue(gen, field, false));
    case 6: return Where::ge(name, randomValue(gen, field, false));
    case 7: return gen.bounded(2) ? Where::isNull(name) : Where::notNull(name);
    case 8: {
        QVariantList values;
        for (int i = gen.bounded(4); i > 0; --i)
            values.append(randomValue(gen, field, true));
        return Where::in(name, values);
    }
    case 9: return Where::allOf({randomPredicate(gen, depth + 1), randomPredicate(gen, depth + 1)});
    default: return Where::anyOf({randomPredicate(gen, depth + 1), randomPredicate(gen, depth + 1)});
    }
}

FetchDescriptor randomFetch(QRandomGenerator& gen, bool withLimit)
{
    FetchDescriptor fetch;
    fetch.where = gen.bounded(3) == 0 ? Where::all() : randomPredicate(gen);
    for (int i = gen.bounded(3); i > 0; --i)
        fetch.sort.append({Item::description().field(gen.bounded(7)).name, gen.bounded(2) == 1});
    if (withLimit && gen.bounded(2))
        fetch.limit = gen.bounded(5);
    return fetch;
}

// The records' values as stored, one line each, in order.
QStringList rendered(const QList<std::shared_ptr<Record>>& records)
{
    QStringList out;
    for (const auto& r : records) {
        QStringList cells;
        for (int i : r->recordClass().columns()) {
            const QVariant sql = SqlValue::toSql(r->recordClass().field(i).kind, r->value(i));
            if (sql.isNull())
                cells.append(u"∅"_s);
            else if (sql.typeId() == QMetaType::Double)
                cells.append(QString::number(sql.toDouble() == 0 ? 0.0 : sql.toDouble(), 'g', 17));
            else
                cells.append(sql.toString());
        }
        out.append(cells.join(u'|'));
    }
    return out;
}

QStringList rendered(const RecordListModel& model)
{
    QList<std::shared_ptr<Record>> rows;
    for (int i = 0; i < model.rowCount(); ++i)
        rows.append(model.recordAt(i));
    return rendered(rows);
}

QList<std::shared_ptr<Record>> fetchItems(RecordContext& ctx, const FetchDescriptor& fetch)
{
    QString error;
    auto out = ctx.fetchRecords(Item::description(), fetch, &error);
    if (!error.isEmpty())
        qWarning("fetch failed: %s", qPrintable(error));
    return out;
}

} // namespace

class TestPendingFetches : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void textOrderIsSqlites_data();
    void textOrderIsSqlites();
    void insertTakingOverAnUnloadedRowKeepsItsPlace();
    void randomSequencesAgreeWithTheSavedStore();

private:
    std::unique_ptr<TempHome> m_home;
};

void TestPendingFetches::init()
{
    m_home = std::make_unique<TempHome>();
}

void TestPendingFetches::cleanup()
{
    m_home.reset();
}

void TestPendingFetches::textOrderIsSqlites_data()
{
    QTest::addColumn<QString>("low");
    QTest::addColumn<QString>("high"); // after `low` by code point, before it by UTF-16 unit
    QTest::newRow("fullwidth ! before emoji") << u"！"_s << u"😀"_s;
    QTest::newRow("private use before emoji") << u"\uE000"_s << u"😀"_s;
    QTest::newRow("replacement character before emoji") << u"\uFFFD"_s << u"😀a"_s;
}

void TestPendingFetches::textOrderIsSqlites()
{
    QFETCH(QString, low);
    QFETCH(QString, high);
    auto store = openItems(m_home->path() + u"/items.store"_s);
    QVERIFY(store);
    RecordContext ctx(*store);
    RecordContext writer(*store);
    const FetchDescriptor byName{Where::all(), {{u"name"_s, true}}};
    const FetchDescriptor belowHigh{Where::lt(u"name"_s, high), {}};
    RecordListModel list(ctx, Item::description(), byName);

    // One after the other, so the live list places the second by comparing.
    for (const QString& name : {high, low}) {
        writer.insert(Item::make(u"key "_s + name, name));
        QVERIFY(writer.save());
    }
    const QStringList saved = rendered(fetchItems(ctx, byName));
    QCOMPARE(saved.first().section(u'|', 1, 1), low);
    QCOMPARE(rendered(list), saved);
    QCOMPARE(fetchItems(ctx, belowHigh).size(), 1);

    // Pending: the same order and the same filter as SQLite's.
    RecordContext pending(*store);
    pending.insert(Item::make(u"key 2 "_s + high, high));
    pending.insert(Item::make(u"key 2 "_s + low, low));
    const QStringList before = rendered(fetchItems(pending, byName));
    QCOMPARE(fetchItems(pending, belowHigh).size(), 2);
    QVERIFY(pending.save());
    QCOMPARE(before, rendered(fetchItems(pending, byName)));
    QCOMPARE(rendered(list), rendered(fetchItems(ctx, byName)));
}

void TestPendingFetches::insertTakingOverAnUnloadedRowKeepsItsPlace()
{
    auto store = openItems(m_home->path() + u"/items.store"_s);
    QVERIFY(store);
    RecordContext ctx(*store);
    ctx.insert(Item::make(u"k1"_s, u"z"_s));
    ctx.insert(Item::make(u"k2"_s, u"y"_s));
    QVERIFY(ctx.save()); // nothing holds the two objects: they are not loaded any more

    ctx.insert(Item::make(u"k1"_s, u"a"_s));
    // The stored k1 does not match, its replacement does: it stays first.
    const FetchDescriptor fetch{Where::in(u"name"_s, {u"a"_s, u"y"_s}), {}};
    const QStringList pending = rendered(fetchItems(ctx, fetch));
    QCOMPARE(pending.size(), 2);
    QVERIFY(pending.first().startsWith(u"k1|a|"_s));
    QVERIFY(ctx.save());
    QCOMPARE(rendered(fetchItems(ctx, fetch)), pending);
}

void TestPendingFetches::randomSequencesAgreeWithTheSavedStore()
{
    constexpr int sequences = 100;
    for (int seed = 1; seed <= sequences; ++seed) {
        QRandomGenerator gen{quint32(seed)};
        const QString path = m_home->path() + u"/random-%1.store"_s.arg(seed);
        auto store = openItems(path);
        QVERIFY(store);
        RecordContext ctx(*store);
        const FetchDescriptor listed = randomFetch(gen, false);
        RecordListModel list(ctx, Item::description(), listed);
        FetchDescriptor firstFew = listed;
        firstFew.limit = 1 + seed % 4;
        RecordListModel limitedList(ctx, Item::description(), firstFew);
        QList<std::shared_ptr<Record>> everyRecord;
        QStringList steps;
        int freshKeys = 0;
        QByteArray message;
        auto fail = [&](const QString& what) {
            message = (u"seed %1: %2 after:\n  "_s.arg(seed).arg(what) + steps.join(u"\n  "_s)).toUtf8();
            return message.constData();
        };
        auto pick = [&]() -> std::shared_ptr<Record> {
            const auto view = fetchItems(ctx, {});
            if (!everyRecord.isEmpty() && (view.isEmpty() || gen.bounded(4) == 0))
                return everyRecord.at(gen.bounded(int(everyRecord.size())));
            return view.isEmpty() ? nullptr : view.at(gen.bounded(int(view.size())));
        };
        auto checkList = [&] {
            QCOMPARE(rendered(list), rendered(fetchItems(ctx, listed)));
            QCOMPARE(rendered(limitedList), rendered(fetchItems(ctx, firstFew)));
        };
        for (int step = gen.bounded(10, 40); step > 0; --step) {
            const int op = gen.bounded(100);
            if (op < 35) {
                auto item = Item::make(kKeys.at(gen.bounded(int(kKeys.size()))));
                for (int f = Item::F::name; f <= Item::F::tag; ++f)
                    item->setValue(f, randomValue(gen, f, true));
                steps.append(u"insert "_s + rendered({item}).first());
                ctx.insert(item);
                everyRecord.append(item);
            } else if (op < 65) {
                const auto r = pick();
                if (!r)
                    continue;
                const int f = gen.bounded(7);
                // A unique value moves only to one nobody holds.
                const QVariant v = f == Item::F::key ? QVariant(u"fresh %1"_s.arg(++freshKeys))
                                                     : randomValue(gen, f, true);
                steps.append(u"set %1 of %2 to %3"_s.arg(Item::description().field(f).name, rendered({r}).first(),
                                                         v.toString()));
                r->setValue(f, v);
            } else if (op < 73) {
                if (const auto r = pick()) {
                    steps.append(u"remove "_s + rendered({r}).first());
                    ctx.remove(r);
                }
            } else if (op < 78) {
                // Records nobody holds are no longer loaded in the context.
                steps.append(u"forget the records held"_s);
                everyRecord.clear();
            } else if (op < 90) {
                const FetchDescriptor fetch = randomFetch(gen, true);
                const QStringList pending = rendered(fetchItems(ctx, fetch));
                steps.append(u"fetch gave "_s + pending.join(u" ; "_s));
                QString error;
                QVERIFY2(ctx.save(&error), fail(error));
                RecordContext fresh(*store);
                QVERIFY2(pending == rendered(fetchItems(fresh, fetch)),
                         fail(u"fetch differs from "_s + rendered(fetchItems(fresh, fetch)).join(u" ; "_s)));
                QVERIFY2(pending == rendered(fetchItems(ctx, fetch)), fail(u"fetch after the save differs"_s));
                checkList();
            } else {
                steps.append(u"save"_s);
                QString error;
                QVERIFY2(ctx.save(&error), fail(error));
                checkList();
            }
        }
    }
}

QTEST_GUILESS_MAIN(TestPendingFetches)
#include "test_pending_fetches.moc"
