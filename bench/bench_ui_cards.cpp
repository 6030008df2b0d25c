// A screen of 50 cards painted offscreen, with and without their drop
// shadows. Shadows come from ShadowCache: after the first frame each is one
// blit of a cached blurred picture.
#include "TavikApp/UI/Components/ShadowCache.h"
#include "TavikApp/UI/Components/Theme.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kCards = 50;
constexpr QSize kScreen(1600, 1000);

void paintScreen(QImage& screen, bool shadows)
{
    QPainter p(&screen);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(screen.rect(), Theme::appBackground().current());
    const QFont font = Theme::heading();
    p.setFont(font);
    for (int i = 0; i < kCards; ++i) {
        const QRectF card(20 + (i % 10) * 156, 20 + (i / 10) * 190, 140, 170);
        if (shadows)
            ShadowCache::paint(p, card, Theme::Radius::card, Theme::Shadow::smColor, Theme::Shadow::smRadius,
                               Theme::Shadow::smY);
        QPainterPath path;
        path.addRoundedRect(card, Theme::Radius::card, Theme::Radius::card);
        p.fillPath(path, Theme::surface.current());
        p.setPen(QPen(Theme::border.current(), 1));
        p.drawPath(path);
        p.setPen(Theme::text.current());
        p.drawText(card.adjusted(16, 16, -16, -16), Qt::AlignTop | Qt::AlignLeft, u"오늘 할 일 %1"_s.arg(i + 1));
    }
}

// One frame each, apart from the warm-up, so callgrind can count them alone.
[[gnu::noinline]] void frameWithoutShadows(QImage& screen)
{
    paintScreen(screen, false);
}

[[gnu::noinline]] void frameWithShadows(QImage& screen)
{
    paintScreen(screen, true);
}

void BM_CardsWithoutShadows(benchmark::State& state)
{
    QImage screen(kScreen, QImage::Format_ARGB32_Premultiplied);
    paintScreen(screen, false); // fonts and glyphs load on the first frame
    for (auto _ : state) {
        frameWithoutShadows(screen);
        benchmark::DoNotOptimize(screen.constBits());
    }
}

void BM_CardsWithShadows(benchmark::State& state)
{
    QImage screen(kScreen, QImage::Format_ARGB32_Premultiplied);
    paintScreen(screen, true); // the first frame also makes the shadow picture
    for (auto _ : state) {
        frameWithShadows(screen);
        benchmark::DoNotOptimize(screen.constBits());
    }
}

BENCHMARK(BM_CardsWithoutShadows)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CardsWithShadows)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
