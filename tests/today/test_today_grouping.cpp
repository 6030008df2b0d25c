// Task grouping on a real store file: title tokens, source keys and links,
// the groups and their order, the three edits as stored columns, and the
// indexed grouping against a literal all-pairs reference.
#include "TodayFixture.h"

#include "support/Settle.h"
#include "support/TestBackend.h"

#include "TavikApp/State/Today/TodayGroupEdits.h"
#include "TavikAppCore/Support/UuidText.h"

#include <QRandomGenerator>
#include <numeric>

using namespace Qt::StringLiterals;
using namespace TodayTest;

namespace {

QString sortedTokens(const QString& title)
{
    QStringList list = TodayData::titleTokens(title).values();
    list.sort();
    return list.join(u' ');
}

// Members of each fixture as "title" or "title@hour"; links follow the title.
void seedGroups(const QString& fixture, Bench& b)
{
    if (fixture == u"single task") {
        b.task(u"홀로"_s);
    } else if (fixture == u"titles 3 of 4") {
        b.task(u"Q3 예산 보고서 작성"_s, at(14, 8));
        b.task(u"Q3 예산 보고서 검토"_s, at(14, 9));
    } else if (fixture == u"titles 2 of 4 apart") {
        b.task(u"alpha beta gamma"_s, at(14, 8));
        b.task(u"alpha beta delta"_s, at(14, 9));
    } else if (fixture == u"titles 2 of 3 join") {
        b.task(u"alpha beta gamma"_s, at(14, 8));
        b.task(u"alpha beta"_s, at(14, 9));
    } else if (fixture == u"one token never joins") {
        b.task(u"회의록 정리"_s, at(14, 8));
        b.task(u"회의록 정리"_s, at(14, 9));
    } else if (fixture == u"same chat thread") {
        b.chat(b.task(u"first"_s, at(14, 8))->id(), u"th"_s);
        b.chat(b.task(u"second"_s, at(14, 9))->id(), u"th"_s);
        const auto out = b.task(u"ungrouped"_s, at(14, 10));
        out->setManualUngrouped(true);
        b.chat(out->id(), u"th"_s);
    } else if (fixture == u"chat without thread falls to jira") {
        const auto a = b.task(u"first"_s, at(14, 8));
        b.chat(a->id(), std::nullopt);
        b.jira(a->id(), u"K-1"_s);
        b.task(u"second"_s, at(14, 9)); // an issue key is unique: one task holds it
    } else if (fixture == u"mail thread and message id") {
        b.email(b.task(u"first"_s, at(14, 8))->id(), u"m1"_s, u"th"_s);
        b.email(b.task(u"second"_s, at(14, 9))->id(), u"m2"_s, u"th"_s);
        b.email(b.task(u"third"_s, at(14, 10))->id(), u"th"_s, std::nullopt); // keyed by message id: the same key
        b.email(b.task(u"fourth"_s, at(14, 11))->id(), std::nullopt, std::nullopt);
    } else if (fixture == u"chain led by its oldest") {
        b.task(u"newest alpha beta"_s, at(14, 11)); // A: title edge to B
        const auto bee = b.task(u"alpha beta"_s, at(14, 10));
        const auto cee = b.task(u"other"_s, at(13, 9)); // C: source edge to B, created yesterday
        b.email(bee->id(), u"m-b"_s, u"th9"_s);
        b.email(cee->id(), u"m-c"_s, u"th9"_s);
        b.task(u"today single"_s, at(14, 7));
    } else if (fixture == u"ungrouped stays in its manual group") {
        const QUuid g = QUuid::createUuid();
        const auto a = b.task(u"manual one"_s, at(14, 8));
        const auto c = b.task(u"manual two"_s, at(14, 9));
        a->setManualGroupId(g);
        c->setManualGroupId(g);
        c->setManualUngrouped(true);
        const auto d = b.task(u"manual two"_s, at(14, 10)); // same title, but c takes no title part
        Q_UNUSED(d);
    }
}

QList<TodayData::TaskGroup> groupStored(Bench& b)
{
    const auto tasks = b.context.fetch<TaskModel>();
    return TodayData::groupTasks(tasks, TodayData::TaskLinks::make(b.context.fetch<ChatConversationModel>(),
                                                                   b.context.fetch<JiraIssueModel>(),
                                                                   b.context.fetch<EmailMessageModel>()));
}

// The all-pairs grouping, literally: every edge tried in input order.
QList<TodayData::TaskGroup> referenceGroups(const QList<TodayData::Task>& tasks, const TodayData::TaskLinks& links)
{
    const qsizetype n = tasks.size();
    QList<qsizetype> parent(n);
    std::iota(parent.begin(), parent.end(), 0);
    const auto find = [&](qsizetype x) {
        while (parent[x] != x)
            x = parent[x];
        return x;
    };
    const auto unite = [&](qsizetype a, qsizetype b) { parent[find(a)] = find(b); };
    QList<QSet<QString>> tokens;
    for (const auto& t : tasks)
        tokens << TodayData::titleTokens(t->title());
    for (qsizetype i = 0; i < n; ++i)
        for (qsizetype j = i + 1; j < n; ++j) {
            const auto &a = *tasks[i], &c = *tasks[j];
            if (a.manualGroupId() && a.manualGroupId() == c.manualGroupId())
                unite(i, j);
            if (!a.manualUngrouped() && !c.manualUngrouped()) {
                const auto ka = TodayData::itemSourceKey(a, links), kc = TodayData::itemSourceKey(c, links);
                if (ka && ka == kc)
                    unite(i, j);
                if (tokens[i].size() >= 2 && tokens[j].size() >= 2) {
                    const auto shared = QSet<QString>(tokens[i]).intersect(tokens[j]).size();
                    const auto all = QSet<QString>(tokens[i]).unite(tokens[j]).size();
                    if (double(shared) / double(all) >= 0.55)
                        unite(i, j);
                }
            }
        }
    QList<qsizetype> roots;
    QList<QList<TodayData::Task>> sets;
    for (qsizetype i = 0; i < n; ++i) {
        const qsizetype r = find(i);
        qsizetype k = roots.indexOf(r);
        if (k < 0) {
            k = roots.size();
            roots << r;
            sets << QList<TodayData::Task>();
        }
        sets[k] << tasks[i];
    }
    QList<TodayData::TaskGroup> out;
    for (auto& s : sets) {
        std::stable_sort(s.begin(), s.end(), [](const auto& x, const auto& y) { return x->createdAt() < y->createdAt(); });
        out << TodayData::TaskGroup{s.front(), s.mid(1), TodayData::sourceLink(*s.front(), links)};
    }
    std::stable_sort(out.begin(), out.end(), [](const auto& x, const auto& y) {
        return x.representative->createdAt() > y.representative->createdAt();
    });
    return out;
}

// (title, manualGroupId, manualUngrouped) of every stored task, read by sqlite3.
QString columns(const Bench& b)
{
    return SqliteShell::query(b.storePath, u"SELECT title, coalesce(manualGroupId, '-'), manualUngrouped FROM TaskModel "
                                           "ORDER BY title"_s);
}

} // namespace

class TestTodayGrouping : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tokens_data();
    void tokens();
    void groups_data();
    void groups();
    void sourceLinks_data();
    void sourceLinks();
    void edits();
    void matchesAllPairs();
};

void TestTodayGrouping::tokens_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("tokens");
    QTest::newRow("stop word") << u"Q3 예산 보고서 검토"_s << u"q3 보고서 예산"_s;
    QTest::newRow("punctuation") << u"API-연동/테스트 x"_s << u"api 연동 테스트"_s;
    QTest::newRow("one token left") << u"회의록 정리"_s << u"회의록"_s;
    QTest::newRow("english stop words") << u"The Plan for AND of Q4"_s << u"plan q4"_s;
    QTest::newRow("repeats once") << u"db db DB"_s << u"db"_s;
    QTest::newRow("decomposed hangul") << QString(u"예산 정리"_s).normalized(QString::NormalizationForm_D)
                                       << u"예산"_s;
    QTest::newRow("decomposed stop word") << QString(u"검토 보고서"_s).normalized(QString::NormalizationForm_D)
                                          << u"보고서"_s;
    QTest::newRow("circled letters and cjk numerals") << u"ⓐⓑ 三四"_s << u"ⓐⓑ 三四"_s;
}

void TestTodayGrouping::tokens()
{
    QFETCH(QString, title);
    QFETCH(QString, tokens);
    QCOMPARE(sortedTokens(title), tokens);
}

void TestTodayGrouping::groups_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("expected");
    const auto row = [](const char* name, const QString& expected) {
        QTest::newRow(name) << QString::fromUtf8(name) << expected;
    };
    row("single task", u"홀로"_s);
    row("titles 3 of 4", u"Q3 예산 보고서 작성+Q3 예산 보고서 검토"_s);
    row("titles 2 of 4 apart", u"alpha beta delta | alpha beta gamma"_s);
    row("titles 2 of 3 join", u"alpha beta gamma+alpha beta"_s);
    row("one token never joins", u"회의록 정리 | 회의록 정리"_s);
    row("same chat thread", u"ungrouped | first+second"_s);
    row("chat without thread falls to jira", u"second | first"_s);
    row("mail thread and message id", u"fourth | first+second+third"_s);
    row("chain led by its oldest", u"today single | other+alpha beta+newest alpha beta"_s);
    row("ungrouped stays in its manual group", u"manual two | manual one+manual two"_s);
}

void TestTodayGrouping::groups()
{
    QFETCH(QString, fixture);
    QFETCH(QString, expected);
    Bench b;
    seedGroups(fixture, b);
    b.save();
    const auto list = groupStored(b);
    QCOMPARE(TodayTest::groups(list), expected);
    QCOMPARE(list.first().id(), list.first().representative->id());
    if (fixture == u"chat without thread falls to jira") {
        const auto first = b.context.fetchFirst<TaskModel>(Where::eq(u"title"_s, u"first"_s));
        QCOMPARE(TodayData::itemSourceKey(*first, TodayData::TaskLinks::make(b.context.fetch<ChatConversationModel>(),
                                                                            b.context.fetch<JiraIssueModel>(), {})),
                 std::optional<QString>(u"jira:K-1"_s));
    }
}

void TestTodayGrouping::sourceLinks_data()
{
    QTest::addColumn<QString>("chatUrl");   // "<none>": no chat linked
    QTest::addColumn<QString>("jiraUrl");   // "<none>": no issue linked
    QTest::addColumn<QString>("emailUrl");  // "<none>": no mail linked
    QTest::addColumn<QString>("expected");  // "url kind image help" or "none"
    const QString none = u"<none>"_s;
    QTest::newRow("nothing linked") << none << none << none << u"none"_s;
    QTest::newRow("chat first") << u"https://chat.example/r/1"_s << u"https://jira.example/K-1"_s << none
                                << u"https://chat.example/r/1 bubble.left.and.bubble.right.fill Chrome에서 채팅 열기"_s;
    QTest::newRow("chat without address") << QString() << u"https://jira.example/K-1"_s << none
                                          << u"https://jira.example/K-1 ladybug.fill Jira 이슈 열기"_s;
    QTest::newRow("jira without address") << none << QString() << none << u"none"_s;
    QTest::newRow("empty mail address") << none << none << u""_s << u"none"_s;
    QTest::newRow("mail") << none << none << u"https://mail.example/#inbox/1"_s
                          << u"https://mail.example/#inbox/1 envelope.fill 메일 열기"_s;
    QTest::newRow("javascript refused, next kind") << u"javascript:alert(1)"_s << u"file:///etc/passwd"_s
                                                   << u"https://mail.example/x"_s
                                                   << u"https://mail.example/x envelope.fill 메일 열기"_s;
    QTest::newRow("path and word refused") << u"/rooms/1"_s << u"abc"_s << none << u"none"_s;
}

void TestTodayGrouping::sourceLinks()
{
    QFETCH(QString, chatUrl);
    QFETCH(QString, jiraUrl);
    QFETCH(QString, emailUrl);
    QFETCH(QString, expected);
    Bench b;
    const auto t = b.task(u"t"_s);
    const auto opt = [](const QString& s) { return s.isNull() ? std::nullopt : std::optional<QString>(s); };
    if (chatUrl != u"<none>")
        b.chat(t->id(), u"th"_s, opt(chatUrl));
    if (jiraUrl != u"<none>")
        b.jira(t->id(), u"K-1"_s, opt(jiraUrl));
    if (emailUrl != u"<none>")
        b.email(t->id(), u"m"_s, std::nullopt, opt(emailUrl));
    b.save();
    const auto group = groupStored(b).first();
    const auto link = group.source;
    QCOMPARE(link ? u"%1 %2 %3"_s.arg(link->url.toString(), link->systemImage(), link->helpText()) : u"none"_s,
             expected);
    QCOMPARE(TodayData::TaskSourceLink{}.systemImage(), u"arrow.up.right.square"_s);
    QCOMPARE(TodayData::TaskSourceLink{}.helpText(), u"출처 열기"_s);
}

// The edits as the stored columns show them; no request reaches the backend.
void TestTodayGrouping::edits()
{
    TestBackend backend;
    qputenv("TAVIK_APP_API_BASE_URL", backend.baseUrl().toEncoded());
    Bench b;
    const QUuid g1 = QUuid::fromString(u"{11111111-1111-1111-1111-111111111111}"_s);
    const QUuid g2 = QUuid::fromString(u"{22222222-2222-2222-2222-222222222222}"_s);
    const auto a = b.task(u"A"_s), bee = b.task(u"B"_s), c = b.task(u"C"_s), d = b.task(u"D"_s), e = b.task(u"E"_s),
               f = b.task(u"F"_s);
    a->setManualGroupId(g1);
    bee->setManualGroupId(g1);
    c->setManualGroupId(g2);
    d->setManualGroupId(g2);
    f->setManualUngrouped(true);
    b.save();
    TodayGroupEdits edits(b.context);
    const QString g1Text = UuidText::format(g1), g2Text = UuidText::format(g2);

    const QString columnsBefore = columns(b);
    edits.mergeTasks(a->id(), a->id());
    QVERIFY(!b.context.hasChanges());
    QCOMPARE(columns(b), columnsBefore);

    edits.mergeTasks(a->id(), c->id());
    QCOMPARE(columns(b), u"A|%1|0\nB|%1|0\nC|%1|0\nD|%1|0\nE|-|0\nF|-|1"_s.arg(g2Text));

    // No group on either side: a new one; the dragged side's flag is cleared.
    edits.mergeTasks(f->id(), e->id());
    const QString fresh = SqliteShell::query(b.storePath, u"SELECT manualGroupId FROM TaskModel WHERE title='E'"_s);
    QVERIFY(!fresh.isEmpty() && fresh != g1Text && fresh != g2Text);
    QCOMPARE(SqliteShell::query(b.storePath, u"SELECT count(*) FROM TaskModel WHERE manualGroupId='%1' AND "
                                             "manualUngrouped=0"_s.arg(fresh)),
             u"2"_s);

    edits.splitTask(c->id());
    edits.splitTask(QUuid::createUuid()); // unknown: nothing
    QCOMPARE(SqliteShell::query(b.storePath, u"SELECT title, coalesce(manualGroupId,'-'), manualUngrouped FROM TaskModel "
                                             "WHERE title IN ('C','D') ORDER BY title"_s),
             u"C|-|1\nD|%1|0"_s.arg(g2Text));

    // Merging onto a task without a group draws it into the dragged one's.
    edits.mergeTasks(d->id(), c->id());
    QCOMPARE(SqliteShell::query(b.storePath, u"SELECT title, manualGroupId, manualUngrouped FROM TaskModel "
                                             "WHERE title IN ('C','D') ORDER BY title"_s),
             u"C|%1|0\nD|%1|0"_s.arg(g2Text));

    // Dissolved, identical titles and a shared source stay apart.
    const auto list = groupStored(b);
    const auto group = *std::find_if(list.cbegin(), list.cend(), [](const auto& x) { return x.allTasks().size() == 4; });
    edits.dissolveGroup(group);
    QCOMPARE(SqliteShell::query(b.storePath, u"SELECT count(*) FROM TaskModel WHERE manualGroupId IS NULL AND "
                                             "manualUngrouped=1"_s),
             u"4"_s);
    QCOMPARE(groupStored(b).size(), 5); // four singles and E+F
    QVERIFY(Settle::pushes({&backend}));
    QCOMPARE(backend.requestCount(), 0);
    qunsetenv("TAVIK_APP_API_BASE_URL");
}

// 300 random tasks over a 40-word vocabulary with random manual groups,
// ungrouped marks and shared sources: the indexed grouping equals the
// all-pairs reference, groups and order alike.
void TestTodayGrouping::matchesAllPairs()
{
    QRandomGenerator rng(300);
    QStringList words;
    for (int i = 0; i < 40; ++i)
        words << u"말%1"_s.arg(i);
    for (int round = 0; round < 3; ++round) {
        Bench b;
        QList<QUuid> ids;
        const QList<QUuid> manual{QUuid::createUuid(), QUuid::createUuid(), QUuid::createUuid()};
        for (int i = 0; i < 300; ++i) {
            QStringList title;
            for (int w = 1 + rng.bounded(4); w > 0; --w)
                title << words.at(rng.bounded(40));
            // Few instants, so equal creation times test the stable sorts.
            const auto t = b.task(title.join(u' '), at(14, 8).addSecs(60 * rng.bounded(20)));
            if (rng.bounded(15) == 0)
                t->setManualGroupId(manual.at(rng.bounded(3)));
            t->setManualUngrouped(rng.bounded(10) == 0);
            ids << t->id();
        }
        for (int i = 0; i < 60; ++i) {
            const QUuid task = ids.at(rng.bounded(300));
            switch (rng.bounded(3)) {
            case 0: b.chat(task, rng.bounded(4) ? std::optional(u"th%1"_s.arg(rng.bounded(10))) : std::nullopt); break;
            case 1: b.jira(task, u"K-%1"_s.arg(rng.bounded(10))); break;
            default: b.email(task, u"m%1"_s.arg(rng.bounded(10)), std::nullopt); break;
            }
        }
        b.save();
        const auto tasks = b.context.fetch<TaskModel>();
        const auto links = TodayData::TaskLinks::make(b.context.fetch<ChatConversationModel>(),
                                                      b.context.fetch<JiraIssueModel>(),
                                                      b.context.fetch<EmailMessageModel>());
        const auto fast = TodayData::groupTasks(tasks, links);
        const auto slow = referenceGroups(tasks, links);
        QCOMPARE(fast.size(), slow.size());
        QVERIFY(fast.size() < 300);
        for (qsizetype i = 0; i < fast.size(); ++i) {
            QCOMPARE(fast[i].allTasks(), slow[i].allTasks());
            QCOMPARE(fast[i].source, slow[i].source);
        }
    }
}

QTEST_GUILESS_MAIN(TestTodayGrouping)
#include "test_today_grouping.moc"
