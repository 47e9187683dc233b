// The sample songs: kz4 through the program's own writer, MIDI through its own MIDI export.
#include "Payload.h"

#include "document/Kz4File.h"
#include "export/MidiExport.h"
#include "platform/midifile/Midifile.h"

#include <QDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <vector>

namespace {

// Length codes: 3 eighth, 4 quarter, 5 half, 6 whole; modifier 2 dotted.
enum : int16_t { Eighth = 3, Quarter = 4, Half = 5, Whole = 6 };

// StringsCode is stored as given; pitches() treats 1 as a four-string track and any other value as
// six strings.
Track newTrack(const char* name, int16_t program, int16_t channel, std::array<int16_t, 7> tuning,
               int32_t stringsCode) {
    Track t;
    t.Name = QString::fromUtf8(name);
    t.Instrument = program;
    t.MIDIChannel = channel;
    t.Tuning = tuning;
    t.StringsCode = stringsCode;
    return t;
}

// Lowest string first, as the file keeps them: string 7 .. string 1.
const std::array<int16_t, 7> kGuitar = {35, 40, 45, 50, 55, 59, 64};
// The three zeros sit on strings 7 to 5, which a four-string track never reaches: pitches() maps
// string s to index 7 - s, so string 4 reads 28 and string 1 reads 43.
const std::array<int16_t, 7> kBass = {0, 0, 0, 28, 33, 38, 43};

Bar newBar(int16_t beats, int16_t unit) {
    Bar b;
    b.Beats = beats;
    b.BeatUnit = unit;
    return b;
}

// frets: string 1 (highest) first; -1 leaves the string silent.
Chord chordOf(int16_t length, std::initializer_list<int> frets, int16_t mod = 0, int16_t volume = 2) {
    // A list entry's position is its string number, so a shorter list leaves the later strings
    // unset; for example {-1, -1, -1, -1, 2, 0} gives fret 2 on string 5 and fret 0 on string 6.
    Chord c;
    c.Length = length;
    c.LengthMod = mod;
    int s = 1;
    for (int f : frets) {
        if (f >= 0) {
            c.note(s).Fret = QString::number(f);
            c.note(s).Volume = volume;
        }
        ++s;
    }
    return c;
}

// One note on one string (1 highest).
Chord single(int16_t length, int string, int fret, int16_t mod = 0, int16_t volume = 2) {
    Chord c;
    c.Length = length;
    c.LengthMod = mod;
    c.note(string).Fret = QString::number(fret);
    c.note(string).Volume = volume;
    return c;
}

// Puts MIDI pitches on distinct strings, highest pitch on the highest string that can reach it.
Chord pitches(const Track& t, int16_t length, std::vector<int> notes, int16_t mod = 0, int16_t volume = 2) {
    // Strings are searched from 1 downwards, so only strings 1..4 or 1..6 are tried, never string
    // 7.
    const int strings = t.StringsCode == 1 ? 4 : 6;
    Chord c;
    c.Length = length;
    c.LengthMod = mod;
    // Highest pitch first, so each lower pitch lands on the same string or a lower one than the
    // pitch before it.
    std::sort(notes.begin(), notes.end(), std::greater<>());
    int s = 1;
    for (int p : notes) {
        // Skips strings whose open pitch is above p or that would need a fret above 14; e.g. pitch
        // 56 on the guitar passes 64 and 59 and stops at string 3 (55), giving fret 1.
        while (s <= strings && (p < t.Tuning[size_t(7 - s)] || p - t.Tuning[size_t(7 - s)] > 14))
            ++s;
        // Thrown out of the song builders and caught in main, so one unplayable pitch stops the
        // whole payload.
        if (s > strings)
            throw std::runtime_error("a pitch does not fit the strings");
        c.note(s).Fret = QString::number(p - t.Tuning[size_t(7 - s)]);
        c.note(s).Volume = volume;
        // A string holds one note per chord, so the next pitch starts on the string below.
        ++s;
    }
    return c;
}

TabFile newSong(const char* title, int16_t speed) {
    TabFile f;
    f.Title = QString::fromUtf8(title);
    f.Author = QStringLiteral("Plectrona");
    f.Speed = speed;
    return f;
}

// An original riff in E minor: palm-muted eighths on the low E under power-chord stabs.
TabFile house() {
    TabFile f = newSong("House", 28);
    f.ExtraInfo = QStringLiteral("A driving riff on the low strings: keep the right hand moving.");
    f.Copyright = QStringLiteral("Free to play and share");
    Track g = newTrack("Guitar", 29, 0, kGuitar, 0);
    Track b = newTrack("Bass", 33, 1, kBass, 1);
    // Power chord roots on the low E string and the bass root on its E string, in frets.
    const int roots[] = {0, 0, 3, 5, 0, 0, 7, 5};
    // Eight bars of 4/4, one per root; each root is used as a fret on guitar string 6 and on bass
    // string 4.
    for (int r : roots) {
        Bar gb = newBar(4, 4);
        Bar bb = newBar(4, 4);
        // A quarter, four eighths and a quarter add up to four quarters, which fills the 4/4 bar.
        gb.Chords.push_back(chordOf(Quarter, {-1, -1, -1, -1, r + 2, r}, 0, 1));
        for (int k = 0; k < 4; ++k)
            gb.Chords.push_back(single(Eighth, 6, 0, 0, 3));
        gb.Chords.push_back(chordOf(Quarter, {-1, -1, -1, r + 4, r + 4, r + 2}, 0, 1));
        // Four quarters per bass bar, so the bass bar lines up with the guitar bar.
        for (int k = 0; k < 4; ++k)
            bb.Chords.push_back(single(Quarter, 4, r, 0, 2));
        g.Bars.push_back(gb);
        b.Bars.push_back(bb);
    }
    // The closing bar on each track is a single whole-note chord, so both tracks end with nine
    // bars.
    Bar end = newBar(4, 4);
    end.Chords.push_back(chordOf(Whole, {0, 0, 0, 2, 2, 0}, 0, 0));
    g.Bars.push_back(end);
    Bar bend = newBar(4, 4);
    bend.Chords.push_back(single(Whole, 4, 0, 0, 1));
    b.Bars.push_back(bend);
    f.Tracks = {g, b};
    return f;
}

// Fingerpicked eighths through an open-chord progression; shapes string 1 first.
struct Shape {
    std::array<int, 6> frets;  // -1: not played
    int bass;                  // string of the bass note
};
// Every shape has a fret of 0 or more on strings 1 to 3 and on its bass string, which are the only
// strings the arpeggio loops pick.
const Shape C = {{0, 1, 0, 2, 3, -1}, 5};
const Shape Am = {{0, 1, 2, 2, 0, -1}, 5};
const Shape F = {{1, 1, 2, 3, -1, -1}, 4};
const Shape G = {{3, 0, 0, 0, 2, 3}, 6};
const Shape Em = {{0, 0, 0, 2, 2, 0}, 6};
const Shape D = {{2, 3, 2, 0, -1, -1}, 4};
const Shape Dsus = {{3, 3, 2, 0, -1, -1}, 4};

Chord pick(const Shape& s, int string, int16_t length, int16_t volume) {
    // single() does not check for -1, so the string asked for must be played in the shape.
    return single(length, string, s.frets[size_t(string - 1)], 0, volume);
}

TabFile soft1() {
    TabFile f = newSong("Soft Arpeggios No. 1", 20);
    f.ExtraInfo = QStringLiteral("Thumb on the bass string, fingers on strings 3, 2 and 1. Let every note ring.");
    Track g = newTrack("Nylon Guitar", 24, 0, kGuitar, 0);
    for (const Shape* s : {&C, &Am, &F, &G, &C, &Am, &F, &G}) {
        // Eight eighths fill 4/4; the bass string sits at volume 2 and the other picked notes at
        // volume 3.
        Bar b = newBar(4, 4);
        for (int string : {s->bass, 3, 2, 1, 2, 3, 2, 3})
            b.Chords.push_back(pick(*s, string, Eighth, string == s->bass ? 2 : 3));
        g.Bars.push_back(b);
    }
    Bar end = newBar(4, 4);
    end.Chords.push_back(chordOf(Whole, {0, 1, 0, 2, 3, -1}, 0, 3));
    g.Bars.push_back(end);
    f.Tracks = {g};
    return f;
}

TabFile soft2() {
    TabFile f = newSong("Soft Arpeggios No. 2", 18);
    f.Reverb = true;
    f.ExtraInfo = QStringLiteral("A gentle waltz: one bass note and five picked notes in each bar.");
    Track g = newTrack("Nylon Guitar", 24, 0, kGuitar, 0);
    for (const Shape* s : {&Em, &C, &G, &D, &Em, &C, &Dsus, &D}) {
        // Six eighths fill the 3/4 bar.
        Bar b = newBar(3, 4);
        for (int string : {s->bass, 3, 2, 1, 2, 3})
            b.Chords.push_back(pick(*s, string, Eighth, string == s->bass ? 2 : 3));
        g.Bars.push_back(b);
    }
    Bar end = newBar(3, 4);
    // A dotted half, modifier 2, is three quarters, so it fills the last 3/4 bar.
    end.Chords.push_back(chordOf(Half, {0, 0, 0, 2, 2, 0}, 2, 3));
    g.Bars.push_back(end);
    f.Tracks = {g};
    return f;
}

// The opening bars of the first movement of Beethoven's Sonata Op. 27 No. 2, in 12/8 so the
// triplets fall on whole ticks.
TabFile moonlight() {
    TabFile f = newSong("Moonlight Sonata (opening)", 32);
    f.Artist = QStringLiteral("Ludwig van Beethoven");
    f.ExtraInfo = QStringLiteral("Sonata Op. 27 No. 2, first movement: Adagio sostenuto");
    Track rh = newTrack("Right Hand", 0, 0, kGuitar, 0);
    Track lh = newTrack("Left Hand", 0, 1, kBass, 1);
    // Four triplets a bar, each repeated pattern of three pitches.
    using Triplet = std::array<int, 3>;
    const std::vector<std::array<Triplet, 4>> right = {
        {{{56, 61, 64}, {56, 61, 64}, {56, 61, 64}, {56, 61, 64}}},
        {{{56, 61, 64}, {56, 61, 64}, {56, 61, 64}, {56, 61, 64}}},
        {{{57, 61, 64}, {57, 61, 64}, {57, 62, 66}, {57, 62, 66}}},
        {{{56, 60, 66}, {56, 61, 64}, {56, 61, 63}, {54, 60, 63}}},
        {{{52, 56, 61}, {56, 61, 64}, {56, 61, 64}, {56, 61, 64}}},
    };
    // Left-hand octaves, each for half a bar.
    const std::vector<std::array<int, 2>> left = {{37, 37}, {35, 35}, {33, 30}, {32, 32}, {37, 37}};
    // left is read at the same index as right, so the two lists must stay the same length (five
    // bars each).
    for (size_t bar = 0; bar < right.size(); ++bar) {
        Bar r = newBar(12, 8);
        // Twelve eighths per bar: four triplets of three single-note chords.
        for (const Triplet& t : right[bar])
            for (int p : t)
                r.Chords.push_back(pitches(rh, Eighth, {p}, 0, 3));
        rh.Bars.push_back(r);
        Bar l = newBar(12, 8);
        // One dotted whole lasts 12 eighths and covers the whole 12/8 bar; two different pitches
        // get a dotted half each, 6 + 6 eighths.
        if (left[bar][0] == left[bar][1]) {
            // Each pitch is doubled an octave up; for {37, 49} on the bass, 49 goes to string 1 at
            // fret 6 (43), and 37 skips string 2 (38) and goes to string 3 at fret 4 (33).
            l.Chords.push_back(pitches(lh, Whole, {left[bar][0], left[bar][0] + 12}, 2, 2));
        } else {
            l.Chords.push_back(pitches(lh, Half, {left[bar][0], left[bar][0] + 12}, 2, 2));
            l.Chords.push_back(pitches(lh, Half, {left[bar][1], left[bar][1] + 12}, 2, 2));
        }
        lh.Bars.push_back(l);
    }
    Bar r = newBar(12, 8);
    r.Chords.push_back(pitches(rh, Whole, {56, 61, 64}, 2, 3));
    rh.Bars.push_back(r);
    Bar l = newBar(12, 8);
    l.Chords.push_back(pitches(lh, Whole, {37, 49}, 2, 2));
    lh.Bars.push_back(l);
    f.Tracks = {rh, lh};
    return f;
}

bool writeKz4(const QString& path, const TabFile& song) {
    // The song is serialised to bytes in memory, and writeFile puts out the file in one write.
    return payload::writeFile(path, document::writeTabFile(song));
}

bool writeMid(const QString& path, const TabFile& song) {
    // Document is assigned before the exporter is built, then the exporter runs in prepare,
    // tracks, finish order.
    Document = song;
    platform::Midifile file;
    exporter::MidiExporter exporter(file);
    exporter.PrepareMidiFile(path);
    exporter.ExportMidiTracks();
    exporter.FinishMidiFile();
    return true;
}

}  // namespace

bool payload::writeSongs(const QString& folder) {
    const QDir dir(folder);
    const TabFile houseSong = house();
    // The && chain stops at the first failure, so later files are not written; house is kept in
    // one variable and written in both formats, which makes five files from four songs.
    const bool ok = writeMid(dir.filePath("house.mid"), houseSong) && writeKz4(dir.filePath("house.kz4"), houseSong) &&
                    writeMid(dir.filePath("moonlight sonata.mid"), moonlight()) &&
                    writeKz4(dir.filePath("soft2.kz4"), soft2()) && writeMid(dir.filePath("soft1.mid"), soft1());
    if (ok)
        std::printf("5 sample songs\n");
    return ok;
}
