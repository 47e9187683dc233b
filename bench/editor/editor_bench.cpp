// Key to pixels: from a key event in the document view to the finished repaint of a 1600 x 1200
// view showing five rows of 16 chords, on a 15-track song. The song's length must not change the
// cost, so each key runs with 10 and with 999 bars. Each key is timed on its own; the median and
// the 99th percentile are reported as counters (milliseconds).

#include "RichSong.h"
#include "mainwindow/PictureBox.h"
#include "mainwindow/frmMain.h"

#include "BenchApp.h"

#include <QApplication>
#include <QKeyEvent>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

using bench::app;

// A window whose document view is 1600 x 1200, scrolled so the song's last five bars show.
std::unique_ptr<frmMain> windowOn(int bars) {
    app();
    rendertest::buildRichSong(bars);
    for (int t = 1; t < 15; ++t)
        Document.Tracks.push_back(Document.Tracks[0]);
    auto win = std::make_unique<frmMain>();
    win->show();
    for (int i = 0; i < 3; ++i) {
        win->resize(win->width() + 1600 - win->picDocument->width(),
                    win->height() + 1200 - win->picDocument->height());
        QCoreApplication::processEvents();
    }
    win->RefreshScrollBar();
    win->setScrollValue(win->scrollMax());
    mainwindow::ViewState& v = win->view();
    v.CurrentBar = int16_t(bars - 1);
    v.CurrentStrum = 7;
    v.CurrentString = 3;
    win->setCursorTop(165 + (bars - 1 - win->scrollValue()) * v.YSpace + 20);
    win->picDocument_KeyDown(84, 0);
    return win;
}

void timeKeys(benchmark::State& state, const std::vector<int>& keys) {
    auto win = windowOn(int(state.range(0)));
    if (win->picDocument->width() != 1600 || win->picDocument->height() != 1200 ||
        win->VisibleBarRows() != 5) {
        state.SkipWithError("the document view is not 1600 x 1200 with five rows");
        return;
    }
    std::vector<double> ms, keyMs;
    size_t i = 0;
    for (auto _ : state) {
        const int key = keys[i++ % keys.size()];
        const auto start = std::chrono::steady_clock::now();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString());
        QCoreApplication::sendEvent(win->picDocument, &press);
        const auto handled = std::chrono::steady_clock::now();
        win->picDocument->repaint();
        const auto end = std::chrono::steady_clock::now();
        const std::chrono::duration<double> took = end - start;
        state.SetIterationTime(took.count());
        ms.push_back(took.count() * 1000.0);
        keyMs.push_back(std::chrono::duration<double, std::milli>(handled - start).count());
    }
    const auto median = [](std::vector<double>& v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    if (!ms.empty()) {
        state.counters["median_ms"] = median(ms);
        state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
        // The key handler alone (document, drawing, cursor); the rest is putting the image on screen.
        state.counters["handler_median_ms"] = median(keyMs);
    }
}

// Up and down: redraw and cursor only.
void BM_ArrowKey(benchmark::State& state) { timeKeys(state, {Qt::Key_Down, Qt::Key_Up}); }
// A fret digit: the document changes and the chord is sounded (no device is open here).
void BM_FretDigit(benchmark::State& state) { timeKeys(state, {Qt::Key_5, Qt::Key_7}); }

BENCHMARK(BM_ArrowKey)->Arg(10)->Arg(999)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FretDigit)->Arg(10)->Arg(999)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
