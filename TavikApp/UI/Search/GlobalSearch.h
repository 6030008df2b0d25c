#pragma once

#include "TavikApp/UI/Components/AdaptiveColor.h"
#include "TavikApp/UI/MainWindow/ContentView.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUuid>
#include <array>
#include <memory>
#include <optional>

class Record;
class RecordClass;
class RecordContext;
class RecordListModel;
class ScheduledJob;
struct StoreChange;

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
// A query change starts the scan; it runs in slices of about `sliceUnits`
// text units, one per event-loop turn, so typing goes on while a query that
// finds few hits reads every record. The hits grow in their order as the
// slices find them. After store changes, once per event-loop turn, only the
// rows the lists added, moved or changed are compared again, and the scan
// goes on from where it stopped when hits left. Each record's prepared texts
// are kept until a change names that record. Reads the store, never writes
// it. Main thread.
class GlobalSearch : public QObject
{
    Q_OBJECT

public:
    static constexpr int maxResults = 40;
    // What one slice of the scan goes through: the UTF-16 units of the texts
    // it compares (about a millisecond's search), a record's preparation
    // counting four times its raw texts. A slice takes at least one record.
    static constexpr qsizetype sliceUnits = 1 << 20;
    using Result = GlobalSearchResult;

    explicit GlobalSearch(RecordContext& context, QObject* parent = nullptr);
    ~GlobalSearch() override;

    QString query() const { return m_query; }
    void setQuery(const QString& query);
    // The trimmed query is empty: there is nothing to look for.
    bool queryIsEmpty() const { return m_prepared.isEmpty(); }
    // The hits found so far, in their final order.
    const QList<Result>& results() const { return m_results; }
    // The scan has not reached the lists' end nor the last hit shown yet:
    // more hits may come. resultsChanged is signalled when it ends.
    bool searching() const { return m_searching; }
    // The first hit, scanning on at once as far as it takes to know it.
    std::optional<Result> first();

    // Record texts prepared since construction (one per record and change).
    qint64 preparations() const { return m_preparations; }
    // Records compared with a query since construction.
    qint64 examinations() const { return m_examinations; }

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

    using Fields = QStringList (*)(const Record&);
    // One kind of record, in the order its hits are shown, and how far the
    // current query's scan of its list went: the rows before `scanned` were
    // compared, and `hits` (ascending) are the matching ones. `complete`: the
    // scan went on past its last row, so a row added anywhere is in it.
    struct Kind
    {
        std::unique_ptr<RecordListModel> list;
        Fields fields = nullptr;
        Result (*result)(const Record&) = nullptr;
        QList<int> hits;
        int scanned = 0;
        bool complete = false;
    };

    const QStringList& prepared(const Record& record, Fields fields);
    bool matches(const Kind& kind, int row);
    void follow(Kind& kind);
    void rowsInserted(Kind& kind, int first, int last);
    void rowsRemoved(Kind& kind, int first, int last);
    void rowsChanged(Kind& kind, int first, int last);
    void onChanged(const StoreChange& change);
    void onFieldChanged(Record* record, int field);
    void scheduleRefresh();
    // Scans every list again from its first row.
    void refresh();
    // One slice of the scan, the next one scheduled while it has not ended;
    // `always`: signals the hits even when they look as before.
    void scanSlice(bool always);
    // Goes on with the scan until maxResults hits, the lists' end or `budget`
    // units gone through; beyond maxResults hits, forgets the scan past the
    // last one shown. True when it ended (hits or end).
    bool scanOn(qsizetype budget);
    // Shows the first maxResults hits; `always`: signals them even when they look as before.
    void publish(bool always);

    RecordContext& m_context;
    std::array<Kind, 4> m_kinds;
    QString m_query;
    QString m_prepared;
    QList<Result> m_results;
    QHash<Key, QStringList> m_cache;
    QStringList m_scratch;
    qint64 m_preparations = 0;
    qint64 m_examinations = 0;
    qint64 m_spent = 0; // text units gone through since construction
    bool m_searching = false;
    QPointer<ScheduledJob> m_nextSlice;
    bool m_refreshQueued = false;
    bool m_restartQueued = false; // a list was read again as a whole
};
