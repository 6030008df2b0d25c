#include "GlobalSearch.h"

#include "SearchText.h"
#include "TavikApp/Models/AppNotificationModel.h"
#include "TavikApp/Models/MeetingRecordingModel.h"
#include "TavikApp/Models/MemoModel.h"
#include "TavikApp/Models/Store/RecordListModel.h"
#include "TavikApp/Models/TaskModel.h"
#include "TavikApp/UI/Components/Theme.h"

using namespace Qt::StringLiterals;

namespace {

FetchDescriptor newestFirst(const QString& field)
{
    return FetchDescriptor{Where::all(), {{field, false}}, -1};
}

// The searched texts of each kind, raw; an absent text counts as empty.
QStringList taskFields(const Record& r)
{
    const auto& t = static_cast<const TaskModel&>(r);
    return {t.title(), t.notes().value_or(QString())};
}

QStringList memoFields(const Record& r)
{
    const auto& m = static_cast<const MemoModel&>(r);
    return {m.title(), m.bodyText()};
}

QStringList meetingFields(const Record& r)
{
    const auto& m = static_cast<const MeetingRecordingModel&>(r);
    return {m.calendarMeetingTitle().value_or(QString()), m.minutes().value_or(QString()),
            m.transcript().value_or(QString())};
}

QStringList notificationFields(const Record& r)
{
    const auto& n = static_cast<const AppNotificationModel&>(r);
    return {n.title(), n.bodyText().value_or(QString())};
}

} // namespace

GlobalSearchResult::GlobalSearchResult(QString title, QString subtitle, QString systemImage, AdaptiveColor tint,
                                       ContentView::SidebarItem destination)
    : id(QUuid::createUuid())
    , title(std::move(title))
    , subtitle(std::move(subtitle))
    , systemImage(std::move(systemImage))
    , tint(tint)
    , destination(destination)
{
}

GlobalSearch::GlobalSearch(RecordContext& context, QObject* parent)
    : QObject(parent)
    , m_context(context)
    , m_tasks(std::make_unique<TypedRecordListModel<TaskModel>>(context, newestFirst(u"createdAt"_s)))
    , m_memos(std::make_unique<TypedRecordListModel<MemoModel>>(context, newestFirst(u"updatedAt"_s)))
    , m_meetings(std::make_unique<TypedRecordListModel<MeetingRecordingModel>>(context, newestFirst(u"startedAt"_s)))
    , m_notifications(
          std::make_unique<TypedRecordListModel<AppNotificationModel>>(context, newestFirst(u"createdAt"_s)))
{
    // Connected after the lists, which are then current when a refresh runs.
    connect(&context, &RecordContext::changed, this, &GlobalSearch::onChanged);
    connect(&context, &RecordContext::fieldChanged, this, &GlobalSearch::onFieldChanged);
}

GlobalSearch::~GlobalSearch() = default;

void GlobalSearch::setQuery(const QString& query)
{
    if (query == m_query)
        return;
    m_query = query;
    m_prepared = SearchText::prepareQuery(query);
    refresh();
}

const QStringList& GlobalSearch::prepared(const Record& record, QStringList (*fields)(const Record&))
{
    const qint64 pk = record.persistentId();
    if (pk > 0) {
        const Key key{&record.recordClass(), pk};
        auto it = m_cache.find(key);
        if (it != m_cache.end())
            return *it;
        QStringList texts = fields(record);
        for (QString& t : texts)
            t = SearchText::prepareField(t);
        ++m_preparations;
        return *m_cache.insert(key, std::move(texts));
    }
    // Not stored yet: no identity to keep its texts under.
    m_scratch = fields(record);
    for (QString& t : m_scratch)
        t = SearchText::prepareField(t);
    ++m_preparations;
    return m_scratch;
}

void GlobalSearch::onChanged(const StoreChange& change)
{
    for (const QList<qint64>* pks : {&change.inserted, &change.updated, &change.deleted}) {
        for (const qint64 pk : *pks)
            m_cache.remove(Key{change.recordClass, pk});
    }
    scheduleRefresh();
}

void GlobalSearch::onFieldChanged(Record* record, int)
{
    m_cache.remove(Key{&record->recordClass(), record->persistentId()});
    scheduleRefresh();
}

void GlobalSearch::scheduleRefresh()
{
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_refreshQueued = false;
            refresh();
        },
        Qt::QueuedConnection);
}

void GlobalSearch::refresh()
{
    QList<Result> out;
    if (!m_prepared.isEmpty()) {
        auto scan = [&](const RecordListModel& list, QStringList (*fields)(const Record&), auto&& makeResult) {
            for (int row = 0; row < list.rowCount() && out.size() < maxResults; ++row) {
                const Record& record = *list.recordAt(row);
                for (const QString& text : prepared(record, fields)) {
                    if (SearchText::contains(text, m_prepared)) {
                        out.append(makeResult(record));
                        break;
                    }
                }
            }
        };
        using Item = ContentView::SidebarItem;
        scan(*m_tasks, taskFields, [](const Record& r) {
            const auto& t = static_cast<const TaskModel&>(r);
            return Result(t.title(), t.isCompleted() ? u"완료한 일"_s : u"할 일"_s, u"checklist"_s, Theme::leafDeep,
                          Item::tasks);
        });
        scan(*m_memos, memoFields, [](const Record& r) {
            const auto& m = static_cast<const MemoModel&>(r);
            // The fallback is shown only, never searched.
            return Result(m.title().isEmpty() ? u"(제목 없음)"_s : m.title(), u"메모"_s, u"note.text"_s, Theme::honey,
                          Item::memos);
        });
        scan(*m_meetings, meetingFields, [](const Record& r) {
            const auto& m = static_cast<const MeetingRecordingModel&>(r);
            return Result(m.calendarMeetingTitle().value_or(u"회의 기록"_s), u"회의록"_s, u"mic.fill"_s, Theme::lagoon,
                          Item::meetings);
        });
        scan(*m_notifications, notificationFields, [](const Record& r) {
            const auto& n = static_cast<const AppNotificationModel&>(r);
            return Result(n.title(), u"알림"_s, u"bell.fill"_s, Theme::berry, Item::notifications);
        });
    }
    m_results = std::move(out);
    Q_EMIT resultsChanged();
}
