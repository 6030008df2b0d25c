#pragma once

#include "RecordClass.h"

#include <QList>

// The classes of one store, in registration order, and its version
// (PRAGMA user_version). Raise the version whenever a class gains, loses or
// reorders a field or a class is added; opening an older file migrates it.
class StoreSchema
{
public:
    // A to-one field of `owner` pointing at some class, with the rule that
    // applies to `owner` records when the target is deleted.
    struct Link
    {
        const RecordClass* owner;
        int field;
        DeleteRule rule;
    };

    StoreSchema(int version, QList<const RecordClass*> classes);

    int version() const { return m_version; }
    const QList<const RecordClass*>& classes() const { return m_classes; }
    const RecordClass* classNamed(QStringView name) const;
    // The to-one fields of every class that point at `target`.
    const QList<Link>& linksTo(const RecordClass* target) const;
    // The rule of a to-one field: the one its inverse to-many declares, else nullify.
    DeleteRule ruleOf(const RecordClass& owner, int field) const;

private:
    int m_version;
    QList<const RecordClass*> m_classes;
    QHash<const RecordClass*, QList<Link>> m_links;
};
