// Reading and converting the largest openttd-openmsx file, keep_on_rolling.mid (53 KB).
#include "document/FileManipulation.h"
#include "import/midi/MidiConversion.h"
#include "import/midi/TrackList.h"

#include <QFile>
#include <benchmark/benchmark.h>

namespace {

// This is a fixed absolute path, and both benchmarks skip with an error when the file is absent.
const char* const kFile = "/usr/share/games/openttd/baseset/openmsx/keep_on_rolling.mid";

// Open, list the tracks, and convert every track in full over track 0.
void BM_ImportKeepOnRolling(benchmark::State& state) {
    if (!QFile::exists(kFile)) {
        state.SkipWithError("openttd-openmsx is not installed");
        return;
    }
    for (auto _ : state) {
        platform::Midifile mf;
        mf.setMidiFileName(kFile);
        mf.setAction(platform::Midifile::ActionOpen);
        midiimport::SongReadouts readouts;
        const QStringList names = midiimport::FillTrackList(mf, readouts);
        // Tracks are numbered from 1 to the count of names. Each one is converted over track 0 of
        // a freshly reset document, so every conversion starts alike and only the last result
        // remains.
        for (int n = 1; n <= names.size(); ++n) {
            FileManipulation::ResetDocument();
            midiimport::MidiConverter(mf, {"1", "127", "0.5", "4", "4"}).ImportTrackOverCurrent(n, 0);
        }
        // Reading the bar count keeps the conversions from being treated as unused.
        benchmark::DoNotOptimize(Document.Tracks[0].Bars.size());
    }
}
BENCHMARK(BM_ImportKeepOnRolling)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reader alone.
void BM_ReadKeepOnRolling(benchmark::State& state) {
    QFile f(kFile);
    if (!f.open(QIODevice::ReadOnly)) {
        state.SkipWithError("openttd-openmsx is not installed");
        return;
    }
    // The file is read once, outside the loop, so each iteration times only the parse of the same
    // bytes.
    const QByteArray bytes = f.readAll();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            platform::parseSmf(std::string_view(bytes.constData(), size_t(bytes.size()))));
}
BENCHMARK(BM_ReadKeepOnRolling)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
