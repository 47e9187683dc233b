/*
 * Runs the Edit menu's commands through their shortcuts or the named actions, and checks the bars
 * and chords left behind and where the cursor ends up. Message boxes come from RecordingDialogs.
 * Answers are queued before the key, and each shown box is read back with its prompt, title, icon
 * and buttons. The copy, cut and paste cases also check two things: pasted bars share no data with
 * their source or the clipboard bar, and they drop strings the target track lacks.
 */
#include "EditorFixture.h"

namespace {

using platform::RecordingDialogs;

TEST_F(EditorTest, InsertChordRefusedOnFullBarThroughShortcut) {
    // Four code-4 chords fill 4/4, so Shift+Ins shows the exclamation box and the bar keeps its
    // four chords.
    setBar(0, {{4, 0}, {4, 0}, {4, 0}, {4, 0}});
    placeCursor(0, 1);
    dialogs.answerMsgBox(platform::vbOK);
    key(Qt::Key_Insert, Qt::ShiftModifier);
    ASSERT_EQ(dialogs.shown().size(), 1u);
    const auto& box = dialogs.shown()[0];
    EXPECT_EQ(box.prompt,
              "No more chords can be added to this bar, as it is full. Change the time signature or "
              "remove some other chords first.");
    EXPECT_EQ(box.title, "Chord Addition Not Possible");
    EXPECT_EQ(box.icon(), platform::vbExclamation);
    EXPECT_EQ(bar(0).Chords.size(), 4u);
}

TEST_F(EditorTest, InsertChordOnShortBarPutsEmptyChordAtCursor) {
    // The new chord goes in at the cursor with Length 0 and LengthMod 2, the same as the chord it
    // pushed right; that chord, fret 5, moves to index 2.
    setBar(0, {{4, 0}, {4, 2}, {4, 0}});
    chord(0, 1).Notes[0].Fret = "5";
    placeCursor(0, 1);
    trigger("mnuEditInsertSTrum");
    ASSERT_EQ(bar(0).Chords.size(), 4u);
    EXPECT_EQ(chord(0, 1).Length, 0);
    EXPECT_EQ(chord(0, 1).LengthMod, 2);
    EXPECT_EQ(chord(0, 1).Notes[0].Fret, "");
    EXPECT_EQ(chord(0, 2).Notes[0].Fret, "5");
    EXPECT_EQ(view().CurrentStrum, 1);
}

TEST_F(EditorTest, RemoveOnlyBarOffersToClear) {
    // Two answers are queued per pass, OK for the notice and then Yes or No for the question;
    // NewTab restores a one-bar document each time.
    for (int answer : {platform::vbYes, platform::vbNo}) {
        win->NewTab(false);
        setBar(0, {{4, 0}, {4, 0}}, 3, 4);
        chord(0, 0).Notes[0].Fret = "3";
        bar(0).RepeatCount = 2;
        placeCursor(0, 1);
        dialogs.clear();
        dialogs.answerMsgBox(platform::vbOK);
        dialogs.answerMsgBox(answer);
        key(Qt::Key_B, Qt::ControlModifier);

        ASSERT_EQ(dialogs.shown().size(), 2u);
        EXPECT_EQ(
            dialogs.shown()[0].prompt,
            "This bar cannot be removed from the file. Every file must have at least one bar per track.");
        EXPECT_EQ(dialogs.shown()[0].title, "Bar Removal Not Possible");
        EXPECT_EQ(dialogs.shown()[0].icon(), platform::vbExclamation);
        EXPECT_EQ(dialogs.shown()[1].prompt, "Would you like to clear the bar instead?");
        EXPECT_EQ(dialogs.shown()[1].title, "Bar Removal Not Possible");
        EXPECT_EQ(dialogs.shown()[1].icon(), platform::vbQuestion);
        EXPECT_EQ(dialogs.shown()[1].buttons(), platform::vbYesNo);

        ASSERT_EQ(Document.Tracks[0].Bars.size(), 1u);
        EXPECT_EQ(bar(0).Beats, 3);
        // Yes leaves one default chord and repeat count 0 but keeps the 3/4 meter; No leaves the
        // bar as it was, with the cursor on chord 1.
        if (answer == platform::vbYes) {
            ASSERT_EQ(bar(0).Chords.size(), 1u);
            EXPECT_EQ(chord(0, 0), Chord{});
            EXPECT_EQ(bar(0).RepeatCount, 0);
        } else {
            EXPECT_EQ(bar(0).Chords.size(), 2u);
            EXPECT_EQ(chord(0, 0).Notes[0].Fret, "3");
        }
        EXPECT_EQ(view().CurrentStrum, answer == platform::vbYes ? 0 : 1);
    }
}

TEST_F(EditorTest, RemoveChordCommands) {
    struct Row {
        const char* action;
        int chords, cursor;
        int chordsAfter, cursorAfter;
        int firstFretAfter;  // fret number of string 1 at the cursor afterwards
    };
    // Each chord's string-1 fret is its index, so the fret under the cursor afterwards tells which
    // chord is there. Removing chord 1 of four leaves 0, 2, 3 with the cursor on index 1 (fret 2),
    // and removing the end chord leaves 0, 1, 2 (fret 1). Both commands keep a lone chord.
    const Row rows[] = {
        {"mnuEditRemoveChord", 1, 0, 1, 0, 0},    {"mnuEditRemoveChord", 4, 3, 3, 2, 2},
        {"mnuEditRemoveChord", 4, 1, 3, 1, 2},    {"mnuEditRemoveEndChord", 1, 0, 1, 0, 0},
        {"mnuEditRemoveEndChord", 4, 3, 3, 2, 2}, {"mnuEditRemoveEndChord", 4, 1, 3, 1, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.action) + " on chord " + std::to_string(r.cursor) + " of " +
                     std::to_string(r.chords));
        win->NewTab(false);
        bar(0).Chords.assign(size_t(r.chords), Chord{});
        for (int i = 0; i < r.chords; ++i)
            chord(0, i).Notes[0].Fret = QString::number(i);
        placeCursor(0, r.cursor);
        trigger(r.action);
        EXPECT_EQ(bar(0).Chords.size(), size_t(r.chordsAfter));
        EXPECT_EQ(view().CurrentStrum, r.cursorAfter);
        EXPECT_EQ(fret(1), QString::number(r.firstFretAfter));
    }
}

TEST_F(EditorTest, ClearChordAndBarKeepWhatTheyShould) {
    setBar(0, {{4, 2}, {5, 1}}, 3, 4);
    chord(0, 1).Notes[2] = Note{"7", 3, "8"};
    chord(0, 1).Text = "t=120";
    chord(0, 1).Stroke = 2;
    placeCursor(0, 1);
    // Clearing resets every field of the chord to its default, Length included, except LengthMod,
    // which stays 1.
    trigger("mnuEditClearChord");
    Chord cleared;
    cleared.LengthMod = 1;
    EXPECT_EQ(chord(0, 1), cleared);
    EXPECT_EQ(view().CurrentStrum, 1);

    bar(0).OpenRepeat = true;
    // Clearing the bar leaves one chord with LengthMod 2, as chord 0 had, drops the open repeat
    // and keeps the 3/4 meter.
    trigger("mnuEditClearBar");
    ASSERT_EQ(bar(0).Chords.size(), 1u);
    EXPECT_EQ(chord(0, 0).LengthMod, 2);
    EXPECT_FALSE(bar(0).OpenRepeat);
    EXPECT_EQ(bar(0).Beats, 3);
    EXPECT_EQ(view().CurrentStrum, 0);
}

TEST_F(EditorTest, InsertBarTakesTheCursorsPlace) {
    setBar(0, {{4, 0}, {4, 0}, {4, 0}}, 3, 4);
    setBarCount(5);
    chord(3, 0).Notes[0].Fret = "9";
    win->setScrollValue(1);
    placeCursor(3, 2);
    key(Qt::Key_I, Qt::ControlModifier);
    ASSERT_EQ(Document.Tracks[0].Bars.size(), 6u);
    EXPECT_EQ(bar(3).Beats, 3);
    ASSERT_EQ(bar(3).Chords.size(), 1u);
    EXPECT_EQ(chord(3, 0).Length, 0);
    EXPECT_EQ(chord(4, 0).Notes[0].Fret, "9");
    EXPECT_EQ(view().CurrentBar, 3);
    EXPECT_EQ(view().CurrentStrum, 0);
    EXPECT_EQ(win->scrollMax(), 3);
}

TEST_F(EditorTest, RemoveLastBarOfScrolledTrackScrollsUp) {
    // With eight bars at scroll 5 and the cursor on bar 7, removing it scrolls to 4 and moves the
    // cursor to bar 6 on the same row: 165 + 2 × 230 + 10.
    setBarCount(8);
    win->setScrollValue(5);
    placeCursor(7, 0, 2);
    trigger("mnuEditRemoveBar");
    EXPECT_EQ(Document.Tracks[0].Bars.size(), 7u);
    EXPECT_EQ(win->scrollValue(), 4);
    EXPECT_EQ(view().CurrentBar, 6);
    EXPECT_EQ(view().CurrentString, 2);
    EXPECT_EQ(cursor().top(), 165 + 2 * 230 + 10);

    win->setScrollValue(0);  // a track that fits the view: the cursor goes to the new last bar
    setBarCount(3);
    // With three bars at scroll 0, the cursor lands on chord 0 of bar 1, one row down: 165 + 230 +
    // 20 for string 3.
    placeCursor(2, 0, 3);
    trigger("mnuEditRemoveBar");
    EXPECT_EQ(view().CurrentBar, 1);
    EXPECT_EQ(view().CurrentStrum, 0);
    EXPECT_EQ(cursor().top(), 165 + 230 + 20);
}

TEST_F(EditorTest, CopyPasteAcrossTracksGivesIndependentBars) {
    Document.Tracks.push_back(Document.Tracks[0]);
    Document.Tracks[1].StringsCode = 1;  // four strings
    setBarCount(3);
    setBar(2, {{5, 0}, {4, 2}, {4, 0}}, 4, 4);
    chord(2, 1).Notes[6] = Note{"4", 2, "8"};  // string 7, which neither track has
    chord(2, 1).Text = "riff";
    bar(2).RepeatCount = 3;
    placeCursor(2, 1);
    key(Qt::Key_C, Qt::ControlModifier);
    const Bar copied = bar(2);

    view().CurrentTrack = 1;
    Document.Tracks[1].Bars.push_back(Document.Tracks[1].Bars[0]);
    placeCursor(1, 0);
    // Paste-before at bar 1, then Ctrl+V with the cursor still on bar 1, each add one copy, so
    // track 1 grows from 2 to 4 bars.
    trigger("mnuEditPasteB4");
    key(Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(Document.Tracks[1].Bars.size(), 4u);
    Bar pasted = copied;
    pasted.Chords[1].Notes[6] = Note{};  // the four-string track has no string 7
    EXPECT_TRUE(bar(1, 1).sameContent(pasted));
    EXPECT_TRUE(bar(2, 1).sameContent(pasted));
    EXPECT_EQ(view().CurrentBar, 1);
    EXPECT_EQ(view().CurrentStrum, 0);

    // Editing the pasted bar leaves the clipboard bar unchanged, and editing the source bar in
    // track 0 leaves the pasted copy's fret empty.
    chord(1, 0, 1).Notes[0].Fret = "11";
    chord(2, 0, 0).Notes[0].Fret = "12";
    EXPECT_EQ(chord(2, 0, 1).Notes[0].Fret, "");
    EXPECT_TRUE(win->editor().clipboardBar().sameContent(copied));
}

TEST_F(EditorTest, PasteSkipsStringsTheTrackLacks) {
    for (int string = 1; string <= 7; ++string)
        chord(0, 0).Notes[size_t(string - 1)] = Note{QString::number(string), 2, "8"};
    placeCursor(0, 0);
    key(Qt::Key_C, Qt::ControlModifier);
    // StringsCode 0, 1, 2 and 3 give 6, 4, 5 and 7 strings. Each paste-before lands at bar 0, and
    // its strings beyond the track's count must hold default notes.
    const struct {
        int32_t stringsCode;
        int strings;  // the track has strings 1 to this
    } rows[] = {{0, 6}, {1, 4}, {2, 5}, {3, 7}};
    for (const auto& row : rows) {
        Document.Tracks[0].StringsCode = row.stringsCode;
        placeCursor(0, 0);
        trigger("mnuEditPasteB4");
        for (int string = 1; string <= 7; ++string) {
            const Note& n = chord(0, 0).Notes[size_t(string - 1)];
            const Note expected = string <= row.strings ? Note{QString::number(string), 2, "8"} : Note{};
            EXPECT_EQ(n, expected) << "code " << row.stringsCode << " string " << string;
        }
    }
}

TEST_F(EditorTest, CutThenPasteGivesTheTrackBack) {
    setBarCount(4);
    for (int b = 0; b < 4; ++b)
        chord(b, 0).Notes[0].Fret = QString::number(b);
    const TabFile before = Document;
    placeCursor(1, 0);
    // Cutting bar 1 removes it and moves bar 2 up; pasting before bar 1 then restores the document
    // exactly.
    trigger("mnuEditCutBar");
    EXPECT_EQ(Document.Tracks[0].Bars.size(), 3u);
    EXPECT_EQ(chord(1, 0).Notes[0].Fret, "2");
    trigger("mnuEditPasteB4");
    EXPECT_TRUE(Document.sameContent(before));
    EXPECT_EQ(view().CurrentBar, 1);
}

TEST_F(EditorTest, PasteBeforeAnyCopyDoesNothing) {
    const TabFile before = Document;
    trigger("mnuEditPasteB4");
    EXPECT_TRUE(Document.sameContent(before));
    EXPECT_EQ(view().CurrentBar, 0);
}

TEST_F(EditorTest, EditMenuItemsInOrder) {
    QStringList captions;
    // Separators read as "-", and other items as the caption with its & accelerator, then | and
    // the shortcut text, empty when there is none.
    for (QAction* a : win->menu("mnuEdit")->actions()) {
        captions << (a->isSeparator() ? QString("-") : a->text() + "|" + a->shortcut().toString());
        EXPECT_TRUE(a->isEnabled());
    }
    EXPECT_EQ(captions, QStringList({"&Remove last chord|", "R&emove this chord|Shift+Del",
                                     "&Insert chord|Shift+Ins", "&Clear this chord|", "-",
                                     "Re&move this bar|Ctrl+B", "I&nsert bar|Ctrl+I", "C&lear this bar|", "-",
                                     "C&ut this bar|", "C&opy this bar|Ctrl+C", "&Paste|Ctrl+V"}));
}

}  // namespace
