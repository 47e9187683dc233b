#pragma once
// One walk through the song, tick by tick, for everything that plays it: the player's tick, its
// silent stepping to the cursor's bar, and the MIDI export with its tempo map. It says for each
// track and tick what starts, which notes a tie holds and which notes end (repeats, ties, reverb),
// and tracks the tempo markers; sending on time and writing a file stay with the callers.
//
// Sound rules, one string sounding one note at a time:
// - a chord start after a chord that is not tied cuts the track's channel (every note ends);
// - after a tied chord, a note on the same string with the same fret is held, not struck again;
//   every other note still sounding ends (the whole channel is cut when no note is held);
// - on a channel that other tracks play too (on channel 9, strike drums on too), nothing cuts the
//   channel: the notes that end get note-offs of their own, so one track never silences another;
// - with reverb nothing is cut, but a string that sounds anew ends its own note first; the
//   track's last notes ring until the song stops (StopTick), where the stop silences them.
// The chord played before decides, also after a repeat jump (the closing bar's last chord).
// A note sounds with NoteVelocity; one whose velocity works out at 0 or less is a rest.

#include "document/FileStructure.h"

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

namespace songwalk {

constexpr int kStrings = 7;

// A track's position in the player's own 16-bit terms (PlayTick, PlayChordIndex, PlayBarIndex,
// RepeatStartBar, RepeatsLeft, InRepeat with -1 for true).
struct Place {
    int16_t tick = 0;
    int16_t chord = 0;
    int16_t bar = 0;
    int16_t repeatStart = 0;
    int16_t repeatsLeft = 0;
    int16_t inRepeat = 0;
};

// The note sounding on a string: its key (-1 for none) and the volume code it was struck with.
struct Sounding {
    int16_t pitch = -1;
    int16_t volume = 0;
};

// What one chord start does, before the chord itself is sounded.
struct ChordStart {
    int16_t bar = 0;
    int16_t chord = 0;
    // False for a position with no chord (past the track's end): nothing to sound.
    bool exists = false;
    // The track's end: the chord before was its last.
    bool trackEnds = false;
    // Silence the track's channel. `ended` lists what that cut ends.
    bool cutChannel = false;
    // Notes that end now, per string (pitch -1: nothing ends there).
    std::array<Sounding, kStrings> ended{};
    // Strings (bit string - 1) whose note goes on through a tie: not struck again.
    uint8_t held = 0;
};

// What one tick did to a track.
struct Step {
    bool ended = false;       // the track is past its last bar: nothing happened
    bool leftBar = false;     // its bar ended (the bar step ran)
    bool started = false;     // a chord started; see start
    ChordStart start;
};

// The key a fret sounds on the string (1..7) of the track; -1 when the text is no number or the
// key is outside 0..127.
int16_t TonePitch(const Track& track, int string, const QString& fret);
// True when the chord's technique is a tie.
bool IsTied(const Chord& chord);
// The note-on velocity of a note of the track: (7 - volume code) x 10 + 3 x VolumeBoost, at most
// 127; 0 for a note that works out at 0 or less (a damaged volume or boost), which is not struck.
int16_t NoteVelocity(int16_t volume, int16_t boost);
inline int16_t NoteVelocity(const Track& track, const Note& note) {
    return NoteVelocity(note.Volume, track.VolumeBoost);
}
// The key a dead note ("X" or "x") strikes and ends at once: its open string's. -1 for any other
// fret text, a note with no velocity (a rest) or a key outside 0..127. Playback and the export both
// sound what this says, and with reverb a dead note ends its string's ringing note as a struck one.
int16_t DeadNotePitch(int16_t openPitch, int16_t boost, const Note& note);
int16_t DeadNotePitch(const Track& track, int string, const Note& note);
// The drum key a percussion code strikes on channel 9: "D" followed by a number n (digits only,
// the form the editor, the readers and the imports write) strikes n + 34; -1 for any other text
// ("d5", "5D", "D 5") and a key outside 0..127. Playback, the export and the stop's silencing of
// channel 9 all ask this.
int16_t PercussionKey(const QString& fret);
// The channel every percussion code strikes, whatever the track's own. A drum hit rings until the
// channel is cut or the song stops: it gets no note-off of its own.
constexpr int16_t kDrumChannel = 9;
// The order a chord's strings are struck in, each pass: 7 to 1 for an upward stroke, else 1 to 7.
// Two strings of one key are one voice, which keeps the velocity struck last.
bool StrikesUpward(const Chord& chord);
std::array<int, kStrings> StrikeOrder(bool upward);
// True when another track of the song plays on the track's channel; on channel 9 also when
// another track strikes a percussion code there, so a drum track's chord start never silences
// another track's drum hit.
bool SharesChannel(const TabFile& song, size_t track);

class TrackWalk {
public:
    TrackWalk() = default;
    // The track must outlive the walk and stay unchanged while it walks. sharedChannel: other
    // tracks play on its channel (SharesChannel), so its chord starts never cut the channel.
    TrackWalk(const Track& track, bool reverb, bool sharedChannel = false);

    const Place& place() const { return m_place; }
    // Past the last bar: the track has ended and stays so.
    bool ended() const;
    // One tick of the track.
    Step tick();
    // Ticks from now to the next one in which a chord ends or starts (at least 1); the largest
    // value for an ended track.
    int64_t ticksToNextEvent() const;
    // n ticks (fewer than ticksToNextEvent) in which nothing starts.
    void pass(int64_t n);
    // Ticks from now to the one in which the bar step runs (at least 1); the largest value for an
    // ended track.
    int64_t ticksToBarStep() const;
    // The chords of the bar that started in a skip, first to last (none when first > last), and
    // the ticks of the bar played before it: chord c started at its tick startOf(c) + 1 - from.
    struct Skipped {
        int from = 0;
        int first = 0;
        int last = -1;
    };
    // While quiet: n ticks (fewer than ticksToBarStep) at once, the chords that start in them
    // counted as played; so the silent stepping costs a bar what a tick costs.
    Skipped skip(int64_t n);
    // The tick of the current bar at which its chord starts (0 for the first).
    int startOf(int chord) const;
    // What sounds now, per string.
    const std::array<Sounding, kStrings>& sounding() const { return m_sound; }
    // Nothing sounds (the silent stepping); the chord played before still decides the next cut.
    void silence() { m_sound = {}; }
    // While quiet, chord starts keep no sound: the silent stepping needs only the places.
    void setQuiet(bool quiet) { m_quiet = quiet; }
    // The chord now playing, or nullptr.
    const Chord* chord() const;

private:
    int32_t chordTicks(int bar, int chord);
    // A bar's chord starts, measured once per arrival.
    const std::vector<int32_t>& starts(int bar);
    void leaveBar();
    ChordStart startChord();

    const Track* m_track = nullptr;
    bool m_reverb = false;
    bool m_sharedChannel = false;
    bool m_quiet = false;
    Place m_place;
    std::array<Sounding, kStrings> m_sound{};
    // The chord played before, by place (the song may be cut short under a walk's caller).
    int m_playedBar = -1;
    int m_playedChord = -1;
    // Chord starts of one bar, measured once per arrival.
    std::vector<int32_t> m_starts;
    int m_startsBar = -1;
};

// The tempo a chord start asks for, 0 for none (and for a marker past 16 bits, which sets none).
int16_t TempoAt(const Track& track, const ChordStart& start);

// Every track's tempo markers in playing order: from the tick (0 for the first) on, each tick
// lasts the marker's interval; in one tick the last track's marker holds.
struct TempoMarker {
    int64_t tick = 0;
    int16_t tempo = 0;
};
std::vector<TempoMarker> TempoMarkers(const TabFile& song);

// Where a file of the song changes a track's program as playback's strum does, which sends the
// track's program before every chord: per track, the ticks (from 0, in order) of its chord starts
// that strike a note on a channel whose program another track's strum changed since. The tracks of
// one tick strike in track order; every track's program is its first event, at tick 0. On channel
// 9 every chord start counts, a rest and the one past the track's end too: other tracks' drum hits
// sound whatever kit the channel's tracks chose last.
std::vector<std::vector<int64_t>> ProgramChanges(const TabFile& song);

// The silent stepping of "Play from here": every track moved together up to the moment before the
// tick at which track `track` enters bar `bar`, nothing sounding. False where playing from the
// start never gets there within `limit` ticks (the track ends or loops first).
struct Reached {
    bool reached = false;
    int64_t ticks = 0;        // ticks passed
    int16_t tempo = 0;        // the marker in force, 0 for the song's speed
    std::vector<int16_t> bars;  // the bars the track entered on the way, in order
};
Reached FastForward(const TabFile& song, std::vector<TrackWalk>& tracks, int track, int16_t bar,
                    int64_t limit);

// Playback's end test, made at the start of a tick: every track has passed its own last bar and no
// track is inside a repeat. A track of short bars never ends the song while a track of long bars
// still plays; where all bars are alike in length the longest track's end is the song's.
bool SongOver(const std::vector<TrackWalk>& tracks);
// The tick (from 1, as TrackWalk::tick counts them) in which playback stops: the one after the
// last track passes its end. -1 where it does not stop within `limit` ticks. The notes still
// sounding then (a reverb track's last notes) end there.
int64_t StopTick(const TabFile& song, int64_t limit);

}  // namespace songwalk
