// Exports of a full document: 15 tracks of `bars` bars, eight chords a bar. Wall time.
#include "BenchSong.h"
#include "export/MidiExport.h"
#include "export/PdfWriter.h"
#include "export/SongText.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using exportbench::buildSong;

// The song is built once, before the loop, so only the export is timed, and every iteration
// exports the same document.
void BM_Text(benchmark::State &state) {
    buildSong(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(exporter::buildTextExport(0, {}));
}

void BM_Html(benchmark::State &state) {
    buildSong(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(exporter::buildHtmlExport(0, {}));
}

void BM_Pdf(benchmark::State &state) {
    buildSong(int(state.range(0)));
    // The temporary directory outlives the loop, and each iteration rewrites src.txt, so building
    // the PDF source and writing it to disk are timed along with the conversion.
    QTemporaryDir dir;
    const QString src = dir.filePath("src.txt");
    const QString out = dir.filePath("out.pdf");
    for (auto _ : state) {
        QFile f(src);
        f.open(QIODevice::WriteOnly);
        f.write(exporter::buildPdfSource(0, QStringLiteral("E A D G B E"), QStringLiteral(" \r\n")));
        f.close();
        exporter::PdfWriter pdf;
        // A failed conversion marks the run with an error, but the loop still runs to its end.
        if (!pdf.ConvertToPDF(src, out, "a", "b", "c", "d", "e", "Courier", 7, 0, 9, 9))
            state.SkipWithError("conversion failed");
    }
}

void BM_Midi(benchmark::State &state) {
    buildSong(int(state.range(0)));
    QTemporaryDir dir;
    const QString out = dir.filePath("out.mid");
    for (auto _ : state) {
        // Each iteration uses a new file and exporter and calls prepare, tracks and finish in that
        // order, overwriting out.mid every time.
        platform::Midifile file;
        exporter::MidiExporter ex(file);
        ex.PrepareMidiFile(out);
        ex.ExportMidiTracks();
        ex.FinishMidiFile();
    }
}

// Each export runs at 250, 500 and 999 bars and is timed by the wall clock, so time spent waiting
// on file writes counts too.
BENCHMARK(BM_Text)->Arg(250)->Arg(500)->Arg(999)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Html)->Arg(250)->Arg(500)->Arg(999)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Pdf)->Arg(250)->Arg(500)->Arg(999)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Midi)->Arg(250)->Arg(500)->Arg(999)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
