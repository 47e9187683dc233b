/*
 * Drives the arrow keys and the scroll bar, then checks where the editing cursor lands, both as
 * indices in the view state and as the Shape1 rectangle. The rectangle follows fixed geometry:
 * left 97 for a bar's first chord plus ChordSpacing per chord, and top 165 for string 1 of the top
 * visible row, 10 more per string and 230 more per row. Right and Left cross bar boundaries,
 * append chords or bars, or warn, depending on how full the bar is. Scrolling moves the cursor's
 * bar by the scroll difference.
 */
#include "EditorFixture.h"

namespace {

TEST_F(EditorTest, NewDocumentCursorAndStringMoves) {
    EXPECT_EQ(cursor(), QRect(97, 165, 11, 12));
    EXPECT_EQ(view().CurrentString, 1);

    key(Qt::Key_Up);  // string 1 stays
    EXPECT_EQ(cursor().top(), 165);
    EXPECT_EQ(view().CurrentString, 1);

    key(Qt::Key_Down);
    EXPECT_EQ(cursor().top(), 175);
    EXPECT_EQ(view().CurrentString, 2);

    // Eight presses from string 2 would pass string 6; the cursor stops there, at 165 + 5 × 10 =
    // 215.
    for (int i = 0; i < 8; ++i)
        key(Qt::Key_Down);  // stops on the track's last string
    EXPECT_EQ(view().CurrentString, 6);
    EXPECT_EQ(cursor().top(), 215);

    Document.Tracks[0].StringsCode = 1;  // four strings: Down from 4 stays
    placeCursor(0, 0, 4);
    key(Qt::Key_Down);
    EXPECT_EQ(view().CurrentString, 4);
}

TEST_F(EditorTest, ShiftAloneIgnoredCtrlAndAltGoThrough) {
    // Shift with a digit or an arrow does nothing, while Ctrl and Alt let the key act as if
    // unmodified.
    key(Qt::Key_5, Qt::ShiftModifier);
    key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(fret(1), "");
    EXPECT_EQ(view().CurrentString, 1);

    key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(fret(1), "X");
    key(Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(view().CurrentString, 2);
}

TEST_F(EditorTest, RefreshKeyOnlyRedrawsAndPlaces) {
    setBar(0, {{4, 0}, {4, 0}, {4, 0}});
    chord(0, 2).Notes[0].Fret = "D35";
    view().CurrentStrum = 2;
    const TabFile before = Document;
    win->picDocument_KeyDown(84, 0);
    EXPECT_TRUE(Document.sameContent(before));
    // Chord 2 sits two ChordSpacings right of 97, and the box is 24 wide here against 11 for the
    // new document's empty chord.
    EXPECT_EQ(cursor().left(), 97 + 2 * bar(0).ChordSpacing);
    EXPECT_GT(bar(0).ChordSpacing, 0);
    EXPECT_EQ(cursor().width(), 24);
    EXPECT_TRUE(rec.messages.empty());
}

// Right on the bar's last chord: go on, add a chord, add a bar or refuse.
TEST_F(EditorTest, RightArrowLeavingRules) {
    // In "short", three code-4 chords leave 4/4 unfilled, so a fourth code-4 chord is appended and
    // the cursor moves onto it. In "short, appended overfills", the appended chord stays although
    // it pushes the bar over, and the warning still shows.
    struct Row {
        const char* what;
        std::initializer_list<std::pair<int, int>> lengths;
        int bars;         // bars in the track; the cursor is on bar 0
        int chordsAfter;  // chords of bar 0 afterwards
        int barsAfter;
        int cursorBar, cursorChord;
        bool warning;
        int appendedLength;  // length code of the chord the key appended, -1 when none
    };
    // The triplet rows count as full, so Right moves on to a new bar 1; a trailing code-0 chord
    // does not stop that.
    const Row rows[] = {
        {"full, not last", {{4, 0}, {4, 0}, {4, 0}, {4, 0}}, 2, 4, 2, 1, 0, false, -1},
        {"full, last", {{4, 0}, {4, 0}, {4, 0}, {4, 0}}, 1, 4, 2, 1, 0, false, -1},
        {"short", {{4, 0}, {4, 0}, {4, 0}}, 1, 4, 1, 0, 3, false, 4},
        {"short, dotted eighth", {{5, 0}, {3, 2}}, 1, 3, 1, 0, 2, false, 3},
        {"short, appended overfills", {{5, 0}, {3, 0}, {4, 0}}, 1, 4, 1, 0, 2, true, 4},
        {"over", {{5, 0}, {4, 0}, {5, 0}}, 1, 3, 1, 0, 2, true, -1},
        {"full with three 1/8 triplets", {{4, 2}, {3, 0}, {3, 1}, {3, 1}, {3, 1}, {4, 0}}, 1, 6, 2, 1, 0, false, -1},
        {"full by the old 1/64 filler", {{4, 2}, {3, 0}, {3, 1}, {3, 1}, {3, 1}, {4, 0}, {0, 0}}, 1, 7, 2, 1, 0,
         false, -1},
        {"full with 1/4 triplets", {{4, 1}, {4, 1}, {4, 1}, {5, 0}}, 1, 4, 2, 1, 0, false, -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        win->NewTab(false);
        setBar(0, r.lengths);
        setBarCount(r.bars);
        placeCursor(0, int(r.lengths.size()) - 1, 3);
        dialogs.clear();
        // The OK is queued before the key because the box opens while the key is being handled.
        if (r.warning)
            dialogs.answerMsgBox(platform::vbOK);
        key(Qt::Key_Right);

        EXPECT_EQ(bar(0).Chords.size(), size_t(r.chordsAfter));
        EXPECT_EQ(Document.Tracks[0].Bars.size(), size_t(r.barsAfter));
        EXPECT_EQ(view().CurrentBar, r.cursorBar);
        EXPECT_EQ(view().CurrentStrum, r.cursorChord);
        EXPECT_EQ(view().CurrentString, 3);
        EXPECT_EQ(cursor().top(), 165 + (r.cursorBar - win->scrollValue()) * 230 + 20);
        if (r.appendedLength >= 0) {
            const Chord& added = bar(0).Chords.back();
            EXPECT_EQ(added.Length, r.appendedLength);
            EXPECT_EQ(added.LengthMod, 0);
        }
        ASSERT_EQ(dialogs.shown().size(), r.warning ? 1u : 0u);
        if (r.warning) {
            const auto& box = dialogs.shown()[0];
            EXPECT_EQ(box.title, "Warning");
            EXPECT_EQ(box.prompt,
                      "You cannot progress to the next bar until this bar is completed correctly. "
                      "This bar has been exceeded. See 'Time Signatures' in help for more information.");
            EXPECT_EQ(box.icon(), platform::vbCritical);
        }
    }
}

TEST_F(EditorTest, AppendedBarTakesTimeSignatureAndLastLength) {
    // A 3/4 bar whose last chord has code 4: the bar added after it copies 3/4 and holds one chord
    // of code 4.
    setBar(0, {{5, 0}, {4, 0}}, 3, 4);
    chord(0, 1).LengthMod = 0;
    placeCursor(0, 1);
    key(Qt::Key_Right);
    ASSERT_EQ(Document.Tracks[0].Bars.size(), 2u);
    EXPECT_EQ(bar(1).Beats, 3);
    EXPECT_EQ(bar(1).BeatUnit, 4);
    ASSERT_EQ(bar(1).Chords.size(), 1u);
    EXPECT_EQ(chord(1, 0).Length, 4);
    EXPECT_EQ(view().CurrentBar, 1);
    EXPECT_EQ(cursor().left(), 97);
}

TEST_F(EditorTest, RightFromLastRowScrollsOneRow) {
    const int rows = win->VisibleBarRows();
    setBar(0, {{6, 0}});
    setBarCount(rows);
    // Bar rows−1 sits on the last visible row; the appended bar scrolls the view by one, so the
    // cursor keeps that row: 165 + (rows−1) × 230 + 10 for string 2.
    placeCursor(rows - 1, 0, 2);
    key(Qt::Key_Right);  // a bar is appended below the last row
    EXPECT_EQ(Document.Tracks[0].Bars.size(), size_t(rows + 1));
    EXPECT_EQ(win->scrollValue(), 1);
    EXPECT_EQ(view().CurrentBar, rows);
    EXPECT_EQ(view().CurrentString, 2);
    EXPECT_EQ(cursor().top(), 165 + (rows - 1) * 230 + 10);
}

TEST_F(EditorTest, LeftArrowMovesBackAndScrollsFromTopRow) {
    setBar(0, {{4, 0}, {4, 0}, {4, 0}, {4, 0}});
    setBarCount(6);
    placeCursor(0, 0);
    key(Qt::Key_Left);  // chord 0 of bar 0: nothing
    EXPECT_EQ(view().CurrentBar, 0);
    EXPECT_EQ(view().CurrentStrum, 0);

    // At scroll 2, bar 2 is the top row; Left from its first chord scrolls to 1 and lands on chord
    // 3, the last of bar 1, still on the top row: 165 + 3 × 10 for string 4.
    win->setScrollValue(2);  // cursor row kept: bar 2 on the top row
    placeCursor(2, 0, 4);
    key(Qt::Key_Left);
    EXPECT_EQ(win->scrollValue(), 1);
    EXPECT_EQ(view().CurrentBar, 1);
    EXPECT_EQ(view().CurrentStrum, 3);
    EXPECT_EQ(view().CurrentString, 4);
    EXPECT_EQ(cursor().top(), 165 + 30);

    key(Qt::Key_Left);
    EXPECT_EQ(view().CurrentStrum, 2);
}

TEST_F(EditorTest, ScrollingKeepsCursorRowAndClampsChord) {
    setBar(0, {{4, 0}, {4, 0}, {4, 0}, {4, 0}});
    // Scrolling by one moves the cursor from bar 1 to bar 2 on the same row, and chord 3 is
    // clamped to 2 because bar 2 has three chords.
    setBarCount(8);
    bar(2).Chords.resize(3);
    placeCursor(1, 3, 2);
    win->setScrollValue(1);
    EXPECT_EQ(view().CurrentBar, 2);
    EXPECT_EQ(view().CurrentStrum, 2);
    EXPECT_EQ(view().CurrentString, 2);
    EXPECT_EQ(view().LastScrollValue, 1);

    view().IgnoreScroll = true;  // neither the cursor nor LastScrollValue follow
    win->setScrollValue(3);
    EXPECT_EQ(view().CurrentBar, 2);
    EXPECT_EQ(view().LastScrollValue, 1);
    view().IgnoreScroll = false;
}

TEST_F(EditorTest, StaleScrollMemoryNeverPutsCursorAboveFirstBar) {
    setBarCount(8);
    view().LastScrollValue = 5;  // as left behind by a quiet scroll reset
    // Bar 0 + (1 − 5) would be −4; the cursor stays on bar 0 and the stored value becomes 1.
    view().CurrentBar = 0;
    win->setScrollValue(1);
    EXPECT_EQ(view().CurrentBar, 0);
    EXPECT_EQ(view().LastScrollValue, 1);
}

}  // namespace
