/*
 * Tests the tab editor's keyboard handling through the EditorTest fixture. Each test types keys
 * with key(), then reads back frets with fret() and chord(), the cursor rectangle, the MIDI
 * messages captured in rec, and the main window's tmrStopSnd timer. Table-driven tests call
 * NewTab(false) for each row, so frets and strokes left by one row cannot leak into the next.
 * silenceAll() builds the message list that opens every preview and that the stop timer sends.
 */
#include "EditorFixture.h"

namespace {

// Returns two controller messages for each of channels 0 to 8, in channel order, 18 texts in all.
// B%1 is a controller change on that channel, and 78 and 7B are the standard MIDI All Sound Off
// and All Notes Off controllers.
QStringList silenceAll() {
    QStringList out;
    for (int ch = 0; ch <= 8; ++ch)
        out << QString("B%1 78 00").arg(ch) << QString("B%1 7B 00").arg(ch);
    return out;
}

// A digit joins the fret before it only when that fret is "1" or "2", and never when it already
// has two digits: 2,9,9 gives "2", "29", then "9". The cursor is 17 px wide on a two-digit fret
// and 11 px on a one-digit fret.
TEST_F(EditorTest, TwoDigitFretsAndCursorWidth) {
    struct Row {
        std::initializer_list<Qt::Key> typed;
        QStringList frets;  // after each key
        int width;          // after the last key
    };
    const Row rows[] = {
        {{Qt::Key_1, Qt::Key_2}, {"1", "12"}, 17},
        {{Qt::Key_2, Qt::Key_9, Qt::Key_9}, {"2", "29", "9"}, 11},
        {{Qt::Key_1, Qt::Key_1, Qt::Key_1}, {"1", "11", "1"}, 11},
        {{Qt::Key_0, Qt::Key_5}, {"0", "5"}, 11},
        {{Qt::Key_3, Qt::Key_4}, {"3", "4"}, 11},
    };
    for (const Row& r : rows) {
        // A fresh tab for each row keeps the last row's fret from combining with this row's first
        // digit.
        win->NewTab(false);
        QStringList seen;
        for (Qt::Key k : r.typed) {
            key(k);
            seen << fret(1);
        }
        EXPECT_EQ(seen, r.frets);
        EXPECT_EQ(cursor().width(), r.width);
        EXPECT_EQ(cursor().height(), 12);
    }
}

// A digit sounds the edited chord once, as every previewing key does: silence, the track's program,
// then its strings, dead notes and percussion as PlayStrum sounds them; the preview stop is armed.
TEST_F(EditorTest, ADigitSoundsTheEditedChordOnce) {
    key(Qt::Key_5);
    QStringList expected = silenceAll();
    expected << "B0 00 80"
             << "C0 18"
             << "90 45 46";
    EXPECT_EQ(rec.messageTexts(), expected);
    EXPECT_TRUE(win->tmrStopSnd->isActive());
    EXPECT_EQ(win->tmrStopSnd->interval(), 100);  // the new chord is a 1/64 note, at speed 10

    // Moving the track to channel 3 shifts every controller, program and note message to B3, C3
    // and 93, while the percussion hit still goes out on channel 9.
    Track& t = Document.Tracks[0];
    t.MIDIChannel = 3;
    t.VolumeBoost = 18;
    Chord& c = chord(0, 0);
    c.Notes[1].Fret = "X";
    c.Notes[2].Fret = "D3";
    c.Notes[5].Fret = "2";
    c.Notes[5].Volume = 6;
    // Clearing here leaves only the second key's preview to compare. Typing 9 after 5 replaces the
    // fret, giving 0x49 = 73 = 9 + 64.
    rec.clearRecord();
    key(Qt::Key_9);
    expected = silenceAll();
    // String 1: 9 + 64 with velocity 7 x 10 + 54; string 6: 2 + 40 with 1 x 10 + 54; the dead
    // note struck and ended on string 2's open 59; the percussion hit 3 + 34 on channel 9.
    expected << "B3 00 80"
             << "C3 18"
             << "93 49 7C"
             << "93 2A 40"
             << "93 3B 7C"
             << "93 3B 00"
             << "99 25 7C";
    EXPECT_EQ(rec.messageTexts(), expected);
}

// StringsCode 1 gives the track four strings. Both calls aim past them, and the fifth string's
// note must stay empty.
TEST_F(EditorTest, FretOnMissingStringStoresNothing) {
    Document.Tracks[0].StringsCode = 1;  // four strings
    win->editor().EnterFretDigit(0, 0, 0, 5, "7");
    win->editor().EnterFretDigit(0, 0, 0, 9, "7");
    EXPECT_EQ(chord(0, 0).Notes[4].Fret, "");
    // EnterFretDigit itself sends no MIDI. Sounding the chord is left to the key handler.
    EXPECT_TRUE(rec.messageTexts().isEmpty()) << "the key that typed it sounds the chord";
}

// Every edit key on chord 1 of a bar whose chord 0 is the "previous" chord.
TEST_F(EditorTest, EditKeyTable) {
    struct Row {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int prevStroke;
        QString fret1, fret2, technique1;  // string 1 and 2 of the edited chord afterwards
        int length, lengthMod, stroke;
        bool previews;
    };
    // The rows show that R brings string 1's "12" from chord 0 and empties string 2, where chord 0
    // has nothing. Keypad plus and minus step the length by one, while main plus and keypad 5
    // change nothing and stay silent. A sets the stroke opposite to the previous chord's (1 gives
    // 2, 2 gives 1) and keeps a preset 5 when the previous chord has none. D and M set length
    // modifiers 2 and 1. T neither edits nor sounds.
    const Row rows[] = {
        {"X", Qt::Key_X, Qt::NoModifier, 0, "X", "7", "", 4, 0, 0, true},
        {"H", Qt::Key_H, Qt::NoModifier, 0, "3", "7", "8", 4, 0, 0, false},
        {"Delete", Qt::Key_Delete, Qt::NoModifier, 0, "", "7", "", 4, 0, 0, true},
        {"R", Qt::Key_R, Qt::NoModifier, 0, "12", "", "", 4, 2, 0, true},
        {"keypad +", Qt::Key_Plus, Qt::KeypadModifier, 0, "3", "7", "", 5, 0, 0, true},
        {"keypad -", Qt::Key_Minus, Qt::KeypadModifier, 0, "3", "7", "", 3, 0, 0, true},
        {"main +", Qt::Key_Plus, Qt::NoModifier, 0, "3", "7", "", 4, 0, 0, false},
        {"keypad 5", Qt::Key_5, Qt::KeypadModifier, 0, "3", "7", "", 4, 0, 0, false},
        {"Z", Qt::Key_Z, Qt::NoModifier, 1, "3", "7", "", 4, 0, 1, false},
        {"A after upward", Qt::Key_A, Qt::NoModifier, 1, "3", "7", "", 4, 0, 2, false},
        {"A after downward", Qt::Key_A, Qt::NoModifier, 2, "3", "7", "", 4, 0, 1, false},
        {"A after none", Qt::Key_A, Qt::NoModifier, 0, "3", "7", "", 4, 0, 5, false},
        {"D", Qt::Key_D, Qt::NoModifier, 0, "3", "7", "", 4, 2, 0, true},
        {"M", Qt::Key_M, Qt::NoModifier, 0, "3", "7", "", 4, 1, 0, true},
        {"J", Qt::Key_J, Qt::NoModifier, 0, "3", "7", "", 4, 0, 0, true},
        {"T", Qt::Key_T, Qt::NoModifier, 0, "3", "7", "", 4, 0, 0, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        win->NewTab(false);
        // The edited chord starts at length 4 with modifier 0, which the rows that leave it alone
        // expect to find unchanged.
        setBar(0, {{5, 2}, {4, 0}});
        Chord& prev = chord(0, 0);
        prev.Notes[0].Fret = "12";
        prev.Stroke = r.prevStroke;
        Chord& c = chord(0, 1);
        c.Notes[0].Fret = "3";
        c.Notes[1].Fret = "7";
        // Only the "A after none" row presets stroke 5, so that row shows A leaving it as it is.
        c.Stroke = QByteArray(r.what) == "A after none" ? 5 : 0;
        placeCursor(0, 1);
        // Stopping the timer and clearing the record let the two preview checks below see only
        // this key's effect.
        win->tmrStopSnd->stop();
        rec.clearRecord();

        key(r.key, r.mods);
        const Chord& after = chord(0, 1);
        EXPECT_EQ(after.Notes[0].Fret, r.fret1);
        EXPECT_EQ(after.Notes[1].Fret, r.fret2);
        EXPECT_EQ(after.Notes[0].Technique, r.technique1);
        EXPECT_EQ(after.Length, r.length);
        EXPECT_EQ(after.LengthMod, r.lengthMod);
        EXPECT_EQ(after.Stroke, r.stroke);
        EXPECT_EQ(!rec.messages.empty(), r.previews);
        EXPECT_EQ(win->tmrStopSnd->isActive(), r.previews);
        EXPECT_EQ(chord(0, 0).Notes[0].Fret, "12");  // the previous chord is only read
    }
}

// A whole note is length 6, and no key takes it higher. With a 1/64 note lasting 100 ms at the
// default speed, its preview lasts 64 x 100 = 6400 ms. Length 0 is the floor that keypad minus
// cannot go below.
TEST_F(EditorTest, KeysOnFirstChordAndLengthLimits) {
    setBar(0, {{6, 0}, {0, 0}});
    chord(0, 0).Notes[0].Fret = "5";
    placeCursor(0, 0);
    key(Qt::Key_R);  // no previous chord: nothing changes, yet it sounds
    EXPECT_EQ(fret(1), "5");
    EXPECT_TRUE(win->tmrStopSnd->isActive());
    key(Qt::Key_Plus, Qt::KeypadModifier);  // a whole note stays whole
    EXPECT_EQ(chord(0, 0).Length, 6);
    EXPECT_EQ(win->tmrStopSnd->interval(), 6400);

    placeCursor(0, 1);
    key(Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(chord(0, 1).Length, 0);
}

// The string counts follow StringCountOfCode: code 1 gives 4, 2 gives 5, 0 gives 6 and 3 gives 7.
// R copies only that many strings from the previous chord.
TEST_F(EditorTest, RepeatCopiesOnlyTheTracksStrings) {
    struct Row {
        int32_t code;
        int copied;
    };
    for (const Row r : {Row{1, 4}, Row{2, 5}, Row{0, 6}, Row{3, 7}}) {
        win->NewTab(false);
        Document.Tracks[0].StringsCode = r.code;
        setBar(0, {{4, 0}, {4, 0}});
        // All seven notes are filled on both chords, so a string beyond the track's count shows
        // whether R touched it: it must keep "0".
        for (int s = 0; s < 7; ++s) {
            chord(0, 0).Notes[size_t(s)].Fret = QString::number(s + 1);
            chord(0, 1).Notes[size_t(s)].Fret = "0";
        }
        placeCursor(0, 1);
        key(Qt::Key_R);
        for (int s = 0; s < 7; ++s)
            EXPECT_EQ(chord(0, 1).Notes[size_t(s)].Fret, s < r.copied ? QString::number(s + 1) : QString("0"))
                << "code " << r.code << " string " << s + 1;
    }
}

// A file may carry a speed of 0: the preview still ends, timed as at speed 1.
TEST_F(EditorTest, NoSpeedStillArmsTheStopAsSpeedOne) {
    Document.Speed = 0;
    key(Qt::Key_7);
    EXPECT_EQ(fret(1), "7");
    EXPECT_TRUE(win->tmrStopSnd->isActive());
    EXPECT_EQ(win->tmrStopSnd->interval(), 1000);  // a 1/64 note
    EXPECT_FALSE(rec.messages.empty());
}

// Calling the timer slot directly must send the silence list exactly once and leave the timer
// stopped, so it cannot fire again.
TEST_F(EditorTest, StopTimerSilencesOnce) {
    key(Qt::Key_7);
    rec.clearRecord();
    win->tmrStopSnd_Timer();
    EXPECT_EQ(rec.messageTexts(), silenceAll());
    EXPECT_FALSE(win->tmrStopSnd->isActive());
}

}  // namespace
