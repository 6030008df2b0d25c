#include "RecordContext.h"

#include <QLoggingCategory>
#include <limits>

Q_DECLARE_LOGGING_CATEGORY(lcStore)

namespace {

// A unique value as a hash key. Values of one field have one kind, so the
// forms never meet.
std::optional<QString> keyOfValue(FieldKind kind, const QVariant& v)
{
    if (!v.isValid())
        return std::nullopt;
    switch (kind) {
    case FieldKind::uuid:
        return QString::fromLatin1(v.toUuid().toRfc4122().toHex());
    case FieldKind::text:
        return v.toString();
    default:
        return SqlValue::toSql(kind, v).toString();
    }
}

// The unique values a predicate pins its records to, when it does: only
// records holding one of them can match. Kinds whose equality is not the
// key's (a real's -0 and 0) are left to the full walk.
std::optional<QSet<QString>> pinnedKeys(const RecordClass& cls, const Predicate& p)
{
    const int u = cls.uniqueField();
    if (u < 0)
        return std::nullopt;
    const FieldSpec& unique = cls.field(u);
    if (unique.kind != FieldKind::text && unique.kind != FieldKind::uuid && unique.kind != FieldKind::int64)
        return std::nullopt;
    using Op = Predicate::Op;
    switch (p.op) {
    case Op::is:
        if (p.field != unique.name || !p.value.isValid())
            return std::nullopt;
        return QSet<QString>{*keyOfValue(unique.kind, p.value)};
    case Op::in: {
        if (p.field != unique.name)
            return std::nullopt;
        QSet<QString> keys;
        for (const QVariant& v : p.values) {
            if (const auto key = keyOfValue(unique.kind, v))
                keys.insert(*key);
        }
        return keys;
    }
    case Op::allOf:
        for (const Predicate& c : p.children) {
            if (auto keys = pinnedKeys(cls, c))
                return keys;
        }
        return std::nullopt;
    case Op::anyOf: {
        QSet<QString> keys;
        for (const Predicate& c : p.children) {
            const auto some = pinnedKeys(cls, c);
            if (!some)
                return std::nullopt;
            keys.unite(*some);
        }
        return keys;
    }
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<QString> RecordContext::uniqueKey(const RecordClass& cls, const QVariant& unique)
{
    return keyOfValue(cls.field(cls.uniqueField()).kind, unique);
}

std::optional<QString> RecordContext::uniqueKey(const Record& r)
{
    const int u = r.recordClass().uniqueField();
    return u < 0 ? std::nullopt : uniqueKey(r.recordClass(), r.value(u));
}

std::optional<QString> RecordContext::uniqueKey(const RecordClass& cls, RecordStore::Row& row)
{
    const int u = cls.uniqueField();
    return u < 0 ? std::nullopt : uniqueKey(cls, row.value(cls, u));
}

RecordContext::RecordContext(RecordStore& store, QObject* parent)
    : QObject(parent)
    , m_store(store)
{
    connect(&m_store, &RecordStore::committed, this, &RecordContext::onCommitted);
}

RecordContext::~RecordContext()
{
    for (const auto& list : {m_inserted, m_changed, m_removed}) {
        for (const auto& r : list)
            r->m_context = nullptr;
    }
    for (const auto& byPk : std::as_const(m_registered)) {
        for (const auto& weak : byPk) {
            if (const auto r = weak.lock())
                r->m_context = nullptr;
        }
    }
}

void RecordContext::insert(const std::shared_ptr<Record>& record)
{
    if (!record || record->m_context == this || record->m_pk > 0)
        return;
    if (record->m_context) {
        qCWarning(lcStore) << "record of" << record->recordClass().name() << "already belongs to another context";
        return;
    }
    record->m_context = this;
    m_inserted.append(record);
    m_insertedSet.insert(record.get());
    m_pending[&record->recordClass()].inserted.append(record.get());
    for (const auto& target : record->m_refs) {
        if (target && !target->m_context)
            insert(target);
    }
}

void RecordContext::remove(const std::shared_ptr<Record>& record)
{
    if (!record || record->m_context != this || record->m_deleted)
        return;
    if (m_insertedSet.remove(record.get())) {
        m_inserted.removeOne(record);
        PendingOfClass& pending = m_pending[&record->recordClass()];
        if (const qsizetype at = pending.inserted.indexOf(record.get()); at >= 0) {
            if (at < pending.filedInserts)
                --pending.filedInserts;
            pending.inserted.removeAt(at);
        }
        unfile(record.get());
        record->m_context = nullptr;
        return;
    }
    if (record->m_pk > 0 && !m_removedSet.contains(record.get())) {
        m_removed.append(record);
        m_removedSet.insert(record.get());
        m_pending[&record->recordClass()].removed.append(record.get());
    }
}

bool RecordContext::hasChanges() const
{
    return !m_inserted.isEmpty() || !m_changed.isEmpty() || !m_removed.isEmpty();
}

void RecordContext::recordWritten(Record* record, int field)
{
    if (record->m_deleted)
        return;
    const bool keyWritten = field == record->recordClass().uniqueField();
    if (record->m_pk > 0 && !m_insertedSet.contains(record)) {
        record->m_changedFields |= quint64(1) << field;
        if (!m_changedSet.contains(record)) {
            m_changed.append(record->shared_from_this());
            m_changedSet.insert(record);
            m_pending[&record->recordClass()].changed.append(record);
            file(record);
        } else if (keyWritten) {
            file(record);
        }
    } else if (keyWritten && m_insertedSet.contains(record)) {
        const PendingOfClass& pending = m_pending[&record->recordClass()];
        if (pending.inserted.indexOf(record) < pending.filedInserts)
            file(record);
    }
    Q_EMIT fieldChanged(record, field);
}

const RecordContext::PendingOfClass* RecordContext::pendingOf(const RecordClass& cls) const
{
    const auto it = m_pending.constFind(&cls);
    return it == m_pending.constEnd() || it->isEmpty() ? nullptr : &*it;
}

RecordContext::PendingOfClass* RecordContext::pendingOf(const RecordClass& cls)
{
    const auto it = m_pending.find(&cls);
    return it == m_pending.end() || it->isEmpty() ? nullptr : &*it;
}

void RecordContext::fileInserts(PendingOfClass& pending)
{
    for (; pending.filedInserts < pending.inserted.size(); ++pending.filedInserts)
        file(pending.inserted[pending.filedInserts]);
}

void RecordContext::file(Record* record)
{
    const auto key = uniqueKey(*record);
    if (const auto it = m_filedKey.constFind(record); it != m_filedKey.constEnd() && key && *it == *key)
        return;
    unfile(record);
    if (!key)
        return;
    m_pending[&record->recordClass()].byKey[*key].append(record);
    m_filedKey.insert(record, *key);
}

void RecordContext::unfile(Record* record)
{
    const auto it = m_filedKey.find(record);
    if (it == m_filedKey.end())
        return;
    auto& byKey = m_pending[&record->recordClass()].byKey;
    if (const auto list = byKey.find(*it); list != byKey.end()) {
        list->removeOne(record);
        if (list->isEmpty())
            byKey.erase(list);
    }
    m_filedKey.erase(it);
}

void RecordContext::forgetChanged(Record* record)
{
    if (!m_changedSet.remove(record))
        return;
    m_changed.removeIf([&](const auto& r) { return r.get() == record; });
    m_pending[&record->recordClass()].changed.removeOne(record);
    unfile(record);
}

void RecordContext::forgetRemoved(Record* record)
{
    if (!m_removedSet.remove(record))
        return;
    m_removed.removeIf([&](const auto& r) { return r.get() == record; });
    m_pending[&record->recordClass()].removed.removeOne(record);
}

void RecordContext::syncReferenceColumns(Record& record)
{
    const RecordClass& cls = record.recordClass();
    for (int i : cls.columns()) {
        if (const Record* target = cls.field(i).kind == FieldKind::toOne ? record.target(i) : nullptr)
            record.m_values[i] = target->m_pk > 0 ? QVariant(target->m_pk) : QVariant();
    }
}

QList<Record*> RecordContext::writeOrder() const
{
    QList<Record*> order;
    QSet<const Record*> seen;
    std::function<void(Record*)> visit = [&](Record* r) {
        if (seen.contains(r))
            return;
        seen.insert(r);
        for (const auto& target : r->m_refs) {
            if (target && target->m_pk == 0 && m_insertedSet.contains(target.get()))
                visit(target.get());
        }
        order.append(r);
    };
    for (const auto& r : m_inserted)
        visit(r.get());
    return order;
}

Record* RecordContext::changedHolding(const RecordClass& cls, const QString& key) const
{
    const PendingOfClass* pending = pendingOf(cls);
    if (!pending)
        return nullptr;
    for (Record* r : pending->byKey.value(key)) {
        if (m_changedSet.contains(r) && !m_removedSet.contains(r))
            return r;
    }
    return nullptr;
}

void RecordContext::recordDied(const RecordClass& cls, qint64 pk)
{
    const auto byClass = m_registered.find(&cls);
    if (byClass == m_registered.end())
        return;
    // The entry may already stand for another object of the row (never a live one).
    if (const auto it = byClass->find(pk); it != byClass->end() && it->expired())
        byClass->erase(it);
}

qsizetype RecordContext::registeredRecords() const
{
    qsizetype n = 0;
    for (const Registered& byPk : m_registered)
        n += byPk.size();
    return n;
}

std::shared_ptr<Record> RecordContext::registered(const RecordClass& cls, qint64 pk) const
{
    const auto byClass = m_registered.constFind(&cls);
    if (byClass == m_registered.constEnd())
        return nullptr;
    const auto it = byClass->constFind(pk);
    return it == byClass->constEnd() ? nullptr : it->lock();
}

std::shared_ptr<Record> RecordContext::adopt(const RecordClass& cls, RecordStore::Row& row)
{
    return adopt(m_registered[&cls], cls, row);
}

std::shared_ptr<Record> RecordContext::adopt(Registered& byPk, const RecordClass& cls, RecordStore::Row& row)
{
    std::weak_ptr<Record>& slot = byPk[row.pk];
    if (auto existing = slot.lock())
        return existing;
    std::shared_ptr<Record> r = Record::stored(cls, std::move(row.values), row.unread);
    r->m_pk = row.pk;
    r->m_context = this;
    slot = r;
    return r;
}

std::shared_ptr<Record> RecordContext::recordWithId(const RecordClass& cls, qint64 pk)
{
    if (auto existing = registered(cls, pk))
        return existing;
    QList<RecordStore::Row> rows;
    FetchDescriptor fetch;
    fetch.where = Where::pkIn({pk});
    QString err;
    if (!m_store.selectRows(cls, fetch, 0, rows, &err)) {
        qCWarning(lcStore) << "reading" << cls.name() << pk << "failed:" << err;
        return nullptr;
    }
    if (rows.isEmpty())
        return nullptr;
    return adopt(cls, rows.first());
}

QList<std::shared_ptr<Record>> RecordContext::fetchRecords(const RecordClass& cls, const FetchDescriptor& fetch,
                                                           QString* error)
{
    RecordQuery::check(cls, fetch);
    if (PendingOfClass* pending = pendingOf(cls))
        return fetchPending(cls, *pending, fetch, error);

    QList<RecordStore::Row> rows;
    QString err;
    if (!m_store.selectRows(cls, fetch, 0, rows, &err)) {
        qCWarning(lcStore) << "fetch of" << cls.name() << "failed:" << err;
        if (error)
            *error = err;
        return {};
    }
    QList<std::shared_ptr<Record>> out;
    out.reserve(rows.size());
    Registered& byPk = m_registered[&cls];
    if (byPk.isEmpty()) // a fresh context's first fetch: the table grown once
        byPk.reserve(rows.size());
    for (RecordStore::Row& row : rows)
        out.append(adopt(byPk, cls, row));
    return out;
}

QList<std::shared_ptr<Record>> RecordContext::fetchPending(const RecordClass& cls, PendingOfClass& pending,
                                                           const FetchDescriptor& fetch, QString* error)
{
    // The records as the save will leave them, placed by the rules of
    // writeInsert: each group of inserts with one unique value is one record
    // (its last insert's values) at the row it takes over, or a new row;
    // new rows get pks in write order, after every stored one.
    struct Group
    {
        std::shared_ptr<Record> last;
        std::optional<QString> key;
        qint64 target = 0;   // the stored row taken over
        bool resolved = false;
    };
    QList<Group> groups;
    QHash<QString, qsizetype> groupOfKey;
    auto addToGroups = [&](Record* r) {
        ++m_examined;
        const auto key = uniqueKey(*r);
        if (key && groupOfKey.contains(*key)) {
            groups[groupOfKey.value(*key)].last = r->shared_from_this();
            return;
        }
        if (key)
            groupOfKey.insert(*key, groups.size());
        groups.append(Group{r->shared_from_this(), key});
    };
    // A look-up by unique value can match only the records filed under it;
    // the stored rows of the others are hidden as SQL gives them.
    const std::optional<QSet<QString>> keys = pinnedKeys(cls, fetch.where);
    QList<Record*> changed, inserts;
    if (keys) {
        fileInserts(pending);
        for (const QString& key : *keys) {
            for (Record* r : pending.byKey.value(key)) {
                ++m_examined;
                (m_insertedSet.contains(r) ? inserts : changed).append(r);
            }
        }
    } else {
        changed = pending.changed;
    }
    if (keys && inserts.size() <= 1) {
        for (Record* r : std::as_const(inserts))
            addToGroups(r);
    } else if (!pending.inserted.isEmpty()) { // several inserts: their order is the save's
        for (Record* r : writeOrder()) {
            if (&r->recordClass() == &cls)
                addToGroups(r);
        }
    }
    QSet<qint64> hidden; // stored rows this fetch does not take from SQL
    if (!keys) {
        for (const auto* list : {&pending.changed, &pending.removed}) {
            for (const Record* r : *list)
                hidden.insert(r->m_pk);
        }
    }
    const auto isHidden = [&](qint64 pk) {
        if (hidden.contains(pk))
            return true;
        const auto r = keys ? registered(cls, pk) : nullptr;
        return r && (m_changedSet.contains(r.get()) || m_removedSet.contains(r.get()));
    };
    // As the save decides: a changed record holding the value is taken over;
    // an unchanged one holds it in its row, which SQL gives or pkOfUnique finds.
    for (Group& g : groups) {
        if (Record* l = g.key ? changedHolding(cls, *g.key) : nullptr) {
            g.target = l->m_pk;
            g.resolved = true;
            hidden.insert(l->m_pk);
        }
    }

    QList<RecordStore::Row> rows;
    QString err;
    const qsizetype extra = pending.changed.size() + pending.removed.size() + groups.size();
    if (!m_store.selectRows(cls, fetch, extra, rows, &err)) {
        qCWarning(lcStore) << "fetch of" << cls.name() << "failed:" << err;
        if (error)
            *error = err;
        return {};
    }
    struct Placed
    {
        std::shared_ptr<Record> record;
        qint64 position; // the pk it has after the save; new rows after every stored one
    };
    QList<Placed> out;
    for (RecordStore::Row& row : rows) {
        if (isHidden(row.pk))
            continue;
        if (const auto key = uniqueKey(cls, row); key && groupOfKey.contains(*key)) {
            Group& g = groups[groupOfKey.value(*key)];
            if (!g.resolved) { // an unloaded row: the insert takes it over
                g.target = row.pk;
                g.resolved = true;
                continue;
            }
        }
        const qint64 pk = row.pk;
        out.append({adopt(cls, row), pk});
    }
    QSet<qint64> takenOver;
    for (const Group& g : std::as_const(groups)) {
        if (g.target > 0)
            takenOver.insert(g.target);
    }
    for (Record* r : std::as_const(changed)) {
        ++m_examined;
        if (!m_removedSet.contains(r) && !takenOver.contains(r->m_pk) && RecordQuery::matches(fetch.where, *r))
            out.append({r->shared_from_this(), r->m_pk});
    }
    qint64 next = std::numeric_limits<qint64>::max() - groups.size();
    for (Group& g : groups) {
        if (!g.resolved && g.key) {
            // Only where it matters: the row the insert takes over, if any.
            if (!RecordQuery::matches(fetch.where, *g.last))
                continue;
            const int u = cls.uniqueField();
            const auto pk = m_store.pkOfUnique(cls, g.last->value(u), &err);
            if (!pk) {
                if (error)
                    *error = err;
                return {};
            }
            // A row no record here gives up (removed, or its value changed).
            const auto holder = *pk > 0 ? registered(cls, *pk) : nullptr;
            if (*pk > 0 && (!holder || (!m_changedSet.contains(holder.get()) && !m_removedSet.contains(holder.get()))))
                g.target = *pk;
        }
        const qint64 position = g.target > 0 ? g.target : next++;
        if (RecordQuery::matches(fetch.where, *g.last))
            out.append({g.last, position});
    }
    const RecordQuery::TieBreak tie = RecordQuery::tieBreak(cls, fetch.sort);
    std::sort(out.begin(), out.end(), [&](const Placed& a, const Placed& b) {
        if (const int c = RecordQuery::compareFields(fetch.sort, *a.record, *b.record))
            return c < 0;
        return tie == RecordQuery::TieBreak::descending ? a.position > b.position : a.position < b.position;
    });
    if (fetch.limit >= 0 && out.size() > fetch.limit)
        out.resize(fetch.limit);
    QList<std::shared_ptr<Record>> records;
    records.reserve(out.size());
    for (const Placed& p : std::as_const(out))
        records.append(p.record);
    return records;
}

qint64 RecordContext::fetchCount(const RecordClass& cls, const Predicate& where, QString* error)
{
    RecordQuery::check(cls, where);
    if (pendingOf(cls)) {
        FetchDescriptor fetch;
        fetch.where = where;
        return fetchRecords(cls, fetch, error).size();
    }
    qint64 n = 0;
    QString err;
    if (!m_store.count(cls, where, n, &err) && error)
        *error = err;
    return n;
}

void RecordContext::onCommitted(const QList<StoreChange>& changes, const RecordContext* origin)
{
    for (const StoreChange& change : changes) {
        const RecordClass& cls = *change.recordClass;
        if (change.deleted.isEmpty())
            continue;
        const QSet<qint64> gone(change.deleted.begin(), change.deleted.end());
        for (qint64 pk : change.deleted) {
            if (auto r = registered(cls, pk)) {
                r->m_deleted = true;
                r->m_context = nullptr;
                m_registered[&cls].remove(pk);
                forgetChanged(r.get());
                // A later row may take the pk; this removal must not reach it.
                forgetRemoved(r.get());
            }
        }
        // References to deleted records become absent everywhere in memory.
        for (const StoreSchema::Link& link : m_store.schema().linksTo(&cls)) {
            auto clear = [&](Record& r) {
                const QVariant& v = r.m_values.at(link.field);
                const Record* target = r.target(link.field);
                const bool held = target && target->m_deleted;
                if (held || (v.isValid() && gone.contains(v.toLongLong()))) {
                    r.m_values[link.field] = QVariant();
                    r.dropTarget(link.field);
                }
            };
            for (const auto& weak : std::as_const(m_registered[link.owner])) {
                if (const auto r = weak.lock())
                    clear(*r);
            }
            for (const auto& r : std::as_const(m_inserted))
                clear(*r);
        }
    }
    if (origin != this) {
        // Values committed by another context replace this one's, except the
        // fields it has changed and not saved yet.
        for (const StoreChange& change : changes) {
            QList<qint64> reload;
            for (qint64 pk : change.updated) {
                if (registered(*change.recordClass, pk))
                    reload.append(pk);
            }
            if (reload.isEmpty())
                continue;
            QList<RecordStore::Row> rows;
            FetchDescriptor fetch;
            fetch.where = Where::pkIn(reload);
            QString err;
            if (!m_store.selectRows(*change.recordClass, fetch, 0, rows, &err)) {
                qCWarning(lcStore) << "reloading" << change.recordClass->name() << "failed:" << err;
                continue;
            }
            for (const RecordStore::Row& row : std::as_const(rows)) {
                const auto r = registered(*change.recordClass, row.pk);
                if (!r)
                    continue;
                for (int i : change.recordClass->columns()) {
                    const quint64 bit = quint64(1) << i;
                    if (r->m_changedFields & bit)
                        continue;
                    r->m_values[i] = row.values.at(i);
                    r->m_unread = (r->m_unread & ~bit) | (row.unread & bit);
                    r->dropTarget(i);
                }
                if (m_changedSet.contains(r.get()))
                    file(r.get()); // its unique value may be the one reloaded
            }
        }
    }
    for (const StoreChange& change : changes)
        Q_EMIT changed(change);
}
