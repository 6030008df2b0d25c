#include "support/SqliteShell.h"
#include "support/StoreFixtures.h"
#include "support/TempHome.h"
#include "TavikApp/Models/JiraIssueModel.h"
#include "TavikApp/Models/ProjectModel.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Models/TaskModel.h"
#include "TavikApp/Models/TavikAppContainer.h"

#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

enum class ReadCase { fetchAll, fetchWithLimit, fetchWithPending, countWithPending };

// Each lone surrogate replaced by another one of the same half.
QString otherIllFormed(QString text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isHighSurrogate())
            text[i] = QChar(c.unicode() == 0xD800 ? 0xDBFF : 0xD800);
        else if (c.isLowSurrogate())
            text[i] = QChar(c.unicode() == 0xDC00 ? 0xDFFF : 0xDC00);
    }
    return text;
}

} // namespace

// Reads that fail, look-ups by odd text, and the statements behind them.
class TestStoreLookups : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void readErrorsFailTheRead_data();
    void readErrorsFailTheRead();
    void illFormedTextIsReplacedOnce_data();
    void illFormedTextIsReplacedOnce();
    void statementsStayBoundedAndFailuresAreNotKept();

private:
    std::unique_ptr<TempHome> m_home;
    QString m_path;
};

void TestStoreLookups::init()
{
    m_home = std::make_unique<TempHome>();
    m_path = TavikAppContainer::storePath();
}

void TestStoreLookups::cleanup()
{
    m_home.reset();
}

void TestStoreLookups::readErrorsFailTheRead_data()
{
    QTest::addColumn<ReadCase>("readCase");
    QTest::newRow("fetch of every row") << ReadCase::fetchAll;
    QTest::newRow("fetch with a limit past the damage") << ReadCase::fetchWithLimit;
    QTest::newRow("fetch with a pending insert") << ReadCase::fetchWithPending;
    QTest::newRow("count with a pending insert") << ReadCase::countWithPending;
}

void TestStoreLookups::readErrorsFailTheRead()
{
    QFETCH(ReadCase, readCase);
    auto store = openStore(m_path);
    {
        RecordContext writer(*store);
        for (int i = 0; i < 3000; ++i)
            writer.insert(TaskModel::make(u"a task whose title fills some of the page, number %1"_s.arg(i)));
        QVERIFY(writer.save());
    }
    QVERIFY(damageLeafPage(m_path, u"TaskModel"_s));
    QSqlQuery(store->database()).exec(u"PRAGMA shrink_memory"_s); // read pages from the file again

    RecordContext ctx(*store);
    if (readCase == ReadCase::fetchWithPending || readCase == ReadCase::countWithPending)
        ctx.insert(TaskModel::make(u"pending"_s));
    QString error;
    if (readCase == ReadCase::countWithPending) {
        ctx.fetchCount(TaskModel::description(), Where::all(), &error);
    } else {
        const auto rows = ctx.fetch<TaskModel>({Where::all(), {}, readCase == ReadCase::fetchWithLimit ? 2900 : -1},
                                               &error);
        QCOMPARE(rows.size(), 0);
    }
    QVERIFY2(error.contains(u"malformed"_s), qPrintable(error));
}

void TestStoreLookups::illFormedTextIsReplacedOnce_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("wellFormed");
    const QChar high(0xD800), low(0xDC00), replacement(QChar::ReplacementCharacter);
    QTest::newRow("high surrogate at the end") << u"ab"_s + high << u"ab"_s + replacement;
    QTest::newRow("low surrogate alone") << QString(low) + u"x"_s << QString(replacement) + u"x"_s;
    QTest::newRow("high surrogate before a letter") << QString(high) + u"a"_s << QString(replacement) + u"a"_s;
    QTest::newRow("low before high") << QString(low) + high << QString(replacement) + replacement;
    QTest::newRow("a pair stays") << u"😀!"_s << u"😀!"_s;
}

void TestStoreLookups::illFormedTextIsReplacedOnce()
{
    QFETCH(QString, text);
    QFETCH(QString, wellFormed);
    auto store = openStore(m_path);
    RecordContext ctx(*store);
    auto issue = JiraIssueModel::make(text, text, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    QCOMPARE(issue->key(), wellFormed);
    ctx.insert(issue);
    // A key that differs only in its ill-formed units is the same key.
    const QString other = otherIllFormed(text);
    ctx.insert(JiraIssueModel::make(other, other, std::nullopt, std::nullopt, std::nullopt, std::nullopt));
    QCOMPARE(ctx.fetchCount(JiraIssueModel::description(), Where::eq(u"key"_s, text)), 1);
    QVERIFY(ctx.save());
    QCOMPARE(count(m_path, u"JiraIssueModel"_s), u"1"_s);

    RecordContext fresh(*store);
    for (const QString& lookUp : {text, wellFormed, other}) {
        const auto found = fresh.fetch<JiraIssueModel>({Where::eq(u"key"_s, lookUp)});
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first()->key(), wellFormed);
        QCOMPARE(found.first()->title(), std::optional<QString>(wellFormed));
    }
}

void TestStoreLookups::statementsStayBoundedAndFailuresAreNotKept()
{
    auto store = openStore(m_path);
    RecordContext ctx(*store);
    QVariantList titles;
    QList<qint64> pks;
    for (int i = 0; i < 40; ++i) {
        titles.append(u"t%1"_s.arg(i));
        ctx.insert(TaskModel::make(titles.last().toString()));
    }
    QVERIFY(ctx.save());
    for (const auto& t : ctx.fetch<TaskModel>())
        pks.append(t->persistentId());
    const qsizetype before = store->cachedStatementCount();
    for (int n = 1; n <= 40; ++n) {
        QCOMPARE(ctx.fetchCount(TaskModel::description(), Where::in(u"title"_s, titles.mid(0, n))), n);
        QCOMPARE(ctx.fetch<TaskModel>({Where::pkIn(pks.mid(0, n))}).size(), n);
    }
    // The shapes: a count by title, one record by pk, records by pks.
    QVERIFY2(store->cachedStatementCount() <= before + 3, qPrintable(QString::number(store->cachedStatementCount())));

    // A statement that fails to prepare (its table is gone for a moment)
    // works once the cause is gone.
    SqliteShell::query(m_path, u"ALTER TABLE ProjectModel RENAME TO ProjectModelAway"_s);
    QString error;
    QVERIFY(ctx.fetch<ProjectModel>({Where::eq(u"name"_s, u"p"_s)}, &error).isEmpty());
    QVERIFY2(error.contains(u"no such table"_s), qPrintable(error));
    SqliteShell::query(m_path, u"ALTER TABLE ProjectModelAway RENAME TO ProjectModel"_s);
    error.clear();
    QCOMPARE(ctx.fetch<ProjectModel>({Where::eq(u"name"_s, u"p"_s)}, &error).size(), 0);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

QTEST_GUILESS_MAIN(TestStoreLookups)
#include "test_store_lookups.moc"
