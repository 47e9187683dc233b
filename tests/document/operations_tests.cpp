/*
 * Exercises the editing operations on the global Document: inserting, removing and clearing bars,
 * chords and notes, the field setters, and pruning rest chords. Every operation edits that one
 * shared document, so each test first rebuilds it with ResetDocument or makeTrack. Each test
 * checks what an edit copies, resets or shifts. It also checks which out-of-range or too-large
 * inputs throw vb::RangeError or vb::OverflowError and leave the document as it was.
 */
#include "document/FileManipulation.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace FileManipulation;

namespace {

// A track of `bars` bars; bar i holds i + 1 chords whose texts are "b<i>c<j>", time signature
// (i + 1)/8 and RepeatCount i.
void makeTrack(int bars) {
    ResetDocument();
    // ResizeBars takes the new last index, so bars - 1 leaves exactly `bars` bars.
    ResizeBars(0, bars - 1);
    for (int b = 0; b < bars; ++b) {
        // The third argument is also a last index: b gives bar b its b + 1 chords.
        ResizeChords(0, b, b);
        // The unit comes before the beats, so bar b gets (b + 1)/8.
        SetTimeSignature(0, b, 8, b + 1);
        Document.Tracks[0].Bars[size_t(b)].RepeatCount = int16_t(b);
        // Set on every bar so that a test can see an inserted or cleared bar drop it.
        Document.Tracks[0].Bars[size_t(b)].OpenRepeat = true;
        for (int c = 0; c <= b; ++c) {
            Chord& ch = chordAt(0, b, c);
            ch.Text = QStringLiteral("b%1c%2").arg(b).arg(c);
            // String 1 holds the chord index, which lets ClearStringInTrack's test see that other
            // strings survive.
            ch.note(1).Fret = QString::number(c);
            // Nonzero length and stroke make their reset by the clears visible.
            ch.Length = 3;
            ch.Stroke = 1;
        }
    }
}

// The first chord's text names the bar it came from, so it shows where bars moved after an insert
// or removal.
QString firstText(int bar) { return chordAt(0, bar, 0).Text; }

}  // namespace

TEST(Operations, InsertBar) {
    makeTrack(4);
    // Marks the bar about to be displaced, to show that the new bar's chord takes its LengthMod.
    Document.Tracks[0].Bars[2].Chords[0].LengthMod = 2;
    int pos = 2;
    InsertBar(0, pos, false);
    // The position is passed by reference; inserting before a bar leaves it pointing at the new
    // bar.
    EXPECT_EQ(pos, 2);
    ASSERT_EQ(LastBarIndex(0), 4);
    const Bar& nb = Document.Tracks[0].Bars[2];
    ASSERT_EQ(nb.Chords.size(), 1u);
    EXPECT_EQ(nb.Beats, 3);  // the displaced bar's time signature
    EXPECT_EQ(nb.BeatUnit, 8);
    EXPECT_FALSE(nb.OpenRepeat);
    EXPECT_EQ(nb.RepeatCount, 0);
    EXPECT_EQ(nb.Chords[0].LengthMod, 2);  // still dotted
    EXPECT_TRUE(nb.Chords[0].Text.isEmpty());
    EXPECT_EQ(nb.Chords[0].Length, 0);
    // The old bars 2 and 3 move up by one with their chords and repeat counts intact.
    EXPECT_EQ(firstText(3), QStringLiteral("b2c0"));
    EXPECT_EQ(Document.Tracks[0].Bars[3].Chords.size(), 3u);
    EXPECT_EQ(firstText(4), QStringLiteral("b3c0"));
    EXPECT_EQ(Document.Tracks[0].Bars[3].RepeatCount, 2);

    int16_t last = 4;
    // With true, the new bar goes after position 4 and the position advances to 5.
    InsertBar(0, last, true);  // append
    EXPECT_EQ(last, 5);
    const Bar& appended = Document.Tracks[0].Bars[5];
    // An appended bar copies nothing: unlike an inserted one, it has a zero time signature and a
    // default chord.
    EXPECT_EQ(appended.Beats, 0);
    EXPECT_EQ(appended.BeatUnit, 0);
    ASSERT_EQ(appended.Chords.size(), 1u);
    EXPECT_EQ(appended.Chords[0], Chord{});
}

TEST(Operations, InsertBarRefusals) {
    makeTrack(2);
    // With two bars only 0 and 1 are valid, so 3 and -1 are refused, as is the missing track 1.
    int pos = 3;
    EXPECT_THROW(InsertBar(0, pos, false), vb::RangeError);
    pos = -1;
    EXPECT_THROW(InsertBar(0, pos, false), vb::RangeError);
    pos = 0;
    EXPECT_THROW(InsertBar(1, pos, false), vb::RangeError);
    pos = 32767;
    // Appending after index 32767 would need index 32768, past int16_t.
    EXPECT_THROW(InsertBar(0, pos, true), vb::OverflowError);
    EXPECT_EQ(LastBarIndex(0), 1);
    // Fills the track to the largest last index, after which even an insert before bar 0
    // overflows.
    ResizeBars(0, 32767);
    pos = 0;
    EXPECT_THROW(InsertBar(0, pos, false), vb::OverflowError);
    EXPECT_EQ(LastBarIndex(0), 32767);
    EXPECT_THROW(ResizeBars(0, 32768), vb::OverflowError);
}

TEST(Operations, RemoveBarAndChord) {
    makeTrack(3);
    RemoveBar(0, 2);
    EXPECT_EQ(LastBarIndex(0), 1);
    EXPECT_EQ(firstText(1), QStringLiteral("b1c0"));
    RemoveBar(0, 0);
    EXPECT_EQ(LastBarIndex(0), 0);
    EXPECT_EQ(firstText(0), QStringLiteral("b1c0"));
    // A track keeps at least one bar, so its last bar cannot be removed.
    EXPECT_THROW(RemoveBar(0, 0), vb::RangeError);  // the only bar stays
    EXPECT_EQ(LastBarIndex(0), 0);
    EXPECT_THROW(RemoveBar(0, 1), vb::RangeError);

    makeTrack(3);
    // Later chords shift down: "b2c1" and "b2c2" become chords 0 and 1.
    RemoveChord(0, 2, 0);
    ASSERT_EQ(LastChordIndex(0, 2), 1);
    EXPECT_EQ(chordAt(0, 2, 0).Text, QStringLiteral("b2c1"));
    EXPECT_EQ(chordAt(0, 2, 1).Text, QStringLiteral("b2c2"));
    // Bar 0 has a single chord, which a bar always keeps.
    EXPECT_THROW(RemoveChord(0, 0, 0), vb::RangeError);
    EXPECT_EQ(LastChordIndex(0, 0), 0);
    EXPECT_THROW(RemoveChord(0, 2, 2), vb::RangeError);
    EXPECT_THROW(RemoveChord(0, 2, -1), vb::RangeError);
}

TEST(Operations, InsertChord) {
    makeTrack(3);
    chordAt(0, 2, 0).LengthMod = 1;
    // The new chord gets a blank text but the LengthMod of the chord it displaces.
    InsertChord(0, 2, 0);
    ASSERT_EQ(LastChordIndex(0, 2), 3);
    EXPECT_EQ(chordAt(0, 2, 0).LengthMod, 1);
    EXPECT_TRUE(chordAt(0, 2, 0).Text.isEmpty());
    EXPECT_EQ(chordAt(0, 2, 1).Text, QStringLiteral("b2c0"));
    EXPECT_EQ(chordAt(0, 2, 3).Text, QStringLiteral("b2c2"));

    // Index 4 equals the chord count, so this appends a default chord; 6 is past the count of 5
    // and is refused.
    InsertChord(0, 2, 4);  // append
    EXPECT_EQ(chordAt(0, 2, 4), Chord{});
    EXPECT_THROW(InsertChord(0, 2, 6), vb::RangeError);
    // A three-bar track has no bar 3.
    EXPECT_THROW(InsertChord(0, 3, 0), vb::RangeError);
    EXPECT_EQ(LastChordIndex(0, 2), 4);
}

TEST(Operations, Clears) {
    makeTrack(5);
    chordAt(0, 4, 2).LengthMod = 2;
    chordAt(0, 4, 2).Technique = QStringLiteral("22");
    chordAt(0, 4, 2).note(3).Volume = 4;
    chordAt(0, 4, 2).note(3).Technique = QStringLiteral("a");
    // ClearBar keeps the chord count, each chord's LengthMod and the time signature. It empties
    // every text, length, stroke, technique and note, and resets the repeat marks.
    ClearBar(0, 4);
    const Bar& b = Document.Tracks[0].Bars[4];
    ASSERT_EQ(b.Chords.size(), 5u);
    for (const Chord& c : b.Chords) {
        EXPECT_TRUE(c.Text.isEmpty());
        EXPECT_EQ(c.Length, 0);
        EXPECT_EQ(c.Stroke, 0);
        EXPECT_TRUE(c.Technique.isEmpty());
        for (const Note& n : c.Notes)
            EXPECT_EQ(n, Note{});
    }
    EXPECT_EQ(b.Chords[2].LengthMod, 2);
    EXPECT_EQ(b.RepeatCount, 0);
    EXPECT_FALSE(b.OpenRepeat);
    EXPECT_EQ(b.Beats, 5);

    ClearNote(0, 3, 1, 1);
    EXPECT_TRUE(chordAt(0, 3, 1).note(1).Fret.isEmpty());
    // Strings 0 and 8 lie outside 1..7 and are ignored without throwing; chord 2 keeps its fret
    // "2".
    ClearNote(0, 3, 2, 0);  // no such string: nothing
    ClearNote(0, 3, 2, 8);
    EXPECT_EQ(chordAt(0, 3, 2).note(1).Fret, QStringLiteral("2"));
    // Bar 3 has four chords, so chords 9 and 4 are out of range, as is bar 5 of a five-bar track.
    EXPECT_THROW(ClearNote(0, 3, 9, 1), vb::RangeError);
    EXPECT_THROW(ClearChord(0, 3, 4), vb::RangeError);
    EXPECT_THROW(ClearBar(0, 5), vb::RangeError);
}

TEST(Operations, ClearStringInTrack) {
    makeTrack(3);
    for (int b = 0; b < 3; ++b)
        for (int c = 0; c <= b; ++c)
            chordAt(0, b, c).note(7).Fret = QStringLiteral("7");
    // Empties string 7 in every chord of every bar and touches no other string.
    ClearStringInTrack(0, 7);
    for (int b = 0; b < 3; ++b)
        for (int c = 0; c <= b; ++c) {
            EXPECT_TRUE(chordAt(0, b, c).note(7).Fret.isEmpty());
            EXPECT_EQ(chordAt(0, b, c).note(1).Fret, QString::number(c));
        }
}

TEST(Operations, SetNoteFretRespectsStringCount) {
    // stored[code][string - 1]; code 4 has no string count.
    const struct {
        int32_t code;
        std::array<bool, 7> stored;
    } cases[] = {
        {0, {true, true, true, true, true, true, false}},  {1, {true, true, true, true, false, false, false}},
        {2, {true, true, true, true, true, false, false}}, {3, {true, true, true, true, true, true, true}},
        {4, {true, true, true, true, true, true, false}},
    };
    for (const auto& c : cases) {
        ResetDocument();
        Document.Tracks[0].StringsCode = c.code;
        // Strings 0 and 8 are tried too, and must be dropped without throwing.
        for (int s = 0; s <= 8; ++s)
            SetNoteFret(0, 0, 0, s, QStringLiteral("9"));
        for (int s = 1; s <= 7; ++s)
            EXPECT_EQ(chordAt(0, 0, 0).note(s).Fret == QStringLiteral("9"), c.stored[size_t(s - 1)])
                << "code " << c.code << " string " << s;
    }
    ResetDocument();
    // The reset document has only chord 0, so chord 1 is out of range for string 1.
    EXPECT_THROW(SetNoteFret(0, 0, 1, 1, QStringLiteral("1")), vb::RangeError);
    // String 7 is refused on a six-string track before the missing chord 1 is looked up, so
    // nothing throws.
    EXPECT_NO_THROW(SetNoteFret(0, 0, 1, 7, QStringLiteral("1")));  // refused string: never looked up
    EXPECT_THROW(SetNoteFret(1, 0, 0, 1, QStringLiteral("1")), vb::RangeError);
}

TEST(Operations, FieldSetters) {
    ResetDocument();
    // The unit comes before the beats.
    SetTimeSignature(0, 0, 8, 6);
    EXPECT_EQ(Document.Tracks[0].Bars[0].Beats, 6);
    EXPECT_EQ(Document.Tracks[0].Bars[0].BeatUnit, 8);
    // The seven values land in Tuning[0] to Tuning[6] in argument order.
    SetTrackTuning(0, 30, 31, 32, 33, 34, 35, 36);
    EXPECT_EQ(Document.Tracks[0].Tuning[0], 30);
    EXPECT_EQ(Document.Tracks[0].Tuning[6], 36);
    SetChordLength(0, 0, 0, 9);
    EXPECT_EQ(chordAt(0, 0, 0).Length, 9);
    SetNoteTechnique(0, 0, 0, 7, QStringLiteral("l"));
    EXPECT_EQ(chordAt(0, 0, 0).note(7).Technique, QStringLiteral("l"));
    EXPECT_NO_THROW(SetNoteTechnique(0, 0, 0, 8, QStringLiteral("l")));
    // 40000 is past int16_t.
    EXPECT_THROW(SetChordLength(0, 0, 0, 40000), vb::OverflowError);
    EXPECT_THROW(SetTimeSignature(0, 1, 4, 4), vb::RangeError);
    // A bar cannot drop below one chord; the refused resize leaves its single chord.
    EXPECT_THROW(ResizeChords(0, 0, -1), vb::RangeError);
    EXPECT_EQ(LastChordIndex(0, 0), 0);
}

TEST(Operations, RemoveEmptyChords) {
    ResetDocument();
    // ResizeTracks also takes a last index, giving tracks 0 and 1.
    ResizeTracks(1);
    ResizeBars(1, 2);
    // Bar patterns: 'n' a note, 'r' a rest (dead notes and percussion are rests too).
    const struct {
        int track, bar;
        const char* in;
        const char* out;
    } cases[] = {
        {0, 0, "nrrrnr", "nn"},
        {1, 0, "rrrr", "r"},
        {1, 1, "r", "r"},
        {1, 2, "nnn", "nnn"},
    };
    // Chord i gets the text i. A note gets fret "4"; a rest gets dead "X" on odd chords and drum
    // "D3" on even ones, so both kinds of rest are pruned.
    const auto fill = [](int t, int b, const char* pattern) {
        const int n = int(strlen(pattern));
        ResizeChords(t, b, n - 1);
        for (int i = 0; i < n; ++i) {
            Chord& c = chordAt(t, b, i);
            c.Text = QString::number(i);
            c.note(2).Fret = QString::fromLatin1(pattern[i] == 'n' ? "4" : (i % 2 ? "X" : "D3"));
        }
    };
    for (const auto& c : cases)
        fill(c.track, c.bar, c.in);
    // Rests are dropped across every track and bar, but a bar of rests keeps one. A bar with no
    // rest is left whole.
    RemoveEmptyChords();
    for (const auto& c : cases) {
        QString got;
        // LastChordIndex returns an optional; every bar here has chords.
        for (int i = 0; i <= LastChordIndex(c.track, c.bar).value_or(0); ++i)
            got += IsRestChord(c.track, c.bar, i) ? u'r' : u'n';
        EXPECT_EQ(got, QString::fromLatin1(c.out)) << c.in;
    }
    // Chord 1 of "nrrrnr" is now the old chord 4: the notes keep their order.
    EXPECT_EQ(chordAt(0, 0, 1).Text, QStringLiteral("4"));  // order kept
}
