#include "RecordContext.h"

#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <QThread>

// The save of a context: what it writes, in which order, and how the objects
// follow once it is committed.

Q_DECLARE_LOGGING_CATEGORY(lcStore)

namespace {

quint64 allColumns(const RecordClass& cls)
{
    quint64 bits = 0;
    for (int i : cls.columns())
        bits |= quint64(1) << i;
    return bits;
}

} // namespace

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
    const std::optional<QString> key = uniqueKey(r);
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
    // A changed record holding the value in memory (its row may hold
    // another); a record holding it unchanged holds it in its row too, and
    // the insert below finds that.
    if (Record* loaded = changedHolding(cls, *key)) {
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
        // Loaded and unchanged: it stays the object.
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

bool RecordContext::saveWaiting(std::chrono::milliseconds bound, QString* error)
{
    const QDeadlineTimer deadline(bound);
    for (;;) {
        // Each try waits for the lock only as long as the bound leaves.
        m_store.setBusyTimeout(std::chrono::milliseconds(deadline.remainingTime()));
        const bool saved = save(error);
        m_store.resetBusyTimeout();
        if (saved || !m_store.lastFailureWasBusy() || deadline.hasExpired())
            return saved;
        // Refused without waiting (another connection's newer snapshot): soon again.
        QThread::msleep(10);
    }
}

RecordContext::PendingChanges RecordContext::pendingChanges() const
{
    PendingChanges out;
    for (Record* r : writeOrder())
        out.inserted.append(r->shared_from_this());
    for (const auto& r : m_changed) {
        if (!m_removedSet.contains(r.get()))
            out.changed.append({r, r->m_changedFields});
    }
    out.removed = m_removed;
    return out;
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
    m_pending.clear();
    m_filedKey.clear();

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
        survivor->m_values[i] = added.value(i);
        survivor->m_unread &= ~(quint64(1) << i);
        if (added.target(i))
            survivor->targetSlot(i) = added.m_refs[size_t(i)];
        else
            survivor->dropTarget(i);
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
