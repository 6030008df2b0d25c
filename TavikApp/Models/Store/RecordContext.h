#pragma once

#include "Record.h"
#include "RecordQuery.h"
#include "RecordStore.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <chrono>
#include <functional>
#include <memory>

// A scratch pad over the store: records are inserted, changed and removed
// here and reach the store when save() commits them in one transaction.
// Fetches see the pad's unsaved inserts, changes and removals. Used on the
// thread of its store (the main thread).
class RecordContext : public QObject
{
    Q_OBJECT

public:
    explicit RecordContext(RecordStore& store, QObject* parent = nullptr);
    ~RecordContext() override;

    RecordStore& store() const { return m_store; }

    // Inserting a record also inserts the detached records it refers to. A
    // record whose unique value matches a record this context sees (stored,
    // loaded, or inserted earlier and not yet saved) takes that record's
    // place: fetches show the inserted values, and the save writes them to
    // that record's row in place (its children stay). The object already
    // standing for the row (loaded, or the earlier insert) then holds the
    // values and the new one is dropped: one object per row. A record removed
    // here, or whose unique value was changed here, no longer holds its value,
    // so an insert of that value is a new record.
    // Removing or writing a deleted record does nothing.
    void insert(const std::shared_ptr<Record>& record);
    void remove(const std::shared_ptr<Record>& record);
    bool hasChanges() const;
    // Unsaved inserts, changes or removals of records of `cls`.
    bool hasChanges(const RecordClass& cls) const { return pendingOf(cls) != nullptr; }

    // Commits every pending change in one transaction. On failure nothing is
    // stored, the changes stay pending, and the reason is returned.
    bool save(QString* error = nullptr);
    // The same save, tried again while another connection holds the store's
    // lock (each try waiting for it) until `bound` has passed: a save that
    // is the last chance for its changes (the stop's) waits out a store
    // that is only busy, and no longer than the bound.
    bool saveWaiting(std::chrono::milliseconds bound, QString* error = nullptr);

    // The unsaved changes, as the next save writes them: inserts in its
    // order (the records they refer to first), changed records that are not
    // removed with the bits of their changed fields, removals.
    struct PendingChanges
    {
        QList<std::shared_ptr<Record>> inserted;
        QList<QPair<std::shared_ptr<Record>, quint64>> changed;
        QList<std::shared_ptr<Record>> removed;
        qsizetype size() const { return inserted.size() + changed.size() + removed.size(); }
    };
    PendingChanges pendingChanges() const;

    // With changes pending, a fetch gives the records, in the order, that the
    // same fetch gives after the save. A failed read fails the fetch (empty
    // list, the reason in `error`); it never gives part of the rows.
    QList<std::shared_ptr<Record>> fetchRecords(const RecordClass& cls, const FetchDescriptor& fetch = {},
                                                QString* error = nullptr);
    qint64 fetchCount(const RecordClass& cls, const Predicate& where = Where::all(), QString* error = nullptr);
    // The object of a stored record, loaded when this context has none yet.
    std::shared_ptr<Record> recordWithId(const RecordClass& cls, qint64 pk);
    // How many unsaved records fetches have looked at in memory so far: a
    // look-up by unique value looks only at the records holding that value.
    quint64 pendingRecordsExamined() const { return m_examined; }
    // How many stored records this context holds an object for: only those
    // still alive somewhere (a handle, a live list, a pending change).
    qsizetype registeredRecords() const;

    template <typename T>
    QList<std::shared_ptr<T>> fetch(const FetchDescriptor& fetch = {}, QString* error = nullptr)
    {
        QList<std::shared_ptr<Record>> records = fetchRecords(T::description(), fetch, error);
        QList<std::shared_ptr<T>> out;
        out.reserve(records.size());
        for (auto& r : records)
            out.append(std::static_pointer_cast<T>(std::move(r)));
        return out;
    }

    template <typename T>
    std::shared_ptr<T> fetchFirst(const Predicate& where = Where::all(), const QList<SortBy>& sort = {},
                                  QString* error = nullptr)
    {
        const auto list = fetch<T>(FetchDescriptor{where, sort, 1}, error);
        return list.isEmpty() ? nullptr : list.first();
    }

    // The first record of a class meant to exist once; made by `make` and
    // committed at once when the store has none, so two callers never make two.
    // When that commit fails, `error` says why and the record stays pending here.
    template <typename T>
    std::shared_ptr<T> firstOrCreate(const std::function<std::shared_ptr<T>()>& make, QString* error = nullptr)
    {
        if (auto pending = fetchFirst<T>(Where::all(), {}, error))
            return pending;
        const qint64 pk = m_store.firstOrCreate(T::description(), [&] { return std::shared_ptr<Record>(make()); },
                                                error);
        if (pk > 0)
            return std::static_pointer_cast<T>(recordWithId(T::description(), pk));
        // The store could not write it: the caller goes on with a pending
        // record, which a later save may store.
        auto made = make();
        insert(made);
        return made;
    }

Q_SIGNALS:
    // After a commit to the store by any context, once per class it touched;
    // this context's objects are up to date when it is sent.
    void changed(const StoreChange& change);
    // A managed record's field was written.
    void fieldChanged(Record* record, int field);

private:
    friend class Record;
    struct SaveAttempt;
    // A unique value as a hash key; none when the class has no unique field or
    // the value is absent (absent values never collide).
    static std::optional<QString> uniqueKey(const RecordClass& cls, const QVariant& unique);
    static std::optional<QString> uniqueKey(const Record& r);
    static std::optional<QString> uniqueKey(const RecordClass& cls, RecordStore::Row& row);
    void recordWritten(Record* record, int field);
    // The last handle of a stored record's object went (on this context's thread).
    void recordDied(const RecordClass& cls, qint64 pk);
    using Registered = QHash<qint64, std::weak_ptr<Record>>;
    // The object of a stored row, made from `row` (its values taken) when there is none yet.
    std::shared_ptr<Record> adopt(const RecordClass& cls, RecordStore::Row& row);
    std::shared_ptr<Record> adopt(Registered& byPk, const RecordClass& cls, RecordStore::Row& row);
    std::shared_ptr<Record> registered(const RecordClass& cls, qint64 pk) const;
    void syncReferenceColumns(Record& record);
    // Pending inserts in the order a save writes them: the pending records
    // an insert refers to come before it.
    QList<Record*> writeOrder() const;
    // A changed record of `cls`, not removed, holding `key` in memory.
    Record* changedHolding(const RecordClass& cls, const QString& key) const;
    bool writeInsert(Record& r, SaveAttempt& a);
    bool writeRemoval(Record& r, SaveAttempt& a);
    void finishSave(SaveAttempt& a);
    void mergeInto(Record& added, const std::shared_ptr<Record>& survivor);
    bool collectDeletes(const RecordClass& cls, const QList<qint64>& pks, QHash<const RecordClass*, StoreChange>& out,
                        QString* error);
    // The unsaved changes of one class, and its unsaved inserts and changed
    // records by their unique value in memory.
    struct PendingOfClass
    {
        QList<Record*> inserted, changed, removed;
        QHash<QString, QList<Record*>> byKey;
        // Inserts are filed when a look-up first needs them: the first
        // `filedInserts` of `inserted` are (a bulk insert and save files none).
        qsizetype filedInserts = 0;
        bool isEmpty() const { return inserted.isEmpty() && changed.isEmpty() && removed.isEmpty(); }
    };
    const PendingOfClass* pendingOf(const RecordClass& cls) const;
    PendingOfClass* pendingOf(const RecordClass& cls);
    // Files an inserted or changed record under its unique value as it is now.
    void file(Record* record);
    void unfile(Record* record);
    void fileInserts(PendingOfClass& pending);
    void forgetChanged(Record* record);
    void forgetRemoved(Record* record);
    QList<std::shared_ptr<Record>> fetchPending(const RecordClass& cls, PendingOfClass& pending,
                                                const FetchDescriptor& fetch, QString* error);
    void onCommitted(const QList<StoreChange>& changes, const RecordContext* origin);

    RecordStore& m_store;
    QHash<const RecordClass*, Registered> m_registered;
    QList<std::shared_ptr<Record>> m_inserted;
    QList<std::shared_ptr<Record>> m_changed;
    QList<std::shared_ptr<Record>> m_removed;
    QSet<const Record*> m_insertedSet, m_changedSet, m_removedSet;
    QHash<const RecordClass*, PendingOfClass> m_pending;
    QHash<const Record*, QString> m_filedKey;
    quint64 m_examined = 0;
};
