// Typing into the Today task sheet's title over a large store: 5k tasks and
// 200k activity sessions over 30 days, 500 of them on the task shown, all
// handed to the sheet as the dashboard's live query would. One iteration
// types 200 characters; only the keystroke is timed, and the event loop runs
// untimed between keystrokes so the sheet redraws and its pushes reach the
// loopback test backend and are answered.
//   BM_SheetEdit: the sheet's work for one edit of its title (write, save,
//     push, its own change heard back), beside BM_BareSave: the same title
//     set on the same task and the context saved, quiet (0) or with the same
//     untimed work between keystrokes (1).
//   BM_Keystroke: a whole key event through the sheet's title field, beside
//     BM_BareFieldSave: a bare line edit in the same font whose edit saves.
// Goal: a keystroke at most 1.5x the bare save (the totals are recomputed
// only when the sessions change).
#include "BenchFixture.h"
#include "BenchStore.h"
#include "BenchWidgets.h"
#include "support/TestBackend.h"

#include "TavikApp/Models/ActivitySessionModel.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Models/TaskModel.h"
#include "TavikApp/Services/Api/ApiService.h"
#include "TavikApp/Services/Api/ApiTaskRecords.h"
#include "TavikApp/Services/Sync/CloudDataSyncConversions.h"
#include "TavikApp/Services/Sync/CloudDataSyncService.h"
#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/UI/Dashboard/TodayTaskDetailSheet.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QRandomGenerator>
#include <QSignalBlocker>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

constexpr int kTasks = 5000;
constexpr int kSessions = 200000;
constexpr int kLinked = 500;
constexpr int kTyped = 200;

QTemporaryDir& home()
{
    static QTemporaryDir dir;
    return dir;
}

struct Fixture
{
    std::unique_ptr<RecordStore> store;
    std::unique_ptr<RecordContext> context;
    std::shared_ptr<TaskModel> task;
    TodayTaskDetailSheet::Sessions sessions;
    std::unique_ptr<TestBackend> backend;
    std::unique_ptr<QNetworkAccessManager> network;
    std::unique_ptr<ApiService> api;
};

Fixture& fixture()
{
    static Fixture& f = BenchFixture::keep([] {
        Fixture made;
        QList<QUuid> ids;
        made.store = BenchStore::seeded(
            [&ids](RecordContext& seed) {
                QRandomGenerator rng(33);
                for (int i = 0; i < kTasks; ++i) {
                    auto t = TaskModel::make(u"작업 %1 검토"_s.arg(i));
                    t->setCreatedAt(BenchStore::earlier(i, kTasks));
                    seed.insert(t);
                    ids.append(t->id());
                }
                for (int i = 0; i < kSessions; ++i) {
                    const QDateTime start = BenchStore::earlier(int(rng.bounded(kSessions)), kSessions);
                    // Every 400th session is the shown task's (500 in all);
                    // half of the rest belong to other tasks.
                    std::optional<QUuid> task;
                    if (i % (kSessions / kLinked) == 0)
                        task = ids.first();
                    else if (i % 2)
                        task = ids.at(1 + int(rng.bounded(kTasks - 1)));
                    seed.insert(ActivitySessionModel::make(ActivitySession::make(
                        u"Google Chrome"_s, u"https://d%1.example.com/p"_s.arg(i % 60),
                        u"d%1.example.com"_s.arg(i % 60), u"페이지 %1"_s.arg(i % 300), start,
                        start.addSecs(20 + i % 600), i % 97 == 0, task)));
                }
            },
            u"today-detail.store"_s);
        made.context = std::make_unique<RecordContext>(*made.store);
        made.sessions = made.context->fetch<ActivitySessionModel>();
        made.task = made.context->fetchFirst<TaskModel>(Where::eq(u"id"_s, ids.first()));
        if (made.sessions.size() != kSessions || !made.task)
            qFatal("seeded store reads back wrong");
        made.backend = std::make_unique<TestBackend>();
        made.backend->setDefaultAnswer(
            {.body = QJsonDocument(Api::fromModel(*made.task).toJson()).toJson(QJsonDocument::Compact)});
        made.network = std::make_unique<QNetworkAccessManager>();
        made.api = std::make_unique<ApiService>(made.network.get(), made.backend->baseUrl(), ApiService::TokenSource{});
        return made;
    }());
    return f;
}

QChar typed(int i)
{
    return QChar(u'가' + i % 50);
}

void resetTitle(Fixture& f)
{
    f.task->setTitle(QString());
    if (!f.context->save())
        qFatal("reset not saved");
}

// A new run: the title emptied and saved, no request recorded, the sheet
// of the task shown.
std::unique_ptr<TodayTaskDetailSheet> openSheet(Fixture& f)
{
    resetTitle(f);
    f.backend->clearRequests();
    auto sheet = std::make_unique<TodayTaskDetailSheet>(*f.context, f.task, f.sessions, *f.api);
    sheet->show();
    return sheet;
}

// Until every push of the run has been answered.
void drain(const Fixture& f, int expected)
{
    QElapsedTimer waited;
    waited.start();
    while (f.backend->requestCount() < expected || f.backend->inFlight() > 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (waited.elapsed() > 60000)
            qFatal("pushes not answered: %d of %d", int(f.backend->requestCount()), expected);
    }
}

// The keystrokes of one iteration: `type(i)` runs the i-th, timed; then,
// untimed, `between(i)` and the event loop. Sets the mean time of one.
template <typename Type>
void typeAll(benchmark::State& state, Type type, const std::function<void(int)>& between = {})
{
    qint64 nanos = 0;
    for (int i = 0; i < kTyped; ++i) {
        QElapsedTimer timer;
        timer.start();
        type(i);
        nanos += timer.nsecsElapsed();
        if (between)
            between(i);
        QCoreApplication::processEvents();
    }
    state.SetIterationTime(double(nanos) / 1e9 / kTyped);
}

void press(QWidget* field, QChar c)
{
    QKeyEvent down(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(field, &down);
    QCoreApplication::sendEvent(field, &up);
}

QString prefix(int i)
{
    QString title;
    for (int k = 0; k <= i; ++k)
        title.append(typed(k));
    return title;
}

// The floor: the same title set on the same task, the context saved. Quiet
// (0): nothing else happens between keystrokes. Busy (1): between them the
// same work as around the sheet's keystroke, untimed: a sheet (of another
// task) redraws the typed title and the task is pushed and answered. That
// work costs the store's next save its warm caches.
void BM_BareSave(benchmark::State& state)
{
    Fixture& f = fixture();
    const bool busy = state.range(0) == 1;
    std::unique_ptr<TodayTaskDetailSheet> other;
    if (busy) {
        other = std::make_unique<TodayTaskDetailSheet>(
            *f.context, f.context->fetchFirst<TaskModel>(Where::ne(u"id"_s, f.task->id())), f.sessions, *f.api);
        other->show();
    }
    for (auto _ : state) {
        resetTitle(f);
        f.backend->clearRequests();
        QString title;
        typeAll(
            state,
            [&](int i) {
                title.append(typed(i));
                f.task->setTitle(title);
                if (!f.context->save())
                    qFatal("not saved");
            },
            [&](int) {
                if (!busy)
                    return;
                const QSignalBlocker quiet(other->titleField());
                other->titleField()->setText(title);
                CloudDataSyncService::pushTask(*f.task, *f.api);
            });
        if (busy)
            drain(f, kTyped);
    }
}

// What the sheet does for one edit of its title: the field already shows
// the typed text and reports it as the user's edit (the sheet writes,
// saves, pushes and hears its own change back).
void BM_SheetEdit(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        const auto sheet = openSheet(f);
        QLineEdit* field = sheet->titleField();
        QCoreApplication::processEvents();
        QStringList titles;
        for (int i = 0; i < kTyped; ++i)
            titles.append(prefix(i));
        // The field takes each text untimed, before its keystroke.
        const auto show = [field, &titles](int i) {
            const QSignalBlocker quiet(field);
            field->setText(titles.at(i));
        };
        show(0);
        typeAll(
            state, [&](int i) { Q_EMIT field->textEdited(titles.at(i)); },
            [&](int i) {
                if (i + 1 < kTyped)
                    show(i + 1);
            });
        if (f.task->title() != titles.last())
            qFatal("typed title not kept");
        drain(f, kTyped);
    }
}

// A whole keystroke into the sheet: the key event through the title field.
void BM_Keystroke(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        const auto sheet = openSheet(f);
        QLineEdit* field = sheet->titleField();
        field->setFocus();
        QCoreApplication::processEvents();
        typeAll(state, [&](int i) { press(field, typed(i)); });
        if (f.task->title().size() != kTyped)
            qFatal("typed title not kept");
        drain(f, kTyped);
    }
}

// The floor of a whole keystroke: a bare line edit in the title's font whose
// edit sets the title and saves.
void BM_BareFieldSave(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        resetTitle(f);
        QLineEdit field;
        field.setFont(Theme::hero());
        field.setFrame(false);
        field.resize(540, 60);
        field.show();
        QObject::connect(&field, &QLineEdit::textEdited, [&f](const QString& text) {
            f.task->setTitle(text);
            if (!f.context->save())
                qFatal("not saved");
        });
        field.setFocus();
        QCoreApplication::processEvents();
        typeAll(state, [&](int i) { press(&field, typed(i)); });
    }
}

} // namespace

BENCHMARK(BM_BareSave)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(10);
BENCHMARK(BM_SheetEdit)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(10);
BENCHMARK(BM_BareFieldSave)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(10);
BENCHMARK(BM_Keystroke)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(10);

int main(int argc, char** argv)
{
    BenchWidgets::prepare(home().path());
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    BenchFixture::releaseAll();
    return 0;
}
