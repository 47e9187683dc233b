// Songs made at random, played and exported: every channel sounds the same voices in the player's
// log as in the file, note for note, the drum channel too. A channel is modelled as a synthesizer
// holds it: a note-on starts a voice with the channel's program (a key struck twice at one moment,
// a unison, is one voice with the velocity struck last), a note-off ends every voice of its key, a
// cut ends every voice of the channel, and the stop ends what is left.

#include "SequencerFixture.h"

#include "NoteBalance.h"
#include "export/MidiExport.h"

#include <algorithm>
#include <functional>
#include <map>
#include <ostream>
#include <random>
#include <tuple>
#include <vector>

namespace {

constexpr int kDrums = 9;

struct Voice {
    int channel, key;
    int64_t on, off;
    int velocity, program;
    bool operator==(const Voice&) const = default;
    bool operator<(const Voice& o) const {
        return std::tie(on, channel, key, off, velocity, program) <
               std::tie(o.on, o.channel, o.key, o.off, o.velocity, o.program);
    }
};
std::ostream& operator<<(std::ostream& os, const Voice& v) {
    return os << v.channel << ":" << v.key << "@" << v.on << "-" << v.off << " v" << v.velocity << " p"
              << v.program;
}

class Channels {
public:
    void message(int status, int data1, int data2, int64_t at) {
        const int kind = status & 0xF0, channel = status & 0x0F;
        if (kind == 0xC0) {
            m_program[channel] = data1;
        } else if (kind == 0x90 && data2 > 0) {
            std::vector<Voice>& open = m_open[{channel, data1}];
            if (!open.empty() && open.back().on == at)
                open.pop_back();
            open.push_back({channel, data1, at, -1, data2, program(channel)});
        } else if (kind == 0x80 || kind == 0x90) {
            end(channel, data1, at);
        } else if (kind == 0xB0 && (data1 == 0x78 || data1 == 0x7B)) {
            for (int key = 0; key < 128; ++key)
                end(channel, key, at);
        }
    }
    // The voices heard, the ones still open ended at `stop`.
    std::vector<Voice> heard(int64_t stop) {
        for (auto& [where, voices] : m_open)
            for (Voice& v : voices) {
                v.off = stop;
                m_done.push_back(v);
            }
        m_open.clear();
        std::sort(m_done.begin(), m_done.end());
        return m_done;
    }

private:
    int program(int channel) const {
        const auto it = m_program.find(channel);
        return it == m_program.end() ? -1 : it->second;
    }
    void end(int channel, int key, int64_t at) {
        const auto it = m_open.find({channel, key});
        if (it == m_open.end())
            return;
        for (Voice& v : it->second) {
            v.off = at;
            m_done.push_back(v);
        }
        m_open.erase(it);
    }
    std::map<int, int> m_program;
    std::map<std::pair<int, int>, std::vector<Voice>> m_open;
    std::vector<Voice> m_done;
};

class SongVoices : public SequencerFixture {
protected:
    // The player's log, a tick after another, each message at the time of its tick.
    std::vector<Voice> played(bool* stopped) {
        seq.PlayTab();
        Channels channels;
        int64_t ms = 0;
        for (int k = 0; k < 40000 && !view.log.contains("unload"); ++k) {
            const QStringList tick = run(1).front();
            for (const QString& m : tick) {
                const QStringList b = m.split(' ');
                if (b.size() >= 2)
                    channels.message(b[0].toInt(nullptr, 16), b[1].toInt(nullptr, 16),
                                     b.size() > 2 ? b[2].toInt(nullptr, 16) : 0, ms);
            }
            ms += view.intervals.back();
        }
        *stopped = view.log.contains("unload");
        return channels.heard(ms);
    }

    // The file as a player merges its tracks: by time, then track after track, each track in its
    // own order. A note-off a hundredth before the next chord keeps that place in the order and is
    // heard ending its note at the chord's moment, where the player's tick ends it. `crossings`
    // counts the keys a track ends, after a note too short for a hundredth of it to reach a
    // millisecond, at the moment an earlier track strikes them again: on the drum channel and on
    // the others.
    struct Crossings {
        int drums = 0, others = 0;
    };
    static std::vector<Voice> exported(Crossings* crossings = nullptr) {
        platform::Midifile file;
        exporter::MidiExporter ex(file);
        ex.PrepareMidiFile(QStringLiteral("unused.mid"));
        ex.ExportMidiTracks();
        EXPECT_TRUE(EveryNoteEnds(file.file()));
        struct At {
            int64_t time;  // in the file
            size_t track, order;
            int64_t heard;  // when the note-off ends its note
            platform::MidiEvent event;
        };
        std::vector<At> all;
        std::map<std::tuple<int, int, int64_t>, size_t> strikes;  // channel, key, time: first track
        int64_t end = 0;
        for (size_t t = 0; t < file.file().Tracks.size(); ++t) {
            const std::vector<platform::MidiEvent>& events = file.file().Tracks[t].Events;
            std::vector<int64_t> times;
            int64_t at = 0;
            for (const platform::MidiEvent& e : events)
                times.push_back(at += e.Delta);
            end = std::max(end, at);
            std::map<int, int64_t> struck;  // channel and key: when its last note-on was
            std::vector<int64_t> fillers;
            for (size_t n = 0; n < events.size(); ++n) {
                const platform::MidiEvent& e = events[n];
                int64_t heard = times[n];
                if ((e.Status & 0xF0) == 0x90 && e.Data2 > 0) {
                    struck[e.Status << 8 | e.Data1] = heard;
                    strikes.emplace(std::tuple{e.Status & 0x0F, int(e.Data1), heard}, t);
                }
                if ((e.Status & 0xF0) == 0x80 && struck[((e.Status & 0x0F) | 0x90) << 8 | e.Data1] != heard) {
                    size_t next = n + 1;
                    while (next < events.size() && (events[next].Status & 0xF0) == 0x80)
                        ++next;
                    const bool filler = next < events.size() && (events[next].Status & 0xF0) == 0x90 &&
                                        events[next].Data1 == 0 && events[next].Data2 == 0;
                    if (filler)
                        heard = times[next];
                    // The chord that ends here began at the filler before its last one (at 0 for
                    // the track's first chord).
                    const int64_t began = fillers.size() >= 2 ? fillers[fillers.size() - 2] : 0;
                    const auto strike = strikes.find({e.Status & 0x0F, int(e.Data1), heard});
                    if (crossings && strike != strikes.end() && strike->second < t && heard - began <= 50)
                        ++((e.Status & 0x0F) == kDrums ? crossings->drums : crossings->others);
                }
                if ((e.Status & 0xF0) == 0x90 && e.Data1 == 0 && e.Data2 == 0)
                    fillers.push_back(times[n]);
                all.push_back({times[n], t, n, heard, e});
            }
        }
        std::sort(all.begin(), all.end(), [](const At& a, const At& b) {
            return std::tie(a.time, a.track, a.order) < std::tie(b.time, b.track, b.order);
        });
        Channels channels;
        for (const At& a : all) {
            const bool filler = (a.event.Status & 0xF0) == 0x90 && a.event.Data1 == 0 && a.event.Data2 == 0;
            if (!filler)
                channels.message(a.event.Status, a.event.Data1, a.event.Data2, a.heard);
        }
        return channels.heard(end);
    }
    // The song in Document, exported and played: the same voices on every channel.
    bool soundsTheSame(Crossings* crossings = nullptr, std::vector<Voice>* voices = nullptr) {
        view.log.clear();
        view.intervals.clear();
        const std::vector<Voice> file = exported(crossings);
        bool stopped = false;
        const std::vector<Voice> heard = played(&stopped);
        EXPECT_TRUE(stopped);
        EXPECT_EQ(heard, file);
        if (voices)
            *voices = heard;
        return heard == file;
    }
};

// What a song holds that the table is there to catch.
struct Shape {
    bool mixedChannel = false;  // two instruments on one channel
    bool deadNotes = false;
    bool drums = false;
    bool reverb = false;
    bool unequalEnds = false;  // tracks that end at different ticks
    bool drumChannelKit = false;   // a track of its own on channel 9, with a program other than 0
    bool drumsBeside9 = false;     // such a track beside another track's drum hits
    bool oddSpellings = false;     // drum-like texts that are no percussion code, or are one oddly
    bool upwardUnison = false;     // an upward chord striking one key on two strings
};

// True when the chord strikes one key on two strings.
bool hasUnison(const Track& track, const Chord& chord) {
    for (int a = 1; a <= 7; ++a)
        for (int b = a + 1; b <= 7; ++b) {
            const int16_t key = songwalk::TonePitch(track, a, chord.note(a).Fret);
            if (key >= 0 && key == songwalk::TonePitch(track, b, chord.note(b).Fret))
                return true;
        }
    return false;
}

// Songs whose tracks crowd one channel: 2-4 tracks of short chords (1/64 to 1/16) at speeds of
// 21 to 40, all striking the keys 64 to 66, so that one track often ends a key in the tick another
// strikes it. On the drum channel half the tracks strike those keys as percussion codes.
enum class Crowd { None, Shared, Drums };

// One song of 1-6 tracks on three channels and the drum channel, from the seed: repeats, ties,
// tempo markers, triplet and dotted chords, strokes, dead notes, drum tracks and percussion codes
// spelt every way, reverb, and tracks of any number of bars of any length.
Shape makeSong(uint32_t seed, Crowd crowd = Crowd::None) {
    std::mt19937 random(seed);
    const auto pick = [&random](int n) { return int(random() % unsigned(n)); };
    const bool crowded = crowd != Crowd::None;
    Document.Tracks.clear();
    Document.Speed = int16_t(8 + pick(33));
    if (crowded)
        Document.Speed = int16_t(21 + pick(20));
    Document.Reverb = pick(5) == 0;
    Shape shape;
    shape.reverb = Document.Reverb;
    const int tracks = crowded ? 2 + pick(3) : 1 + pick(6);
    const int16_t instruments[] = {24, 25, 19, 33, 0};
    for (int t = 0; t < tracks; ++t) {
        Track track;
        track.MIDIChannel = int16_t(pick(4) == 0 ? kDrums : pick(3));
        if (crowded)
            track.MIDIChannel = crowd == Crowd::Drums ? kDrums : 0;
        track.Instrument = instruments[pick(5)];
        track.VolumeBoost = int16_t(pick(4));
        track.Tuning = {35, 40, 45, 50, 55, 59, 64};
        const bool drums = crowded ? crowd == Crowd::Drums && pick(2) == 0 : pick(6) == 0;
        shape.drums |= drums;
        const int bars = 1 + pick(6);
        for (int b = 0; b < bars; ++b) {
            Bar bar;
            bar.OpenRepeat = pick(5) == 0;
            bar.RepeatCount = int16_t(pick(7) == 0 ? 1 + pick(2) : 0);
            const int chords = 1 + pick(5);
            for (int c = 0; c < chords; ++c) {
                Chord chord;
                chord.Length = int16_t(pick(crowded ? 3 : 7));
                chord.LengthMod = int16_t(pick(4) == 0 ? 1 + pick(2) : 0);
                for (int s = 1; s <= (crowded ? 2 : 6); ++s) {
                    if (pick(crowded ? 2 : 3) != 0)
                        continue;
                    Note& note = chord.note(s);
                    note.Volume = int16_t(pick(7));
                    if (crowded) {
                        // Keys 64 to 66 on string 1 (open 64) and string 2 (open 59).
                        const int key = 64 + pick(3);
                        note.Fret = drums ? QStringLiteral("D%1").arg(key - 34)
                                          : QString::number(key - (s == 1 ? 64 : 59));
                        continue;
                    }
                    // Percussion codes as a file may spell them: only "D" and a number is one.
                    static const char* const spellings[] = {"d%1", "%1D", "D0%1", "D %1", "DD%1", "D%10"};
                    if (drums && pick(6) == 0) {
                        note.Fret = QString::fromLatin1(spellings[pick(6)]).arg(1 + pick(9));
                        shape.oddSpellings = true;
                    } else if (drums)
                        note.Fret = QStringLiteral("D%1").arg(1 + pick(46));
                    else if (pick(10) == 0)
                        note.Fret = QStringLiteral("X");
                    else
                        note.Fret = QString::number(pick(6));
                    shape.deadNotes |= note.Fret == QLatin1String("X");
                }
                chord.Stroke = pick(3);
                if (pick(5) == 0)
                    chord.Technique = QStringLiteral("22");
                if (pick(8) == 0)
                    chord.Text = QStringLiteral("t=%1").arg(10 + pick(60));
                bar.Chords.push_back(chord);
            }
            track.Bars.push_back(bar);
        }
        Document.Tracks.push_back(track);
    }
    for (const Track& a : Document.Tracks)
        for (const Track& b : Document.Tracks)
            shape.mixedChannel |= a.MIDIChannel == b.MIDIChannel && a.Instrument != b.Instrument;
    std::vector<bool> hits;  // per track: it strikes a percussion code
    for (const Track& track : Document.Tracks) {
        hits.push_back(false);
        for (const Bar& bar : track.Bars)
            for (const Chord& chord : bar.Chords) {
                shape.upwardUnison |= songwalk::StrikesUpward(chord) && hasUnison(track, chord);
                for (const Note& note : chord.Notes)
                    hits.back() = hits.back() || songwalk::PercussionKey(note.Fret) >= 0;
            }
    }
    for (size_t t = 0; t < Document.Tracks.size(); ++t) {
        if (Document.Tracks[t].MIDIChannel != kDrums || Document.Tracks[t].Instrument == 0)
            continue;
        shape.drumChannelKit = true;
        for (size_t o = 0; o < hits.size(); ++o)
            shape.drumsBeside9 |= o != t && hits[o];
    }
    std::vector<int64_t> ends;
    for (const Track& t : Document.Tracks) {
        TabFile one;
        one.Tracks = {t};
        ends.push_back(songwalk::StopTick(one, 1'000'000));
    }
    shape.unequalEnds = std::adjacent_find(ends.begin(), ends.end(), std::not_equal_to<>()) != ends.end();
    return shape;
}

TEST_F(SongVoices, EveryChannelSoundsTheSameInPlaybackAndFile) {
    int disagree = 0, mixed = 0, dead = 0, drums = 0, reverb = 0, unequal = 0, kit = 0, beside9 = 0,
        spellings = 0, unison = 0;
    constexpr uint32_t kSongs = 200;
    for (uint32_t seed = 1; seed <= kSongs; ++seed) {
        SCOPED_TRACE(testing::Message() << "song " << seed);
        const Shape shape = makeSong(seed);
        mixed += shape.mixedChannel;
        dead += shape.deadNotes;
        drums += shape.drums;
        reverb += shape.reverb;
        unequal += shape.unequalEnds;
        kit += shape.drumChannelKit;
        beside9 += shape.drumsBeside9;
        spellings += shape.oddSpellings;
        unison += shape.upwardUnison;
        disagree += soundsTheSame() ? 0 : 1;
    }
    EXPECT_EQ(disagree, 0) << "of " << kSongs << " songs";
    for (int n : {mixed, dead, drums, reverb, unequal, kit, beside9, spellings, unison})
        EXPECT_GT(n, 20);
}

TEST_F(SongVoices, AKeyOneTrackEndsInTheTickAnotherStrikesItSoundsAsPlayed) {
    constexpr int16_t k64 = 0, k32 = 1, k16 = 2, k8 = 3, k4 = 4, k2 = 5, k1 = 6;
    // Each chord of the track's one bar: length code and what string 2 (open 59) holds.
    struct Slot {
        int16_t length;
        const char* fret = "";
        const char* text = "";
    };
    const auto track = [&](int16_t channel, std::vector<Slot> chords) {
        std::vector<int16_t> lengths;
        for (const Slot& s : chords)
            lengths.push_back(s.length);
        Track& t = addTrack({lengths}, channel);
        for (size_t c = 0; c < chords.size(); ++c) {
            Chord& chord = t.Bars[0].Chords[c];
            chord.note(1).Fret.clear();
            chord.note(2).Fret = QString::fromLatin1(chords[c].fret);
            chord.Text = QString::fromLatin1(chords[c].text);
        }
    };
    struct Row {
        const char* name;
        int16_t speed;
        std::function<void()> make;
        Voice expected;  // as playback sounds it
    } rows[] = {
        {"a half note struck after a 1/64 rest where a later track ends its 1/64 of that key",
         32,
         [&] {
             track(0, {{k64}, {k2, "1"}, {k2}});
             track(0, {{k64, "1"}, {k2}, {k2}});
         },
         {0, 60, 31, 31 + 992, 70, 24}},
        {"a drum hit struck where a later track on the drum channel ends that key",
         32,
         [&] {
             track(0, {{k64}, {k2, "D26"}, {k2}});
             track(kDrums, {{k64, "1"}, {k2}, {k2}});
         },
         // It rings until the stop, a tick after the last chord ends.
         {kDrums, 60, 31, 31 * 66, 70, 24}},
        {"a key a whole note ends after a faster tempo: its end stays after the tick before",
         10,
         [&] {
             // From tick 32 on, 10 ms ticks: the key is struck again at 3500 ms; the whole note that
             // ends it at 3520 would stop a hundredth of its 3520 ms before that, back past the strike.
             track(0, {{k2}, {k4, "", "t=100"}, {k8}, {k16}, {k32}, {k2, "1"}});
             track(0, {{k1, "1"}, {k1}});
         },
         {0, 60, 3500, 3520, 70, 24}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Document.Tracks.clear();
        Document.Speed = r.speed;
        r.make();
        std::vector<Voice> heard;
        EXPECT_TRUE(soundsTheSame(nullptr, &heard));
        EXPECT_NE(std::find(heard.begin(), heard.end(), r.expected), heard.end()) << r.expected;
    }
}

TEST_F(SongVoices, AKeyOneTrackEndsAsAnEarlierTrackStrikesItSoundsOnInTheFile) {
    struct Row {
        const char* name;
        Crowd crowd;
    } rows[] = {
        {"tracks on one shared channel", Crowd::Shared},
        {"fretted tracks and drum hits on the drum channel", Crowd::Drums},
    };
    constexpr uint32_t kSongs = 80;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        int disagree = 0, crossed = 0;
        for (uint32_t seed = 1; seed <= kSongs; ++seed) {
            SCOPED_TRACE(testing::Message() << "song " << seed);
            makeSong(seed, r.crowd);
            Crossings crossings;
            disagree += soundsTheSame(&crossings) ? 0 : 1;
            crossed += (r.crowd == Crowd::Drums ? crossings.drums : crossings.others) > 0;
        }
        EXPECT_EQ(disagree, 0) << "of " << kSongs << " songs";
        EXPECT_GT(crossed, 20);
    }
}

}  // namespace
