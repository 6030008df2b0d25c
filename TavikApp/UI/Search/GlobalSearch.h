#pragma once

#include "TavikApp/UI/Components/AdaptiveColor.h"
#include "TavikApp/UI/MainWindow/ContentView.h"

#include <QHash>
#include <QObject>
#include <QUuid>
#include <memory>

class AppNotificationModel;
class MeetingRecordingModel;
class MemoModel;
class Record;
class RecordClass;
class RecordContext;
class TaskModel;
struct StoreChange;
template <typename T>
class TypedRecordListModel;

// One hit of the global search. The identifier is drawn anew for every
// result made, so a result has no identity across two computations.
struct GlobalSearchResult
{
    GlobalSearchResult(QString title, QString subtitle, QString systemImage, AdaptiveColor tint,
                       ContentView::SidebarItem destination);

    QUuid id;
    QString title;
    QString subtitle;
    QString systemImage;
    AdaptiveColor tint;
    ContentView::SidebarItem destination;
};

// The global search's state without widgets: the query, four live lists of
// the user's records (tasks by creation, memos by last change, meeting
// records by start, notifications by creation, newest first) and the hits.
// The hits are computed once per query change and once per event-loop turn
// after store changes; each record's prepared texts are kept until a change
// names that record. Reads the store, never writes it. Main thread.
class GlobalSearch : public QObject
{
    Q_OBJECT

public:
    static constexpr int maxResults = 40;
    using Result = GlobalSearchResult;

    explicit GlobalSearch(RecordContext& context, QObject* parent = nullptr);
    ~GlobalSearch() override;

    QString query() const { return m_query; }
    void setQuery(const QString& query);
    // The trimmed query is empty: there is nothing to look for.
    bool queryIsEmpty() const { return m_prepared.isEmpty(); }
    const QList<Result>& results() const { return m_results; }

    // Record texts prepared since construction (one per record and change).
    qint64 preparations() const { return m_preparations; }

Q_SIGNALS:
    void resultsChanged();

private:
    struct Key
    {
        const RecordClass* cls;
        qint64 pk;
        bool operator==(const Key&) const = default;
    };
    friend size_t qHash(const Key& key, size_t seed) { return qHashMulti(seed, key.cls, key.pk); }

    const QStringList& prepared(const Record& record, QStringList (*fields)(const Record&));
    void onChanged(const StoreChange& change);
    void onFieldChanged(Record* record, int field);
    void scheduleRefresh();
    void refresh();

    RecordContext& m_context;
    std::unique_ptr<TypedRecordListModel<TaskModel>> m_tasks;
    std::unique_ptr<TypedRecordListModel<MemoModel>> m_memos;
    std::unique_ptr<TypedRecordListModel<MeetingRecordingModel>> m_meetings;
    std::unique_ptr<TypedRecordListModel<AppNotificationModel>> m_notifications;
    QString m_query;
    QString m_prepared;
    QList<Result> m_results;
    QHash<Key, QStringList> m_cache;
    QStringList m_scratch;
    qint64 m_preparations = 0;
    bool m_refreshQueued = false;
};
