#pragma once

#include "RecordClass.h"

#include <QDateTime>
#include <QUuid>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

class RecordContext;

// Typed views of a field's in-memory value (absent = invalid QVariant).
template <typename T>
struct FieldValue
{
    static T from(const QVariant& v) { return v.value<T>(); }
    static QVariant to(const T& v) { return QVariant::fromValue(v); }
};
template <>
struct FieldValue<QDateTime>
{
    static QDateTime from(const QVariant& v) { return v.toDateTime(); }
    static QVariant to(const QDateTime& v) { return v.isValid() ? QVariant(v.toUTC()) : QVariant(); }
};
template <typename T>
struct FieldValue<std::optional<T>>
{
    static std::optional<T> from(const QVariant& v)
    {
        if (!v.isValid())
            return std::nullopt;
        return FieldValue<T>::from(v);
    }
    static QVariant to(const std::optional<T>& v) { return v ? FieldValue<T>::to(*v) : QVariant(); }
};

// One record of a record class: its row of field values (the "backing
// data"), its persistent id once stored, and the context that manages it.
// Records are shared objects: a context hands out one object per stored row,
// so two handles are equal exactly when they stand for the same record.
class Record : public std::enable_shared_from_this<Record>
{
public:
    virtual ~Record();
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;

    const RecordClass& recordClass() const { return *m_class; }
    // The store's identity of the record; 0 until it is first saved.
    qint64 persistentId() const { return m_pk; }
    RecordContext* context() const { return m_context; }
    bool isDeleted() const { return m_deleted; }

    // Generic access by field index (bindings, predicates). Writing a managed
    // record notifies its context's observers and marks it changed.
    const QVariant& value(int field) const
    {
        if (m_unread & (quint64(1) << field))
            readColumn(field);
        return m_values.at(field);
    }
    void setValue(int field, const QVariant& value);
    std::shared_ptr<Record> reference(int field) const;
    void setReference(int field, const std::shared_ptr<Record>& target);
    // The target object already held for a to-one field, without loading it.
    const Record* heldReference(int field) const { return target(field); }

protected:
    // A detached record holding the class's declared defaults.
    explicit Record(const RecordClass& recordClass);

    template <typename T>
    T get(int field) const
    {
        return FieldValue<T>::from(value(field));
    }
    template <typename T>
    void set(int field, const T& value) { setValue(field, FieldValue<T>::to(value)); }
    template <typename T>
    std::shared_ptr<T> ref(int field) const { return std::static_pointer_cast<T>(reference(field)); }
    // The records of a to-many field, as the context sees them now.
    template <typename T>
    QList<std::shared_ptr<T>> related(int field) const
    {
        QList<std::shared_ptr<T>> out;
        for (const auto& r : relatedRecords(field))
            out.append(std::static_pointer_cast<T>(r));
        return out;
    }

private:
    friend class RecordContext;
    friend class RecordStore;
    // A record of `recordClass` holding a stored row's values, made without
    // the declared defaults that would be replaced at once.
    // `unread` as m_unread.
    static std::shared_ptr<Record> stored(const RecordClass& recordClass, QVariantList values, quint64 unread);
    void readColumn(int field) const;
    QList<std::shared_ptr<Record>> relatedRecords(int field) const;
    // The object held for a to-one field, if any; the slots are made with
    // the first one held, so a fetched record pays nothing for them.
    Record* target(int field) const { return size_t(field) < m_refs.size() ? m_refs[size_t(field)].get() : nullptr; }
    std::shared_ptr<Record>& targetSlot(int field) const;
    void dropTarget(int field) const
    {
        if (size_t(field) < m_refs.size())
            m_refs[size_t(field)].reset();
    }

    const RecordClass* m_class;
    mutable QVariantList m_values;
    // Fields of a stored row still holding their column's text (dates and
    // UUIDs), one bit per field, read into their value when first asked
    // for: a fetch of many rows pays only for the fields its caller reads.
    // So a record is read, as it is written, on its context's thread.
    mutable quint64 m_unread = 0;
    mutable std::vector<std::shared_ptr<Record>> m_refs; // resolved to-one targets, by field; empty when none
    qint64 m_pk = 0;
    quint64 m_changedFields = 0; // unsaved writes of a stored record, one bit per field
    RecordContext* m_context = nullptr;
    bool m_deleted = false;
};

// Getter and setter of one stored field, named as the field.
#define TAVIK_FIELD(Type, getter, setter, index)             \
    Type getter() const { return get<Type>(index); }         \
    void setter(const Type& value) { set<Type>(index, value); }
