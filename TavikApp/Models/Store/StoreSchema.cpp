#include "StoreSchema.h"

StoreSchema::StoreSchema(int version, QList<const RecordClass*> classes)
    : m_version(version)
    , m_classes(std::move(classes))
{
    for (const RecordClass* owner : std::as_const(m_classes)) {
        for (int i = 0; i < owner->fields().size(); ++i) {
            const FieldSpec& f = owner->field(i);
            if (f.kind != FieldKind::toOne)
                continue;
            const RecordClass* target = classNamed(f.target);
            Q_ASSERT_X(target, "StoreSchema", qPrintable(f.target));
            if (target)
                m_links[target].append(Link{owner, i, ruleOf(*owner, i)});
        }
    }
}

const RecordClass* StoreSchema::classNamed(QStringView name) const
{
    for (const RecordClass* c : m_classes) {
        if (c->name() == name)
            return c;
    }
    return nullptr;
}

const QList<StoreSchema::Link>& StoreSchema::linksTo(const RecordClass* target) const
{
    static const QList<Link> none;
    const auto it = m_links.constFind(target);
    return it == m_links.constEnd() ? none : *it;
}

DeleteRule StoreSchema::ruleOf(const RecordClass& owner, int field) const
{
    const FieldSpec& f = owner.field(field);
    if (const RecordClass* target = classNamed(f.target)) {
        for (const FieldSpec& other : target->fields()) {
            if (other.kind == FieldKind::toMany && other.target == owner.name() && other.inverse == f.name)
                return other.rule;
        }
    }
    return f.rule;
}
