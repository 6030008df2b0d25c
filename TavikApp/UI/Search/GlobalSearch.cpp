#include "GlobalSearch.h"

#include "SearchText.h"
#include "TavikApp/Models/AppNotificationModel.h"
#include "TavikApp/Models/MeetingRecordingModel.h"
#include "TavikApp/Models/MemoModel.h"
#include "TavikApp/Models/Store/RecordListModel.h"
#include "TavikApp/Models/TaskModel.h"
#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/Utils/Scheduler.h"

#include <algorithm>

using namespace Qt::StringLiterals;
using Item = ContentView::SidebarItem;

namespace {

// What looking at one record costs beside its texts, in text units.
constexpr qsizetype recordUnits = 64;
// Lower-casing and normalising a text, against searching it once.
constexpr qsizetype preparationWeight = 4;

qsizetype unitsOf(const QStringList& texts)
{
    qsizetype units = 0;
    for (const QString& t : texts)
        units += t.size();
    return units;
}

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

GlobalSearchResult taskResult(const Record& r)
{
    const auto& t = static_cast<const TaskModel&>(r);
    return {t.title(), t.isCompleted() ? u"완료한 일"_s : u"할 일"_s, u"checklist"_s, Theme::leafDeep, Item::tasks};
}

GlobalSearchResult memoResult(const Record& r)
{
    const auto& m = static_cast<const MemoModel&>(r);
    // The fallback is shown only, never searched.
    return {m.title().isEmpty() ? u"(제목 없음)"_s : m.title(), u"메모"_s, u"note.text"_s, Theme::honey, Item::memos};
}

GlobalSearchResult meetingResult(const Record& r)
{
    const auto& m = static_cast<const MeetingRecordingModel&>(r);
    return {m.calendarMeetingTitle().value_or(u"회의 기록"_s), u"회의록"_s, u"mic.fill"_s, Theme::lagoon,
            Item::meetings};
}

GlobalSearchResult notificationResult(const Record& r)
{
    const auto& n = static_cast<const AppNotificationModel&>(r);
    return {n.title(), u"알림"_s, u"bell.fill"_s, Theme::berry, Item::notifications};
}

bool shownAlike(const QList<GlobalSearchResult>& a, const QList<GlobalSearchResult>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.title == y.title && x.subtitle == y.subtitle && x.systemImage == y.systemImage && x.tint == y.tint
            && x.destination == y.destination;
    });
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

GlobalSearch::GlobalSearch(RecordContext& context, QObject* parent) : QObject(parent), m_context(context)
{
    // Connected before the lists, so a changed record's texts are dropped
    // before its row is compared again.
    connect(&context, &RecordContext::changed, this, &GlobalSearch::onChanged);
    connect(&context, &RecordContext::fieldChanged, this, &GlobalSearch::onFieldChanged);
    m_kinds[0] = {std::make_unique<TypedRecordListModel<TaskModel>>(context, newestFirst(u"createdAt"_s)), taskFields,
                  taskResult};
    m_kinds[1] = {std::make_unique<TypedRecordListModel<MemoModel>>(context, newestFirst(u"updatedAt"_s)), memoFields,
                  memoResult};
    m_kinds[2] = {std::make_unique<TypedRecordListModel<MeetingRecordingModel>>(context, newestFirst(u"startedAt"_s)),
                  meetingFields, meetingResult};
    m_kinds[3] = {std::make_unique<TypedRecordListModel<AppNotificationModel>>(context, newestFirst(u"createdAt"_s)),
                  notificationFields, notificationResult};
    for (Kind& kind : m_kinds)
        follow(kind);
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

const QStringList& GlobalSearch::prepared(const Record& record, Fields fields)
{
    const qint64 pk = record.persistentId();
    if (pk > 0) {
        const Key key{&record.recordClass(), pk};
        auto it = m_cache.find(key);
        if (it != m_cache.end())
            return *it;
        QStringList texts = fields(record);
        m_spent += preparationWeight * unitsOf(texts);
        for (QString& t : texts)
            t = SearchText::prepareField(t);
        ++m_preparations;
        return *m_cache.insert(key, std::move(texts));
    }
    // Not stored yet: no identity to keep its texts under.
    m_scratch = fields(record);
    m_spent += preparationWeight * unitsOf(m_scratch);
    for (QString& t : m_scratch)
        t = SearchText::prepareField(t);
    ++m_preparations;
    return m_scratch;
}

bool GlobalSearch::matches(const Kind& kind, int row)
{
    ++m_examinations;
    const QStringList& texts = prepared(*kind.list->recordAt(row), kind.fields);
    m_spent += recordUnits + unitsOf(texts);
    return std::any_of(texts.begin(), texts.end(),
                       [this](const QString& text) { return SearchText::contains(text, m_prepared); });
}

void GlobalSearch::follow(Kind& kind)
{
    RecordListModel* list = kind.list.get();
    connect(list, &QAbstractItemModel::rowsInserted, this,
            [this, &kind](const QModelIndex&, int first, int last) { rowsInserted(kind, first, last); });
    connect(list, &QAbstractItemModel::rowsRemoved, this,
            [this, &kind](const QModelIndex&, int first, int last) { rowsRemoved(kind, first, last); });
    connect(list, &QAbstractItemModel::rowsMoved, this,
            [this, &kind](const QModelIndex&, int first, int last, const QModelIndex&, int before) {
                const int count = last - first + 1;
                const int to = before > last ? before - count : before;
                rowsRemoved(kind, first, last);
                rowsInserted(kind, to, to + count - 1);
            });
    connect(list, &QAbstractItemModel::dataChanged, this,
            [this, &kind](const QModelIndex& from, const QModelIndex& to) { rowsChanged(kind, from.row(), to.row()); });
    const auto restart = [this] {
        m_restartQueued = true;
        scheduleRefresh();
    };
    connect(list, &QAbstractItemModel::modelReset, this, restart);
    connect(list, &QAbstractItemModel::layoutChanged, this, restart);
}

void GlobalSearch::rowsInserted(Kind& kind, int first, int last)
{
    if (m_prepared.isEmpty() || (!kind.complete && first >= kind.scanned))
        return; // beyond the scan, which may reach them later
    const int count = last - first + 1;
    for (int& row : kind.hits) {
        if (row >= first)
            row += count;
    }
    kind.scanned += count;
    auto at = std::lower_bound(kind.hits.begin(), kind.hits.end(), first) - kind.hits.begin();
    for (int row = first; row <= last; ++row) {
        if (matches(kind, row))
            kind.hits.insert(at++, row);
    }
    scheduleRefresh();
}

void GlobalSearch::rowsRemoved(Kind& kind, int first, int last)
{
    if (m_prepared.isEmpty() || first >= kind.scanned)
        return;
    const int count = last - first + 1;
    kind.hits.removeIf([&](int row) { return row >= first && row <= last; });
    for (int& row : kind.hits) {
        if (row > last)
            row -= count;
    }
    kind.scanned -= std::min(kind.scanned - first, count);
    scheduleRefresh();
}

void GlobalSearch::rowsChanged(Kind& kind, int first, int last)
{
    if (m_prepared.isEmpty())
        return;
    for (int row = first; row <= last && row < kind.scanned; ++row) {
        const auto at = std::lower_bound(kind.hits.begin(), kind.hits.end(), row);
        const bool was = at != kind.hits.end() && *at == row;
        const qsizetype index = at - kind.hits.begin();
        const bool now = matches(kind, row);
        if (was && !now)
            kind.hits.removeAt(index);
        else if (!was && now)
            kind.hits.insert(index, row);
    }
    scheduleRefresh();
}

void GlobalSearch::onChanged(const StoreChange& change)
{
    for (const QList<qint64>* pks : {&change.inserted, &change.updated, &change.deleted}) {
        for (const qint64 pk : *pks)
            m_cache.remove(Key{change.recordClass, pk});
    }
}

void GlobalSearch::onFieldChanged(Record* record, int)
{
    m_cache.remove(Key{&record->recordClass(), record->persistentId()});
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
            if (m_restartQueued)
                return refresh();
            scanSlice(false);
        },
        Qt::QueuedConnection);
}

void GlobalSearch::refresh()
{
    m_restartQueued = false;
    for (Kind& kind : m_kinds) {
        kind.hits.clear();
        kind.scanned = 0;
        kind.complete = false;
    }
    scanSlice(true);
}

void GlobalSearch::scanSlice(bool always)
{
    const bool wasSearching = m_searching;
    m_searching = !scanOn(sliceUnits);
    publish(always || wasSearching != m_searching);
    // A timer, not a queued call: the window's input and paint come between two slices.
    if (m_searching && !m_nextSlice)
        m_nextSlice =
            Scheduler::instance().singleShot(u"GlobalSearch.scan"_s, std::chrono::milliseconds(0), this, [this] {
                m_nextSlice = nullptr;
                scanSlice(false);
            });
}

std::optional<GlobalSearchResult> GlobalSearch::first()
{
    while (m_results.isEmpty() && m_searching) {
        m_searching = !scanOn(sliceUnits);
        publish(!m_searching);
    }
    if (m_results.isEmpty())
        return std::nullopt;
    return m_results.first();
}

bool GlobalSearch::scanOn(qsizetype budget)
{
    if (m_prepared.isEmpty())
        return true;
    const qint64 end = m_spent + budget;
    qsizetype left = maxResults;
    for (Kind& kind : m_kinds) {
        if (left == 0) {
            kind.hits.clear();
            kind.scanned = 0;
            kind.complete = false;
        } else if (kind.hits.size() > left) {
            kind.scanned = kind.hits.at(left - 1) + 1;
            kind.hits.resize(left);
            kind.complete = false;
            left = 0;
        } else {
            left -= kind.hits.size();
        }
    }
    qsizetype found = maxResults - left;
    for (Kind& kind : m_kinds) {
        if (kind.complete)
            continue;
        const int rows = kind.list->rowCount();
        for (; kind.scanned < rows && found < maxResults; ++kind.scanned) {
            if (m_spent >= end)
                return false;
            if (matches(kind, kind.scanned)) {
                kind.hits.append(kind.scanned);
                ++found;
            }
        }
        if (kind.scanned < rows)
            return true;
        kind.complete = true;
    }
    return true;
}

void GlobalSearch::publish(bool always)
{
    QList<Result> out;
    if (!m_prepared.isEmpty()) {
        for (const Kind& kind : m_kinds) {
            for (int row : kind.hits) {
                if (out.size() == maxResults)
                    break;
                out.append(kind.result(*kind.list->recordAt(row)));
            }
        }
    }
    if (!always && shownAlike(out, m_results))
        return;
    m_results = std::move(out);
    Q_EMIT resultsChanged();
}
