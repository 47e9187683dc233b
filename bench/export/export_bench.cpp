// Exports of a full document: 15 tracks of `bars` bars, eight chords a bar.
#include "document/FileManipulation.h"
#include "export/MidiExport.h"
#include "export/PdfWriter.h"
#include "export/SongText.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void buildSong(int bars) {
    FileManipulation::ResetDocument();
    Track t = Document.Tracks[0];
    Bar b = t.Bars[0];
    b.Chords.assign(8, b.Chords[0]);
    for (int k = 0; k < 8; ++k) {
        Chord &c = b.Chords[size_t(k)];
        c.Length = 3;
        c.note(1 + k % 6).Fret = QString::number(k + 3);
        c.note(1 + (k + 2) % 6).Fret = QString::number(k + 10);
        c.note(1 + (k + 2) % 6).Technique = QStringLiteral("8");
        c.Technique = k == 0 ? QStringLiteral("2") : QString();
    }
    t.Bars.assign(size_t(bars), b);
    for (int j = 3; j < bars; j += 8) {
        t.Bars[size_t(j - 2)].OpenRepeat = true;
        t.Bars[size_t(j)].RepeatCount = 1;
    }
    Document.Tracks.assign(15, t);
    for (int i = 0; i < 15; ++i)
        Document.Tracks[size_t(i)].MIDIChannel = int16_t(i < 9 ? i : i + 1 > 15 ? 15 : i + 1);
}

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
    QTemporaryDir dir;
    const QString src = dir.filePath("src.txt");
    const QString out = dir.filePath("out.pdf");
    for (auto _ : state) {
        QFile f(src);
        f.open(QIODevice::WriteOnly);
        f.write(exporter::buildPdfSource(0, QStringLiteral("E A D G B E"), QStringLiteral(" \r\n")));
        f.close();
        exporter::PdfWriter pdf;
        if (!pdf.ConvertToPDF(src, out, "a", "b", "c", "d", "e", "Courier", 7, 0, 9, 9))
            state.SkipWithError("conversion failed");
    }
}

void BM_Midi(benchmark::State &state) {
    buildSong(int(state.range(0)));
    QTemporaryDir dir;
    const QString out = dir.filePath("out.mid");
    for (auto _ : state) {
        platform::Midifile file;
        exporter::MidiExporter ex(file);
        ex.PrepareMidiFile(out);
        ex.ExportMidiTracks();
        ex.FinishMidiFile();
    }
}

BENCHMARK(BM_Text)->Arg(250)->Arg(500)->Arg(999)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Html)->Arg(250)->Arg(500)->Arg(999)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pdf)->Arg(250)->Arg(500)->Arg(999)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Midi)->Arg(250)->Arg(500)->Arg(999)->Unit(benchmark::kMillisecond);

} // namespace
