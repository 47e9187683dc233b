#include "playback/walk/SongWalk.h"

#include "document/FileManipulation.h"
#include "platform/vb/Vb.h"

#include <algorithm>
#include <exception>

namespace songwalk {

namespace fm = FileManipulation;

namespace {

constexpr int16_t kTrue = -1;
constexpr int64_t kNever = std::numeric_limits<int64_t>::max();

const Chord* chordOf(const Track& track, int bar, int chord) {
    if (bar < 0 || size_t(bar) >= track.Bars.size())
        return nullptr;
    const std::vector<Chord>& chords = track.Bars[size_t(bar)].Chords;
    if (chord < 0 || size_t(chord) >= chords.size())
        return nullptr;
    return &chords[size_t(chord)];
}

// 0 for a bar without chords, as the player has always read it.
int lastChordIndex(const Bar& bar) { return bar.Chords.empty() ? 0 : int(bar.Chords.size()) - 1; }

bool isDead(const QString& fret) { return fret == QLatin1String("X") || fret == QLatin1String("x"); }

// A 16-bit index one further; false (unchanged) where it would leave 16 bits.
bool next16(int16_t& v, int by = 1) {
    const int n = int(v) + by;
    if (n > std::numeric_limits<int16_t>::max())
        return false;
    v = int16_t(n);
    return true;
}

// The bar step at the end of a bar's last chord: repeats, then the next bar.
void leaveBar(Place& p, const Bar& bar) {
    const int16_t b = p.bar;
    const int16_t n = bar.RepeatCount;
    if (p.inRepeat == 0 && n > 0) {
        p.repeatsLeft = n;
        p.inRepeat = kTrue;
    }
    if (p.inRepeat != 0) {
        if (n > 0) {
            if (p.repeatsLeft > 0) {
                p.repeatsLeft = int16_t(p.repeatsLeft - 1);
                p.bar = p.repeatStart;
            } else {
                p.inRepeat = 0;
                // A later closing bar goes back only as far as the bar after this finished
                // section; otherwise two closing bars with no open bar between them loop for ever.
                int16_t after = b;
                if (next16(after))
                    p.repeatStart = after;
            }
        } else {
            int16_t after = b;
            if (next16(after))
                p.bar = after;
        }
    }
    p.chord = -1;
    if (p.inRepeat == 0 && !next16(p.bar))
        p.bar = std::numeric_limits<int16_t>::max();
}

bool anyInRepeat(const std::vector<TrackWalk>& tracks) {
    return std::any_of(tracks.begin(), tracks.end(), [](const TrackWalk& w) { return w.place().inRepeat != 0; });
}

// Calls onStart(tick, step) at each tick, counted from 1, at which the walk starts a chord.
template <class OnStart>
void eachStart(TrackWalk& walk, OnStart&& onStart) {
    int64_t tick = 0;
    for (;;) {
        const int64_t n = walk.ticksToNextEvent();
        if (n == kNever)
            return;
        walk.pass(n - 1);
        tick += n;
        const Step step = walk.tick();
        if (step.started)
            onStart(tick, step);
    }
}

}  // namespace

int16_t TonePitch(const Track& track, int string, const QString& fret) {
    if (string < 1 || string > kStrings || !vb::IsNumeric(fret))
        return -1;
    try {
        const int16_t pitch = vb::CInt(vb::toDouble(fret) + track.Tuning[size_t(kStrings - string)]);
        return pitch < 0 || pitch > 127 ? int16_t(-1) : pitch;
    } catch (const std::exception&) {
        return -1;
    }
}

bool IsTied(const Chord& chord) { return chord.Technique == QLatin1String(fm::kTieTechnique); }

int16_t NoteVelocity(int16_t volume, int16_t boost) {
    // Wide arithmetic: a damaged volume or boost gives a number, never a failure.
    const int velocity = (7 - int(volume)) * 10 + 3 * int(boost);
    return int16_t(std::clamp(velocity, 0, 127));
}

int16_t DeadNotePitch(int16_t openPitch, int16_t boost, const Note& note) {
    if (!isDead(note.Fret) || NoteVelocity(note.Volume, boost) <= 0 || openPitch < 0 || openPitch > 127)
        return -1;
    return openPitch;
}

int16_t DeadNotePitch(const Track& track, int string, const Note& note) {
    if (string < 1 || string > kStrings)
        return -1;
    return DeadNotePitch(track.Tuning[size_t(kStrings - string)], track.VolumeBoost, note);
}

int16_t PercussionKey(const QString& fret) {
    const qsizetype n = fret.size();
    // Three digits at most: D0..D93 are the keys there are.
    if (n < 2 || n > 4 || fret[0] != QLatin1Char('D'))
        return -1;
    int number = 0;
    for (qsizetype i = 1; i < n; ++i) {
        const char16_t c = fret[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        number = number * 10 + (c - u'0');
    }
    const int key = number + 34;
    return key > 127 ? int16_t(-1) : int16_t(key);
}

bool StrikesUpward(const Chord& chord) { return chord.Stroke == 1; }

std::array<int, kStrings> StrikeOrder(bool upward) {
    if (upward)
        return {7, 6, 5, 4, 3, 2, 1};
    return {1, 2, 3, 4, 5, 6, 7};
}

bool SharesChannel(const TabFile& song, size_t track) {
    if (track >= song.Tracks.size())
        return false;
    const int16_t channel = song.Tracks[track].MIDIChannel;
    for (size_t t = 0; t < song.Tracks.size(); ++t)
        if (t != track && song.Tracks[t].MIDIChannel == channel)
            return true;
    if (channel != kDrumChannel)
        return false;
    for (size_t t = 0; t < song.Tracks.size(); ++t) {
        if (t == track)
            continue;
        for (const Bar& bar : song.Tracks[t].Bars)
            for (const Chord& chord : bar.Chords)
                for (const Note& note : chord.Notes)
                    if (PercussionKey(note.Fret) >= 0 && NoteVelocity(song.Tracks[t], note) > 0)
                        return true;
    }
    return false;
}

TrackWalk::TrackWalk(const Track& track, bool reverb, bool sharedChannel)
    : m_track(&track), m_reverb(reverb), m_sharedChannel(sharedChannel) {
    // Room for the largest bar's starts now: the tick fills them in place at each bar.
    size_t most = 0;
    for (const Bar& bar : track.Bars)
        most = std::max(most, bar.Chords.size());
    m_starts.reserve(most + 1);
}

bool TrackWalk::ended() const {
    return !m_track || m_place.bar < 0 || size_t(m_place.bar) >= m_track->Bars.size();
}

const Chord* TrackWalk::chord() const {
    return m_track ? chordOf(*m_track, m_place.bar, m_place.chord) : nullptr;
}

int32_t TrackWalk::chordTicks(int bar, int chord) {
    // A chord that is not there ends at once.
    if (!chordOf(*m_track, bar, chord))
        return 0;
    return fm::ChordTicksAt(starts(bar), chord);
}

const std::vector<int32_t>& TrackWalk::starts(int bar) {
    if (m_startsBar != bar) {
        fm::ChordStartTicks(m_track->Bars[size_t(bar)], m_starts);
        m_startsBar = bar;
        // The next bar's chord lengths are asked for soon: on a long song memory, not counting,
        // is what the stepping waits on.
        const size_t next = size_t(bar) + 1;
        if (next < m_track->Bars.size())
            for (const Chord& c : m_track->Bars[next].Chords)
                __builtin_prefetch(&c.Length);
    }
    return m_starts;
}

int TrackWalk::startOf(int chord) const {
    return chord >= 0 && size_t(chord) < m_starts.size() ? m_starts[size_t(chord)] : 0;
}

int64_t TrackWalk::ticksToBarStep() const {
    if (ended())
        return kNever;
    // A place without a chord (a bar without any) leaves its bar at the next tick.
    if (!chord())
        return 1;
    const std::vector<int32_t>& at = const_cast<TrackWalk*>(this)->starts(m_place.bar);
    const int last = lastChordIndex(m_track->Bars[size_t(m_place.bar)]);
    // Chord c plays from the tick after at[c] to at[c + 1]; the bar step takes the tick after.
    return std::max<int64_t>(1, int64_t(at[size_t(last) + 1]) - at[size_t(m_place.chord)] - m_place.tick + 1);
}

TrackWalk::Skipped TrackWalk::skip(int64_t n) {
    Skipped s;
    if (n <= 0 || ended())
        return s;
    if (!m_quiet) {
        for (int64_t k = 0; k < n; ++k)
            tick();
        return s;
    }
    if (m_track->Bars[size_t(m_place.bar)].OpenRepeat)
        m_place.repeatStart = m_place.bar;
    const std::vector<int32_t>& at = starts(m_place.bar);
    const int last = lastChordIndex(m_track->Bars[size_t(m_place.bar)]);
    s.from = at[size_t(m_place.chord)] + m_place.tick;
    const int64_t to = s.from + n;
    // The chords whose start lies in (from, to]: each starts on the tick after at[c].
    const auto begin = at.begin();
    const auto end = begin + last + 1;
    s.first = int(std::lower_bound(begin, end, s.from) - begin);
    s.last = int(std::lower_bound(begin, end, to) - begin) - 1;
    if (s.last >= s.first) {
        m_place.chord = int16_t(s.last);
        m_playedBar = m_place.bar;
        m_playedChord = s.last;
    }
    m_place.tick = int16_t(to - at[size_t(m_place.chord)]);
    return s;
}

int64_t TrackWalk::ticksToNextEvent() const {
    if (ended())
        return kNever;
    if (m_place.tick == 0)
        return 1;
    const int32_t length = const_cast<TrackWalk*>(this)->chordTicks(m_place.bar, m_place.chord);
    return std::max<int64_t>(1, int64_t(length) - m_place.tick + 1);
}

void TrackWalk::pass(int64_t n) {
    if (n <= 0 || ended())
        return;
    if (m_track->Bars[size_t(m_place.bar)].OpenRepeat)
        m_place.repeatStart = m_place.bar;
    m_place.tick = int16_t(m_place.tick + n);
}

void TrackWalk::leaveBar() { songwalk::leaveBar(m_place, m_track->Bars[size_t(m_place.bar)]); }

Step TrackWalk::tick() {
    Step step;
    if (ended()) {
        step.ended = true;
        return step;
    }
    const Bar& bar = m_track->Bars[size_t(m_place.bar)];
    // Taken at every tick of the bar: a bar entered at a tick is marked at the next one.
    if (bar.OpenRepeat)
        m_place.repeatStart = m_place.bar;
    if (m_place.tick >= chordTicks(m_place.bar, m_place.chord)) {
        m_place.tick = 0;
        if (m_place.chord >= lastChordIndex(bar)) {
            leaveBar();
            step.leftBar = true;
        }
        if (!next16(m_place.chord))
            m_place.bar = std::numeric_limits<int16_t>::max();
    }
    if (m_place.tick == 0) {
        step.started = true;
        step.start = startChord();
    }
    next16(m_place.tick);
    return step;
}

ChordStart TrackWalk::startChord() {
    ChordStart s;
    s.bar = m_place.bar;
    s.chord = m_place.chord;
    const Chord* now = chordOf(*m_track, m_place.bar, m_place.chord);
    const Chord* before = chordOf(*m_track, m_playedBar, m_playedChord);
    m_playedBar = now ? m_place.bar : -1;
    m_playedChord = now ? m_place.chord : -1;
    s.exists = now != nullptr;
    s.trackEnds = ended();
    if (m_quiet)
        return s;
    const auto bit = [](int string) { return uint8_t(1u << (string - 1)); };
    const auto end = [&](int string) {
        Sounding& sounding = m_sound[size_t(string - 1)];
        if (sounding.pitch >= 0)
            s.ended[size_t(string - 1)] = sounding;
        sounding = {};
    };

    if (before) {
        const bool tied = IsTied(*before);
        for (int string = 1; string <= kStrings; ++string) {
            if (m_sound[size_t(string - 1)].pitch < 0)
                continue;
            if (now && tied && fm::NoteContinuesTie(*before, *now, string)) {
                s.held |= bit(string);
                continue;
            }
            if (!m_reverb) {
                end(string);
                continue;
            }
            // With reverb a string rings until it sounds anew, past the track's end until the stop.
            if (!now)
                continue;
            const Note& note = now->note(string);
            if ((NoteVelocity(*m_track, note) > 0 && TonePitch(*m_track, string, note.Fret) >= 0) ||
                DeadNotePitch(*m_track, string, note) >= 0)
                end(string);
        }
        // The ordinary cut silences the channel: after a chord that is not tied, and after a tie
        // that holds nothing but ends something. Another track's notes on the channel go on.
        if (!m_reverb && !m_sharedChannel) {
            const bool endsAny = std::any_of(s.ended.begin(), s.ended.end(), [](const Sounding& e) { return e.pitch >= 0; });
            s.cutChannel = !tied || (s.held == 0 && endsAny);
        }
    }

    if (now) {
        for (int string = 1; string <= kStrings; ++string) {
            if (s.held & bit(string))
                continue;
            const Note& note = now->note(string);
            const int16_t pitch = TonePitch(*m_track, string, note.Fret);
            if (pitch >= 0 && NoteVelocity(*m_track, note) > 0)
                m_sound[size_t(string - 1)] = {pitch, note.Volume};
        }
    }
    return s;
}

int16_t TempoAt(const Track& track, const ChordStart& start) {
    const Chord* chord = chordOf(track, start.bar, start.chord);
    if (!chord)
        return 0;
    try {
        return fm::TempoOfChordText(chord->Text);
    } catch (const std::exception&) {
        return 0;
    }
}

std::vector<TempoMarker> TempoMarkers(const TabFile& song) {
    struct Found {
        int64_t tick;
        size_t track;
        int16_t tempo;
    };
    std::vector<Found> found;
    for (size_t t = 0; t < song.Tracks.size(); ++t) {
        TrackWalk walk(song.Tracks[t], song.Reverb);
        walk.setQuiet(true);
        eachStart(walk, [&](int64_t tick, const Step& step) {
            const int16_t tempo = TempoAt(song.Tracks[t], step.start);
            if (tempo > 0)
                found.push_back({tick - 1, t, tempo});
        });
    }
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.track < b.track;
    });
    std::vector<TempoMarker> markers;
    for (const Found& f : found) {
        if (!markers.empty() && markers.back().tick == f.tick)
            markers.back().tempo = f.tempo;
        else
            markers.push_back({f.tick, f.tempo});
    }
    return markers;
}

std::vector<std::vector<int64_t>> ProgramChanges(const TabFile& song) {
    std::vector<std::vector<int64_t>> changes(song.Tracks.size());
    struct Strike {
        int64_t tick;
        size_t track;
    };
    std::vector<Strike> strikes;
    for (size_t t = 0; t < song.Tracks.size(); ++t) {
        const Track& track = song.Tracks[t];
        // Only a channel that two instruments share ever needs a change after the first.
        const bool mixed = std::any_of(song.Tracks.begin(), song.Tracks.end(), [&](const Track& o) {
            return o.MIDIChannel == track.MIDIChannel && o.Instrument != track.Instrument;
        });
        if (!mixed)
            continue;
        TrackWalk walk(track, song.Reverb);
        walk.setQuiet(true);
        eachStart(walk, [&](int64_t tick, const Step&) {
            if (tick == 1)
                return;
            if (track.MIDIChannel == kDrumChannel) {
                strikes.push_back({tick - 1, t});
                return;
            }
            const Chord* chord = walk.chord();
            bool strikesNote = false;
            for (int s = 1; chord && s <= kStrings && !strikesNote; ++s) {
                const Note& note = chord->note(s);
                strikesNote = (TonePitch(track, s, note.Fret) >= 0 && NoteVelocity(track, note) > 0) ||
                              DeadNotePitch(track, s, note) >= 0;
            }
            if (strikesNote)
                strikes.push_back({tick - 1, t});
        });
    }
    std::stable_sort(strikes.begin(), strikes.end(), [](const Strike& a, const Strike& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.track < b.track;
    });
    // At tick 0 the tracks' own changes come in track order: the last track of a channel holds it.
    std::array<int, 16> program;
    program.fill(-1);
    const auto channelOf = [&](size_t t) -> int* {
        const int16_t c = song.Tracks[t].MIDIChannel;
        return c >= 0 && c < 16 ? &program[size_t(c)] : nullptr;
    };
    for (size_t t = 0; t < song.Tracks.size(); ++t)
        if (int* p = channelOf(t))
            *p = song.Tracks[t].Instrument;
    for (const Strike& s : strikes) {
        int* p = channelOf(s.track);
        if (p && *p != song.Tracks[s.track].Instrument) {
            *p = song.Tracks[s.track].Instrument;
            changes[s.track].push_back(s.tick);
        }
    }
    return changes;
}

bool SongOver(const std::vector<TrackWalk>& tracks) {
    return std::all_of(tracks.begin(), tracks.end(), [](const TrackWalk& w) { return w.ended(); }) &&
           !anyInRepeat(tracks);
}

int64_t StopTick(const TabFile& song, int64_t limit) {
    // The tracks walk apart; only the end waits for the last of them.
    int64_t last = 0;
    for (const Track& t : song.Tracks) {
        TrackWalk walk(t, song.Reverb);
        walk.setQuiet(true);
        int64_t tick = 0;
        while (!walk.ended()) {
            const int64_t n = walk.ticksToNextEvent();
            if (n > limit - tick)
                return -1;
            walk.pass(n - 1);
            tick += n;
            walk.tick();
        }
        last = std::max(last, tick);
    }
    return last < limit ? last + 1 : -1;
}

Reached FastForward(const TabFile& song, std::vector<TrackWalk>& tracks, int track, int16_t bar,
                    int64_t limit) {
    Reached r;
    if (track < 0 || size_t(track) >= tracks.size())
        return r;
    TrackWalk& own = tracks[size_t(track)];
    // The song ends only once every track has, this one too: its own end is the end test here.
    // A song holds few distinct texts however long it is: each is read once.
    std::vector<std::pair<uint32_t, int16_t>> read;
    const auto tempoOf = [&](size_t t, int b, int c) -> int16_t {
        const Chord* chord = chordOf(song.Tracks[t], b, c);
        const uint32_t text = chord ? chord->Text.id() : 0;
        if (text == 0)
            return 0;
        for (const auto& [id, tempo] : read)
            if (id == text)
                return tempo;
        ChordStart at;
        at.bar = int16_t(b);
        at.chord = int16_t(c);
        read.emplace_back(text, TempoAt(song.Tracks[t], at));
        return read.back().second;
    };
    // Nothing sounds on the way; the walks keep sound again however this ends.
    struct Quiet {
        std::vector<TrackWalk>& tracks;
        explicit Quiet(std::vector<TrackWalk>& t) : tracks(t) {
            for (TrackWalk& w : tracks) {
                w.silence();
                w.setQuiet(true);
            }
        }
        ~Quiet() {
            for (TrackWalk& w : tracks)
                w.setQuiet(false);
        }
    } quiet(tracks);
    while (own.place().bar != bar) {
        if (own.ended() || r.ticks >= limit)
            return r;
        // Up to the next tick in which some track leaves its bar: the places that decide the song's
        // end and the repeats change only there.
        int64_t n = kNever;
        for (const TrackWalk& w : tracks)
            n = std::min(n, w.ticksToBarStep());
        n = std::min(n, std::max<int64_t>(1, limit - r.ticks));
        if (n > 1) {
            // The marker in force is the last one started; in one tick, the last track's.
            int64_t markedAt = 0;
            for (size_t i = 0; i < tracks.size(); ++i) {
                const TrackWalk::Skipped s = tracks[i].skip(n - 1);
                for (int c = s.last; c >= s.first; --c) {
                    const int16_t tempo = tempoOf(i, tracks[i].place().bar, c);
                    if (tempo <= 0)
                        continue;
                    const int64_t at = int64_t(tracks[i].startOf(c)) + 1 - s.from;
                    if (at >= markedAt) {
                        markedAt = at;
                        r.tempo = tempo;
                    }
                    break;
                }
            }
            r.ticks += n - 1;
        }

        // Stop short of the tick that takes the track into the bar: that one is played.
        Place next = own.place();
        const Bar& now = song.Tracks[size_t(track)].Bars[size_t(next.bar)];
        if (own.ticksToNextEvent() == 1 && next.tick != 0 && next.chord >= lastChordIndex(now)) {
            if (now.OpenRepeat)
                next.repeatStart = next.bar;
            leaveBar(next, now);
            if (next.bar == bar) {
                r.reached = true;
                break;
            }
        }
        for (size_t i = 0; i < tracks.size(); ++i) {
            const Step step = tracks[i].tick();
            if (step.started) {
                const int16_t tempo = tempoOf(i, step.start.bar, step.start.chord);
                if (tempo > 0)
                    r.tempo = tempo;
            }
            if (int(i) == track && step.leftBar)
                r.bars.push_back(tracks[i].place().bar);
        }
        ++r.ticks;
    }
    r.reached = true;
    return r;
}

}  // namespace songwalk
