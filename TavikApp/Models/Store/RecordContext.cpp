#include "RecordContext.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcStore)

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

bool RecordContext::collectDeletes(const RecordClass& cls, const QList<qint64>& pks,
                                   QHash<const RecordClass*, StoreChange>& out, QString* error)
{
    // SQLite applies the rules itself; this only learns which rows they reach.
    for (const StoreSchema::Link& link : m_store.schema().linksTo(&cls)) {
        const QList<qint64> children = m_store.pksWhere(*link.owner, link.field, pks, error);
        if (error && !error->isEmpty())
            return false;
        if (children.isEmpty())
            continue;
        StoreChange& change = out[link.owner];
        change.recordClass = link.owner;
        if (link.rule == DeleteRule::cascade) {
            change.deleted.append(children);
            if (!collectDeletes(*link.owner, children, out, error))
                return false;
        } else {
            change.updated.append(children);
        }
    }
    return true;
}

bool RecordContext::save(QString* error)
{
    if (!hasChanges())
        return true;
    QString err;
    QHash<const RecordClass*, StoreChange> changes;
    auto changeOf = [&](const RecordClass& cls) -> StoreChange& {
        StoreChange& c = changes[&cls];
        c.recordClass = &cls;
        return c;
    };
    QList<QPair<Record*, qint64>> assigned; // pks given in this attempt, undone on failure
    QSet<const Record*> written;
    // New records whose unique field matched a row this context has loaded:
    // the loaded object takes their values once the commit succeeds.
    QList<QPair<Record*, std::shared_ptr<Record>>> merged;

    std::function<bool(Record&)> writeNew = [&](Record& r) -> bool {
        if (written.contains(&r))
            return true;
        written.insert(&r);
        for (const auto& target : r.m_refs) {
            if (target && target->m_pk == 0 && m_insertedSet.contains(target.get()) && !writeNew(*target))
                return false;
        }
        syncReferenceColumns(r);
        const RecordClass& cls = r.recordClass();
        assigned.append({&r, r.m_pk});
        if (cls.uniqueField() >= 0) {
            const auto existing = m_store.pkOfUnique(cls, r.m_values.at(cls.uniqueField()), &err);
            if (!existing)
                return false;
            if (*existing > 0) {
                // Never a replace: that would delete the row and cascade away its children.
                r.m_pk = *existing;
                if (!m_store.updateRow(r, ~quint64(0), &err))
                    return false;
                changeOf(cls).updated.append(r.m_pk);
                if (auto loaded = registered(cls, r.m_pk))
                    merged.append({&r, std::move(loaded)});
                return true;
            }
        }
        if (!m_store.insertRow(r, &err))
            return false;
        changeOf(cls).inserted.append(r.m_pk);
        return true;
    };

    bool ok = m_store.begin(false, &err);
    for (qsizetype i = 0; ok && i < m_inserted.size(); ++i)
        ok = writeNew(*m_inserted[i]);
    for (qsizetype i = 0; ok && i < m_changed.size(); ++i) {
        Record& r = *m_changed[i];
        if (m_removedSet.contains(&r))
            continue;
        syncReferenceColumns(r);
        ok = m_store.updateRow(r, r.m_changedFields, &err);
        if (ok)
            changeOf(r.recordClass()).updated.append(r.m_pk);
    }
    for (qsizetype i = 0; ok && i < m_removed.size(); ++i) {
        Record& r = *m_removed[i];
        ok = collectDeletes(r.recordClass(), {r.m_pk}, changes, &err) && m_store.deleteRow(r.recordClass(), r.m_pk, &err);
        if (ok)
            changeOf(r.recordClass()).deleted.append(r.m_pk);
    }
    ok = ok && m_store.commit(&err);
    if (!ok) {
        m_store.rollback();
        for (auto it = assigned.crbegin(); it != assigned.crend(); ++it)
            it->first->m_pk = it->second;
        qCWarning(lcStore) << "save failed:" << err;
        if (error)
            *error = err;
        return false;
    }

    QSet<const Record*> dropped;
    for (const auto& [r, loaded] : std::as_const(merged)) {
        mergeInto(*r, loaded);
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
        const auto it = changes.constFind(cls);
        if (it == changes.constEnd())
            continue;
        StoreChange c = *it;
        for (QList<qint64>* list : {&c.inserted, &c.updated, &c.deleted}) {
            QSet<qint64> seen;
            list->removeIf([&](qint64 pk) {
                if (seen.contains(pk))
                    return true;
                seen.insert(pk);
                return false;
            });
        }
        ordered.append(c);
    }
    m_store.announce(ordered, this);
    return true;
}

void RecordContext::mergeInto(Record& added, const std::shared_ptr<Record>& loaded)
{
    // The loaded object's own unsaved fields were written after the new
    // record's, so the row holds theirs.
    for (int i : loaded->recordClass().columns()) {
        if (loaded->m_changedFields & (quint64(1) << i))
            continue;
        loaded->m_values[i] = added.m_values.at(i);
        loaded->m_refs[i] = added.m_refs[i];
    }
    added.m_context = nullptr;
    added.m_pk = 0;
    auto repoint = [&](Record& r) {
        for (auto& ref : r.m_refs) {
            if (ref.get() == &added)
                ref = loaded;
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
    if (!m_store.selectRows(cls, fetch, 0, rows, &err) || rows.isEmpty())
        return nullptr;
    return adopt(cls, pk, std::move(rows.first().values));
}

QList<std::shared_ptr<Record>> RecordContext::fetchRecords(const RecordClass& cls, const FetchDescriptor& fetch,
                                                           QString* error)
{
    // A pending insert with a stored record's unique value stands for that
    // record until the save merges them.
    const int unique = cls.uniqueField();
    QVariantList insertedKeys;
    if (unique >= 0) {
        for (const auto& r : std::as_const(m_inserted)) {
            if (&r->recordClass() == &cls)
                insertedKeys.append(r->m_values.at(unique));
        }
    }
    auto replaced = [&](const QVariantList& values) { return unique >= 0 && insertedKeys.contains(values.at(unique)); };

    QList<std::shared_ptr<Record>> pending;
    for (const auto& r : std::as_const(m_changed)) {
        if (&r->recordClass() == &cls && !m_removedSet.contains(r.get()) && !replaced(r->m_values))
            pending.append(r);
    }
    qsizetype hidden = pending.size() + insertedKeys.size();
    for (const auto& r : std::as_const(m_removed))
        hidden += &r->recordClass() == &cls;

    QList<RecordStore::Row> rows;
    QString err;
    if (!m_store.selectRows(cls, fetch, hidden, rows, &err)) {
        qCWarning(lcStore) << "fetch of" << cls.name() << "failed:" << err;
        if (error)
            *error = err;
        return {};
    }
    QList<std::shared_ptr<Record>> out;
    out.reserve(rows.size());
    for (RecordStore::Row& row : rows) {
        if (replaced(row.values))
            continue;
        auto r = adopt(cls, row.pk, std::move(row.values));
        if (!m_changedSet.contains(r.get()) && !m_removedSet.contains(r.get()))
            out.append(std::move(r));
    }
    for (const auto& r : std::as_const(m_inserted)) {
        if (&r->recordClass() == &cls)
            pending.append(r);
    }
    bool added = false;
    for (const auto& r : std::as_const(pending)) {
        if (RecordQuery::matches(fetch.where, *r)) {
            out.append(r);
            added = true;
        }
    }
    if (added) {
        std::stable_sort(out.begin(), out.end(), [&](const auto& a, const auto& b) {
            return RecordQuery::lessThan(fetch.sort, *a, *b);
        });
    }
    if (fetch.limit >= 0 && out.size() > fetch.limit)
        out.resize(fetch.limit);
    return out;
}

qint64 RecordContext::fetchCount(const RecordClass& cls, const Predicate& where, QString* error)
{
    bool pending = std::any_of(m_inserted.begin(), m_inserted.end(), [&](const auto& r) { return &r->recordClass() == &cls; })
        || std::any_of(m_changed.begin(), m_changed.end(), [&](const auto& r) { return &r->recordClass() == &cls; })
        || std::any_of(m_removed.begin(), m_removed.end(), [&](const auto& r) { return &r->recordClass() == &cls; });
    if (pending) {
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
            if (!m_store.selectRows(*change.recordClass, fetch, 0, rows, &err))
                continue;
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
