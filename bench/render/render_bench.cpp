// One full page of the score (five rows of 16 chords with every mark) on the screen and on paper;
// the song's length must not change the cost, so each runs with 10 and with 999 bars.

#include "RichSong.h"
#include "platform/printer/PrinterSurface.h"
#include "render/Drawing.h"

#include <QDir>
#include <QGuiApplication>
#include <benchmark/benchmark.h>

namespace {

void ensureApp() {
    static int argc = 1;
    static char name[] = "render_bench";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        new QGuiApplication(argc, argv);
    }
}

void BM_ScreenPage(benchmark::State& state) {
    ensureApp();
    const int bars = int(state.range(0));
    rendertest::buildRichSong(bars);
    render::ImageSurface surface(1600, 1200);
    render::PageView view;
    view.Today = QDate(2024, 3, 9);
    for (auto _ : state) {
        int first = bars - 5;
        render::DrawDocumentPage(surface, 0, 20, -30, first, bars, view);
        benchmark::DoNotOptimize(first);
    }
    benchmark::DoNotOptimize(surface.image().constBits());
}

void BM_PrintedPage(benchmark::State& state) {
    ensureApp();
    const int bars = int(state.range(0));
    rendertest::buildRichSong(bars);
    platform::printer::PrinterSurface printer(QDir::temp().filePath(QStringLiteral("render_bench.pdf")));
    for (auto _ : state) {
        int first = bars - 10 < 0 ? 0 : bars - 10;
        render::PrintDocumentPage(printer, 0, 20, -30, first, bars);
        benchmark::DoNotOptimize(first);
    }
    printer.EndDoc();
}

}  // namespace

BENCHMARK(BM_ScreenPage)->Arg(10)->Arg(999)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PrintedPage)->Arg(10)->Arg(999)->Unit(benchmark::kMillisecond)->UseRealTime();
