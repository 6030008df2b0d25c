#include "RecordContext.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcStore)

namespace {

// A unique value as the store compares it, as a hash key; none when the
// class has no unique field or the value is absent (absent values never
// collide). Values of one field have one kind, so the forms never meet.
std::optional<QString> keyOfValue(FieldKind kind, const QVariant& v)
{
    if (!v.isValid())
        return std::nullopt;
    switch (kind) {
    case FieldKind::uuid: {
        const QByteArray bytes = v.toUuid().toRfc4122();
        return QString::fromLatin1(bytes.toHex());
    }
    case FieldKind::text:
        return v.toString();
    default:
        return SqlValue::toSql(kind, v).toString();
    }
}

std::optional<QString> keyOfValues(const RecordClass& cls, const QVariantList& values)
{
    const int u = cls.uniqueField();
    return u < 0 ? std::nullopt : keyOfValue(cls.field(u).kind, values.at(u));
}

std::optional<QString> keyOf(const Record& r)
{
    const int u = r.recordClass().uniqueField();
    return u < 0 ? std::nullopt : keyOfValue(r.recordClass().field(u).kind, r.value(u));
}

quint64 allColumns(const RecordClass& cls)
{
    quint64 bits = 0;
    for (int i : cls.columns())
        bits |= quint64(1) << i;
    return bits;
}

} // namespace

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
        record->m_context = nullptr;
        return;
    }
    if (record->m_pk > 0 && !m_removedSet.contains(record.get())) {
        m_removed.append(record);
        m_removedSet.insert(record.get());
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
    if (record->m_pk > 0 && !m_insertedSet.contains(record)) {
        record->m_changedFields |= quint64(1) << field;
        if (!m_changedSet.contains(record)) {
            m_changed.append(record->shared_from_this());
            m_changedSet.insert(record);
        }
    }
    Q_EMIT fieldChanged(record, field);
}

void RecordContext::syncReferenceColumns(Record& record)
{
    const RecordClass& cls = record.recordClass();
    for (int i : cls.columns()) {
        if (cls.field(i).kind == FieldKind::toOne && record.m_refs[i])
            record.m_values[i] = record.m_refs[i]->m_pk > 0 ? QVariant(record.m_refs[i]->m_pk) : QVariant();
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

QHash<QString, Record*> RecordContext::loadedByKey(const RecordClass& cls) const
{
    QHash<QString, Record*> out;
    const auto byClass = m_registered.constFind(&cls);
    if (cls.uniqueField() < 0 || byClass == m_registered.constEnd())
        return out;
    for (const auto& weak : *byClass) {
        const auto r = weak.lock();
        if (!r || m_removedSet.contains(r.get()))
            continue;
        if (const auto key = keyOf(*r))
            out.insert(*key, r.get());
    }
    return out;
}

bool RecordContext::collectDeletes(const RecordClass& cls, const QList<qint64>& pks,
                                   QHash<const RecordClass*, StoreChange>& out, QString* error)
{
    // SQLite applies the rules itself; this only learns which rows they reach.
    for (const StoreSchema::Link& link : m_store.schema().linksTo(&cls)) {
        const auto children = m_store.pksWhere(*link.owner, link.field, pks, error);
        if (!children)
            return false;
        if (children->isEmpty())
            continue;
        StoreChange& change = out[link.owner];
        change.recordClass = link.owner;
        if (link.rule == DeleteRule::cascade) {
            change.deleted.append(*children);
            if (!collectDeletes(*link.owner, *children, out, error))
                return false;
        } else {
            change.updated.append(*children);
        }
    }
    return true;
}

// What one save attempt did so far; undone in memory when it fails.
struct RecordContext::SaveAttempt
{
    QString error;
    QHash<const RecordClass*, StoreChange> changes;
    QList<QPair<Record*, qint64>> assigned; // pks given in this attempt
    // Inserts whose row is another object's: that object takes their values.
    QList<QPair<Record*, std::shared_ptr<Record>>> merged;
    // Per class, the object standing for each unique value written so far.
    QHash<const RecordClass*, QHash<QString, std::shared_ptr<Record>>> claimed;
    QHash<const RecordClass*, QHash<QString, Record*>> loaded;
    QSet<const Record*> writtenEarly; // changed or removed records done before their turn
    QSet<const Record*> superseded;  // loaded records whose own changes an insert replaces

    StoreChange& changeOf(const RecordClass& cls)
    {
        StoreChange& c = changes[&cls];
        c.recordClass = &cls;
        return c;
    }
};

bool RecordContext::writeRemoval(Record& r, SaveAttempt& a)
{
    if (!collectDeletes(r.recordClass(), {r.m_pk}, a.changes, &a.error)
        || !m_store.deleteRow(r.recordClass(), r.m_pk, &a.error))
        return false;
    a.changeOf(r.recordClass()).deleted.append(r.m_pk);
    return true;
}

bool RecordContext::writeInsert(Record& r, SaveAttempt& a)
{
    syncReferenceColumns(r);
    const RecordClass& cls = r.recordClass();
    const std::optional<QString> key = keyOf(r);
    a.assigned.append({&r, r.m_pk});
    auto insertNew = [&] {
        if (!m_store.insertRow(r, &a.error))
            return false;
        a.changeOf(cls).inserted.append(r.m_pk);
        return true;
    };
    if (!key)
        return insertNew();
    // Never a replace: that would delete the row and cascade away its children.
    auto takeOver = [&](const std::shared_ptr<Record>& survivor) {
        if (!m_store.updateRow(r, survivor->m_pk, allColumns(cls), &a.error))
            return false;
        r.m_pk = survivor->m_pk;
        a.merged.append({&r, survivor});
        a.changeOf(cls).updated.append(r.m_pk);
        return true;
    };
    auto& claimed = a.claimed[&cls];
    if (const auto it = claimed.constFind(*key); it != claimed.constEnd())
        return takeOver(*it);
    if (!a.loaded.contains(&cls))
        a.loaded.insert(&cls, loadedByKey(cls));
    if (Record* loaded = a.loaded[&cls].value(*key)) {
        const auto survivor = loaded->shared_from_this();
        a.superseded.insert(loaded);
        claimed.insert(*key, survivor);
        return takeOver(survivor);
    }
    switch (m_store.insertUnlessKeyTaken(r, &a.error)) {
    case RecordStore::InsertResult::failed:
        return false;
    case RecordStore::InsertResult::inserted:
        a.changeOf(cls).inserted.append(r.m_pk);
        claimed.insert(*key, r.shared_from_this());
        return true;
    case RecordStore::InsertResult::keyTaken:
        break;
    }
    const auto pk = m_store.pkOfUnique(cls, r.value(cls.uniqueField()), &a.error);
    if (!pk)
        return false;
    const auto holder = registered(cls, *pk);
    if (!holder) {
        // A stored row this context has not loaded: the insert becomes its object.
        if (!m_store.updateRow(r, *pk, allColumns(cls), &a.error))
            return false;
        r.m_pk = *pk;
        a.changeOf(cls).updated.append(r.m_pk);
        claimed.insert(*key, r.shared_from_this());
        return true;
    }
    // The row is loaded here but gives up the value in this save (removed, or
    // its value changed): that change goes first, then the insert is new.
    if (m_removedSet.contains(holder.get())) {
        if (!writeRemoval(*holder, a))
            return false;
    } else if (m_changedSet.contains(holder.get())) {
        syncReferenceColumns(*holder);
        if (!m_store.updateRow(*holder, holder->m_pk, holder->m_changedFields, &a.error))
            return false;
        a.changeOf(cls).updated.append(holder->m_pk);
    } else {
        // Changed by another process since it was loaded: it stays the object.
        claimed.insert(*key, holder);
        return takeOver(holder);
    }
    a.writtenEarly.insert(holder.get());
    if (!insertNew())
        return false;
    claimed.insert(*key, r.shared_from_this());
    return true;
}

bool RecordContext::save(QString* error)
{
    if (!hasChanges())
        return true;
    SaveAttempt a;
    bool ok = m_store.begin(&a.error);
    for (Record* r : writeOrder()) {
        if (!ok)
            break;
        ok = writeInsert(*r, a);
    }
    for (qsizetype i = 0; ok && i < m_changed.size(); ++i) {
        Record& r = *m_changed[i];
        if (m_removedSet.contains(&r) || a.writtenEarly.contains(&r) || a.superseded.contains(&r))
            continue;
        syncReferenceColumns(r);
        ok = m_store.updateRow(r, r.m_pk, r.m_changedFields, &a.error);
        if (ok)
            a.changeOf(r.recordClass()).updated.append(r.m_pk);
    }
    for (qsizetype i = 0; ok && i < m_removed.size(); ++i) {
        if (!a.writtenEarly.contains(m_removed[i].get()))
            ok = writeRemoval(*m_removed[i], a);
    }
    ok = ok && m_store.commit(&a.error);
    if (!ok) {
        m_store.rollback();
        for (auto it = a.assigned.crbegin(); it != a.assigned.crend(); ++it)
            it->first->m_pk = it->second;
        for (const auto& list : {m_inserted, m_changed}) {
            for (const auto& r : list)
                syncReferenceColumns(*r);
        }
        qCWarning(lcStore) << "save failed:" << a.error;
        if (error)
            *error = a.error;
        return false;
    }
    finishSave(a);
    return true;
}

void RecordContext::finishSave(SaveAttempt& a)
{
    QSet<const Record*> dropped;
    for (const auto& [r, survivor] : std::as_const(a.merged)) {
        mergeInto(*r, survivor);
        dropped.insert(r);
    }
    for (const auto& r : std::as_const(m_inserted)) {
        if (!dropped.contains(r.get()))
            m_registered[&r->recordClass()].insert(r->m_pk, r);
    }
    for (const auto& r : std::as_const(m_changed))
        r->m_changedFields = 0;
    for (const auto& r : std::as_const(m_removed)) {
        r->m_deleted = true;
        r->m_context = nullptr;
        m_registered[&r->recordClass()].remove(r->m_pk);
    }
    m_inserted.clear();
    m_changed.clear();
    m_removed.clear();
    m_insertedSet.clear();
    m_changedSet.clear();
    m_removedSet.clear();

    QList<StoreChange> ordered;
    for (const RecordClass* cls : m_store.schema().classes()) {
        const auto it = a.changes.constFind(cls);
        if (it == a.changes.constEnd())
            continue;
        StoreChange c = *it;
        const QSet<qint64> inserted(c.inserted.begin(), c.inserted.end());
        for (QList<qint64>* list : {&c.inserted, &c.updated, &c.deleted}) {
            QSet<qint64> seen;
            list->removeIf([&](qint64 pk) {
                if (seen.contains(pk) || (list != &c.inserted && inserted.contains(pk)))
                    return true;
                seen.insert(pk);
                return false;
            });
        }
        ordered.append(c);
    }
    m_store.announce(ordered, this);
}

void RecordContext::mergeInto(Record& added, const std::shared_ptr<Record>& survivor)
{
    // The insert came last: the row holds its values, so the object does.
    for (int i : survivor->recordClass().columns()) {
        survivor->m_values[i] = added.m_values.at(i);
        survivor->m_refs[i] = added.m_refs[i];
    }
    survivor->m_changedFields = 0;
    added.m_context = nullptr;
    added.m_pk = 0;
    auto repoint = [&](Record& r) {
        for (auto& ref : r.m_refs) {
            if (ref.get() == &added)
                ref = survivor;
        }
    };
    for (const auto& r : std::as_const(m_inserted))
        repoint(*r);
    for (const auto& byPk : std::as_const(m_registered)) {
        for (const auto& weak : byPk) {
            if (const auto r = weak.lock())
                repoint(*r);
        }
    }
}

std::shared_ptr<Record> RecordContext::registered(const RecordClass& cls, qint64 pk) const
{
    const auto byClass = m_registered.constFind(&cls);
    if (byClass == m_registered.constEnd())
        return nullptr;
    const auto it = byClass->constFind(pk);
    return it == byClass->constEnd() ? nullptr : it->lock();
}

std::shared_ptr<Record> RecordContext::adopt(const RecordClass& cls, qint64 pk, QVariantList values)
{
    if (auto existing = registered(cls, pk))
        return existing;
    std::shared_ptr<Record> r = cls.makeStored();
    r->m_values = std::move(values);
    r->m_pk = pk;
    r->m_context = this;
    m_registered[&cls].insert(pk, r);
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
    return adopt(cls, pk, std::move(rows.first().values));
}

QList<std::shared_ptr<Record>> RecordContext::fetchRecords(const RecordClass& cls, const FetchDescriptor& fetch,
                                                           QString* error)
{
    auto ofClass = [&](const auto& r) { return &r->recordClass() == &cls; };
    if (std::any_of(m_inserted.begin(), m_inserted.end(), ofClass)
        || std::any_of(m_changed.begin(), m_changed.end(), ofClass)
        || std::any_of(m_removed.begin(), m_removed.end(), ofClass))
        return fetchPending(cls, fetch, error);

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
    for (RecordStore::Row& row : rows)
        out.append(adopt(cls, row.pk, std::move(row.values)));
    return out;
}

QList<std::shared_ptr<Record>> RecordContext::fetchPending(const RecordClass& cls, const FetchDescriptor& fetch,
                                                           QString* error)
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
    for (Record* r : writeOrder()) {
        if (&r->recordClass() != &cls)
            continue;
        const auto key = keyOf(*r);
        if (key && groupOfKey.contains(*key)) {
            groups[groupOfKey.value(*key)].last = r->shared_from_this();
            continue;
        }
        if (key)
            groupOfKey.insert(*key, groups.size());
        groups.append(Group{r->shared_from_this(), key});
    }
    QSet<qint64> hidden; // stored rows this fetch does not take from SQL
    for (const auto& list : {m_changed, m_removed}) {
        for (const auto& r : list) {
            if (&r->recordClass() == &cls)
                hidden.insert(r->m_pk);
        }
    }
    if (!groupOfKey.isEmpty()) {
        const QHash<QString, Record*> loaded = loadedByKey(cls);
        for (Group& g : groups) {
            if (Record* l = g.key ? loaded.value(*g.key) : nullptr) {
                g.target = l->m_pk;
                g.resolved = true;
                hidden.insert(l->m_pk);
            }
        }
    }

    QList<RecordStore::Row> rows;
    QString err;
    if (!m_store.selectRows(cls, fetch, hidden.size() + groups.size(), rows, &err)) {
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
        if (hidden.contains(row.pk))
            continue;
        if (const auto key = keyOfValues(cls, row.values); key && groupOfKey.contains(*key)) {
            Group& g = groups[groupOfKey.value(*key)];
            if (!g.resolved) { // an unloaded row: the insert takes it over
                g.target = row.pk;
                g.resolved = true;
                continue;
            }
        }
        const qint64 pk = row.pk;
        out.append({adopt(cls, pk, std::move(row.values)), pk});
    }
    for (const auto& r : std::as_const(m_changed)) {
        if (&r->recordClass() == &cls && !m_removedSet.contains(r.get())
            && !std::any_of(groups.cbegin(), groups.cend(), [&](const Group& g) { return g.target == r->m_pk; })
            && RecordQuery::matches(fetch.where, *r))
            out.append({r, r->m_pk});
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
            if (*pk > 0 && !registered(cls, *pk))
                g.target = *pk;
        }
        const qint64 position = g.target > 0 ? g.target : next++;
        if (RecordQuery::matches(fetch.where, *g.last))
            out.append({g.last, position});
    }
    std::sort(out.begin(), out.end(), [&](const Placed& a, const Placed& b) {
        if (const int c = RecordQuery::compareFields(fetch.sort, *a.record, *b.record))
            return c < 0;
        return a.position < b.position;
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
    auto ofClass = [&](const auto& r) { return &r->recordClass() == &cls; };
    if (std::any_of(m_inserted.begin(), m_inserted.end(), ofClass)
        || std::any_of(m_changed.begin(), m_changed.end(), ofClass)
        || std::any_of(m_removed.begin(), m_removed.end(), ofClass)) {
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
                if (m_changedSet.remove(r.get()))
                    m_changed.removeOne(r);
                // A later row may take the pk; this removal must not reach it.
                if (m_removedSet.remove(r.get()))
                    m_removed.removeOne(r);
            }
        }
        // References to deleted records become absent everywhere in memory.
        for (const StoreSchema::Link& link : m_store.schema().linksTo(&cls)) {
            auto clear = [&](Record& r) {
                const QVariant& v = r.m_values.at(link.field);
                const bool held = r.m_refs[link.field] && r.m_refs[link.field]->m_deleted;
                if (held || (v.isValid() && gone.contains(v.toLongLong()))) {
                    r.m_values[link.field] = QVariant();
                    r.m_refs[link.field].reset();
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
                    if (r->m_changedFields & (quint64(1) << i))
                        continue;
                    r->m_values[i] = row.values.at(i);
                    r->m_refs[i].reset();
                }
            }
        }
    }
    for (const StoreChange& change : changes)
        Q_EMIT changed(change);
}
