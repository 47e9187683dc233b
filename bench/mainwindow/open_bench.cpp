// File, Open of a large song in the main window, from the file on disk to the repainted view:
// the reader, the new document, the refresh after the open and the paint. Wall time. The window
// paints through whatever platform QT_QPA_PLATFORM names (offscreen when unset). The song is
// the kz4 benchmarks' (15 tracks x 999 bars, about 41 MB), written by the program's own writer.
#include "LargeSong.h"
#include "document/FileManipulation.h"
#include "document/Kz4File.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/frmMisc.h"

#include "BenchApp.h"

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using bench::app;

void BM_OpenInMainWindow(benchmark::State& state) {
    app();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.kz4"));
    if (!document::saveTabFileToPath(path, kz4bench::makeLargeDocument()).isEmpty()) {
        state.SkipWithError("the song could not be written");
        return;
    }
    for (auto _ : state) {
        FileManipulation::ResetDocument();
        frmMain win([](QDialog&) { return 1; });
        win.resize(1600, 1200);
        win.show();
        QCoreApplication::processEvents();
        win.fileDialog().FileName = path;
        const auto start = std::chrono::steady_clock::now();
        win.OpenTabFile(false);
        win.repaint();
        QCoreApplication::processEvents();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (Document.Tracks.size() != 15)
            state.SkipWithError("the song did not open");
        frmMisc::Unload();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * QFileInfo(path).size());
}

}  // namespace

BENCHMARK(BM_OpenInMainWindow)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
