/*
 * Exports the global Document through MidiExporter into an in-memory platform::Midifile and
 * compares each track's stored events, written as text lines, with the events each test expects.
 * Each test first resets the document with exporttest::freshDocument and then changes its tracks,
 * bars or chords. exportSong calls PrepareMidiFile and then ExportMidiTracks, and requires that
 * every note in the result ends. heardVoices merges the tracks the way a player hears them, to
 * check notes that overlap across tracks. barOrder reads bar numbers out of the progress messages
 * to check repeat order. The disk test also calls FinishMidiFile and, when the tools are
 * installed, reads the file back with mido and plays it through timidity.
 */
#include "export/MidiExport.h"

#include "ExportTestSupport.h"
#include "NoteBalance.h"

#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <tuple>

#include <gtest/gtest.h>

using exporter::MidiExporter;

namespace {

// One line per stored event: "+delta SS D1 D2".
QStringList eventsOf(const platform::MidiTrack &t) {
    // Delta is written in decimal and each byte as two zero-padded upper-case hex digits; for
    // example status 0xC0 with data 24 and 0 becomes "+0 C0 18 00".
    QStringList out;
    for (const platform::MidiEvent &e : t.Events)
        out << QStringLiteral("+%1 %2 %3 %4")
                   .arg(e.Delta)
                   .arg(e.Status, 2, 16, QChar(u'0'))
                   .arg(e.Data1, 2, 16, QChar(u'0'))
                   .arg(e.Data2, 2, 16, QChar(u'0'))
                   .toUpper();
    return out;
}

// Speed 10, one track on channel 0, program 24, one bar of one quarter-note chord.
void oneChordSong() {
    // Only the first chord of track 0 is changed: a quarter note (Length 4) on open string 1 at
    // volume 0, which the expected events show as key 0x40 at velocity 0x46.
    exporttest::freshDocument();
    Document.Speed = 10;
    Chord &c = Document.Tracks[0].Bars[0].Chords[0];
    c.Length = 4;
    c.note(1).Fret = QStringLiteral("0");
    c.note(1).Volume = 0;
}

// Builds a new exporter for each call, so no state carries over from one export to the next.
platform::SmfFile exportSong(QStringList *progress = nullptr) {
    platform::Midifile file;
    MidiExporter ex(file);
    // Counts progress calls; past 2000 it cuts every track to one bar, so a repeat that loops
    // forever ends and fails its expectations instead of hanging the run.
    int calls = 0;
    ex.setProgress([&](const QString &text) {
        if (progress)
            *progress << text;
        // A run that never ends is a failure, not a hang.
        if (++calls > 2000)
            for (Track &t : Document.Tracks)
                t.Bars.resize(1);
    });
    // FinishMidiFile is never called here, so the result is taken from file.file() in memory and
    // "unused.mid" is only a name.
    ex.PrepareMidiFile(QStringLiteral("unused.mid"));
    ex.ExportMidiTracks();
    EXPECT_TRUE(EveryNoteEnds(file.file()));
    return file.file();
}

TEST(MidiExport, OneChordSong) {
    oneChordSong();
    const platform::SmfFile f = exportSong();
    ASSERT_EQ(f.Tracks.size(), 1u);
    // The quarter note lasts 16 ticks of 100 ms, 1600 ms in all: the note-off lands at 1584, a
    // hundredth of the chord early, and the "+16 90 00 00" event fills out the rest.
    EXPECT_EQ(eventsOf(f.Tracks[0]),
              (QStringList{"+0 C0 18 00", "+0 90 40 46", "+1584 90 00 00", "+0 80 40 50", "+16 90 00 00"}));
}

TEST(MidiExport, ChordTimingAndNoteRules) {
    // Each row names a case, applies its change to a fresh one-chord song and gives every event
    // expected on track 0.
    struct Row {
        const char *name;
        std::function<void()> change;
        QStringList events;
    } rows[] = {
        {"reverb: the notes ring until playback stops, a tick after the track's end",
         [] { Document.Reverb = true; },
         {"+0 C0 18 00", "+0 90 40 46", "+1584 90 00 00", "+16 90 00 00", "+100 80 40 50"}},
        {"speed 16, a 1/64 note: playback's tick of 62 ms",
         [] {
             // A 62 ms tick puts the note-off at 61, one millisecond before the chord ends, with a
             // filler one millisecond later.
             Document.Speed = 16;
             Document.Tracks[0].Bars[0].Chords[0].Length = 0;
         },
         {"+0 C0 18 00", "+0 90 40 46", "+61 90 00 00", "+0 80 40 50", "+1 90 00 00"}},
        {"speed 32, a 1/64 note: it stops a millisecond before the next chord, never at it",
         [] {
             // With 31 ms ticks the note-off falls at 30, leaving one millisecond before the next
             // chord.
             Document.Speed = 32;
             Document.Tracks[0].Bars[0].Chords[0].Length = 0;
         },
         {"+0 C0 18 00", "+0 90 40 46", "+30 90 00 00", "+0 80 40 50", "+1 90 00 00"}},
        {"speed 100, a dotted whole note: it stops within its last tick",
         [] {
             Document.Speed = 100;
             Document.Tracks[0].Bars[0].Chords[0].Length = 6;
             Document.Tracks[0].Bars[0].Chords[0].LengthMod = 2;
         },
         {"+0 C0 18 00", "+0 90 40 46", "+951 90 00 00", "+0 80 40 50", "+9 90 00 00"}},
        {"speed 999, a 1/64 note of one millisecond keeps its note",
         [] {
             // At one millisecond per tick the note-off comes at +1 and the filler at +0, so the
             // note keeps its whole millisecond instead of vanishing.
             Document.Speed = 999;
             Document.Tracks[0].Bars[0].Chords[0].Length = 0;
         },
         {"+0 C0 18 00", "+0 90 40 46", "+1 90 00 00", "+0 80 40 50", "+0 90 00 00"}},
        {"speed 999, a 1/32 note (two ticks of a millisecond) stops at its second tick",
         [] {
             Document.Speed = 999;
             Document.Tracks[0].Bars[0].Chords[0].Length = 1;
         },
         {"+0 C0 18 00", "+0 90 40 46", "+1 90 00 00", "+0 80 40 50", "+1 90 00 00"}},
        {"speed 1, a dotted whole note",
         [] {
             // 96 ticks of 1000 ms make 96000 ms, split here as 95050 before the note-off and 950
             // after it.
             Document.Speed = 1;
             Document.Tracks[0].Bars[0].Chords[0].Length = 6;
             Document.Tracks[0].Bars[0].Chords[0].LengthMod = 2;
         },
         {"+0 C0 18 00", "+0 90 40 46", "+95050 90 00 00", "+0 80 40 50", "+950 90 00 00"}},
        {"dead notes: the open string struck and ended at once, as playback sounds them",
         [] {
             // Both "X" and "x" strike and end their note in the same instant, while the open
             // string 3 rings until 1584 as usual.
             Chord &c = Document.Tracks[0].Bars[0].Chords[0];
             c.note(1).Fret = QStringLiteral("X");
             c.note(2).Fret = QStringLiteral("x");
             c.note(3).Fret = QStringLiteral("0");
         },
         {"+0 C0 18 00", "+0 90 37 46", "+0 90 40 46", "+0 80 40 50", "+0 90 3B 46", "+0 80 3B 50",
          "+1584 90 00 00", "+0 80 37 50", "+16 90 00 00"}},
        {"percussion on channel 9 whatever the track's channel, in the kit the channel holds, "
         "ringing until playback stops",
         [] {
             // String 1 is silenced. The drum hit goes out as status 0x99 and its note-off as
             // 0x89, while the program change and fillers stay on channel 4 (C4, 94); the hit ends
             // 100 ms, one tick, after the last filler.
             Track &t = Document.Tracks[0];
             t.MIDIChannel = 4;
             t.Bars[0].Chords[0].note(1).Fret.clear();
             t.Bars[0].Chords[0].note(3).Fret = QStringLiteral("D1");
         },
         {"+0 C4 18 00", "+0 99 23 46", "+1584 94 00 00", "+16 94 00 00", "+100 89 23 50"}},
        {"a track on channel 9 sounds its own kit; its chord start cuts its drum hits",
         [] {
             // With channel 9 the guitar note and the drum share status 0x99, and both are ended
             // at 1584 along with the chord.
             Track &t = Document.Tracks[0];
             t.MIDIChannel = 9;
             t.Bars[0].Chords[0].note(3).Fret = QStringLiteral("D1");
         },
         {"+0 C9 18 00", "+0 99 40 46", "+0 99 23 46", "+1584 99 00 00", "+0 89 40 50", "+0 89 23 50",
          "+16 99 00 00"}},
        {"a percussion code is \"D\" and a number, nothing else",
         [] {
             // Only one hit comes out, at key 0x27, four above the 0x23 that "D1" gives, which
             // fits "D05" read as 5; the four other codes make no event at all.
             Chord &c = Document.Tracks[0].Bars[0].Chords[0];
             c.note(1).Fret = QStringLiteral("d5");
             c.note(2).Fret = QStringLiteral("5D");
             c.note(3).Fret = QStringLiteral("D05");
             c.note(4).Fret = QStringLiteral("D 6");
             c.note(5).Fret = QStringLiteral("Dd7");
         },
         {"+0 C0 18 00", "+0 99 27 46", "+1584 90 00 00", "+16 90 00 00", "+100 89 27 50"}},
        {"an upward unison is struck as playback strikes it: string 1 last",
         [] {
             // String 2 at fret 5 sounds the same key 0x40 as open string 1. With an upward stroke
             // it is struck first, at volume 1 (velocity 0x3C), and string 1 comes last.
             Chord &c = Document.Tracks[0].Bars[0].Chords[0];
             c.Stroke = 1;
             c.note(2).Fret = QStringLiteral("5");
             c.note(2).Volume = 1;
         },
         {"+0 C0 18 00", "+0 90 40 3C", "+0 90 40 46", "+1584 90 00 00", "+0 80 40 50", "+0 80 40 46",
          "+16 90 00 00"}},
        {"volume, boost and a fret on the string's tuning",
         [] {
             // The expected velocities fit 70 − 10 × volume + 3 × boost: volume 6 with boost 18
             // gives 64 (0x40), and volume 0 gives 124 (0x7C). Note-off velocities ignore the
             // boost (0x14 for volume 6, 0x50 for volume 0).
             Track &t = Document.Tracks[0];
             t.VolumeBoost = 18;
             t.Bars[0].Chords[0].note(1).Volume = 6;
             t.Bars[0].Chords[0].note(7).Fret = QStringLiteral("3");
         },
         {"+0 C0 18 00", "+0 90 40 40", "+0 90 26 7C", "+1584 90 00 00", "+0 80 40 14", "+0 80 26 50",
          "+16 90 00 00"}},
        {"a damaged boost sounds at 127, as playback sends it",
         [] { Document.Tracks[0].VolumeBoost = 30; },
         {"+0 C0 18 00", "+0 90 40 7F", "+1584 90 00 00", "+0 80 40 50", "+16 90 00 00"}},
        {"a volume that works out at no velocity is a rest: no note-on, no note-off",
         [] {
             // Volume 7 works out to velocity 0 and volume 9 to a negative one; both the string
             // notes and the drum note fall silent.
             Chord& c = Document.Tracks[0].Bars[0].Chords[0];
             c.note(1).Volume = 7;
             c.note(2).Fret = QStringLiteral("0");
             c.note(2).Volume = 9;
             c.note(3).Fret = QStringLiteral("D1");
             c.note(3).Volume = 7;
         },
         {"+0 C0 18 00", "+1584 90 00 00", "+16 90 00 00"}},
        {"a volume code below FFF keeps its note-off a data byte",
         [] { Document.Tracks[0].Bars[0].Chords[0].note(1).Volume = -30; },
         {"+0 C0 18 00", "+0 90 40 7F", "+1584 90 00 00", "+0 80 40 7F", "+16 90 00 00"}},
        {"a note above 127 and a fret that is no number make no event",
         [] {
             // String 1's open key 0x40 (64) plus fret 99 goes past 127.
             Chord &c = Document.Tracks[0].Bars[0].Chords[0];
             c.note(1).Fret = QStringLiteral("99");
             c.note(2).Fret = QStringLiteral("?");
         },
         {"+0 C0 18 00", "+1584 90 00 00", "+16 90 00 00"}},
    };
    for (const Row &r : rows) {
        // Every row starts again from a fresh one-chord song, so the changes made by earlier rows
        // never pile up.
        oneChordSong();
        r.change();
        const platform::SmfFile f = exportSong();
        EXPECT_EQ(eventsOf(f.Tracks[0]), r.events) << r.name;
    }
}

TEST(MidiExport, ATiedNoteIsHeldAndEndsOnce) {
    oneChordSong();
    // Two identical chords per bar and two identical bars, so the same key is struck in each of
    // the four chords unless a tie holds it.
    Bar b = Document.Tracks[0].Bars[0];
    b.Chords.push_back(b.Chords[0]);
    // The chord given Technique "22" is held into the next chord rather than ended; the expected
    // events show no note-off and no new strike between them.
    b.Chords[0].Technique = QStringLiteral("22");
    Document.Tracks[0].Bars = {b, b};
    // Bar 1's last chord is also given the technique, so it has no chord to tie into.
    Document.Tracks[0].Bars[1].Chords[1].Technique = QStringLiteral("22");
    const QStringList ev = eventsOf(exportSong().Tracks[0]);
    // Bar 0: struck, held through the tie, cut before bar 1 strikes it again; bar 1 ends tied into
    // nothing, so the track's end ends it.
    const QStringList expected = {"+0 C0 18 00",    "+0 90 40 46",    "+1584 90 00 00", "+16 90 00 00",
                                  "+1584 90 00 00", "+0 80 40 50",    "+16 90 00 00",   "+0 90 40 46",
                                  "+1584 90 00 00", "+16 90 00 00",   "+1584 90 00 00", "+0 80 40 50",
                                  "+16 90 00 00"};
    EXPECT_EQ(ev, expected);
}

// The notes of the file as a player hears them: the tracks merged by time, then track after track,
// each in its own order; a note-on starts a voice of its channel and key, a note-off (or a note-on
// of velocity 0) ends every voice of that key. One line per voice: "channel:key on-off".
QStringList heardVoices(const platform::SmfFile &f) {
    // The absolute time, track index and position within the track make the sort key: time first,
    // then track, then file order.
    struct At {
        int64_t time;
        size_t track, order;
        platform::MidiEvent event;
    };
    std::vector<At> all;
    for (size_t t = 0; t < f.Tracks.size(); ++t) {
        int64_t time = 0;
        for (size_t n = 0; n < f.Tracks[t].Events.size(); ++n) {
            time += f.Tracks[t].Events[n].Delta;
            all.push_back({time, t, n, f.Tracks[t].Events[n]});
        }
    }
    // The keys are unique, so an unstable sort still gives a fixed order.
    std::sort(all.begin(), all.end(), [](const At &a, const At &b) {
        return std::tie(a.time, a.track, a.order) < std::tie(b.time, b.track, b.order);
    });
    // Maps (channel, key) to the start times of the voices still sounding; one ending stops them
    // all.
    std::map<std::pair<int, int>, std::vector<int64_t>> sounding;
    QStringList voices;
    const auto voice = [&](std::pair<int, int> key, int64_t on, int64_t off) {
        voices << QStringLiteral("%1:%2 %3-%4").arg(key.first).arg(key.second).arg(on).arg(off);
    };
    for (const At &a : all) {
        const int kind = a.event.Status & 0xF0;
        const std::pair<int, int> key{a.event.Status & 0x0F, a.event.Data1};
        // Only a note-on with velocity above 0 starts a voice. A note-on with velocity 0,
        // including the "90 00 00" fillers on key 0, is handled as an ending.
        if (kind == 0x90 && a.event.Data2 > 0) {
            sounding[key].push_back(a.time);
        } else if (kind == 0x80 || kind == 0x90) {
            for (int64_t on : sounding[key])
                voice(key, on, a.time);
            sounding.erase(key);
        }
    }
    // Voices left sounding are written with end -1, so a note that is never ended shows up in the
    // comparison.
    for (const auto &[key, ons] : sounding)
        for (int64_t on : ons)
            voice(key, on, -1);
    // Sorting makes the result independent of the order in which voices end.
    voices.sort();
    return voices;
}

TEST(MidiExport, AKeyEndedAndStruckInOneTickAcrossTracksSoundsItsLength) {
    // Speed 32 (31 ms ticks), two tracks on channel 0. The ending track holds a key for a short
    // chord, then rests for a half note; the striking track rests for that short chord, then holds
    // a half note (992 ms). Playback ends the first key before it strikes the second in that tick,
    // whichever track comes first; each note stops a hundredth of its time, at least a
    // millisecond, before the next chord, so the ending comes before the strike in the file too.
    struct Short {
        int16_t length;
        int64_t ms;      // as played
        int64_t endsAt;  // in the file
    } shorts[] = {{0, 31, 30}, {1, 62, 61}, {2, 124, 123}};
    struct Key {
        const char *name;
        const char *fret;  // on string 2 (open 59)
        int key;
    } keys[] = {{"the same key", "1", 60}, {"another key", "3", 62}};
    for (const Short &sh : shorts)
        for (bool laterEnds : {true, false})
            for (const Key &k : keys) {
                SCOPED_TRACE(testing::Message() << "a chord of " << sh.ms << " ms, "
                                                << (laterEnds ? "the later" : "the earlier")
                                                << " track ends key 60, " << k.name << " struck");
                exporttest::freshDocument();
                Document.Speed = 32;
                Track base = Document.Tracks[0];
                base.MIDIChannel = 0;
                base.Tuning = {35, 40, 45, 50, 55, 59, 64};
                Bar bar = base.Bars[0];
                // Two copies of the default chord; the lengths and frets below decide which one
                // sounds in each track.
                bar.Chords.assign(2, Chord(bar.Chords[0]));
                Track ending = base, striking = base;
                ending.Bars = {bar};
                ending.Bars[0].Chords[0].Length = sh.length;
                ending.Bars[0].Chords[0].note(2).Fret = QStringLiteral("1");
                ending.Bars[0].Chords[1].Length = 5;
                striking.Bars = {bar};
                striking.Bars[0].Chords[0].Length = sh.length;
                striking.Bars[0].Chords[1].Length = 5;
                striking.Bars[0].Chords[1].note(2).Fret = QString::fromLatin1(k.fret);
                // Both track orders are tried, because the ending must come before the strike
                // whichever track holds it.
                Document.Tracks =
                    laterEnds ? std::vector<Track>{striking, ending} : std::vector<Track>{ending, striking};
                const QStringList expected = {
                    QStringLiteral("0:60 0-%1").arg(sh.endsAt),
                    QStringLiteral("0:%1 %2-%3").arg(k.key).arg(sh.ms).arg(sh.ms + 992 - 10)};
                EXPECT_EQ(heardVoices(exportSong()).join(" | ").toStdString(),
                          expected.join(" | ").toStdString());
            }
}

// Takes the third space-separated word of each message, which is the bar number in "Exporting bar
// N from track T...".
std::vector<int> barOrder(const QStringList &progress) {
    std::vector<int> bars;
    for (const QString &p : progress)
        bars.push_back(p.section(u' ', 2, 2).toInt());
    return bars;
}

TEST(MidiExport, RepeatOrders) {
    // Each row gives the bar count, the bars that open a repeat, (bar, RepeatCount) pairs and the
    // expected play order; "open 1, close 2 twice" plays bars 1–2 three times, then bar 3.
    struct Row {
        const char *name;
        int bars;
        std::vector<int> open;
        std::vector<std::pair<int, int>> counts;
        std::vector<int> order;
    } rows[] = {
        {"open 1, close 2 twice", 4, {1}, {{2, 2}}, {0, 1, 2, 1, 2, 1, 2, 3}},
        {"close without open goes back to bar 0", 3, {}, {{1, 1}}, {0, 1, 0, 1, 2}},
        {"two sections", 5, {1, 3}, {{2, 1}, {4, 1}}, {0, 1, 2, 1, 2, 3, 4, 3, 4}},
        // A second closing bar without its own open bar must not re-enter the finished section.
        {"closing bars back to back", 3, {0}, {{1, 1}, {2, 1}}, {0, 1, 0, 1, 2, 2}},
        {"repeat on the last bar", 2, {1}, {{1, 3}}, {0, 1, 1, 1, 1}},
    };
    for (const Row &r : rows) {
        exporttest::freshDocument(r.bars);
        for (int o : r.open)
            Document.Tracks[0].Bars[size_t(o)].OpenRepeat = true;
        for (auto [bar, count] : r.counts)
            Document.Tracks[0].Bars[size_t(bar)].RepeatCount = int16_t(count);
        QStringList progress;
        exportSong(&progress);
        EXPECT_EQ(barOrder(progress), r.order) << r.name;
    }
    // A one-bar song must give exactly one progress message, in this exact wording.
    exporttest::freshDocument(1);
    QStringList progress;
    exportSong(&progress);
    EXPECT_EQ(progress, QStringList{"Exporting bar 0 from track 0..."});
}

TEST(MidiExport, EveryTrackStartsAtTimeZero) {
    oneChordSong();
    // The copy goes on channel 1 with program 33 (0x21) and is given three bars.
    Document.Tracks.push_back(Track(Document.Tracks[0]));
    Document.Tracks[1].MIDIChannel = 1;
    Document.Tracks[1].Instrument = 33;
    Document.Tracks[1].Bars.assign(3, Bar(Document.Tracks[1].Bars[0]));
    const platform::SmfFile f = exportSong();
    ASSERT_EQ(f.Tracks.size(), 2u);
    EXPECT_EQ(f.Tracks[0].Events.size(), 5u);
    EXPECT_EQ(eventsOf(f.Tracks[1]).first(), "+0 C1 21 00");
    // One program change plus four events per bar (note-on, filler, note-off, filler) over three
    // bars gives 13.
    EXPECT_EQ(f.Tracks[1].Events.size(), 1u + 3 * 4);
}

TEST(MidiExport, HexToInt) {
    // Four-digit values are read as signed 16-bit numbers, so "FFFA" is -6; a non-hex digit and a
    // value past 16 bits each throw their own error.
    EXPECT_EQ(MidiExporter::HexToInt("C9"), 201);
    EXPECT_EQ(MidiExporter::HexToInt("9F"), 0x9F);
    EXPECT_EQ(MidiExporter::HexToInt("FFFA"), -6);
    EXPECT_THROW(MidiExporter::HexToInt("G1"), vb::TypeMismatchError);
    EXPECT_THROW(MidiExporter::HexToInt("10000"), vb::OverflowError);
}

TEST(MidiExport, FileOnDiskReadsBackAndPlays) {
    oneChordSong();
    Track &t = Document.Tracks[0];
    // Four bars with a repeat over bars 1–2 and a "D12" drum hit in bar 3; a copy of the track is
    // added on channel 1.
    t.Bars.assign(4, Bar(t.Bars[0]));
    t.Bars[1].OpenRepeat = true;
    t.Bars[2].RepeatCount = 1;
    t.Bars[3].Chords[0].note(3).Fret = QStringLiteral("D12");
    Document.Tracks.push_back(Track(t));
    Document.Tracks[1].MIDIChannel = 1;

    QTemporaryDir dir;
    const QString path = dir.filePath("song.mid");
    // The target is written first so the test can check that it stays untouched until
    // FinishMidiFile.
    ASSERT_TRUE(exporttest::writeAll(path, "old"));
    {
        platform::Midifile file;
        MidiExporter ex(file);
        ex.PrepareMidiFile(path);
        ex.ExportMidiTracks();
        // Until the new file is complete the old one stays.
        EXPECT_EQ(exporttest::readAll(path), "old");
        ex.FinishMidiFile();
    }
    const QByteArray bytes = exporttest::readAll(path);
    ASSERT_TRUE(bytes.startsWith("MThd"));

    // The system interpreter carries the distribution's mido; one found first on PATH may not.
    const QString python = QFile::exists("/usr/bin/python3") ? QStringLiteral("/usr/bin/python3")
                                                             : QStandardPaths::findExecutable("python3");
    if (python.isEmpty())
        GTEST_SKIP() << "python3 not installed";
    // Prints the file type, the track count and the number of note_on messages; mido also counts
    // velocity-0 fillers as note_on.
    const auto mido = exporttest::runTool(
        python, {"-c",
                 "import sys, mido\n"
                 "m = mido.MidiFile(sys.argv[1])\n"
                 "print(m.type, len(m.tracks), sum(1 for t in m.tracks for x in t if x.type == 'note_on'))\n",
                 path});
    if (mido.err.contains("No module named"))
        GTEST_SKIP() << "python3-mido not installed";
    EXPECT_EQ(mido.exitCode, 0) << mido.err.constData();
    // Bars 0 1 2 1 2 3 per track: a note-on and two fillers each, and the drum hit of bar 3.
    EXPECT_EQ(mido.out.trimmed(), "1 2 38") << mido.out.constData();

    if (!exporttest::haveTool("timidity"))
        GTEST_SKIP() << "timidity not installed";
    // Our own configuration: the package's default one names a patch set it does not install.
    const QString cfg = dir.filePath("timidity.cfg");
    ASSERT_TRUE(exporttest::writeAll(cfg, "soundfont /usr/share/sounds/sf2/default-GM.sf2\n"));
    // Renders to WAV into /dev/null; only the exit status is checked.
    const auto tim = exporttest::runTool("timidity", {"-c", cfg, "-Ow", "-o", "/dev/null", path});
    EXPECT_EQ(tim.exitCode, 0) << tim.out.constData() << tim.err.constData();
}

// A missing directory makes FinishMidiFile throw, while PrepareMidiFile and ExportMidiTracks run
// through without error.
TEST(MidiExport, UnwritableTargetFailsAtFinish) {
    oneChordSong();
    platform::Midifile file;
    MidiExporter ex(file);
    ex.PrepareMidiFile(QStringLiteral("/nonexistent-folder/x.mid"));
    ex.ExportMidiTracks();
    EXPECT_ANY_THROW(ex.FinishMidiFile());
}

} // namespace
