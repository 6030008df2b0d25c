#include "Record.h"

#include "RecordContext.h"

#include <utility>

namespace {
// The row a stored record is being made for (see `stored`), taken by the
// constructor in place of the declared defaults.
thread_local QVariantList* t_storedValues = nullptr;
thread_local quint64 t_storedUnread = 0;
} // namespace

std::shared_ptr<Record> Record::stored(const RecordClass& recordClass, QVariantList values, quint64 unread)
{
    t_storedValues = &values;
    t_storedUnread = unread;
    std::shared_ptr<Record> r = recordClass.makeStored();
    t_storedValues = nullptr;
    return r;
}

Record::Record(const RecordClass& recordClass) : m_class(&recordClass)
{
    if (QVariantList* values = std::exchange(t_storedValues, nullptr)) {
        m_values = std::move(*values);
        m_unread = t_storedUnread;
        return;
    }
    m_values.reserve(recordClass.fields().size());
    for (const FieldSpec& f : recordClass.fields())
        m_values.append(f.defaultValue);
}

Record::~Record()
{
    // The context files a stored record's object by its pk for as long as
    // the object lives; an entry left behind would keep this allocation.
    if (m_context && m_pk > 0)
        m_context->recordDied(*m_class, m_pk);
}

void Record::readColumn(int field) const
{
    m_unread &= ~(quint64(1) << field);
    SqlValue::fromSql(m_class->field(field).kind, m_values[field]);
}

void Record::setValue(int field, const QVariant& value)
{
    if (m_deleted)
        return;
    m_unread &= ~(quint64(1) << field);
    m_values[field] = SqlValue::entering(value);
    if (m_context)
        m_context->recordWritten(this, field);
}

std::shared_ptr<Record>& Record::targetSlot(int field) const
{
    if (m_refs.empty())
        m_refs.resize(size_t(m_class->fields().size()));
    return m_refs[size_t(field)];
}

std::shared_ptr<Record> Record::reference(int field) const
{
    if (target(field))
        return m_refs[size_t(field)];
    if (!m_context)
        return nullptr;
    const QVariant& pk = m_values.at(field);
    if (!pk.isValid())
        return nullptr;
    const RecordClass* cls = m_context->store().schema().classNamed(m_class->field(field).target);
    if (!cls)
        return nullptr;
    std::shared_ptr<Record> found = m_context->recordWithId(*cls, pk.toLongLong());
    if (found)
        targetSlot(field) = found;
    return found;
}

void Record::setReference(int field, const std::shared_ptr<Record>& target)
{
    if (m_deleted)
        return;
    if (target)
        targetSlot(field) = target;
    else
        dropTarget(field);
    m_values[field] = target && target->m_pk > 0 ? QVariant(target->m_pk) : QVariant();
    // Linking a managed and a detached record brings the detached one into the context.
    if (m_context && target && !target->m_context)
        m_context->insert(target);
    else if (!m_context && target && target->m_context)
        target->m_context->insert(shared_from_this());
    if (m_context)
        m_context->recordWritten(this, field);
}

QList<std::shared_ptr<Record>> Record::relatedRecords(int field) const
{
    const FieldSpec& f = m_class->field(field);
    if (!m_context)
        return {};
    const RecordClass* target = m_context->store().schema().classNamed(f.target);
    if (!target)
        return {};
    FetchDescriptor fetch;
    fetch.where = Where::refersTo(f.inverse, this);
    return m_context->fetchRecords(*target, fetch);
}
