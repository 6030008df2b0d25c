// What a stop could not store: the records waiting in the central state's
// context (the screens' memos and task edits, the intake's sessions) reach
// the next start once, a store that is only busy is waited for, and where
// nothing can be written standard error and the next start say what was lost.
#include "state/StateFixture.h"
#include "support/StandardError.h"

#include "TavikApp/Models/ActivitySessionModel.h"
#include "TavikApp/Models/MemoModel.h"
#include "TavikApp/Models/TaskModel.h"
#include "TavikApp/State/EventIntakeController.h"
#include "TavikApp/State/KeptChanges.h"
#include "TavikApp/State/Memo/MemoEditState.h"
#include "TavikApp/State/Tasks/TaskEdits.h"
#include "TavikApp/Utils/SupportFolder.h"
#include "TavikAppCore/Support/UuidText.h"

#include <QFile>
#include <QScopeGuard>
#include <csignal>
#include <sys/resource.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace StateTest;

namespace {

QStringList keptFiles()
{
    return KeptChanges::keptFiles();
}

QString lostPath()
{
    return SupportFolder::filePath(KeptChanges::lostFileName);
}

// "PUT /api/memos/<id>" and the like, in the order they came.
QStringList requestsTo(const TestBackend& backend, const QString& prefix)
{
    QStringList out;
    for (const TestBackend::Request& r : backend.requests()) {
        if (r.path.startsWith(prefix))
            out.append(QString::fromLatin1(r.method) + u' ' + r.path);
    }
    return out;
}

// A run that stops while another process holds the store, with one memo
// waiting in its context: the memo is kept for the next start. A failed
// check returns from here alone: the caller asks QTest::currentTestFailed().
void stopWithAHeldStore(Fixture& f, const QString& memoTitle)
{
    AppState earlier({.api = &f.api, .storeWaitAtStop = 300ms});
    earlier.attach(*f.store);
    earlier.start();
    SqliteShell::Lock lock(f.storePath);
    QVERIFY(lock.isHeld());
    earlier.recordContext()->insert(MemoModel::make(memoTitle, u""_s, std::nullopt, std::nullopt));
    earlier.stop();
    QCOMPARE(keptFiles().size(), 1);
}

} // namespace

class TestKeptChanges : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { refuseLogUploads(); }

    void heldStoreAtQuitKeepsWhatWaits();
    void keptFileRefusedAtAStartHoldsNothingUp();
    void storeLetGoWithinTheStopsBoundIsWaitedFor();
    void fullDiskStopSaysWhatIsLost_data();
    void fullDiskStopSaysWhatIsLost();
};

// Another process holds the store at the quit, the backend is away: the
// refused memo, the task edit and the open page's session are stored by the
// next start and pushed then, and a start after it applies nothing again.
void TestKeptChanges::heldStoreAtQuitKeepsWhatWaits()
{
    Fixture f(false);
    QUuid memoId, taskId;
    {
        AppState first({.api = &f.api, .storeWaitAtStop = 300ms});
        first.attach(*f.store);
        first.start();
        RecordContext& context = *first.recordContext();
        const auto task = TaskModel::make(u"보고서"_s);
        context.insert(task);
        QVERIFY(context.save());
        taskId = task->id();
        first.intake().receiveEventLine(eventLine(u"tabActivated"_s, at(9, 55), u"https://docs.example/"_s), false);
        QTRY_VERIFY(first.intake().tracker().current().has_value());

        f.backend.setRefusing(true);
        SqliteShell::Lock lock(f.storePath);
        QVERIFY(lock.isHeld());
        TaskEdits edits(first, context, f.api);
        edits.setTitle(task, u"보고서 (최종)"_s); // the pane's save comes later
        MemoEditState memo(context, nullptr, f.api);
        QVERIFY(!memo.save(u"장보기"_s, u"우유"_s, at(10, 0), std::nullopt));
        const auto waiting = context.fetch<MemoModel>();
        QCOMPARE(waiting.size(), 1); // the memo pad lists it
        memoId = waiting.first()->id();

        StandardError standardError;
        AppLogService::Testing::clear();
        first.stop();
        const QString line = u"unsaved records kept for the next start after a failed save records=3: "
                             "database is locked"_s;
        QCOMPARE(logLines(u"unsaved records"_s), QStringList{line});
        QCOMPARE(keptFiles().size(), 1);
        QVERIFY2(standardError.text().contains(u"tavik-app: "_s + line + u" (in "_s + keptFiles().first() + u')'),
                 qPrintable(standardError.text()));
    }
    QCOMPARE(f.rows(u"MemoModel"_s), u"0"_s);
    QVERIFY(Settle::pushes({&f.backend})); // the screens' pushes failed
    QCOMPARE(requestsTo(f.backend, u"/api/"_s), QStringList());

    // The next process, with a client of its own.
    f.backend.setRefusing(false);
    QNetworkAccessManager network;
    ApiService api{&network, f.backend.baseUrl(), ApiService::TokenSource{}};
    AppLogService::Testing::clear();
    {
        AppState next({.api = &api});
        next.attach(*f.store);
        next.start();
        QCOMPARE(logLines(u"unsaved records"_s), QStringList{u"unsaved records kept at a stop taken records=3"_s});
        QCOMPARE(keptFiles(), QStringList());
        QCOMPARE(f.rows(u"MemoModel"_s, u"title = '장보기' AND bodyText = '우유'"_s), u"1"_s);
        QCOMPARE(f.rows(u"TaskModel"_s, u"title = '보고서 (최종)'"_s), u"1"_s);
        QCOMPARE(f.rows(u"ActivitySessionModel"_s, u"url = 'https://docs.example/'"_s), u"1"_s);
        // What never reached the backend does now.
        QTRY_COMPARE(requestsTo(f.backend, u"/api/memos"_s),
                     QStringList{u"PUT /api/memos/"_s + UuidText::format(memoId)});
        QTRY_COMPARE(requestsTo(f.backend, u"/api/tasks"_s),
                     QStringList{u"PUT /api/tasks/"_s + UuidText::format(taskId)});
        next.stop();
    }
    AppLogService::Testing::clear();
    {
        AppState again({.api = &api});
        again.attach(*f.store);
        again.start();
        again.stop();
    }
    QCOMPARE(logLines(u"unsaved records"_s), QStringList());
    QCOMPARE(f.rows(u"MemoModel"_s), u"1"_s);
    QCOMPARE(f.rows(u"ActivitySessionModel"_s), u"1"_s);
}

// A kept file that the store refuses at a start stays for the next one and
// holds up none of the run's own saves.
void TestKeptChanges::keptFileRefusedAtAStartHoldsNothingUp()
{
    Fixture f(false);
    stopWithAHeldStore(f, u"거절된 메모"_s);
    if (QTest::currentTestFailed())
        return;
    SqliteShell::query(f.storePath,
                       u"CREATE TRIGGER refuse BEFORE INSERT ON MemoModel WHEN NEW.title = '거절된 메모' "
                       "BEGIN SELECT RAISE(ABORT, 'refused by trigger'); END"_s);
    AppLogService::Testing::clear();
    {
        AppState state({.api = &f.api});
        state.attach(*f.store);
        state.start();
        QCOMPARE(logLines(u"storing the unsaved records"_s),
                 QStringList{u"storing the unsaved records kept at a stop failed records=1: refused by trigger"_s});
        QCOMPARE(keptFiles().size(), 1);
        state.recordContext()->insert(TaskModel::make(u"오늘 할 일"_s));
        QString error;
        QVERIFY2(state.recordContext()->save(&error), qPrintable(error));
        state.stop();
    }
    QCOMPARE(f.rows(u"TaskModel"_s), u"1"_s);
    QCOMPARE(keptFiles().size(), 1);
    SqliteShell::query(f.storePath, u"DROP TRIGGER refuse"_s);
    for (int start = 0; start < 2; ++start) {
        AppLogService::Testing::clear();
        AppState next({.api = &f.api});
        next.attach(*f.store);
        next.start();
        next.stop();
        QCOMPARE(logLines(u"unsaved records"_s),
                 start == 0 ? QStringList{u"unsaved records kept at a stop taken records=1"_s} : QStringList());
    }
    QCOMPARE(f.rows(u"MemoModel"_s, u"title = '거절된 메모'"_s), u"1"_s);
}

// Held longer than a statement waits for the lock (5 s), shorter than the
// stop's bound (7 s): the stop's one save holds.
void TestKeptChanges::storeLetGoWithinTheStopsBoundIsWaitedFor()
{
    Fixture f;
    f.state.start();
    f.context().insert(MemoModel::make(u"퇴근 전 메모"_s, u""_s, std::nullopt, std::nullopt));
    SqliteShell::Lock lock(f.storePath, 6.0);
    QVERIFY(lock.isHeld());
    StandardError standardError;
    f.state.stop();
    QCOMPARE(f.rows(u"MemoModel"_s), u"1"_s);
    QCOMPARE(keptFiles(), QStringList());
    QVERIFY2(!standardError.text().contains(u"unsaved records"_s), qPrintable(standardError.text()));
}

void TestKeptChanges::fullDiskStopSaysWhatIsLost_data()
{
    QTest::addColumn<int>("limit");  // bytes any file of the process may reach
    QTest::addColumn<bool>("noted"); // the note of the loss fits
    QTest::newRow("the note fits") << 4096 << true;
    QTest::newRow("nothing fits") << 64 << false;
}

// A stop on a full disk after a start that could not store what the last
// stop kept: the kept file stays whole, standard error counts the loss, and
// the next start logs it (when its note could be written) and stores what
// was kept.
void TestKeptChanges::fullDiskStopSaysWhatIsLost()
{
    QFETCH(int, limit);
    QFETCH(bool, noted);
    Fixture f(false);
    stopWithAHeldStore(f, u"먼저 쓴 메모"_s);
    if (QTest::currentTestFailed())
        return;
    const QString keptFile = keptFiles().first();
    const QByteArray kept = sha256(keptFile);

    struct rlimit saved;
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    const auto restoreLimit = [&] {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
    };
    auto restore = qScopeGuard(restoreLimit);
    struct rlimit full = saved;
    full.rlim_cur = rlim_t(limit);
    QString standardErrorText;
    {
        AppState state({.api = &f.api, .storeWaitAtStop = 300ms});
        state.attach(*f.store);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &full), 0);
        AppLogService::Testing::clear();
        state.start();
        const QStringList started = logLines(u"storing the unsaved records"_s);
        QCOMPARE(started.size(), 1);
        QVERIFY2(started.first().startsWith(u"storing the unsaved records kept at a stop failed records=1: "_s),
                 qPrintable(started.first()));
        state.recordContext()->insert(
            MemoModel::make(u"나중 메모"_s, QString(2000, u'가'), std::nullopt, std::nullopt));
        StandardError standardError;
        state.stop();
        standardErrorText = standardError.text();
    }
    restore.dismiss();
    restoreLimit();
    const QString lost = u"tavik-app: unsaved records lost after a failed save records=1 (MemoModel=1): "_s;
    QVERIFY2(standardErrorText.contains(lost), qPrintable(standardErrorText));
    QVERIFY2(standardErrorText.contains(u"; keeping them failed: File too large"_s), qPrintable(standardErrorText));
    QCOMPARE(standardErrorText.contains(u"the next start will not know of it: File too large"_s), !noted);
    QCOMPARE(keptFiles(), QStringList{keptFile});
    QCOMPARE(sha256(keptFile), kept);
    QCOMPARE(QFile::exists(lostPath()), noted);

    AppLogService::Testing::clear();
    {
        AppState next({.api = &f.api});
        next.attach(*f.store);
        next.start();
        next.stop();
    }
    const QStringList lines = logLines(u"unsaved records"_s);
    QCOMPARE(lines.size(), noted ? 2 : 1);
    if (noted) {
        QVERIFY2(lines.first().startsWith(u"unsaved records lost at the last stop records=1 (MemoModel=1) at "
                                          "2026-12-15T10:00:00.000Z: "_s),
                 qPrintable(lines.first()));
    }
    QCOMPARE(lines.last(), u"unsaved records kept at a stop taken records=1"_s);
    QVERIFY(!QFile::exists(lostPath()));
    QCOMPARE(f.rows(u"MemoModel"_s), u"1"_s);
    QCOMPARE(f.rows(u"MemoModel"_s, u"title = '먼저 쓴 메모'"_s), u"1"_s);
}

QTEST_GUILESS_MAIN(TestKeptChanges)
#include "test_kept_changes.moc"
