/*
 * Writes one note into a chord of the document, and chooses strings for a whole chord at once.
 * PlaceNote takes the first free string that fits. ChooseStrings first tries that same plain rule
 * and scores the result. When that leaves a note out or spreads the fretted notes over more than
 * four frets, a backtracking Search over every assignment of notes to free strings is used, ranked
 * by Placement::betterThan. StringsOfTrack and StringsOfNewSong read the open pitches the choice
 * works from, and PitchSpanOf turns them into the range of pitches the strings can sound.
 */
#include "import/midi/NotePlacement.h"

#include "document/FileManipulation.h"
#include "platform/vb/Vb.h"

#include <algorithm>

namespace midiimport {

using FileManipulation::chordAt;
using FileManipulation::trackAt;

// vb::CInt rounds halves to even, so velocity 100 gives 1, velocity 10 gives 5.5 and so 6,
// velocity 30 gives 4.5 and so 4, and velocity 127 gives -0.35 and so 0.
int16_t VolumeCodeOfVelocity(int velocity) { return vb::CInt(6.0 - double(velocity) / 20.0); }

void PlaceDrumNote(int note, int velocity, int track, int bar, int chord, int string) {
    if (note <= 34 || note >= 81)
        return;
    Note& n = chordAt(track, bar, chord).note(string);
    // The code counts from 35, so key 36 becomes "D2".
    n.Fret = QStringLiteral("D") + QString::number(note - 34);
    n.Volume = VolumeCodeOfVelocity(velocity);
}

void PlaceGuitarNote(int note, int velocity, int track, int bar, int chord, int openPitch, int string) {
    // For example, note 64 on a string open at 40 gives fret 24. A note below the open pitch, or
    // more than 29 frets above it, writes nothing.
    const int fret = note - openPitch;
    if (fret <= -1 || fret >= 30)
        return;
    Note& n = chordAt(track, bar, chord).note(string);
    n.Fret = QString::number(fret);
    n.Volume = VolumeCodeOfVelocity(velocity);
}

void PlaceNote(int note, int track, int bar, int chord, int velocity, bool percussion) {
    if (percussion) {
        const Chord& c = chordAt(track, bar, chord);
        // A drum takes the first string whose fret text is empty. If PlaceDrumNote rejects the
        // key, the loop still ends, so the drum is not tried on a later string.
        for (int k = 1; k <= 7; ++k) {
            if (c.note(k).Fret.isEmpty()) {
                PlaceDrumNote(note, velocity, track, bar, chord, k);
                return;
            }
        }
        return;
    }
    vb::guarded([&] {
        const Chord& c = chordAt(track, bar, chord);
        const Track& t = trackAt(track);
        for (int k = 1; k <= 7; ++k) {
            // Tuning is stored the other way round: string 1 reads Tuning[6] and string 7 reads
            // Tuning[0].
            const int open = t.Tuning[size_t(7 - k)];
            if (c.note(k).Fret.isEmpty() && note >= open) {
                PlaceGuitarNote(note, velocity, track, bar, chord, open, k);
                return;
            }
        }
    });
}

TrackStrings StringsOfTrack(int track) {
    const Track& t = trackAt(track);
    TrackStrings s;
    // A strings code that StringCountOfCode does not know counts as seven strings.
    s.count = FileManipulation::StringCountOfCode(t.StringsCode).value_or(7);
    for (int k = 1; k <= 7; ++k)
        s.open[size_t(k - 1)] = t.Tuning[size_t(7 - k)];
    return s;
}

TrackStrings StringsOfNewSong() {
    // The song in hand is set aside, never copied or changed.
    TabFile song;
    // Swapping moves the song out of Document without copying it. ResetDocument then builds a
    // fresh song in its place. The second swap puts the song back even when the guarded block
    // fails, and in that case s keeps its defaults.
    std::swap(song, Document);
    TrackStrings s;
    vb::guarded([&] {
        FileManipulation::ResetDocument();
        s = StringsOfTrack(0);
    });
    std::swap(song, Document);
    return s;
}

namespace {

// The highest fret a note may take. PlaceGuitarNote keeps the same limit.
constexpr int kMaxFret = 29;
// The widest stretch, in frets, between the lowest and highest fretted note that still counts as
// playable.
constexpr int kHandSpan = 4;

struct Placement {
    // Indexed by the note's place in the pitch list. The value is the string number, 1..7.
    std::array<int, 7> string{};  // per note, 0 none
    int placed = 0;
    bool playable = true;
    int highest = 0;
    int sum = 0;
    int spread = 0;  // frets between the lowest and highest fretted note

    // Most notes first, then a hand can hold it, or else the narrowest, then the lowest frets.
    bool betterThan(const Placement& o) const {
        if (placed != o.placed)
            return placed > o.placed;
        if (playable != o.playable)
            return playable;
        if (!playable && spread != o.spread)
            return spread < o.spread;
        if (highest != o.highest)
            return highest < o.highest;
        return sum < o.sum;
    }
};

void score(Placement& p, const std::vector<int>& pitches, const TrackStrings& s) {
    p.placed = 0;
    p.highest = 0;
    p.sum = 0;
    // Starts one fret above the highest allowed, so only fretted notes (fret above 0) can lower
    // it. Example: frets 0, 3 and 7 give highest 7, low 3, spread 4, which is playable.
    int low = kMaxFret + 1;
    for (size_t i = 0; i < pitches.size(); ++i) {
        const int k = p.string[i];
        if (k == 0)
            continue;
        const int fret = pitches[i] - s.open[size_t(k - 1)];
        ++p.placed;
        p.sum += fret;
        p.highest = std::max(p.highest, fret);
        if (fret > 0)
            low = std::min(low, fret);
    }
    // Open strings need no finger.
    p.spread = p.highest == 0 ? 0 : p.highest - low;
    p.playable = p.spread <= kHandSpan;
}

bool fits(int pitch, int open) { return pitch >= open && pitch - open <= kMaxFret; }

struct Search {
    const std::vector<int>& pitches;
    const TrackStrings& s;
    bool mayLeaveOut;
    Placement current;
    Placement best;
    bool found = false;
    // Indexed by string number 1..7; entry 0 is never used.
    std::array<bool, 8> used{};
    int placedSoFar = 0;

    // Whether the first i notes as placed so far stay within 4 frets and below the best's top fret.
    bool withinReach(size_t i) const {
        int low = kMaxFret + 1;
        int high = 0;
        for (size_t j = 0; j < i; ++j) {
            const int k = current.string[j];
            if (k == 0)
                continue;
            const int fret = pitches[j] - s.open[size_t(k - 1)];
            high = std::max(high, fret);
            if (fret > 0)
                low = std::min(low, fret);
        }
        // A partial placement's top fret and spread can only grow as more notes are added. A
        // branch already above best.highest, or already wider than four frets, therefore cannot
        // beat a best that is complete and playable. An equal top fret is kept, because the sum of
        // frets can still break the tie.
        return high <= best.highest && (high == 0 || high - low <= kHandSpan);
    }

    void run(size_t i) {
        // Even if every remaining note were placed, this branch could not reach best.placed.
        if (found && placedSoFar + int(pitches.size() - i) < best.placed)
            return;
        // Once every note has a place within 4 frets, only a lower one can do better.
        if (found && !mayLeaveOut && best.playable && best.placed == int(pitches.size()) && i > 0 &&
            !withinReach(i))
            return;
        if (i == pitches.size()) {
            score(current, pitches, s);
            if (!found || current.betterThan(best)) {
                best = current;
                found = true;
            }
            return;
        }
        // Tries each free string the note fits on. Without mayLeaveOut, a note that fits no free
        // string ends the branch, so found stays false when no full placement exists.
        for (int k = 1; k <= s.count; ++k) {
            if (used[size_t(k)] || !fits(pitches[i], s.open[size_t(k - 1)]))
                continue;
            used[size_t(k)] = true;
            current.string[i] = k;
            ++placedSoFar;
            run(i + 1);
            --placedSoFar;
            current.string[i] = 0;
            used[size_t(k)] = false;
        }
        // Also tries leaving note i out (string 0). This path always reaches the end, so a partial
        // search always finds some placement.
        if (mayLeaveOut)
            run(i + 1);
    }
};

}  // namespace

PitchSpan PitchSpanOf(const TrackStrings& strings) {
    // Starts inverted, so a track with no strings gives lowest 127 and highest 0. Example: open
    // pitches 40 and 64 give 40..93.
    PitchSpan span{127, 0};
    for (int k = 1; k <= strings.count; ++k) {
        span.lowest = std::min(span.lowest, strings.open[size_t(k - 1)]);
        span.highest = std::max(span.highest, strings.open[size_t(k - 1)] + kMaxFret);
    }
    return span;
}

std::vector<int> ChooseStrings(const std::vector<int>& pitches, const TrackStrings& s) {
    // Only the first seven pitches are considered. Any later ones keep string 0 in the result.
    const size_t n = std::min(pitches.size(), size_t(7));
    const std::vector<int> notes(pitches.begin(), pitches.begin() + std::ptrdiff_t(n));
    // The plain rule: first free string from string 1 whose open pitch is not above the note.
    Placement plain;
    std::array<bool, 8> used{};
    for (size_t i = 0; i < n; ++i) {
        for (int k = 1; k <= s.count; ++k) {
            if (used[size_t(k)] || notes[i] < s.open[size_t(k - 1)])
                continue;
            if (notes[i] - s.open[size_t(k - 1)] <= kMaxFret) {
                used[size_t(k)] = true;
                plain.string[i] = k;
            }
            // Only the first unused string at or below the note is considered. If the fret there
            // would pass 29, the note is left out rather than tried on a later string.
            break;
        }
    }
    score(plain, notes, s);
    std::vector<int> out(pitches.size(), 0);
    const Placement* chosen = &plain;
    Placement best;
    // With no notes, plain places all 0 of them with spread 0, so no search runs.
    if (plain.placed < int(n) || !plain.playable) {
        Search full{notes, s, false, {}, {}};
        full.run(0);
        if (!full.found) {
            Search partial{notes, s, true, {}, {}};
            partial.run(0);
            full.best = partial.best;
        }
        best = full.best;
        // On a tie the plain placement is kept. The search result replaces it only when it places
        // more notes, is playable where plain is not, or, when both are unplayable, has a narrower
        // spread.
        if (best.placed > plain.placed || (best.placed == plain.placed && best.playable && !plain.playable) ||
            (best.placed == plain.placed && !best.playable && !plain.playable && best.spread < plain.spread))
            chosen = &best;
    }
    for (size_t i = 0; i < n; ++i)
        out[i] = chosen->string[i];
    return out;
}

}  // namespace midiimport
