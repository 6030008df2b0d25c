// The shared file area's screen over a store file: opening the page and
// storing one file (copy, record, save, the list's reload) over 10,000
// records beside the same over 60. The page fetches its 60 rows with a
// limit and counts the rest, so the two should cost about the same.
#include "BenchFixture.h"
#include "BenchWidgets.h"

#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Models/TavikAppContainer.h"
#include "TavikApp/Models/UploadedFileModel.h"
#include "TavikApp/State/SharedDrive/SharedDriveArea.h"
#include "TavikApp/UI/SharedDrive/SharedDriveView.h"
#include "TavikApp/UI/SharedDrive/WebFileRow.h"
#include "TavikAppCore/Support/Clock.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

struct Fixture
{
    std::unique_ptr<RecordStore> store;
    std::unique_ptr<RecordContext> context;
};

QTemporaryDir& home()
{
    static QTemporaryDir dir;
    return dir;
}

std::unique_ptr<Fixture> makeFixture(int records)
{
    auto f = std::make_unique<Fixture>();
    f->store = TavikAppContainer::build(home().filePath(u"store-%1.store"_s.arg(records)), [](const QString&) {});
    f->context = std::make_unique<RecordContext>(*f->store);
    const QDateTime start = Clock::now().addDays(-400);
    for (int i = 0; i < records; ++i) {
        auto r = UploadedFileModel::make(SharedDriveArea::uploadFolderId, u"파일-%1.pdf"_s.arg(i),
                                         home().filePath(u"copies/파일-%1.pdf"_s.arg(i)), std::nullopt, 1000 + i,
                                         u"tavik-app"_s, std::nullopt);
        r->setUploadedAt(start.addSecs(60LL * i));
        f->context->insert(r);
    }
    QString error;
    if (!f->context->save(&error))
        qFatal("save failed: %s", qPrintable(error));
    return f;
}

double ms(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// One opening and one stored file; the record and the copy are taken away
// afterwards, untimed.
double openAndStore(Fixture& f, const QString& source)
{
    QElapsedTimer t;
    t.start();
    double elapsed = 0;
    {
        SharedDriveView view(*f.context);
        view.area()->uploadFile(source);
        QCoreApplication::processEvents();
        elapsed = ms(t);
        if (view.rows().size()
            != std::min<qint64>(SharedDriveView::rowLimit, f.context->fetchCount(UploadedFileModel::description())))
            qFatal("the page did not list its rows");
        view.area()->deleteUpload(view.rows().first()->upload());
    }
    return elapsed;
}

void BM_OpenAndStore(benchmark::State& state)
{
    static auto& large = BenchFixture::keep(makeFixture(10000));
    static auto& small = BenchFixture::keep(makeFixture(60));
    const QString source = home().filePath(u"in/보고서.pdf"_s);
    QDir().mkpath(home().filePath(u"in"_s));
    QFile file(source);
    if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(200'000, 'x')) != 200'000)
        qFatal("cannot write the source");
    file.close();
    openAndStore(*large, source);
    openAndStore(*small, source);
    double largeMs = 0, smallMs = 0;
    for (auto _ : state) {
        largeMs += openAndStore(*large, source);
        smallMs += openAndStore(*small, source);
    }
    const double n = double(state.iterations());
    state.counters["open_store_10000_ms"] = largeMs / n;
    state.counters["open_store_60_ms"] = smallMs / n;
    state.counters["ratio"] = largeMs / smallMs;
}
BENCHMARK(BM_OpenAndStore)->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace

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
