#include "TodayData.h"

#include "TavikApp/Utils/UrlText.h"
#include "TavikAppCore/Support/CharClass.h"
#include "TavikAppCore/Support/Graphemes.h"
#include "TavikAppCore/Support/TextCase.h"

#include <QRegularExpression>
#include <algorithm>
#include <numeric>

using namespace Qt::StringLiterals;

const QSet<QString>& TodayData::titleStopWords()
{
    static const QSet<QString> words{
        u"회의"_s, u"작업"_s, u"요청"_s, u"안건"_s, u"건"_s,  u"관련"_s, u"내용"_s, u"대응"_s, u"확인"_s,
        u"검토"_s, u"정리"_s, u"처리"_s, u"공유"_s, u"보고"_s, u"진행"_s, u"예정"_s, u"the"_s,  u"a"_s,
        u"an"_s,   u"to"_s,   u"of"_s,   u"in"_s,   u"on"_s,  u"for"_s,  u"and"_s,  u"or"_s,
    };
    return words;
}

// Tokens compare in NFC, so a title typed in decomposed jamo matches one in
// composed syllables.
QSet<QString> TodayData::titleTokens(const QString& title)
{
    const QString lowered = TextCase::lower(title.normalized(QString::NormalizationForm_C))
                                .normalized(QString::NormalizationForm_C);
    QSet<QString> tokens;
    const auto flush = [&](qsizetype from, qsizetype to, qsizetype clusters) {
        if (clusters < 2)
            return;
        QString token = lowered.sliced(from, to - from);
        if (!titleStopWords().contains(token))
            tokens.insert(std::move(token));
    };
    Graphemes::Boundaries walk(lowered);
    qsizetype clusterStart = 0, tokenStart = -1, clusters = 0;
    for (qsizetype next = walk.next(); next != -1; clusterStart = next, next = walk.next()) {
        const auto kind = CharClass::ofCluster(QStringView(lowered).sliced(clusterStart, next - clusterStart));
        if (kind == CharClass::Kind::separator) {
            if (tokenStart >= 0)
                flush(tokenStart, clusterStart, clusters);
            tokenStart = -1;
            clusters = 0;
        } else {
            if (tokenStart < 0)
                tokenStart = clusterStart;
            ++clusters;
        }
    }
    if (tokenStart >= 0)
        flush(tokenStart, lowered.size(), clusters);
    return tokens;
}

std::optional<QString> TodayData::itemSourceKey(const TaskModel& task, const TaskLinks& links)
{
    const QUuid id = task.id();
    if (const auto chat = links.chat.value(id)) {
        if (const auto thread = chat->threadId(); thread && !thread->isEmpty())
            return u"chat:"_s + *thread;
    }
    if (const auto jira = links.jira.value(id))
        return u"jira:"_s + jira->key();
    if (const auto email = links.email.value(id)) {
        if (const auto thread = email->threadId(); thread && !thread->isEmpty())
            return u"email:"_s + *thread;
        if (const auto message = email->messageId(); message && !message->isEmpty())
            return u"email:"_s + *message;
    }
    return std::nullopt;
}

// Only a web address with a host is offered: the opener would hand any other
// scheme to whatever program claims it.
std::optional<TodayData::TaskSourceLink> TodayData::sourceLink(const TaskModel& task, const TaskLinks& links)
{
    const QUuid id = task.id();
    if (const auto chat = links.chat.value(id))
        if (const auto url = webUrlFromText(chat->chatUrl()))
            return TaskSourceLink{*url, TaskSourceLink::Kind::chat};
    if (const auto jira = links.jira.value(id))
        if (const auto url = webUrlFromText(jira->url()))
            return TaskSourceLink{*url, TaskSourceLink::Kind::jira};
    if (const auto email = links.email.value(id))
        if (const auto url = webUrlFromText(email->url()))
            return TaskSourceLink{*url, TaskSourceLink::Kind::email};
    return std::nullopt;
}

namespace {

struct DisjointSets
{
    std::vector<qsizetype> parent;
    explicit DisjointSets(qsizetype n) : parent(size_t(n)) { std::iota(parent.begin(), parent.end(), 0); }
    qsizetype find(qsizetype x)
    {
        while (parent[size_t(x)] != x) {
            parent[size_t(x)] = parent[size_t(parent[size_t(x)])];
            x = parent[size_t(x)];
        }
        return x;
    }
    void unite(qsizetype a, qsizetype b)
    {
        const qsizetype ra = find(a), rb = find(b);
        if (ra != rb)
            parent[size_t(ra)] = rb;
    }
};

template <typename Key>
void uniteByKey(DisjointSets& sets, const QList<std::pair<Key, qsizetype>>& keyed)
{
    QHash<Key, qsizetype> first;
    for (const auto& [key, position] : keyed) {
        const auto it = first.constFind(key);
        if (it == first.cend())
            first.insert(key, position);
        else
            sets.unite(position, *it);
    }
}

} // namespace

// The groups are the connected components of the manual, source and title
// edges. Title pairs are found through the tokens they share: a pair sharing
// none has similarity 0 and never joins, so it is never looked at.
QList<TodayData::TaskGroup> TodayData::groupTasks(const QList<Task>& tasks, const TaskLinks& links)
{
    const qsizetype n = tasks.size();
    if (n == 0)
        return {};
    DisjointSets sets(n);

    QList<std::pair<QUuid, qsizetype>> manual;
    QList<std::pair<QString, qsizetype>> sourced;
    for (qsizetype i = 0; i < n; ++i) {
        if (const auto group = tasks[i]->manualGroupId())
            manual.append({*group, i});
        if (!tasks[i]->manualUngrouped())
            if (auto key = itemSourceKey(*tasks[i], links))
                sourced.append({std::move(*key), i});
    }
    uniteByKey(sets, manual);
    uniteByKey(sets, sourced);

    std::vector<QSet<QString>> tokens(static_cast<size_t>(n));
    QHash<QString, QList<qsizetype>> postings;
    for (qsizetype i = 0; i < n; ++i) {
        if (tasks[i]->manualUngrouped())
            continue;
        tokens[size_t(i)] = titleTokens(tasks[i]->title());
        if (tokens[size_t(i)].size() < 2) {
            tokens[size_t(i)].clear();
            continue;
        }
        for (const QString& t : tokens[size_t(i)])
            postings[t].append(i);
    }
    std::vector<qsizetype> shared(size_t(n), qsizetype(0));
    std::vector<qsizetype> met;
    for (qsizetype i = 0; i < n; ++i) {
        const auto& mine = tokens[size_t(i)];
        if (mine.isEmpty())
            continue;
        met.clear();
        for (const QString& t : mine) {
            const auto& list = postings[t];
            // Positions ascend in each list: the partners after i are its tail.
            for (auto it = std::upper_bound(list.cbegin(), list.cend(), i); it != list.cend(); ++it) {
                if (shared[size_t(*it)]++ == 0)
                    met.push_back(*it);
            }
        }
        for (const qsizetype j : met) {
            const qsizetype common = shared[size_t(j)];
            shared[size_t(j)] = 0;
            const qsizetype all = mine.size() + tokens[size_t(j)].size() - common;
            if (all > 0 && double(common) / double(all) >= titleSimilarityThreshold)
                sets.unite(i, j);
        }
    }

    QHash<qsizetype, qsizetype> setIndex;
    QList<QList<Task>> members;
    for (qsizetype i = 0; i < n; ++i) {
        const qsizetype root = sets.find(i);
        auto it = setIndex.constFind(root);
        if (it == setIndex.cend()) {
            it = setIndex.insert(root, members.size());
            members.append(QList<Task>());
        }
        members[*it].append(tasks[i]);
    }
    QList<TaskGroup> groups;
    groups.reserve(members.size());
    for (auto& m : members) {
        std::stable_sort(m.begin(), m.end(), [](const Task& a, const Task& b) { return a->createdAt() < b->createdAt(); });
        TaskGroup g;
        g.representative = m.front();
        g.extras = m.mid(1);
        g.source = sourceLink(*g.representative, links);
        groups.append(std::move(g));
    }
    std::stable_sort(groups.begin(), groups.end(), [](const TaskGroup& a, const TaskGroup& b) {
        return a.representative->createdAt() > b.representative->createdAt();
    });
    return groups;
}

std::optional<QString> TodayData::extractDocId(const QString& url)
{
    static const QRegularExpression pattern(u"/(document|spreadsheets|presentation|forms)/d/([a-zA-Z0-9_\\-]+)"_s);
    const auto match = pattern.match(url);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(2);
}

bool TodayData::isNewTabPage(const QString& url, const std::optional<QString>& title)
{
    if (url.startsWith(u"chrome://newtab"_s) || url.startsWith(u"chrome://new-tab-page"_s)
        || url.startsWith(u"edge://newtab"_s))
        return true;
    if (!title)
        return false;
    const QString trimmed = title->trimmed().normalized(QString::NormalizationForm_C);
    return trimmed == u"새 탭"_s || TextCase::lower(trimmed) == u"new tab"_s;
}
