// The MIDI export as the user waits on it: OK in a shown "Music Exporter" dialog until the
// success message, against the bare export of the same song. Wall time. The dialog paints
// through whatever platform QT_QPA_PLATFORM names (offscreen when unset); run it under
// xvfb-run to include the X11 round trips a real display costs.
#include "BenchSong.h"
#include "export/MidiExport.h"
#include "export/ui/frmExport.h"
#include "platform/dialogs/RecordingDialogs.h"

#include "BenchApp.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

using bench::app;

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

double coreExport(const QString& out) {
    const auto start = std::chrono::steady_clock::now();
    platform::Midifile file;
    exporter::MidiExporter ex(file);
    ex.PrepareMidiFile(out);
    ex.ExportMidiTracks();
    ex.FinishMidiFile();
    return seconds(std::chrono::steady_clock::now() - start);
}

void BM_MidiCore(benchmark::State& state) {
    exportbench::buildSong(int(state.range(0)));
    QTemporaryDir dir;
    for (auto _ : state)
        state.SetIterationTime(coreExport(dir.filePath("core.mid")));
}

// The counter x_core is the dialog's time over the median of three bare exports.
void BM_MidiDialog(benchmark::State& state) {
    app();
    exportbench::buildSong(int(state.range(0)));
    QTemporaryDir dir;
    const QString out = dir.filePath("dialog.mid");
    std::vector<double> core;
    for (int i = 0; i < 3; ++i)
        core.push_back(coreExport(dir.filePath("core.mid")));
    std::sort(core.begin(), core.end());
    double total = 0;
    for (auto _ : state) {
        QFile::remove(out);
        platform::RecordingDialogs boxes;
        frmExport dlg(nullptr, 0, QStringLiteral("E A D G B E"));
        dlg.show();
        dlg.ExportType_Click(2);
        QCoreApplication::processEvents();
        boxes.answerFile(out);
        dlg.Command3_Click();
        boxes.answerMsgBox(platform::vbOK);
        const auto start = std::chrono::steady_clock::now();
        dlg.Command1_Click();
        const double s = seconds(std::chrono::steady_clock::now() - start);
        if (boxes.shown(platform::RecordingDialogs::Kind::MsgBox).back().title != "Done")
            state.SkipWithError("the export failed");
        state.SetIterationTime(s);
        total += s;
    }
    // The dialog only shows progress: its file is the bare export's, byte for byte.
    QFile a(out);
    QFile b(dir.filePath("core.mid"));
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || a.readAll() != b.readAll())
        state.SkipWithError("the dialog's file differs from the bare export's");
    state.counters["x_core"] = total / double(state.iterations()) / core[1];
}

BENCHMARK(BM_MidiCore)->Arg(999)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MidiDialog)->Arg(999)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
