#include "PendingChangesFile.h"

#include "TavikApp/Utils/AtomicFile.h"
#include "TavikAppCore/Support/Json.h"

#include <QFile>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace PendingChangesFile {

namespace {

constexpr qint64 kFormat = 1;

// A field's value as its column holds it: text, an integer or a real.
QJsonValue columnJson(FieldKind kind, const QVariant& value)
{
    if (!value.isValid())
        return QJsonValue::Null;
    const QVariant column = SqlValue::toSql(kind, value);
    switch (column.typeId()) {
    case QMetaType::QString: return column.toString();
    case QMetaType::Double: return column.toDouble();
    default: return QJsonValue(qint64(column.toLongLong()));
    }
}

// The field's value from its column form; false when the JSON kind is not the column's.
bool fromColumnJson(FieldKind kind, const Json::Value& json, QVariant& out)
{
    out = QVariant();
    switch (json.type()) {
    case QJsonValue::Null: return true;
    case QJsonValue::String:
        if (kind != FieldKind::text && kind != FieldKind::date && kind != FieldKind::uuid)
            return false;
        out = json.toString();
        break;
    case QJsonValue::Double:
        if (kind == FieldKind::real) {
            out = json.toDouble();
        } else if (const auto n = json.toInt64(); n && (kind == FieldKind::int64 || kind == FieldKind::boolean)) {
            out = QVariant::fromValue<qint64>(*n);
        } else {
            return false;
        }
        break;
    default: return false;
    }
    SqlValue::convertFromSql(kind, out);
    return true;
}

// ---- Writing

class Writer
{
public:
    explicit Writer(const RecordContext::PendingChanges& pending)
    {
        for (qsizetype i = 0; i < pending.inserted.size(); ++i)
            m_fresh.insert(pending.inserted[i].get(), i);
    }

    QJsonObject identity(const Record& r) const
    {
        QJsonObject id;
        if (const auto it = m_fresh.constFind(&r); it != m_fresh.constEnd())
            id.insert(u"new"_s, qint64(*it));
        else if (r.persistentId() > 0)
            id.insert(u"pk"_s, r.persistentId());
        const RecordClass& cls = r.recordClass();
        if (const int u = cls.uniqueField(); u >= 0 && r.value(u).isValid())
            id.insert(u"key"_s, columnJson(cls.field(u).kind, r.value(u)));
        return id;
    }

    // The target of a to-one field as the save would write it: absent when
    // it has no row and is not inserted with the others.
    QJsonValue target(const Record& r, int field) const
    {
        if (const Record* held = r.heldReference(field)) {
            if (held->isDeleted() || (held->persistentId() == 0 && !m_fresh.contains(held)))
                return QJsonValue::Null;
            return identity(*held);
        }
        const QVariant pk = r.value(field);
        if (!pk.isValid())
            return QJsonValue::Null;
        // Its unique value when it can be read; its row's id in any case.
        if (const auto loaded = r.reference(field))
            return identity(*loaded);
        return QJsonObject{{u"pk"_s, pk.toLongLong()}};
    }

    QJsonObject values(const Record& r) const
    {
        QJsonObject out;
        const RecordClass& cls = r.recordClass();
        for (int i : cls.columns()) {
            const FieldSpec& f = cls.field(i);
            out.insert(f.name, f.kind == FieldKind::toOne ? target(r, i) : columnJson(f.kind, r.value(i)));
        }
        return out;
    }

private:
    QHash<const Record*, qsizetype> m_fresh; // inserted records by their place in the file
};

// ---- Reading

struct Identity
{
    std::optional<qsizetype> fresh;
    qint64 pk = 0;
    QVariant key;
};

struct Entry
{
    const RecordClass* cls = nullptr;
    Identity id;
    // Per field: written by the file (the others keep their defaults), the
    // value, and for a to-one field its target (none: absent).
    quint64 present = 0;
    QVariantList values;
    QHash<int, std::optional<Identity>> targets;
    quint64 changedFields = 0;
    // Found or made while applying.
    std::shared_ptr<Record> record;
    bool made = false;
};

class Reader
{
public:
    Reader(const StoreSchema& schema, QString* error) : m_schema(schema), m_error(error) {}

    bool fail(const QString& what)
    {
        if (m_error)
            *m_error = what;
        return false;
    }

    bool identity(const RecordClass& cls, const QJsonObject& object, Identity& out)
    {
        QString why;
        Json::Reader r(object, &why, u"identity"_s);
        if (const auto fresh = r.optInt64("new"_L1))
            out.fresh = qsizetype(*fresh);
        out.pk = r.optInt64("pk"_L1).value_or(0);
        if (!r.ok())
            return fail(why);
        const Json::Object json(object);
        const auto key = json.find("key"_L1);
        if (const int u = cls.uniqueField(); u >= 0 && key && !fromColumnJson(cls.field(u).kind, *key, out.key))
            return fail(u"%1: the unique value is not of its kind"_s.arg(cls.name()));
        return true;
    }

    bool entry(const Json::Value& item, bool withValues, bool changed, Entry& out)
    {
        if (item.type() != QJsonValue::Object)
            return fail(u"an entry is not an object"_s);
        const QJsonObject object = item.toObject();
        QString why;
        Json::Reader r(object, &why, u"entry"_s);
        const QString name = r.string("class"_L1);
        const QJsonObject id = r.object("id"_L1);
        const std::optional<QJsonObject> values = withValues ? std::optional(r.object("values"_L1)) : std::nullopt;
        const std::optional<QStringList> fields = changed ? std::optional(r.stringList("fields"_L1)) : std::nullopt;
        if (!r.ok())
            return fail(why);
        out.cls = m_schema.classNamed(name);
        if (!out.cls)
            return fail(u"no record class %1"_s.arg(name));
        const RecordClass& cls = *out.cls;
        if (!identity(cls, id, out.id))
            return false;
        out.values = QVariantList(cls.fields().size());
        if (values) {
            const Json::Object json(*values);
            for (int i : cls.columns()) {
                const FieldSpec& f = cls.field(i);
                const QByteArray key = f.name.toLatin1();
                const auto value = json.find(QLatin1StringView(key));
                if (!value)
                    continue; // a field the writer did not know
                out.present |= quint64(1) << i;
                if (f.kind != FieldKind::toOne) {
                    if (!fromColumnJson(f.kind, *value, out.values[i]))
                        return fail(u"%1.%2 is not of its kind"_s.arg(cls.name(), f.name));
                    continue;
                }
                const RecordClass* target = m_schema.classNamed(f.target);
                if (value->type() == QJsonValue::Null || !target) {
                    out.targets.insert(i, std::nullopt);
                    continue;
                }
                if (value->type() != QJsonValue::Object)
                    return fail(u"%1.%2 is not a record's identity"_s.arg(cls.name(), f.name));
                Identity targetId;
                if (!identity(*target, value->toObject(), targetId))
                    return false;
                out.targets.insert(i, targetId);
            }
        }
        out.changedFields = changed ? 0 : out.present;
        for (const QString& field : fields.value_or(QStringList())) {
            if (const int i = cls.fieldIndex(field); i >= 0 && cls.field(i).isColumn())
                out.changedFields |= quint64(1) << i;
        }
        out.changedFields &= out.present;
        return true;
    }

    bool entries(const QJsonArray& array, bool withValues, bool changed, QList<Entry>& out)
    {
        Entry e;
        for (const auto& item : array) {
            e = Entry();
            if (!entry(Json::Value(item), withValues, changed, e))
                return false;
            out.append(std::move(e));
        }
        return true;
    }

private:
    const StoreSchema& m_schema;
    QString* m_error;
};

} // namespace

QString write(RecordContext& context, const QString& path)
{
    const RecordContext::PendingChanges pending = context.pendingChanges();
    const Writer writer(pending);
    QJsonArray inserted, changed, removed;
    for (const auto& r : pending.inserted)
        inserted.append(QJsonObject{
            {u"class"_s, r->recordClass().name()}, {u"id"_s, writer.identity(*r)}, {u"values"_s, writer.values(*r)}});
    for (const auto& [r, fields] : pending.changed) {
        QJsonArray names;
        for (int i : r->recordClass().columns()) {
            if (fields & (quint64(1) << i))
                names.append(r->recordClass().field(i).name);
        }
        // Every field: a record gone meanwhile is made again from them.
        changed.append(QJsonObject{{u"class"_s, r->recordClass().name()},
                                   {u"id"_s, writer.identity(*r)},
                                   {u"values"_s, writer.values(*r)},
                                   {u"fields"_s, names}});
    }
    for (const auto& r : pending.removed)
        removed.append(QJsonObject{{u"class"_s, r->recordClass().name()}, {u"id"_s, writer.identity(*r)}});
    const QJsonObject file{{u"format"_s, kFormat},
                           {u"store"_s, context.store().path()},
                           {u"inserted"_s, inserted},
                           {u"changed"_s, changed},
                           {u"removed"_s, removed}};
    return AtomicFile::replace(path, QJsonDocument(file).toJson(QJsonDocument::Compact));
}

std::optional<Applied> apply(RecordContext& context, const QString& path, QString* error)
{
    const auto fail = [&](const QString& what) -> std::optional<Applied> {
        if (error)
            *error = what;
        return std::nullopt;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (!document.isObject())
        return fail(parseError.error != QJsonParseError::NoError ? parseError.errorString() : u"not an object"_s);
    QString why;
    Json::Reader top(document.object(), &why, u"unsaved records"_s);
    const qint64 format = top.int64("format"_L1);
    const QString store = top.string("store"_L1);
    const QJsonArray insertedJson = top.array("inserted"_L1);
    const QJsonArray changedJson = top.array("changed"_L1);
    const QJsonArray removedJson = top.array("removed"_L1);
    if (!top.ok())
        return fail(why);
    if (format != kFormat)
        return fail(u"format %1 is not known"_s.arg(format));

    Reader reader(context.store().schema(), &why);
    QList<Entry> inserted, changed, removed;
    if (!reader.entries(insertedJson, true, false, inserted) || !reader.entries(changedJson, true, true, changed)
        || !reader.entries(removedJson, false, false, removed))
        return fail(why);
    const auto freshOf = [&](const RecordClass& cls, const Identity& id) -> Entry* {
        if (!id.fresh || *id.fresh < 0 || *id.fresh >= inserted.size() || inserted[*id.fresh].cls != &cls)
            return nullptr;
        return &inserted[*id.fresh];
    };

    // Every look-up first: a failed read leaves the context as it was.
    const bool samePks = !store.isEmpty() && store == context.store().path();
    QString readError;
    const auto find = [&](const RecordClass& cls, const Identity& id, std::shared_ptr<Record>& out) {
        out.reset();
        FetchDescriptor fetch;
        fetch.limit = 1;
        if (cls.uniqueField() >= 0 && id.key.isValid())
            fetch.where = Where::eq(cls.field(cls.uniqueField()).name, id.key);
        else if (samePks && id.pk > 0)
            fetch.where = Where::pkIn({id.pk});
        else
            return true;
        const auto found = context.fetchRecords(cls, fetch, &readError);
        if (!readError.isEmpty())
            return false;
        if (!found.isEmpty())
            out = found.first();
        return true;
    };
    // Targets by entry and field; a target inserted by the file is its entry's record.
    QHash<QPair<const Entry*, int>, std::shared_ptr<Record>> targets;
    const auto findTargets = [&](const Entry& e) {
        for (auto it = e.targets.constBegin(); it != e.targets.constEnd(); ++it) {
            if (!it.value())
                continue;
            const RecordClass& cls = *context.store().schema().classNamed(e.cls->field(it.key()).target);
            if (freshOf(cls, *it.value()))
                continue;
            std::shared_ptr<Record> target;
            if (!find(cls, *it.value(), target))
                return false;
            targets.insert({&e, it.key()}, target);
        }
        return true;
    };
    for (QList<Entry>* list : {&inserted, &changed}) {
        for (Entry& e : *list) {
            if ((list == &changed && !find(*e.cls, e.id, e.record)) || !findTargets(e))
                return fail(readError);
        }
    }
    for (Entry& e : removed) {
        if (!find(*e.cls, e.id, e.record))
            return fail(readError);
    }

    // Then the writes, which cannot fail.
    const auto setFields = [](Entry& e, quint64 fields) {
        for (int i : e.cls->columns()) {
            if ((fields & (quint64(1) << i)) && e.cls->field(i).kind != FieldKind::toOne)
                e.record->setValue(i, e.values[i]);
        }
    };
    for (QList<Entry>* list : {&inserted, &changed}) {
        for (Entry& e : *list) {
            if (!e.record) {
                e.record = e.cls->makeStored();
                e.made = true;
            }
            setFields(e, e.made ? e.present : e.changedFields);
        }
    }
    for (QList<Entry>* list : {&inserted, &changed}) {
        for (Entry& e : *list) {
            const quint64 fields = e.made ? e.present : e.changedFields;
            for (auto it = e.targets.constBegin(); it != e.targets.constEnd(); ++it) {
                if (!(fields & (quint64(1) << it.key())))
                    continue;
                std::shared_ptr<Record> target = targets.value({&e, it.key()});
                if (it.value()) {
                    const RecordClass& cls = *context.store().schema().classNamed(e.cls->field(it.key()).target);
                    if (Entry* fresh = freshOf(cls, *it.value()))
                        target = fresh->record;
                }
                e.record->setReference(it.key(), target);
            }
        }
    }
    Applied applied;
    applied.changes = inserted.size() + changed.size() + removed.size();
    for (QList<Entry>* list : {&inserted, &changed}) {
        for (Entry& e : *list) {
            if (e.made)
                context.insert(e.record);
            applied.written.append(e.record);
        }
    }
    for (Entry& e : removed) {
        if (e.record)
            context.remove(e.record);
        applied.removed.append(
            {e.cls, e.record && e.cls->uniqueField() >= 0 ? e.record->value(e.cls->uniqueField()) : e.id.key});
    }
    return applied;
}

} // namespace PendingChangesFile
