#include "TabTime.h"

#include "document/FileManipulation.h"
#include "import/midi/MidiConversion.h"
#include "import/midi/TrackList.h"

#include <QDir>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <iostream>
#include <map>
#include <set>

namespace {

const char* const kOpenMsxDir = "/usr/share/games/openttd/baseset/openmsx";

QStringList openMsxFiles() { return QDir(kOpenMsxDir).entryList({"*.mid"}, QDir::Files, QDir::Name); }

// A note of the file as the raw events give it.
struct RawNote {
    int64_t start;
    int64_t end;
    int pitch;
    bool drum;
    bool open;
};

// Pairs each note-on with the first later note-off of its key and channel, the plainest reading;
// notes never ended last to the end of the track.
std::vector<RawNote> rawNotesByChannel(const platform::MidiTrack& track) {
    std::vector<RawNote> notes;
    std::vector<int> channel;
    int64_t tick = 0;
    for (const platform::MidiEvent& e : track.Events) {
        tick += e.Delta;
        const int kind = e.Status & 0xF0;
        const int ch = e.Status & 0x0F;
        if (kind == 0x90 && e.Data2 > 0) {
            notes.push_back({tick, -1, e.Data1, e.Status == 0x99, false});
            channel.push_back(ch);
        } else if (kind == 0x80 || kind == 0x90) {
            for (size_t i = 0; i < notes.size(); ++i)
                if (notes[i].end < 0 && notes[i].pitch == e.Data1 && channel[i] == ch) {
                    notes[i].end = tick;
                    break;
                }
        }
    }
    for (RawNote& n : notes)
        if (n.end < 0) {
            n.end = tick;
            n.open = true;
        }
    return notes;
}

struct Struck {
    int at;  // thirds of a 64th
    std::vector<int> pitches;
};

// The chords the tablature strikes; tied continuations are not struck again.
std::vector<Struck> struck(const Track& t) {
    std::vector<Struck> out;
    int at = 0;
    bool tied = false;
    for (const Bar& b : t.Bars)
        for (const Chord& c : b.Chords) {
            Struck s{at, {}};
            for (int k = 1; k <= 7; ++k) {
                bool ok = false;
                const int fret = c.note(k).Fret.toInt(&ok);
                if (ok)
                    s.pitches.push_back(t.Tuning[size_t(7 - k)] + fret);
            }
            if (!s.pitches.empty() && !tied)
                out.push_back(s);
            tied = c.Technique == "22";
            at += miditest::chordThirds(c);
        }
    return out;
}

// The most of these pitches that six strings tuned E A D G B E can hold at once, fret 0 to 29:
// a largest matching of notes to strings.
int mostOnSixStrings(const std::set<int>& pitches) {
    const int open[6] = {64, 59, 55, 50, 45, 40};
    const std::vector<int> notes(pitches.begin(), pitches.end());
    std::array<int, 6> holder;
    holder.fill(-1);
    std::function<bool(int, std::array<bool, 6>&)> take = [&](int i, std::array<bool, 6>& seen) {
        for (int k = 0; k < 6; ++k) {
            if (seen[size_t(k)] || notes[size_t(i)] < open[k] || notes[size_t(i)] - open[k] > 29)
                continue;
            seen[size_t(k)] = true;
            if (holder[size_t(k)] < 0 || take(holder[size_t(k)], seen)) {
                holder[size_t(k)] = i;
                return true;
            }
        }
        return false;
    };
    int n = 0;
    for (int i = 0; i < int(notes.size()); ++i) {
        std::array<bool, 6> seen{};
        n += take(i, seen);
    }
    return n;
}

// Whether six strings tuned E A D G B E can hold all these pitches with the fretted ones no more
// than 4 frets apart.
bool playableSomehow(const std::vector<int>& pitches) {
    const int open[6] = {64, 59, 55, 50, 45, 40};
    std::array<bool, 6> used{};
    std::function<bool(size_t, int, int)> place = [&](size_t i, int low, int high) {
        if (i == pitches.size())
            return high == 0 || high - low <= 4;
        for (int k = 0; k < 6; ++k) {
            const int fret = pitches[i] - open[k];
            if (used[size_t(k)] || fret < 0 || fret > 29)
                continue;
            used[size_t(k)] = true;
            const bool ok =
                fret == 0 ? place(i + 1, low, high) : place(i + 1, std::min(low, fret), std::max(high, fret));
            used[size_t(k)] = false;
            if (ok)
                return true;
        }
        return false;
    };
    return place(0, 99, 0);
}

int overfullBars(int track) {
    int n = 0;
    for (size_t b = 0; b < Document.Tracks[size_t(track)].Bars.size(); ++b)
        n += miditest::barState(Document.Tracks[size_t(track)].Bars[b]) < 0 ||
             miditest::barState(Document.Tracks[size_t(track)].Bars[b]) == 2;
    return n;
}

// Files no one here wrote: every track of every one imports both ways without a failure.
TEST(RealMidiFiles, EveryOpenMsxFileImports) {
    const QStringList files = openMsxFiles();
    if (files.isEmpty())
        GTEST_SKIP() << "openttd-openmsx is not installed: no .mid files in " << kOpenMsxDir;
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        platform::Midifile mf;
        mf.setMidiFileName(QDir(kOpenMsxDir).filePath(name));
        ASSERT_NO_THROW(mf.setAction(platform::Midifile::ActionOpen));
        midiimport::SongReadouts readouts;
        QStringList names;
        ASSERT_NO_THROW(names = midiimport::FillTrackList(mf, readouts));
        ASSERT_GT(mf.Division(), 0);
        for (int n = 1; n <= names.size(); ++n) {
            FileManipulation::ResetDocument();
            ASSERT_NO_THROW(midiimport::MidiConverter(mf, {}).ImportTrackOverCurrent(n, 0));
            EXPECT_EQ(Document.Tracks[0].Name, names[n - 1]);
            EXPECT_EQ(overfullBars(0), 0);
            midiimport::MidiConverter chords(mf, {});
            ASSERT_NO_THROW(chords.ImportChordsToNewDocument(n, [] { FileManipulation::ResetDocument(); }));
            EXPECT_GE(Document.Tracks[0].Bars.size(), 1u);
            EXPECT_EQ(overfullBars(0), 0);
            const midiimport::ImportSummary& s = chords.summary();
            EXPECT_EQ(s.read, s.written + s.tooShort + s.outOfRange + s.drumsOutOfRange + s.doubled +
                                  s.movedOntoSounding + s.noString + s.tooLong);
        }
    }
}

// Every melody track with the wizard's default options: each note the track can hold is written
// once, struck on the 64th nearest its time in the file, at its own pitch or an octave of it; the
// last one lands within a sixteenth of its time, and no bar holds more than its time signature.
TEST(RealMidiFiles, MelodiesKeepEveryNoteInTime) {
    const QStringList files = openMsxFiles();
    if (files.isEmpty())
        GTEST_SKIP() << "openttd-openmsx is not installed: no .mid files in " << kOpenMsxDir;
    const midiimport::ImportOptions defaults;
    int tracks = 0, read = 0, holdable = 0, written = 0, moved = 0, overfull = 0, offGrid = 0, wrongPitch = 0;
    int unplayable = 0, avoidable = 0, chordsWithFrets = 0, worstLastDrift = 0, shortOnes = 0, doubled = 0,
        noString = 0;
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        platform::Midifile mf;
        mf.setMidiFileName(QDir(kOpenMsxDir).filePath(name));
        mf.setAction(platform::Midifile::ActionOpen);
        const int division = mf.Division();
        for (int n = 1; n <= mf.TrackCount(); ++n) {
            SCOPED_TRACE(n);
            const std::vector<RawNote> notes = rawNotesByChannel(mf.file().Tracks[size_t(n - 1)]);
            if (notes.empty() ||
                std::any_of(notes.begin(), notes.end(), [](const RawNote& r) { return r.drum; }))
                continue;
            ++tracks;
            FileManipulation::ResetDocument();
            midiimport::MidiConverter converter(mf, defaults);
            converter.ImportTrackOverCurrent(n, 0);
            const midiimport::ImportSummary& s = converter.summary();
            const Track& t = Document.Tracks[0];

            // What a six-string guitar between the default Minimum and Maximum Note can hold: per
            // time on the grid, the distinct octave-moved pitches that find a string each.
            const int low = 40, high = 80;
            std::map<int, std::set<int>> want;
            double lastExact = -1;
            for (const RawNote& r : notes) {
                if (!r.open && double(r.end - r.start) * 16.0 / division < 0.5)
                    continue;
                int p = r.pitch;
                while (p < low)
                    p += 12;
                while (p > high)
                    p -= 12;
                if (p < low)
                    continue;
                const double exact = double(r.start) * 16.0 / division;
                want[int(std::floor(exact + 0.5))].insert(p);
                lastExact = std::max(lastExact, exact);
            }
            int canHold = 0;
            for (const auto& [at, pitches] : want)
                canHold += mostOnSixStrings(pitches);

            const std::vector<Struck> got = struck(t);
            int kept = 0;
            for (const Struck& c : got) {
                kept += int(c.pitches.size());
                // A triplet lies between two 64ths: the note may be on either.
                std::set<int> near;
                for (const int at : {c.at / 3, (c.at + 2) / 3}) {
                    const auto it = want.find(at);
                    if (it != want.end())
                        near.insert(it->second.begin(), it->second.end());
                }
                if (near.empty()) {
                    ++offGrid;
                    continue;
                }
                for (int p : c.pitches)
                    wrongPitch += !near.count(p);
            }
            EXPECT_EQ(kept, canHold);
            EXPECT_EQ(s.written, kept);
            if (!got.empty()) {
                const int drift = int(std::ceil(std::abs(got.back().at / 3.0 - lastExact)));
                EXPECT_LE(std::abs(got.back().at / 3.0 - lastExact), 4.0);
                worstLastDrift = std::max(worstLastDrift, drift);
            }
            const int full = overfullBars(0);
            EXPECT_EQ(full, 0);
            overfull += full;
            read += s.read;
            holdable += canHold;
            written += kept;
            moved += s.movedByOctaves;
            shortOnes += s.tooShort;
            doubled += s.doubled;
            noString += s.noString;
            for (const Bar& b : t.Bars)
                for (const Chord& c : b.Chords) {
                    int lo = 99, hi = 0, fretted = 0;
                    std::vector<int> pitches;
                    for (int k = 1; k <= 7; ++k) {
                        bool ok = false;
                        const int fret = c.note(k).Fret.toInt(&ok);
                        if (ok)
                            pitches.push_back(t.Tuning[size_t(7 - k)] + fret);
                        if (ok && fret > 0) {
                            lo = std::min(lo, fret);
                            hi = std::max(hi, fret);
                            ++fretted;
                        }
                    }
                    if (fretted >= 2) {
                        ++chordsWithFrets;
                        if (hi - lo > 4) {
                            ++unplayable;
                            avoidable += playableSomehow(pitches);
                        }
                    }
                }
        }
    }
    EXPECT_EQ(offGrid, 0);
    EXPECT_EQ(wrongPitch, 0);
    EXPECT_EQ(avoidable, 0);
    std::cout << "melody tracks " << tracks << ", notes read " << read << ", can hold " << holdable
              << ", written " << written << " (shorter than the minimum " << shortOnes << ", doubled "
              << doubled << ", no string " << noString << "), moved by octaves " << moved
              << ", struck off the grid " << offGrid << ", worst last-onset drift (64ths) " << worstLastDrift
              << ", over-full bars " << overfull << ", chords of 2+ fretted notes " << chordsWithFrets
              << " of which over 4 frets " << unplayable << " (" << avoidable
              << " of them could be held within 4)\n";
}

}  // namespace
