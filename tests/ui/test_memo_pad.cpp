#include "support/FakeClock.h"
#include "support/Settle.h"
#include "support/SqliteShell.h"
#include "support/StoreFixtures.h"
#include "support/TempHome.h"
#include "support/TestBackend.h"

#include "TavikApp/Models/MemoModel.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Services/Api/ApiService.h"
#include "TavikApp/UI/Components/TavikBadge.h"
#include "TavikApp/UI/Components/TavikIconButton.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikPillButton.h"
#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/Utils/UserFacingError.h"
#include "TavikApp/UI/Memo/MemoEditorSheet.h"
#include "TavikApp/UI/Memo/MemoListView.h"
#include "TavikAppCore/Support/UuidText.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPlainTextEdit>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
const QDateTime start(QDate(2026, 12, 15), QTime(1, 0), Qt::UTC);
constexpr int none = std::numeric_limits<int>::min();
} // namespace

class TestMemoPad : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void flag_data();
    void flag();
    void closeStoresNothing();
    void failedSaveStillPushes();
    void targetColour_data();
    void targetColour();
    void listAndDelete();
    void pendingMemosListed();

private:
    std::shared_ptr<MemoModel> storedMemo(std::optional<QDateTime> target, bool notified, const QString& title = u"메모"_s);
    QString stored(const QUuid& id, const QString& column) const;
    QStringList memoCalls() const;

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<TestBackend> m_backend;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::unique_ptr<ApiService> m_api;
    QString m_path;
    std::unique_ptr<RecordStore> m_store;
    std::unique_ptr<RecordContext> m_context;
};

void TestMemoPad::init()
{
    m_home = std::make_unique<TempHome>("Asia/Seoul");
    m_clock = std::make_unique<FakeClock>(start);
    m_backend = std::make_unique<TestBackend>();
    m_backend->setDefaultAnswer({.body = "{}"});
    m_network = std::make_unique<QNetworkAccessManager>();
    m_api = std::make_unique<ApiService>(m_network.get(), m_backend->baseUrl(), ApiService::TokenSource{});
    m_path = m_home->dataHome() + u"/memos.store"_s;
    m_store = openStore(m_path);
    m_context = std::make_unique<RecordContext>(*m_store);
}

void TestMemoPad::cleanup()
{
    if (!Settle::pushes({m_backend.get()}))
        qWarning("pushes still under way");
    m_context.reset();
    m_store.reset();
    m_api.reset();
    m_network.reset();
    m_backend.reset();
    m_clock.reset();
    m_home.reset();
}

std::shared_ptr<MemoModel> TestMemoPad::storedMemo(std::optional<QDateTime> target, bool notified, const QString& title)
{
    auto memo = MemoModel::make(title, u"본문"_s, start.addDays(-1), target);
    memo->setTargetNotified(notified);
    m_context->insert(memo);
    if (!m_context->save())
        qWarning("store refused the memo");
    return memo;
}

QString TestMemoPad::stored(const QUuid& id, const QString& column) const
{
    return SqliteShell::query(
        m_path, u"SELECT ifnull(%1, 'NULL') FROM MemoModel WHERE id = '%2'"_s.arg(column, UuidText::format(id)));
}

QStringList TestMemoPad::memoCalls() const
{
    QStringList out;
    for (const TestBackend::Request& r : m_backend->requests())
        if (r.path.startsWith(u"/api/memos"_s))
            out.append(QString::fromLatin1(r.method) + u' ' + r.path);
    return out;
}

void TestMemoPad::flag_data()
{
    QTest::addColumn<int>("storedTarget"); // seconds from now; `none`: a new memo
    QTest::addColumn<QString>("action");   // keep, move, remove, toggle
    QTest::addColumn<int>("moveTo");       // seconds from now
    QTest::addColumn<bool>("notified");
    QTest::addColumn<bool>("sameTarget");

    QTest::newRow("new memo, past target stays armed") << none << u"move"_s << -3600 << false << false;
    QTest::newRow("unchanged target keeps fired") << -3600 << u"keep"_s << 0 << true << true;
    QTest::newRow("moved into the future re-arms") << -3600 << u"move"_s << 7200 << false << false;
    QTest::newRow("moved to another past time keeps") << -3600 << u"move"_s << -7200 << true << false;
    QTest::newRow("removed keeps") << -3600 << u"remove"_s << 0 << true << false;
    QTest::newRow("off and on keeps the target") << 86400 << u"toggle"_s << 0 << true << true;
}

void TestMemoPad::flag()
{
    QFETCH(int, storedTarget);
    QFETCH(QString, action);
    QFETCH(int, moveTo);
    QFETCH(bool, notified);
    QFETCH(bool, sameTarget);

    std::shared_ptr<MemoModel> memo;
    QString before;
    if (storedTarget != none) {
        // Seconds and milliseconds the minute picker cannot show.
        memo = storedMemo(start.addSecs(storedTarget).addMSecs(12'345), true);
        before = stored(memo->id(), u"targetDate"_s);
    }
    MemoEditorSheet sheet(*m_context, memo, *m_api);
    sheet.show();
    if (action == u"move"_s) {
        sheet.targetSwitch()->setChecked(true);
        sheet.targetPicker()->setDateTime(start.addSecs(moveTo).toLocalTime());
    } else if (action == u"remove"_s) {
        sheet.targetSwitch()->setChecked(false);
    } else if (action == u"toggle"_s) {
        sheet.targetSwitch()->setChecked(false);
        sheet.targetSwitch()->setChecked(true);
    }
    QVERIFY(sheet.save());
    QCOMPARE(sheet.result(), int(QDialog::Accepted));

    const QUuid id = memo ? memo->id() : m_context->fetch<MemoModel>().first()->id();
    QCOMPARE(stored(id, u"targetNotified"_s), notified ? u"1"_s : u"0"_s);
    const QString after = stored(id, u"targetDate"_s);
    if (sameTarget)
        QCOMPARE(after, before);
    else
        QVERIFY(after != before);
    if (action == u"remove"_s)
        QCOMPARE(after, u"NULL"_s);
    const QString expected = memo ? u"PUT /api/memos/"_s + UuidText::format(id) : u"POST /api/memos"_s;
    QTRY_COMPARE(memoCalls(), QStringList{expected});
}

void TestMemoPad::closeStoresNothing()
{
    {
        MemoEditorSheet sheet(*m_context, nullptr, *m_api);
        sheet.show();
        sheet.titleEdit()->setText(u"새 것"_s);
        sheet.closeButton()->click();
        QCOMPARE(sheet.result(), int(QDialog::Rejected));
    }
    QCOMPARE(count(m_path, u"MemoModel"_s), u"0"_s);

    auto memo = storedMemo(std::nullopt, false, u"원래"_s);
    {
        MemoEditorSheet sheet(*m_context, memo, *m_api);
        sheet.show();
        QCOMPARE(sheet.titleEdit()->text(), u"원래"_s);
        sheet.titleEdit()->setText(u"바뀜"_s);
        sheet.bodyEdit()->setPlainText(u"x"_s);
        sheet.closeButton()->click();
    }
    QCOMPARE(stored(memo->id(), u"title"_s), u"원래"_s);
    // Pushes are queued when a save makes them: none is left to come.
    QVERIFY(Settle::pushes({m_backend.get()}));
    QCOMPARE(memoCalls(), QStringList());
}

void TestMemoPad::failedSaveStillPushes()
{
    auto refuse = [this](const QString& event) {
        SqliteShell::query(m_path, u"CREATE TRIGGER refuse BEFORE %1 ON MemoModel "
                                   "BEGIN SELECT RAISE(ABORT, 'refused by trigger'); END"_s.arg(event));
    };
    auto allow = [this] { SqliteShell::query(m_path, u"DROP TRIGGER refuse"_s); };
    auto contentSent = [this] {
        QString last;
        for (const TestBackend::Request& r : m_backend->requests())
            if (r.path.startsWith(u"/api/memos"_s))
                last = r.json().value(u"content"_s).toString();
        return last;
    };

    // A new memo: kept open with the error and sent all the same; the retry
    // stores it once and sends it again.
    refuse(u"INSERT"_s);
    {
        MemoEditorSheet sheet(*m_context, nullptr, *m_api);
        sheet.show();
        sheet.titleEdit()->setText(u"하나"_s);
        QVERIFY(!sheet.save());
        QVERIFY(sheet.isVisible());
        QCOMPARE(sheet.errorLabel()->text(), UserFacingError::save(u"메모"_s));
        QTRY_COMPARE(memoCalls(), QStringList{u"POST /api/memos"_s});
        allow();
        QVERIFY(sheet.save());
        QVERIFY(!sheet.isVisible());
    }
    QCOMPARE(count(m_path, u"MemoModel"_s), u"1"_s);
    const auto first = m_context->fetch<MemoModel>().first();
    QTRY_COMPARE(memoCalls(),
                 (QStringList{u"POST /api/memos"_s, u"PUT /api/memos/"_s + UuidText::format(first->id())}));

    // A new memo closed after a failed save is not lost: sent, and stored by
    // the next save.
    refuse(u"INSERT"_s);
    {
        MemoEditorSheet sheet(*m_context, nullptr, *m_api);
        sheet.show();
        sheet.titleEdit()->setText(u"둘"_s);
        QVERIFY(!sheet.save());
        sheet.closeButton()->click();
    }
    QTRY_COMPARE(memoCalls().size(), 3);
    QCOMPARE(memoCalls().last(), u"POST /api/memos"_s);
    QCOMPARE(contentSent(), u"둘"_s);
    allow();
    QVERIFY(m_context->save());
    QCOMPARE(count(m_path, u"MemoModel"_s), u"2"_s);

    // An edit closed after a failed save keeps its values, sent and stored
    // by the next save.
    refuse(u"UPDATE"_s);
    {
        MemoEditorSheet sheet(*m_context, first, *m_api);
        sheet.show();
        sheet.titleEdit()->setText(u"바뀜"_s);
        QVERIFY(!sheet.save());
        sheet.closeButton()->click();
    }
    QCOMPARE(first->title(), u"바뀜"_s);
    QTRY_COMPARE(memoCalls().size(), 4);
    QCOMPARE(memoCalls().last(), u"PUT /api/memos/"_s + UuidText::format(first->id()));
    QCOMPARE(contentSent(), u"바뀜"_s);
    allow();
    QVERIFY(m_context->save());
    QCOMPARE(stored(first->id(), u"title"_s), u"바뀜"_s);
}

void TestMemoPad::targetColour_data()
{
    QTest::addColumn<qint64>("offset"); // ms from now
    QTest::addColumn<QString>("colour");
    QTest::newRow("now") << qint64(0) << u"warning"_s;
    QTest::newRow("+48 h") << qint64(172'800'000) << u"warning"_s;
    QTest::newRow("+48 h 1 s") << qint64(172'801'000) << u"link"_s;
    QTest::newRow("-1 s") << qint64(-1000) << u"danger"_s;
}

void TestMemoPad::targetColour()
{
    QFETCH(qint64, offset);
    QFETCH(QString, colour);
    const AdaptiveColor expected =
        colour == u"warning"_s ? Theme::warning : colour == u"link"_s ? Theme::link : Theme::danger;
    QCOMPARE(MemoRow::targetColor(start.addMSecs(offset), start).current(), expected.current());
}

void TestMemoPad::listAndDelete()
{
    MemoListView view(*m_context, *m_api);
    view.resize(800, 900);
    view.show();
    QCOMPARE(view.countBadge()->text(), u"0건"_s);
    QVERIFY(view.rows().isEmpty());

    auto older = storedMemo(start.addSecs(3600), false, QString());
    auto newer = MemoModel::make(u" "_s, QString(), start, std::nullopt);
    m_context->insert(newer);
    QVERIFY(m_context->save());
    QTRY_COMPARE(view.rows().size(), 2);
    QCOMPARE(view.countBadge()->text(), u"2건"_s);
    QCOMPARE(view.rows().at(0)->titleLabel()->text(), u" "_s);
    QCOMPARE(view.rows().at(1)->titleLabel()->text(), u"(제목 없음)"_s);
    QVERIFY(!view.rows().at(0)->bodyLabel());
    QCOMPARE(view.rows().at(1)->targetLabel()->text(), u"목표 2026-12-15"_s);

    view.rows().at(0)->editButton()->click();
    QVERIFY(view.editor());
    QCOMPARE(view.editor()->windowTitle(), u"메모 수정"_s);
    QCOMPARE(view.editor()->size(), QSize(560, 540));
    view.editor()->closeButton()->click();
    QTRY_VERIFY(!view.editor());

    const QUuid id = older->id();
    view.rows().at(1)->deleteButton()->click();
    QTRY_COMPARE(view.rows().size(), 1);
    QCOMPARE(count(m_path, u"MemoModel"_s), u"1"_s);
    QTRY_COMPARE(memoCalls(), QStringList{u"DELETE /api/memos/"_s + UuidText::format(id)});
}

void TestMemoPad::pendingMemosListed()
{
    auto other = MemoModel::make(u"다른 것"_s, QString(), start.addDays(-2), std::nullopt);
    m_context->insert(MemoModel::make(u"오래된 것"_s, QString(), start.addDays(-1), std::nullopt));
    m_context->insert(other);
    QVERIFY(m_context->save());
    MemoListView view(*m_context, *m_api);
    view.resize(800, 900);
    view.show();
    QCOMPARE(view.rows().size(), 2);
    SqliteShell::query(m_path,
                       u"CREATE TRIGGER refuse_insert BEFORE INSERT ON MemoModel "
                       "BEGIN SELECT RAISE(ABORT, 'refused by trigger'); END"_s);
    SqliteShell::query(m_path,
                       u"CREATE TRIGGER refuse_update BEFORE UPDATE ON MemoModel "
                       "BEGIN SELECT RAISE(ABORT, 'refused by trigger'); END"_s);
    SqliteShell::query(m_path,
                       u"CREATE TRIGGER refuse_delete BEFORE DELETE ON MemoModel "
                       "BEGIN SELECT RAISE(ABORT, 'refused by trigger'); END"_s);
    const auto titles = [&view] {
        QStringList out;
        for (MemoRow* row : view.rows())
            out.append(row->titleLabel()->text());
        return out;
    };

    // A new memo refused and closed: listed in its place while it waits.
    view.newMemoButton()->click();
    view.editor()->titleEdit()->setText(u"새 것"_s);
    QVERIFY(!view.editor()->save());
    view.editor()->closeButton()->click();
    QTRY_VERIFY(!view.editor());
    QTRY_COMPARE(titles(), (QStringList{u"새 것"_s, u"오래된 것"_s, u"다른 것"_s}));
    QCOMPARE(view.countBadge()->text(), u"3건"_s);

    // An edit refused and closed: its new date puts it first.
    m_clock->advance(60'000);
    view.openEditor(other);
    view.editor()->stampButton()->click();
    view.editor()->titleEdit()->setText(u"고친 것"_s);
    QVERIFY(!view.editor()->save());
    view.editor()->closeButton()->click();
    QTRY_COMPARE(titles(), (QStringList{u"고친 것"_s, u"새 것"_s, u"오래된 것"_s}));

    // A deletion refused: the row goes at once all the same.
    view.rows().at(2)->deleteButton()->click();
    QTRY_COMPARE(titles(), (QStringList{u"고친 것"_s, u"새 것"_s}));
    QCOMPARE(count(m_path, u"MemoModel"_s), u"2"_s);

    // The next save stores what the list showed.
    SqliteShell::query(m_path, u"DROP TRIGGER refuse_insert; DROP TRIGGER refuse_update; DROP TRIGGER refuse_delete"_s);
    QVERIFY(m_context->save());
    QCOMPARE(SqliteShell::query(m_path, u"SELECT title FROM MemoModel ORDER BY memoDate DESC"_s), u"고친 것\n새 것"_s);
    QCOMPARE(titles(), (QStringList{u"고친 것"_s, u"새 것"_s}));
}

QTEST_MAIN(TestMemoPad)
#include "test_memo_pad.moc"
