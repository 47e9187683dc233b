// The same songs through playback and the MIDI export: triplet bars on the grid, tied notes struck
// once, and the export's tempo the one playback plays.

#include "SequencerFixture.h"

#include "NoteBalance.h"
#include "export/MidiExport.h"
#include "platform/vb/Vb.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <ostream>
#include <random>
#include <tuple>
#include <utility>

namespace {

struct ChordLen {
    int16_t length;
    int16_t mod;
};
constexpr ChordLen q{4, 0}, e{3, 0}, h{5, 0}, w{6, 0}, dq{4, 2}, e3{3, 1}, q3{4, 1}, f64{0, 0};

// One sounding event: when (ticks in playback, milliseconds in the file) and which key.
using Onset = std::pair<int64_t, int>;

class SongTiming : public SequencerFixture {
protected:
    // Plays from the start to the stop; the note-ons of the channel as (tick from 0, key), and
    // the tick interval playback chose.
    std::vector<Onset> playedOns(int channel, int32_t* interval = nullptr, int limit = 5000) {
        view.log.clear();
        view.intervals.clear();
        seq.PlayTab();
        if (interval)
            *interval = view.intervals.front();
        std::vector<Onset> ons;
        for (int k = 0; k < limit && !view.log.contains("unload"); ++k)
            for (const QString& n : noteOns(run(1).front()))
                if (n.section(':', 0, 0).toInt(nullptr, 16) == channel)
                    ons.emplace_back(k, n.section(':', 1).toInt());
        return ons;
    }
    // The same in milliseconds: each tick lasts the interval set last when it ran.
    std::vector<Onset> playedOnsMs(int channel, int limit = 5000) {
        view.log.clear();
        view.intervals.clear();
        seq.PlayTab();
        std::vector<Onset> ons;
        int64_t ms = 0;
        for (int k = 0; k < limit && !view.log.contains("unload"); ++k) {
            for (const QString& n : noteOns(run(1).front()))
                if (n.section(':', 0, 0).toInt(nullptr, 16) == channel)
                    ons.emplace_back(ms, n.section(':', 1).toInt());
            ms += view.intervals.back();
        }
        return ons;
    }

    // The exported file's note-ons and note-offs of a track as (millisecond, key).
    struct Exported {
        std::vector<Onset> ons, offs;
        int64_t end = 0;
    };
    static Exported exported(int track) {
        platform::Midifile file;
        exporter::MidiExporter ex(file);
        ex.PrepareMidiFile(QStringLiteral("unused.mid"));
        ex.ExportMidiTracks();
        EXPECT_TRUE(EveryNoteEnds(file.file()));
        Exported out;
        int64_t at = 0;
        for (const platform::MidiEvent& ev : file.file().Tracks.at(size_t(track)).Events) {
            at += ev.Delta;
            if ((ev.Status & 0xF0) == 0x90 && ev.Data2 > 0)
                out.ons.emplace_back(at, ev.Data1);
            if ((ev.Status & 0xF0) == 0x80)
                out.offs.emplace_back(at, ev.Data1);
        }
        out.end = at;
        return out;
    }

    // A track of bars in the given time signature, each chord fretted "0" on string 1.
    Track& addBars(int beats, int unit, const std::vector<std::vector<ChordLen>>& bars) {
        std::vector<std::vector<int16_t>> lengths;
        for (const auto& b : bars) {
            lengths.emplace_back();
            for (ChordLen c : b)
                lengths.back().push_back(c.length);
        }
        Track& t = addTrack(lengths);
        for (size_t b = 0; b < bars.size(); ++b) {
            t.Bars[b].Beats = int16_t(beats);
            t.Bars[b].BeatUnit = int16_t(unit);
            for (size_t c = 0; c < bars[b].size(); ++c) {
                t.Bars[b].Chords[c].LengthMod = bars[b][c].mod;
                t.Bars[b].Chords[c].note(1).Fret = QStringLiteral("0");
            }
        }
        return t;
    }
};

std::vector<int64_t> times(const std::vector<Onset>& events) {
    std::vector<int64_t> out;
    for (const Onset& o : events)
        out.push_back(o.first);
    return out;
}

TEST_F(SongTiming, TripletBarsLastTheirPlainLengthInPlaybackAndExport) {
    struct Case {
        const char* name;
        int beats, unit;
        std::vector<ChordLen> bar;
        std::vector<int64_t> onsets;  // ticks, the next bar's start last
    } cases[] = {
        {"4/4: dotted quarter, eighth, 1/8 triplets, quarter", 4, 4, {dq, e, e3, e3, e3, q},
         {0, 24, 32, 37, 43, 48, 64}},
        {"4/4: the same filled with a 1/64 rest plays as before", 4, 4, {dq, e, e3, e3, e3, q, f64},
         {0, 24, 32, 37, 42, 47, 63, 64}},
        {"4/4: 1/4 triplets and a half", 4, 4, {q3, q3, q3, h}, {0, 11, 21, 32, 64}},
        {"2/4: 1/4 triplets", 2, 4, {q3, q3, q3}, {0, 11, 21, 32}},
        {"2/4: 1/8 triplets, a 1/64 rest and a quarter", 2, 4, {e3, e3, e3, f64, q}, {0, 5, 10, 15, 16, 32}},
        {"3/4: quarter and 1/4 triplets", 3, 4, {q, q3, q3, q3}, {0, 16, 27, 37, 48}},
        {"3/4: two groups of 1/8 triplets and a quarter", 3, 4, {e3, e3, e3, e3, e3, e3, q},
         {0, 5, 11, 16, 21, 27, 32, 48}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document.Tracks.clear();
        // Track 0 plays the bar twice; track 1 beats the time in plain quarters beside it.
        std::vector<ChordLen> beats(size_t(c.beats * 4 / c.unit), q);
        addBars(c.beats, c.unit, {c.bar, c.bar});
        addBars(c.beats, c.unit, {beats, beats});
        EXPECT_EQ(FileManipulation::BarFillState(0, 0), 1);

        int32_t interval = 0;
        const std::vector<Onset> ons = playedOns(0, &interval);
        std::vector<int64_t> expected(c.onsets.begin(), c.onsets.end() - 1);
        for (size_t k = 0; k + 1 < c.onsets.size(); ++k)
            expected.push_back(c.onsets.back() + c.onsets[k]);
        EXPECT_EQ(times(ons), expected);
        // The second bar starts with the other track's second bar.
        const std::vector<Onset> other = playedOns(1);
        EXPECT_EQ(other.at(other.size() / 2).first, c.onsets.back());

        std::vector<int64_t> expectedMs;
        for (int64_t t : expected)
            expectedMs.push_back(t * interval);
        const Exported file = exported(0);
        EXPECT_EQ(times(file.ons), expectedMs);
        EXPECT_EQ(file.end, 2 * c.onsets.back() * interval);
        EXPECT_EQ(exported(1).end, file.end);
    }
}

TEST_F(SongTiming, ExportedTempoIsPlaybackTempo) {
    struct Case {
        int16_t speed;
        int32_t tick;  // ms
    } cases[] = {{1, 1000}, {27, 37}, {64, 16}, {999, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        Document.Tracks.clear();
        Document.Speed = c.speed;
        addBars(4, 4, {{e, e, e, e, e, e, e, e}, {w}});
        int32_t interval = 0;
        const std::vector<Onset> played = playedOns(0, &interval);
        EXPECT_EQ(interval, c.tick);
        const Exported file = exported(0);
        ASSERT_EQ(file.ons.size(), played.size());
        for (size_t k = 0; k < played.size(); ++k)
            EXPECT_EQ(file.ons[k].first, played[k].first * interval) << k;
        // An eighth note lasts 8 ticks of playback: 296 ms at speed 27.
        EXPECT_EQ(file.ons[1].first - file.ons[0].first, 8 * c.tick);
        EXPECT_EQ(file.end, 128 * c.tick);
    }
}

TEST_F(SongTiming, TempoMarkersChangeTheExportedTimeAsTheyChangePlayback) {
    // Track 0 asks for 40 at its second quarter; track 1 for 20 on bar 1 and 200 on bar 2, and in
    // the tick where both ask, the later track holds.
    Track& a = addBars(4, 4, {{q, q, q, q}, {q, q, q, q}, {h, e3, e3, e3, q}, {w}});
    a.Bars[0].Chords[1].Text = "t=40";
    a.Bars[2].Chords[0].Text = "t=30";
    Track& b = addBars(4, 4, {{w}, {w}, {w}});
    b.Bars[1].Chords[0].Text = "t=20";
    b.Bars[2].Chords[0].Text = "200";
    b.Bars[0].OpenRepeat = true;
    b.Bars[0].RepeatCount = 1;
    for (int channel : {0, 1}) {
        SCOPED_TRACE(channel);
        const std::vector<Onset> played = playedOnsMs(channel);
        ASSERT_FALSE(played.empty());
        EXPECT_EQ(exported(channel).ons, played);
    }
    // 16 ticks at speed 10, 48 at 40 (25 ms), then 50 ms ticks (20), then 5 ms ones (200).
    EXPECT_EQ(playedOnsMs(1).at(1).first, 16 * 100 + 48 * 25);
}

TEST_F(SongTiming, ATiedNoteSoundsOnce) {
    struct Case {
        const char* name;
        std::function<void(Track&)> make;  // on four bars of one whole note, string 1 fret "0"
        int bars;
        bool reverb;
        std::vector<Onset> ons;  // playback's note-ons (tick, key); the file's are the same in ms
    };
    const auto tie = [](Track& t, int bar) { t.Bars[size_t(bar)].Chords.back().Technique = "22"; };
    const Case cases[] = {
        {"tie over the bar line: held; the chord's other note is struck", [&](Track& t) {
             tie(t, 0);
             t.Bars[1].Chords[0].note(2).Fret = "1";
         }, 2, false, {{0, 64}, {64, 60}}},
        {"another fret after the tie is struck", [&](Track& t) {
             tie(t, 0);
             t.Bars[1].Chords[0].note(1).Fret = "2";
         }, 2, false, {{0, 64}, {64, 66}}},
        {"a note on another string is struck", [&](Track& t) {
             tie(t, 0);
             t.Bars[1].Chords[0].note(1).Fret.clear();
             t.Bars[1].Chords[0].note(2).Fret = "3";
         }, 2, false, {{0, 64}, {64, 62}}},
        {"a chain of ties holds through three bars", [&](Track& t) {
             tie(t, 0);
             tie(t, 1);
         }, 4, false, {{0, 64}, {192, 64}}},
        {"with reverb the tied note is held too", [&](Track& t) { tie(t, 0); }, 2, true, {{0, 64}}},
        {"an untied repeat strikes again", [&](Track&) {}, 2, false, {{0, 64}, {64, 64}}},
        {"after a jump back the first chord is struck, not held by the bar before it", [&](Track& t) {
             tie(t, 0);
             t.Bars[1].OpenRepeat = true;
             t.Bars[2].RepeatCount = 1;
             t.Bars[2].Chords[0].note(1).Fret = "2";
         }, 3, false, {{0, 64}, {128, 66}, {192, 64}, {256, 66}}},
        {"a closing bar tied into the repeat is held on the jump", [&](Track& t) {
             tie(t, 1);
             t.Bars[0].OpenRepeat = true;
             t.Bars[1].RepeatCount = 1;
         }, 3, false, {{0, 64}, {64, 64}, {192, 64}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document.Tracks.clear();
        Document.Reverb = c.reverb;
        Track& t = addBars(4, 4, std::vector<std::vector<ChordLen>>(size_t(c.bars), {w}));
        c.make(t);
        int32_t interval = 0;
        EXPECT_EQ(playedOns(0, &interval), c.ons);
        std::vector<Onset> ms;
        for (const Onset& o : c.ons)
            ms.emplace_back(o.first * interval, o.second);
        const Exported file = exported(0);
        EXPECT_EQ(file.ons, ms);
        // Every note ends once, after its last tied bar and before the next note of its key.
        std::map<int, int> open;
        std::vector<std::pair<int64_t, int>> events;
        for (const Onset& o : file.ons)
            events.emplace_back(o.first * 2 + 1, o.second);
        for (const Onset& o : file.offs)
            events.emplace_back(o.first * 2, -o.second);
        std::sort(events.begin(), events.end());
        for (const auto& [at, key] : events) {
            if (key > 0)
                EXPECT_EQ(open[key]++, 0) << "struck while sounding at " << at / 2;
            else
                EXPECT_EQ(open[-key]--, 1) << "ended while silent at " << at / 2;
        }
        for (const auto& [key, n] : open)
            EXPECT_EQ(n, 0) << key;
    }
}

// One note of one key: when it starts and when it ends, in ticks from the start.
struct Span {
    int key;
    int64_t on, off;
    bool operator==(const Span&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Span& s) { return os << s.key << "@" << s.on << "-" << s.off; }

class OneWalk : public SongTiming {
protected:
    // Playback's notes on the channel from its log: a note ends at its note-off, at a cut of the
    // channel or at the stop; none ends later than `end`. Strikes a key that sounds: a failure.
    std::vector<Span> playedSpans(int channel, int64_t end) {
        view.log.clear();
        seq.PlayTab();
        std::map<int, int64_t> sounding;
        std::vector<Span> spans;
        const auto endKey = [&](int key, int64_t at) {
            spans.push_back({key, sounding[key], std::min(at, end)});
            sounding.erase(key);
        };
        const QString ch = QString::number(channel, 16).toUpper();
        for (int64_t k = 0; k < 5000 && !view.log.contains("unload"); ++k) {
            const QStringList tick = run(1).front();
            for (const QString& m : tick) {
                const QStringList b = m.split(' ');
                if (b.size() == 3 && b[0] == "9" + ch) {
                    const int key = b[1].toInt(nullptr, 16);
                    if (b[2] == "00") {
                        if (sounding.count(key))
                            endKey(key, k);
                    } else {
                        EXPECT_EQ(sounding.count(key), 0u) << "struck while sounding: " << key << " at " << k;
                        sounding[key] = k;
                    }
                } else if (m == "B" + ch + " 78 00") {
                    while (!sounding.empty())
                        endKey(sounding.begin()->first, k);
                }
            }
        }
        while (!sounding.empty())
            endKey(sounding.begin()->first, end);
        std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return std::tie(a.on, a.key) < std::tie(b.on, b.key); });
        return spans;
    }
    // The file's notes of the track, in ticks: a note-off a hundredth early belongs to the tick after.
    static std::vector<Span> fileSpans(int track, int32_t interval, int64_t* end) {
        const Exported file = exported(track);
        std::map<int, std::vector<int64_t>> ons;
        for (const Onset& o : file.ons)
            ons[o.second].push_back(o.first);
        std::vector<Span> spans;
        for (const Onset& o : file.offs) {
            std::vector<int64_t>& open = ons[o.second];
            EXPECT_FALSE(open.empty());
            if (open.empty())
                continue;
            spans.push_back({o.second, open.front() / interval, (o.first + interval - 1) / interval});
            open.erase(open.begin());
        }
        *end = file.end / interval;
        std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return std::tie(a.on, a.key) < std::tie(b.on, b.key); });
        return spans;
    }
    // One string at a time: a note starts only once the one before it has ended.
    static bool oneAtATime(const std::vector<Span>& spans) {
        for (size_t k = 1; k < spans.size(); ++k)
            if (spans[k].on < spans[k - 1].off)
                return false;
        return true;
    }
};

TEST_F(OneWalk, TiesIntoAndOutOfARepeatSoundTheSameInPlaybackAndFile) {
    // Bar 0, bar 1 opens, bar 2 closes once, bar 3: whole notes on string 1 only, so the song
    // plays 0 1 2 1 2 3 and every note is on one string.
    for (int mask = 0; mask < 16; ++mask) {
        const bool beforeTied = mask & 1, closingTied = mask & 2, sameFret = mask & 4, reverb = mask & 8;
        SCOPED_TRACE(testing::Message() << "before tied " << beforeTied << ", closing tied " << closingTied
                                        << ", same fret " << sameFret << ", reverb " << reverb);
        Document.Tracks.clear();
        Document.Reverb = reverb;
        Track& t = addBars(4, 4, {{w}, {w}, {w}, {w}});
        t.Bars[1].OpenRepeat = true;
        t.Bars[2].RepeatCount = 1;
        t.Bars[2].Chords[0].note(1).Fret = sameFret ? "0" : "2";
        if (beforeTied)
            t.Bars[0].Chords[0].Technique = "22";
        if (closingTied)
            t.Bars[2].Chords[0].Technique = "22";

        int64_t end = 0;
        const std::vector<Span> file = fileSpans(0, 100, &end);
        // With reverb the last note rings until playback stops, a tick after the last bar.
        EXPECT_EQ(end, 6 * 64 + (reverb ? 1 : 0));
        const std::vector<Span> played = playedSpans(0, end);
        EXPECT_EQ(played, file);
        EXPECT_TRUE(oneAtATime(played));
        // Struck: bar 0; bar 1 unless held from bar 0; bar 2 twice (bar 1 is never tied); bar 1
        // again and bar 3 unless held from the closing bar, tied with the same fret.
        const size_t held = (beforeTied ? 1 : 0) + (closingTied && sameFret ? 2 : 0);
        EXPECT_EQ(played.size(), 6 - held);
    }
}

TEST_F(OneWalk, TheChordPlayedBeforeDecidesAtTheJump) {
    // Speed 32; string 1 unless noted. Bar 1: [3, string 2 5, tied] [3, string 2 6] [3, tied]
    // [3, string 3 4]; bar 2 opens: [3, string 3 4, half] [8, half, tied]; bar 3 closes once:
    // [8, half] [3, string 3 4, half, tied]; bar 4: [3, string 3 4, whole].
    Document.Speed = 32;
    Track& t = addBars(4, 4, {{q, q, q, q}, {h, h}, {h, h}, {w}});
    const auto set = [&](int bar, int chord, int string, const char* fret) {
        t.Bars[size_t(bar)].Chords[size_t(chord)].note(string).Fret = fret;
    };
    for (int bar = 0; bar < 4; ++bar)
        for (Chord& c : t.Bars[size_t(bar)].Chords)
            c.note(1).Fret = "3";
    set(0, 0, 2, "5");
    set(0, 1, 2, "6");
    set(0, 3, 3, "4");
    set(1, 0, 3, "4");
    set(1, 1, 1, "8");
    set(2, 0, 1, "8");
    set(2, 1, 3, "4");
    set(3, 0, 3, "4");
    for (auto [bar, chord] : {std::pair{0, 0}, {0, 2}, {1, 1}, {2, 1}})
        t.Bars[size_t(bar)].Chords[size_t(chord)].Technique = "22";
    t.Bars[1].OpenRepeat = true;
    t.Bars[2].RepeatCount = 1;

    int64_t end = 0;
    const std::vector<Span> file = fileSpans(0, 31, &end);
    const std::vector<Span> played = playedSpans(0, end);
    EXPECT_EQ(played, file);
    // At the jump back 67 and 59 are held from the closing bar's tied chord.
    EXPECT_EQ(played.size(), 13u);
    // 64 on string 2 ends where 65 replaces it, not under it.
    const auto at = [&](int key) { return std::find_if(played.begin(), played.end(), [key](const Span& s) { return s.key == key; }); };
    ASSERT_NE(at(64), played.end());
    ASSERT_NE(at(65), played.end());
    EXPECT_EQ(at(64)->off, at(65)->on);
}

// One note as heard: its channel and key, when it starts and ends in milliseconds, its velocity
// and the channel's program when it was struck.
struct Heard {
    int channel, key;
    int64_t on, off;
    int velocity;
    int program = -1;
    bool operator==(const Heard&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Heard& h) {
    return os << h.channel << ":" << h.key << "@" << h.on << "-" << h.off << " v" << h.velocity << " p"
              << h.program;
}
bool byStart(const Heard& a, const Heard& b) {
    return std::tie(a.on, a.channel, a.key, a.off) < std::tie(b.on, b.channel, b.key, b.off);
}

class NoteForNote : public OneWalk {
protected:
    // Every note playback sends, from its log: a note ends at its note-off, at a cut of its channel
    // or at the stop, in the time of the tick that sends it.
    std::vector<Heard> played() {
        view.log.clear();
        view.intervals.clear();
        seq.PlayTab();
        std::map<std::pair<int, int>, Heard> sounding;
        std::map<int, int> program;
        std::vector<Heard> notes;
        int64_t ms = 0;
        for (int k = 0; k < 20000 && !view.log.contains("unload"); ++k) {
            const QStringList tick = run(1).front();
            for (const QString& m : tick) {
                const QStringList b = m.split(' ');
                if (b.size() == 2 && b[0].startsWith('C'))
                    program[b[0].mid(1).toInt(nullptr, 16)] = b[1].toInt(nullptr, 16);
                if (b.size() != 3)
                    continue;
                const int status = b[0].toInt(nullptr, 16), key = b[1].toInt(nullptr, 16),
                          value = b[2].toInt(nullptr, 16);
                const int channel = status & 0x0F;
                if ((status & 0xF0) == 0x90 && value > 0) {
                    // A key is one voice on its channel: struck twice in one chord (a unison) it
                    // keeps the last velocity; struck again later, only a ringing drum hit may
                    // still sound, and the new hit ends it.
                    if (auto it = sounding.find({channel, key}); it != sounding.end()) {
                        if (it->second.on != ms) {
                            EXPECT_EQ(channel, 9) << "struck while sounding: " << key << " at " << ms;
                            notes.push_back(it->second);
                            notes.back().off = ms;
                        }
                        sounding.erase(it);
                    }
                    sounding[{channel, key}] = {
                        channel, key, ms, -1, value, program.count(channel) ? program[channel] : -1};
                } else if ((status & 0xF0) == 0x90 || (status & 0xF0) == 0x80) {
                    if (auto it = sounding.find({channel, key}); it != sounding.end()) {
                        notes.push_back(it->second);
                        notes.back().off = ms;
                        sounding.erase(it);
                    }
                } else if ((status & 0xF0) == 0xB0 && key == 0x78) {
                    for (auto it = sounding.begin(); it != sounding.end();) {
                        if (it->first.first != channel) {
                            ++it;
                            continue;
                        }
                        notes.push_back(it->second);
                        notes.back().off = ms;
                        it = sounding.erase(it);
                    }
                }
            }
            ms += view.intervals.back();
        }
        EXPECT_TRUE(view.log.contains("unload"));
        EXPECT_TRUE(sounding.empty()) << "left sounding after the stop";
        std::sort(notes.begin(), notes.end(), byStart);
        return notes;
    }
    // Every note of the exported file as a player hears it: the tracks merged by time, then track
    // after track, each in its own order. A note-off a hundredth before the next chord keeps that
    // place and ends its note at the chord's moment, where playback ends it.
    static std::vector<Heard> exportedNotes() {
        platform::Midifile file;
        exporter::MidiExporter ex(file);
        ex.PrepareMidiFile(QStringLiteral("unused.mid"));
        ex.ExportMidiTracks();
        EXPECT_TRUE(EveryNoteEnds(file.file()));
        struct At {
            int64_t time;
            size_t track, index;
            int64_t heard;
            platform::MidiEvent event;
        };
        std::vector<At> all;
        for (size_t t = 0; t < file.file().Tracks.size(); ++t) {
            const std::vector<platform::MidiEvent>& events = file.file().Tracks[t].Events;
            std::vector<int64_t> times;
            int64_t at = 0;
            for (const platform::MidiEvent& e : events)
                times.push_back(at += e.Delta);
            std::map<std::pair<int, int>, int64_t> struck;  // channel and key: its last note-on
            for (size_t n = 0; n < events.size(); ++n) {
                const platform::MidiEvent& e = events[n];
                const int kind = e.Status & 0xF0, channel = e.Status & 0x0F;
                int64_t heard = times[n];
                if (kind == 0x90 && e.Data2 > 0)
                    struck[{channel, e.Data1}] = heard;
                // A dead note ends where it starts.
                const auto s = struck.find({channel, e.Data1});
                if (kind == 0x80 && s != struck.end() && s->second != heard) {
                    size_t next = n + 1;
                    while (next < events.size() && (events[next].Status & 0xF0) == 0x80)
                        ++next;
                    if (next < events.size() && (events[next].Status & 0xF0) == 0x90 &&
                        events[next].Data1 == 0 && events[next].Data2 == 0)
                        heard = times[next];
                }
                all.push_back({times[n], t, n, heard, e});
            }
        }
        std::sort(all.begin(), all.end(), [](const At& a, const At& b) {
            return std::tie(a.time, a.track, a.index) < std::tie(b.time, b.track, b.index);
        });
        std::map<std::pair<int, int>, Heard> sounding;
        std::map<int, int> program;
        std::vector<Heard> notes;
        for (const At& a : all) {
            const platform::MidiEvent& e = a.event;
            const int kind = e.Status & 0xF0, channel = e.Status & 0x0F;
            const bool filler = kind == 0x90 && e.Data1 == 0 && e.Data2 == 0;
            if (kind == 0xC0) {
                program[channel] = e.Data1;
            } else if (kind == 0x90 && e.Data2 > 0) {
                // One voice a key, as playback's notes are read.
                if (auto it = sounding.find({channel, e.Data1});
                    it != sounding.end() && it->second.on != a.heard) {
                    notes.push_back(it->second);
                    notes.back().off = a.heard;
                }
                sounding[{channel, e.Data1}] = {
                    channel, e.Data1, a.heard, -1, e.Data2, program.count(channel) ? program[channel] : -1};
            } else if (kind == 0x80 || (kind == 0x90 && !filler)) {
                if (auto it = sounding.find({channel, e.Data1}); it != sounding.end()) {
                    notes.push_back(it->second);
                    notes.back().off = a.heard;
                    sounding.erase(it);
                }
            }
        }
        EXPECT_TRUE(sounding.empty()) << "left sounding at the file's end";
        std::sort(notes.begin(), notes.end(), byStart);
        return notes;
    }
    // The note of that channel and key struck at `on`, or nullptr.
    static const Heard* find(const std::vector<Heard>& notes, int channel, int key, int64_t on) {
        const auto it = std::find_if(notes.begin(), notes.end(), [&](const Heard& h) {
            return h.channel == channel && h.key == key && h.on == on;
        });
        return it == notes.end() ? nullptr : &*it;
    }
};

TEST_F(NoteForNote, PlaybackAndExportAgreeInEveryCorner) {
    // Frets a chord's strings: {string, fret, volume code}.
    struct Fret {
        int string;
        const char* fret;
        int16_t volume = 0;
    };
    const auto fret = [](Chord& c, std::initializer_list<Fret> frets) {
        for (int s = 1; s <= 7; ++s)
            c.note(s).Fret.clear();
        for (const Fret& f : frets) {
            c.note(f.string).Fret = f.fret;
            c.note(f.string).Volume = f.volume;
        }
    };
    struct Row {
        const char* name;
        std::function<void()> make;
        std::function<void(const std::vector<Heard>&)> check;
        bool deadNotes = false;  // notes that end where they start are meant
    };
    const Row rows[] = {
        {"two tracks on one channel: each ends only its own notes",
         [&] {
             // Speed 32 (31 ms ticks). A: [3, half, tied] [3, half], [5, whole]. B: [2, quarter]
             // [4, quarter] [5, half], [7, whole] on string 3.
             Document.Speed = 32;
             Track& a = addTrack({{5, 5}, {6}}, 0);
             fret(a.Bars[0].Chords[0], {{1, "3"}});
             a.Bars[0].Chords[0].Technique = "22";
             fret(a.Bars[0].Chords[1], {{1, "3"}});
             fret(a.Bars[1].Chords[0], {{1, "5"}});
             Track& b = addTrack({{4, 4, 5}, {6}}, 0);
             fret(b.Bars[0].Chords[0], {{3, "2"}});
             fret(b.Bars[0].Chords[1], {{3, "4"}});
             fret(b.Bars[0].Chords[2], {{3, "5"}});
             fret(b.Bars[1].Chords[0], {{3, "7"}});
         },
         [&](const std::vector<Heard>& notes) {
             ASSERT_EQ(notes.size(), 6u);
             const Heard* tied = find(notes, 0, 67, 0);
             ASSERT_NE(tied, nullptr);
             EXPECT_EQ(tied->off, 64 * 31);  // held through the tie, not cut by B's chords
             const Heard* next = find(notes, 0, 69, 64 * 31);
             ASSERT_NE(next, nullptr);
             EXPECT_EQ(next->off, 128 * 31);
         }},
        {"a 1/32 bar of three 1/64 triplets plays three ticks, a tick each",
         [&] {
             Track& t = addBars(1, 32, {{{0, 1}, {0, 1}, {0, 1}}, {{1, 0}}});
             fret(t.Bars[0].Chords[1], {{1, "1"}});
             fret(t.Bars[0].Chords[2], {{1, "2"}});
             addBars(1, 32, {{{1, 0}}, {{1, 0}}});
         },
         [&](const std::vector<Heard>& notes) {
             for (int k = 0; k < 3; ++k) {
                 const Heard* n = find(notes, 0, 64 + k, k * 100);
                 ASSERT_NE(n, nullptr) << k;
                 EXPECT_EQ(n->off, (k + 1) * 100);
             }
             EXPECT_NE(find(notes, 0, 64, 300), nullptr);  // bar 2 after the three ticks played
         }},
        {"1/64 triplets in a full 4/4 bar keep time with the track beside",
         [&] {
             const ChordLen t64{0, 1};
             addBars(4, 4, {{t64, t64, t64, {1, 0}, {2, 0}, e, q, h}, {w}});
             addBars(4, 4, {{w}, {w}});
         },
         [&](const std::vector<Heard>& notes) {
             EXPECT_NE(find(notes, 0, 64, 6400), nullptr);
             EXPECT_NE(find(notes, 1, 64, 6400), nullptr);
         }},
        {"reverb: a 1-bar organ track rings beside a 3-bar track until the stop",
         [&] {
             Document.Reverb = true;
             addBars(4, 4, {{w}}).Instrument = 19;
             addBars(4, 4, {{w}, {w}, {w}});
         },
         [&](const std::vector<Heard>& notes) {
             ASSERT_EQ(notes.size(), 4u);
             // Playback stops at the tick after the last chord ends: 193 ticks of 100 ms.
             for (const Heard& n : notes) {
                 if (n.channel == 0 || n.on == 12800) {
                     EXPECT_EQ(n.off, 19300) << n;
                 }
             }
         }},
        {"damaged volumes: one velocity, at most 127; none strikes nothing",
         [&] {
             Track& t = addBars(4, 4, {{q, q, q, q}});
             t.VolumeBoost = 30;
             fret(t.Bars[0].Chords[1], {{1, "1", 7}, {2, "1", 3}});
             fret(t.Bars[0].Chords[2], {{1, "2", -3}});
             Track& u = addBars(4, 4, {{q, q, q, q}});
             fret(u.Bars[0].Chords[0], {{1, "0", 7}});
             fret(u.Bars[0].Chords[1], {{1, "1", 9}, {2, "1", 6}});
             fret(u.Bars[0].Chords[2], {{1, "2", 6}});
         },
         [&](const std::vector<Heard>& notes) {
             std::vector<std::pair<int, int>> heard;
             for (const Heard& n : notes)
                 heard.emplace_back(n.key, n.velocity);
             EXPECT_EQ(
                 heard,
                 (std::vector<std::pair<int, int>>{
                     {64, 127}, {60, 127}, {65, 90}, {60, 10}, {66, 127}, {66, 10}, {64, 127}, {64, 70}}));
         }},
        {"reverb: a note struck with no velocity leaves its string ringing",
         [&] {
             Document.Reverb = true;
             Track& t = addBars(4, 4, {{h, h}});
             fret(t.Bars[0].Chords[1], {{1, "2", 7}});
         },
         [&](const std::vector<Heard>& notes) {
             ASSERT_EQ(notes.size(), 1u);
             EXPECT_EQ(notes[0].off, 6500);
         }},
        {"tracks whose bars differ in length: the song ends when the last track does",
         [&] {
             // Speed 32. A: two 1/4 bars [string 1 = 0], [string 1 = 2]. B on channel 1: two 4/4
             // bars of whole notes [string 3 = 0], [string 3 = 2].
             Document.Speed = 32;
             Track& a = addBars(1, 4, {{q}, {q}});
             fret(a.Bars[1].Chords[0], {{1, "2"}});
             Track& b = addBars(4, 4, {{w}, {w}});
             fret(b.Bars[0].Chords[0], {{3, "0"}});
             fret(b.Bars[1].Chords[0], {{3, "2"}});
         },
         [&](const std::vector<Heard>& notes) {
             const Heard* first = find(notes, 1, 55, 0);
             ASSERT_NE(first, nullptr);
             EXPECT_EQ(first->off, 64 * 31);
             const Heard* second = find(notes, 1, 57, 64 * 31);
             ASSERT_NE(second, nullptr);
             EXPECT_EQ(second->off, 128 * 31);
         }},
        {"the same key on a shared channel: struck in the tick another track ends it, it sounds on",
         [&] {
             // Speed 32, both on channel 0. A: [string 1 = 0], [string 1 = 3] (67); B: [string 2 = 8]
             // (67), [string 2 = 5]; whole notes.
             Document.Speed = 32;
             Track& a = addTrack({{6}, {6}}, 0);
             fret(a.Bars[0].Chords[0], {{1, "0"}});
             fret(a.Bars[1].Chords[0], {{1, "3"}});
             Track& b = addTrack({{6}, {6}}, 0);
             fret(b.Bars[0].Chords[0], {{2, "8"}});
             fret(b.Bars[1].Chords[0], {{2, "5"}});
         },
         [&](const std::vector<Heard>& notes) {
             ASSERT_EQ(notes.size(), 4u);
             const Heard* first = find(notes, 0, 67, 0);
             ASSERT_NE(first, nullptr);
             EXPECT_EQ(first->off, 64 * 31);
             const Heard* second = find(notes, 0, 67, 64 * 31);
             ASSERT_NE(second, nullptr);
             EXPECT_EQ(second->off, 128 * 31);
         }},
        {"the same key on a shared channel after a 1/64 note: the later track ends it, the earlier "
         "strikes it, it sounds its half note",
         [&] {
             // Speed 32, both on channel 0. A: a 1/64 rest, a half note of 60 (string 2 = 1), a half
             // rest; B: 60 for a 1/64, then two half rests.
             Document.Speed = 32;
             Track& a = addTrack({{0, 5, 5}}, 0);
             fret(a.Bars[0].Chords[0], {});
             fret(a.Bars[0].Chords[1], {{2, "1"}});
             fret(a.Bars[0].Chords[2], {});
             Track& b = addTrack({{0, 5, 5}}, 0);
             fret(b.Bars[0].Chords[0], {{2, "1"}});
             fret(b.Bars[0].Chords[1], {});
             fret(b.Bars[0].Chords[2], {});
         },
         [&](const std::vector<Heard>& notes) {
             ASSERT_EQ(notes.size(), 2u);
             const Heard* half = find(notes, 0, 60, 31);
             ASSERT_NE(half, nullptr);
             EXPECT_EQ(half->off, 31 + 32 * 31);
         }},
        {"a triplet track that ends after the others plays to its end",
         [&] {
             // A: one whole note. B: one bar of seven triplet quarters (75 ticks), frets 0 to 6.
             addBars(4, 4, {{w}});
             Track& b = addBars(4, 4, {{q3, q3, q3, q3, q3, q3, q3}});
             static const char* const frets[] = {"0", "1", "2", "3", "4", "5", "6"};
             for (size_t c = 0; c < 7; ++c)
                 fret(b.Bars[0].Chords[c], {{1, frets[c]}});
         },
         [&](const std::vector<Heard>& notes) {
             ASSERT_EQ(notes.size(), 8u);
             // On the bar's grid: chord c starts at 32 c / 3 ticks, rounded.
             const auto at = [](int c) { return int64_t(std::lround(c * 32.0 / 3.0)) * 100; };
             for (int c = 0; c < 7; ++c) {
                 const Heard* n = find(notes, 1, 64 + c, at(c));
                 ASSERT_NE(n, nullptr) << c;
                 EXPECT_EQ(n->off, at(c + 1));
             }
         }},
        {"two instruments on one channel: each track's notes sound its own",
         [&] {
             // A: quarters on string 1, program 24. B: halves on string 3, program 19 (organ).
             addTrack({{4, 4, 4, 4}}, 0);
             Track& b = addTrack({{5, 5}}, 0);
             b.Instrument = 19;
             fret(b.Bars[0].Chords[0], {{3, "0"}});
             fret(b.Bars[0].Chords[1], {{3, "2"}});
         },
         [&](const std::vector<Heard>& notes) {
             ASSERT_EQ(notes.size(), 6u);
             for (const Heard& n : notes)
                 EXPECT_EQ(n.program, n.key == 64 ? 24 : 19) << n;
         }},
        {"a dead note: the open string struck and ended at once",
         [&] {
             // Quarters: [string 1 = 0, string 2 = X] [string 1 = X].
             Track& t = addBars(4, 4, {{q, q}});
             fret(t.Bars[0].Chords[0], {{1, "0"}, {2, "X"}});
             fret(t.Bars[0].Chords[1], {{1, "X"}});
         },
         [&](const std::vector<Heard>& notes) {
             ASSERT_EQ(notes.size(), 3u);
             const Heard* dead = find(notes, 0, 59, 0);
             ASSERT_NE(dead, nullptr);
             EXPECT_EQ(dead->off, 0);
             const Heard* fretted = find(notes, 0, 64, 0);
             ASSERT_NE(fretted, nullptr);
             EXPECT_EQ(fretted->off, 1600);
             const Heard* open = find(notes, 0, 64, 1600);
             ASSERT_NE(open, nullptr);
             EXPECT_EQ(open->off, 1600);
         },
         true},
        {"a drum track on channel 9 with a kit of its own: alone there, each chord start cuts its hits",
         [&] {
             // Channel 9, program 24: [D5, string 2 = 0] [D7], quarters.
             Track& t = addBars(4, 4, {{q, q}});
             t.MIDIChannel = 9;
             fret(t.Bars[0].Chords[0], {{1, "D5"}, {2, "0"}});
             fret(t.Bars[0].Chords[1], {{1, "D7"}});
         },
         [&](const std::vector<Heard>& notes) {
             ASSERT_EQ(notes.size(), 3u);
             for (const Heard& n : notes)
                 EXPECT_EQ(n.program, 24) << n;
             const Heard* hit = find(notes, 9, 39, 0);
             ASSERT_NE(hit, nullptr);
             EXPECT_EQ(hit->off, 1600);
             const Heard* last = find(notes, 9, 41, 1600);
             ASSERT_NE(last, nullptr);
             EXPECT_EQ(last->off, 3200);
         }},
        {"a channel-9 track's chord start under another track's drum hit: the hit rings to the stop",
         [&] {
             // A: channel 9, program 24, quarters [D1 + string 2 = 0] [D2] [D3] [D4]. B: channel 0,
             // a whole note [string 1 = 0, D20] and a quarter [D21] after it.
             Track& a = addBars(4, 4, {{q, q, q, q}});
             a.MIDIChannel = 9;
             fret(a.Bars[0].Chords[0], {{1, "D1"}, {2, "0"}});
             fret(a.Bars[0].Chords[1], {{1, "D2"}});
             fret(a.Bars[0].Chords[2], {{1, "D3"}});
             fret(a.Bars[0].Chords[3], {{1, "D4"}});
             Track& b = addBars(4, 4, {{w}, {q}});
             b.MIDIChannel = 0;
             b.Instrument = 33;
             fret(b.Bars[0].Chords[0], {{1, "0"}, {3, "D20"}});
             fret(b.Bars[1].Chords[0], {{3, "D21"}});
         },
         [&](const std::vector<Heard>& notes) {
             // The song stops at tick 82 (8100 ms): every hit rings until then, in A's kit.
             const Heard* hit = find(notes, 9, 54, 0);
             ASSERT_NE(hit, nullptr);
             EXPECT_EQ(hit->off, 8100);
             EXPECT_EQ(hit->program, 24);
             for (int key = 35; key <= 38; ++key) {
                 const Heard* own = find(notes, 9, key, (key - 35) * 1600);
                 ASSERT_NE(own, nullptr) << key;
                 EXPECT_EQ(own->off, 8100);
             }
             const Heard* tone = find(notes, 9, 59, 0);
             ASSERT_NE(tone, nullptr);
             EXPECT_EQ(tone->off, 1600);  // A's own note ends by its own note-off
             const Heard* late = find(notes, 9, 55, 6400);
             ASSERT_NE(late, nullptr);
             EXPECT_EQ(late->program, 24);
         }},
        {"two kits on channel 9: a rest of one drum track still chooses the kit another track's hit sounds",
         [&] {
             // A: channel 9, program 24, [D1] and three rests, quarters. B: channel 9, program 25,
             // one whole note [D2]. C: channel 0, halves [string 1 = 0] [D10]. At tick 17 A's rest
             // sends its program after B's: C's hit at tick 33 sounds kit 24.
             Track& a = addBars(4, 4, {{q, q, q, q}});
             a.MIDIChannel = 9;
             fret(a.Bars[0].Chords[0], {{1, "D1"}});
             for (int c = 1; c < 4; ++c)
                 fret(a.Bars[0].Chords[size_t(c)], {});
             Track& b = addBars(4, 4, {{w}});
             b.MIDIChannel = 9;
             b.Instrument = 25;
             fret(b.Bars[0].Chords[0], {{1, "D2"}});
             Track& c = addBars(4, 4, {{h, h}});
             c.MIDIChannel = 0;
             fret(c.Bars[0].Chords[1], {{1, "D10"}});
         },
         [&](const std::vector<Heard>& notes) {
             const Heard* a = find(notes, 9, 35, 0);
             const Heard* b = find(notes, 9, 36, 0);
             const Heard* c = find(notes, 9, 44, 3200);
             ASSERT_TRUE(a && b && c);
             EXPECT_EQ(a->program, 24);
             EXPECT_EQ(b->program, 25);
             EXPECT_EQ(c->program, 24);
         }},
        {"percussion codes: \"D\" and a number, the same in both",
         [&] {
             Track& t = addBars(4, 4, {{q}});
             fret(t.Bars[0].Chords[0], {{1, "D5"}, {2, "d6"}, {3, "7D"}, {4, "Dd8"}, {5, "D 9"}, {6, "D010"}, {7, "5D0"}});
         },
         [&](const std::vector<Heard>& notes) {
             std::vector<std::pair<int, int>> heard;
             for (const Heard& n : notes)
                 heard.emplace_back(n.channel, n.key);
             std::sort(heard.begin(), heard.end());
             EXPECT_EQ(heard, (std::vector<std::pair<int, int>>{{0, 40}, {9, 39}, {9, 44}}));
         }},
        {"a unison keeps the velocity struck last: string 1's upward, string 2's downward",
         [&] {
             // Quarters [string 1 = 0 at FFF, string 2 = 5 at FF], upward then downward.
             Track& t = addBars(4, 4, {{q, q}});
             for (Chord& c : t.Bars[0].Chords)
                 fret(c, {{1, "0", 0}, {2, "5", 1}});
             t.Bars[0].Chords[0].Stroke = 1;
             t.Bars[0].Chords[1].Stroke = 2;
         },
         [&](const std::vector<Heard>& notes) {
             ASSERT_EQ(notes.size(), 2u);
             EXPECT_EQ(notes[0].velocity, 70);
             EXPECT_EQ(notes[1].velocity, 60);
         }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Document.Tracks.clear();
        Document.Speed = 10;
        Document.Reverb = false;
        r.make();
        const std::vector<Heard> file = exportedNotes();
        const std::vector<Heard> heard = played();
        EXPECT_EQ(heard, file);
        for (const Heard& n : heard)
            EXPECT_TRUE(n.off > n.on || (r.deadNotes && n.off == n.on)) << "never heard: " << n;
        r.check(heard);
    }
}

// Bars made at random, each walked as playback walks it: the editor calls a bar full exactly when
// the ticks it plays sum to its length, over-full exactly when they sum to more.
TEST(BarFill, FullExactlyWhenThePlayedTicksSumToTheLength) {
    std::mt19937 random(45);
    const auto pick = [&random](int n) { return int(random() % unsigned(n)); };
    int counts[3] = {0, 0, 0};
    for (int round = 0; round < 2000; ++round) {
        Bar bar;
        bar.Beats = int16_t(1 + pick(8));
        bar.BeatUnit = int16_t(1 << pick(6));
        const int longest = pick(2) == 0 ? 2 : 7;  // often only short chords
        const int length = vb::CInt(double(bar.Beats) / bar.BeatUnit * 64.0);
        const auto add = [&bar](int16_t lengthCode, int16_t mod) {
            bar.Chords.emplace_back();
            bar.Chords.back().Length = lengthCode;
            bar.Chords.back().LengthMod = mod;
        };
        if (pick(2) == 0) {
            const int chords = 1 + pick(16);
            for (int k = 0; k < chords; ++k)
                add(int16_t(pick(60) == 0 ? 7 : pick(longest)), int16_t(pick(3) == 0 ? 1 + pick(2) : 0));
        } else {
            // The bar in 1/32 steps, some of them as three 1/64 triplets or two 1/64 notes.
            for (int k = 0; k < length / 2; ++k) {
                const int how = pick(8);
                if (how == 0) {
                    for (int n = 0; n < 3; ++n)
                        add(0, 1);
                } else if (how == 1) {
                    add(0, 0);
                    add(0, 0);
                } else {
                    add(1, 0);
                }
            }
        }
        Track track;
        track.Bars = {bar};
        Document.Tracks = {track};
        songwalk::TrackWalk walk(Document.Tracks[0], false);
        int played = 0;
        while (!walk.tick().leftBar)
            ++played;
        const int16_t fill = FileManipulation::BarFillState(0, 0);
        SCOPED_TRACE(testing::Message() << "round " << round << ": " << bar.Beats << "/" << bar.BeatUnit
                                        << ", " << bar.Chords.size() << " chords, " << played << " ticks");
        EXPECT_EQ(fill == 1, played == length);
        EXPECT_EQ(fill == 2, played > length);
        EXPECT_EQ(fill == 0, played < length);
        ++counts[fill];
    }
    for (int fill = 0; fill < 3; ++fill)
        EXPECT_GT(counts[fill], 100) << fill;
}

// The silent stepping of Play from here against the plain walk, one tick of every track at a time
// with the end test at the start of each tick, stopped short of the tick that takes the track into
// the bar: the same places, ticks, tempo in force and bars passed, and from there the same chord
// starts, cuts and held notes. Random songs with repeats, ties, tempo markers, bars without chords,
// 1/64 triplets and tracks whose bars end at different ticks.
TEST(SilentStepping, StandsWhereTheWalkTickByTickStands) {
    std::mt19937 random(99);
    const auto pick = [&random](int n) { return int(random() % unsigned(n)); };
    constexpr int64_t kLimit = 20000;
    int reached = 0, failed = 0, withTempo = 0, deep = 0;
    for (int round = 0; round < 1000; ++round) {
        SCOPED_TRACE(round);
        TabFile song;
        song.Reverb = pick(6) == 0;
        const int tracks = 1 + pick(4);
        // Half the songs in one rhythm, so tracks start chords (and markers) in the same ticks.
        const bool together = pick(2) == 0;
        std::vector<std::vector<std::pair<int16_t, int16_t>>> rhythm;
        for (int t = 0; t < tracks; ++t) {
            Track track;
            track.MIDIChannel = int16_t(pick(3));
            track.Tuning = {35, 40, 45, 50, 55, 59, 64};
            const int bars = 1 + pick(12);
            for (int b = 0; b < bars; ++b) {
                Bar bar;
                bar.Beats = 4;
                bar.BeatUnit = 4;
                bar.OpenRepeat = pick(5) == 0;
                bar.RepeatCount = int16_t(pick(6) == 0 ? 1 + pick(2) : 0);
                if (!together || size_t(b) >= rhythm.size()) {
                    rhythm.resize(size_t(b) + 1);
                    rhythm[size_t(b)].clear();
                    for (int c = 0, n = pick(8) == 0 ? 0 : 1 + pick(5); c < n; ++c)
                        rhythm[size_t(b)].emplace_back(int16_t(pick(7)),
                                                       int16_t(pick(4) == 0 ? 1 + pick(2) : 0));
                }
                for (const auto& [length, mod] : rhythm[size_t(b)]) {
                    Chord chord;
                    chord.Length = length;
                    chord.LengthMod = mod;
                    chord.note(1).Fret = QString::number(pick(3));
                    if (pick(5) == 0)
                        chord.Technique = QStringLiteral("22");
                    if (pick(together ? 4 : 10) == 0)
                        chord.Text = QStringLiteral("t=%1").arg(20 + pick(100));
                    bar.Chords.push_back(chord);
                }
                track.Bars.push_back(bar);
            }
            song.Tracks.push_back(track);
        }
        const int own = pick(tracks);
        // Now and then a bar past the track's end, which playing from the start never reaches.
        const int bars = int(song.Tracks[size_t(own)].Bars.size());
        const auto target = int16_t(pick(8) == 0 ? bars + 1 : pick(bars));
        const auto walks = [&song] {
            std::vector<songwalk::TrackWalk> w;
            for (size_t t = 0; t < song.Tracks.size(); ++t)
                w.emplace_back(song.Tracks[t], song.Reverb, songwalk::SharesChannel(song, t));
            return w;
        };

        std::vector<songwalk::TrackWalk> plain = walks();
        for (songwalk::TrackWalk& w : plain)
            w.setQuiet(true);
        songwalk::Reached expected;
        while (expected.ticks < kLimit) {
            songwalk::TrackWalk& mine = plain[size_t(own)];
            if (mine.place().bar == target) {
                expected.reached = true;
                break;
            }
            if (mine.ended())
                break;
            songwalk::TrackWalk next = mine;
            if (mine.place().tick != 0 && next.tick().leftBar && next.place().bar == target) {
                expected.reached = true;
                break;
            }
            if (songwalk::SongOver(plain))
                break;
            for (size_t i = 0; i < plain.size(); ++i) {
                const songwalk::Step step = plain[i].tick();
                if (step.started)
                    if (const int16_t tempo = songwalk::TempoAt(song.Tracks[i], step.start); tempo > 0)
                        expected.tempo = tempo;
                if (int(i) == own && step.leftBar)
                    expected.bars.push_back(plain[i].place().bar);
            }
            ++expected.ticks;
        }
        if (!expected.reached && expected.ticks >= kLimit)
            continue;

        std::vector<songwalk::TrackWalk> stepped = walks();
        const songwalk::Reached r = songwalk::FastForward(song, stepped, own, target, kLimit);
        ASSERT_EQ(r.reached, expected.reached);
        if (!r.reached) {
            ++failed;
            continue;
        }
        ++reached;
        withTempo += expected.tempo > 0 ? 1 : 0;
        deep += expected.bars.size() > 3 ? 1 : 0;
        EXPECT_EQ(r.ticks, expected.ticks);
        EXPECT_EQ(r.tempo, expected.tempo);
        EXPECT_EQ(r.bars, expected.bars);
        for (size_t i = 0; i < plain.size(); ++i) {
            const songwalk::Place& a = stepped[i].place();
            const songwalk::Place& b = plain[i].place();
            EXPECT_EQ(std::tie(a.tick, a.chord, a.bar, a.repeatStart, a.repeatsLeft, a.inRepeat),
                      std::tie(b.tick, b.chord, b.bar, b.repeatStart, b.repeatsLeft, b.inRepeat))
                << "track " << i;
            plain[i].setQuiet(false);
        }
        // The chord played before decides the first cut from here: the same steps follow.
        for (int k = 0; k < 200; ++k) {
            for (size_t i = 0; i < plain.size(); ++i) {
                const songwalk::Step a = stepped[i].tick();
                const songwalk::Step b = plain[i].tick();
                ASSERT_EQ(std::tie(a.ended, a.leftBar, a.started), std::tie(b.ended, b.leftBar, b.started))
                    << "tick " << k << ", track " << i;
                if (!a.started)
                    continue;
                EXPECT_EQ(std::tie(a.start.bar, a.start.chord, a.start.cutChannel, a.start.held),
                          std::tie(b.start.bar, b.start.chord, b.start.cutChannel, b.start.held))
                    << "tick " << k << ", track " << i;
                for (size_t n = 0; n < a.start.ended.size(); ++n)
                    EXPECT_EQ(a.start.ended[n].pitch, b.start.ended[n].pitch)
                        << "tick " << k << ", track " << i;
            }
        }
    }
    EXPECT_GT(reached, 800);
    EXPECT_GT(failed, 8);
    EXPECT_GT(withTempo, 400);
    EXPECT_GT(deep, 200);
}

}  // namespace
