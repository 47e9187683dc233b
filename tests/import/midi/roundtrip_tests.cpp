// MIDI files nobody here wrote, imported track by track as the wizard starts its boxes, exported
// back to MIDI: how many of the file's notes come back at their pitch and onset.
#include "document/FileManipulation.h"
#include "export/MidiExport.h"
#include "import/midi/MidiConversion.h"
#include "import/midi/TrackList.h"
#include "NoteBalance.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <map>

namespace {

const char* const kOpenMsxDir = "/usr/share/games/openttd/baseset/openmsx";

struct Onset {
    double at;  // 64ths
    int key;    // pitch, or drum key + 1000
};

std::vector<Onset> onsetsOf(const platform::SmfFile& f, double ticksPer64th) {
    std::vector<Onset> out;
    for (const platform::MidiTrack& t : f.Tracks) {
        int64_t tick = 0;
        for (const platform::MidiEvent& e : t.Events) {
            tick += e.Delta;
            if ((e.Status & 0xF0) == 0x90 && e.Data2 > 0)
                out.push_back({double(tick) / ticksPer64th, e.Data1 + ((e.Status & 0x0F) == 9 ? 1000 : 0)});
        }
    }
    return out;
}

// The chords the tablature strikes, each onset its exact time rounded once to the 64th; a note
// tied on from the chord before on the same string and fret is not struck again.
std::vector<Onset> onsetsOfTab(const TabFile& song) {
    std::vector<Onset> out;
    for (const Track& t : song.Tracks) {
        int thirds = 0;
        const Chord* before = nullptr;
        for (const Bar& b : t.Bars)
            for (const Chord& c : b.Chords) {
                for (int s = 1; s <= 7; ++s) {
                    const QString& fret = c.note(s).Fret;
                    if (fret.isEmpty())
                        continue;
                    if (before && before->Technique == "22" && before->note(s).Fret == fret)
                        continue;
                    bool ok = false;
                    const double at = std::floor(thirds / 3.0 + 0.5);
                    if (fret.startsWith(u'D')) {
                        const int code = fret.mid(1).toInt(&ok);
                        if (ok)
                            out.push_back({at, code + 34 + 1000});
                    } else {
                        const int f = fret.toInt(&ok);
                        if (ok)
                            out.push_back({at, t.Tuning[size_t(7 - s)] + f});
                    }
                }
                thirds += c.LengthMod == 1 ? 2 * FileManipulation::LengthCodeToTicks(c.Length)
                                           : 3 * FileManipulation::StrumTicks(c.Length, c.LengthMod);
                before = &c;
            }
    }
    return out;
}

// Notes of `want` found in `got` at the same key within half a 64th, each used once.
int matched(const std::vector<Onset>& want, const std::vector<Onset>& got) {
    std::map<int, std::multimap<double, bool>> byKey;
    for (const Onset& o : got)
        byKey[o.key].insert({o.at, false});
    int n = 0;
    for (const Onset& o : want) {
        auto& m = byKey[o.key];
        for (auto it = m.lower_bound(o.at - 0.5 - 1e-6); it != m.end() && it->first <= o.at + 0.5 + 1e-6; ++it)
            if (!it->second) {
                it->second = true;
                ++n;
                break;
            }
    }
    return n;
}

TEST(RoundTrip, NotesComeBackAtTheirPitchAndOnset) {
    QStringList files = {"boogi_marabi_redfarn.mid", "be_sharp_bw_redfarn.mid", "5432gone_redfarn.mid"};
    if (!QDir(kOpenMsxDir).exists(files[0]))
        GTEST_SKIP() << "openttd-openmsx is not installed";
    // Other files to measure, by full path, separated by ":".
    if (qEnvironmentVariableIsSet("ROUNDTRIP_FILES"))
        files = qEnvironmentVariable("ROUNDTRIP_FILES").split(u':');
    QTemporaryDir dir;
    int allNotes = 0, allExported = 0, allTab = 0;
    for (const QString& file : files) {
        const std::string name = QFileInfo(file).fileName().toStdString();
        platform::Midifile mf;
        mf.setMidiFileName(QDir(kOpenMsxDir).filePath(file));
        mf.setAction(platform::Midifile::ActionOpen);
        const std::vector<Onset> original = onsetsOf(mf.file(), mf.Division() / 16.0);
        FileManipulation::ResetDocument();
#ifdef ROUNDTRIP_BEFORE
        std::vector<std::pair<int, int>> rows;
        for (int n = 1; n <= mf.TrackCount(); ++n)
            rows.push_back({n, -1});
#else
        std::vector<std::pair<int, int>> rows;
        for (const midiimport::TrackRow& r : midiimport::ListTrackRows(mf))
            rows.push_back({r.track, r.channel});
#endif
        FileManipulation::ResizeTracks(int(rows.size()) - 1);
        midiimport::ImportSummary sum;
        for (size_t i = 0; i < rows.size(); ++i) {
            Document.Tracks[i] = Document.Tracks[0];
#ifdef ROUNDTRIP_BEFORE
            midiimport::MidiConverter c(mf, {});  // the boxes as the wizard showed them
            c.ImportTrackOverCurrent(rows[i].first, int(i));
#else
            midiimport::MidiConverter c(mf, midiimport::StartingOptions(mf, {rows[i].first, rows[i].second, {}}));
            c.ImportTrackOverCurrent(rows[i].first, int(i), rows[i].second);
#endif
            const midiimport::ImportSummary& s = c.summary();
            sum.read += s.read;
            sum.written += s.written;
            sum.movedByOctaves += s.movedByOctaves;
            sum.tooShort += s.tooShort;
            sum.outOfRange += s.outOfRange + s.drumsOutOfRange;
            sum.doubled += s.doubled;
            sum.noString += s.noString;
        }
        // With reverb (no cut) and at 10 64ths a second, every 64th is 100 ms of the exported file;
        // the tempo markers come out, as the original's onsets count 64ths, not seconds.
        Document.Reverb = true;
        Document.Speed = 10;
        for (Track& t : Document.Tracks)
            for (Bar& b : t.Bars)
                for (Chord& c : b.Chords)
                    if (FileManipulation::TempoOfChordText(c.Text) > 0)
                        c.Text.clear();
        const QString path = dir.filePath(QFileInfo(file).fileName());
        platform::Midifile out;
        exporter::MidiExporter ex(out);
        ex.PrepareMidiFile(path);
        ex.ExportMidiTracks();
        ex.FinishMidiFile();
        platform::Midifile back;
        back.setMidiFileName(path);
        back.setAction(platform::Midifile::ActionOpen);
        EXPECT_TRUE(EveryNoteEnds(back.file())) << name;
        const std::vector<Onset> exported = onsetsOf(back.file(), FileManipulation::TickMilliseconds(10));
        const int viaExport = matched(original, exported);
        const int viaTab = matched(original, onsetsOfTab(Document));
        int triplets = 0, chords = 0, ties = 0;
        for (const Track& t : Document.Tracks)
            for (const Bar& b : t.Bars)
                for (const Chord& c : b.Chords) {
                    triplets += c.LengthMod == 1;
                    ties += c.Technique == "22";
                    ++chords;
                }
        std::cout << name << ": notes " << original.size() << ", back from the exported file " << viaExport << " ("
                  << 100.0 * viaExport / double(original.size()) << "%), exported note-ons " << exported.size()
                  << "; struck by the tab " << viaTab << " (" << 100.0 * viaTab / double(original.size())
                  << "%); chords " << chords << ", triplets " << triplets << ", tied " << ties << "; written " << sum.written
                  << " (moved by octaves " << sum.movedByOctaves << "), too short " << sum.tooShort
                  << ", out of range " << sum.outOfRange << ", doubled " << sum.doubled << ", no string "
                  << sum.noString << "\n";
        allNotes += int(original.size());
        allExported += viaExport;
        allTab += viaTab;
    }
    std::cout << "all: notes " << allNotes << ", back from the exported file " << allExported << " ("
              << 100.0 * allExported / allNotes << "%); struck by the tab " << allTab << " ("
              << 100.0 * allTab / allNotes << "%)\n";
    EXPECT_GT(allTab, allNotes / 2);
    // The exported file strikes what the tab strikes, triplets and ties included.
    EXPECT_EQ(allExported, allTab);
}

}  // namespace
