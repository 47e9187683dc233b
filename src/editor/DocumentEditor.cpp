/*
 * Turns key presses, mouse clicks and Edit menu commands into edits of the current track through
 * FileManipulation, and keeps the cursor, scroll position and view state in step with them. The
 * cursor is held as ViewState's CurrentTrack, CurrentBar, CurrentStrum and CurrentString, mirrored
 * by the cursor widget's position; placeCursorTop and UpdateCursorString convert between the two.
 * A key press runs as a chain of guarded steps: move, edit, act on a pending bar append or
 * advance, redraw, then place and size the cursor. Scrolling moves CurrentBar through
 * VScroll1_Change, so code that scrolls leaves the bar change to that handler.
 */
#include "editor/DocumentEditor.h"

#include "document/FileManipulation.h"
#include "editor/EditMessages.h"
#include "editor/EditRules.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/vb/Vb.h"
#include "playback/ChordSounder.h"
#include "playback/PlayCommands.h"

#include <QTimer>
#include <QWidget>

#include <cmath>

namespace fm = FileManipulation;

namespace editor {

namespace {

int16_t lastChord(int track, int bar) {
    return vb::checked16(vb::emptyAsZero(fm::LastChordIndex(track, bar)));
}
int16_t lastBar(int track) { return vb::checked16(fm::LastBarIndex(track)); }

}  // namespace

DocumentEditor::DocumentEditor(mainwindow::MainView& view, EditorWidgets widgets)
    : m_view(view), m_widgets(widgets) {}

int16_t DocumentEditor::stringCount() const {
    return StringCountOfCode(fm::trackAt(m_view.view().CurrentTrack).StringsCode);
}

// Rows are counted from the first visible bar (the scroll value), each YSpace tall, with strings
// kStringGap apart. With bar 5, scroll 3, YSpace 100 and string 2, the top is kCursorTop + 200 +
// kStringGap.
void DocumentEditor::placeCursorTop() {
    const mainwindow::ViewState& s = v();
    const int16_t row = vb::sub16(s.CurrentBar, vb::checked16(m_view.scrollValue()));
    m_view.setCursorTop(vb::add16(vb::add16(kCursorTop, vb::mul16(row, s.YSpace)),
                                  vb::mul16(vb::sub16(s.CurrentString, 1), kStringGap)));
}

// The upper bound is applied before the lower, so a track whose last index is below 0 still ends
// at bar 0, and the same holds for the strum. The result tells callers whether the bar moved, so
// they know to place the cursor again.
bool DocumentEditor::clampCursor() {
    mainwindow::ViewState& s = v();
    const int16_t last = lastBar(s.CurrentTrack);
    const int16_t before = s.CurrentBar;
    if (s.CurrentBar > last)
        s.CurrentBar = last;
    if (s.CurrentBar < 0)
        s.CurrentBar = 0;
    const int16_t lastC = lastChord(s.CurrentTrack, s.CurrentBar);
    if (s.CurrentStrum > lastC)
        s.CurrentStrum = lastC;
    if (s.CurrentStrum < 0)
        s.CurrentStrum = 0;
    return s.CurrentBar != before;
}

// ---------------------------------------------------------------------------------------------
// Cursor and key dispatch

void DocumentEditor::picDocument_KeyDown(int16_t KeyCode, int16_t Shift) {
    // A key pressed with only Shift held (mask 1) is ignored.
    if (Shift == 1)
        return;
    mainwindow::ViewState& s = v();
    // Order matters here. The pending flags set by the move are acted on only after the edit. The
    // cursor's left edge, string and width are derived only after the redraw, from the bar and
    // strum as they end up.
    vb::guardedSteps({
        [&] { MoveCursorByArrowKey(KeyCode); },
        [&] { EditChordByKey(KeyCode, s.CurrentStrum); },
        [&] {
            if (s.PendingAddBar)
                AddBarToEndOfFile();
        },
        [&] {
            if (s.PendingNextBar)
                GoToNextBar();
        },
        [&] { m_view.RefreshDrawing(); },
        [&] {
            // The left edge is kCursorLeft plus the strum index times this bar's ChordSpacing.
            const Bar& bar = fm::readBar(s.CurrentTrack, s.CurrentBar);
            m_view.setCursorLeft(vb::add16(kCursorLeft, vb::mul16(s.CurrentStrum, bar.ChordSpacing)));
        },
        [&] { UpdateCursorString(); },
        [&] { FormatCursor(); },
        [&] { m_view.SetMusicFormatter(); },
    });
}

// Right at the bar's last chord depends on BarFillState. A state of 1 sets the pending flags that
// picDocument_KeyDown acts on. A state of 0 appends a chord with the current chord's length. A
// state of 2, which that append can cause, takes the step back and warns.
void DocumentEditor::MoveCursorByArrowKey(int16_t KeyCode) {
    mainwindow::ViewState& s = v();
    if (KeyCode == key::Right) {
        if (s.CurrentStrum == lastChord(s.CurrentTrack, s.CurrentBar)) {
            // The fill state is asked afresh after each step: appending a chord can overfill the bar.
            if (fm::BarFillState(s.CurrentTrack, s.CurrentBar) == 1) {
                if (s.CurrentBar == lastBar(s.CurrentTrack))
                    s.PendingAddBar = true;
                s.PendingNextBar = true;
            }
            if (fm::BarFillState(s.CurrentTrack, s.CurrentBar) == 0) {
                fm::ResizeChords(s.CurrentTrack, s.CurrentBar, lastChord(s.CurrentTrack, s.CurrentBar) + 1);
                fm::SetChordLength(s.CurrentTrack, s.CurrentBar, s.CurrentStrum + 1,
                                   fm::readChord(s.CurrentTrack, s.CurrentBar, s.CurrentStrum).Length);
            }
            if (fm::BarFillState(s.CurrentTrack, s.CurrentBar) == 2) {
                // This decrement cancels the increment below, so the cursor stays on the last
                // chord.
                s.CurrentStrum = vb::sub16(s.CurrentStrum, 1);
                platform::MsgBox(kBarExceededText, platform::vbOKOnly | platform::vbCritical,
                                 kBarExceededTitle);
            }
        }
        // When PendingNextBar is set, this step past the last chord is undone by GoToNextBar,
        // which resets CurrentStrum to 0.
        s.CurrentStrum = vb::add16(s.CurrentStrum, 1);
    }
    if (KeyCode == key::Left) {
        if (s.CurrentStrum > 0) {
            s.CurrentStrum = vb::sub16(s.CurrentStrum, 1);
        } else if (s.CurrentBar > 0) {
            // At the top visible row the view scrolls up instead. VScroll1_Change keeps the bar's
            // offset from the scroll value, and that moves CurrentBar back one.
            if (s.CurrentBar == m_view.scrollValue())
                m_view.setScrollValue(m_view.scrollValue() - 1);  // the change handler moves the bar
            else
                s.CurrentBar = vb::sub16(s.CurrentBar, 1);
            s.CurrentStrum = lastChord(s.CurrentTrack, s.CurrentBar);
            placeCursorTop();
        }
    }
    if (KeyCode == key::Up) {
        // Up and Down only move the cursor widget; CurrentString follows from its top in
        // UpdateCursorString later in the same key press.
        if (s.CurrentString != 1)
            m_view.setCursorTop(m_view.cursorTop() - kStringGap);
    }
    if (KeyCode == key::Down) {
        if (s.CurrentString != stringCount())
            m_view.setCursorTop(m_view.cursorTop() + kStringGap);
    }
}

// Advances to chord 0 of the next bar and clears PendingNextBar. When that bar falls one row past
// the visible ones, the view scrolls one row instead.
void DocumentEditor::GoToNextBar() {
    mainwindow::ViewState& s = v();
    s.CurrentBar = vb::add16(s.CurrentBar, 1);
    s.CurrentStrum = 0;
    m_view.setCursorLeft(kCursorLeft);
    s.PendingNextBar = false;
    m_view.RefreshScrollBar();
    vb::guardedSteps({
        [&] {
            const int first = m_view.scrollValue();
            if (s.CurrentBar == first + m_view.VisibleBarRows()) {
                // The change handler moves the bar down again as the view scrolls one row.
                s.CurrentBar = vb::sub16(s.CurrentBar, 1);
                m_view.setScrollValue(first + 1);
            }
        },
        [&] { placeCursorTop(); },
        [&] { UpdateCursorString(); },
    });
}

// Fills bar CurrentBar + 1, the bar after the current one, which is the new last bar because
// PendingAddBar is only set when CurrentBar is the last bar. The new bar takes the current bar's
// meter, and its chord 0 takes the length of the current bar's last chord.
void DocumentEditor::AddBarToEndOfFile() {
    mainwindow::ViewState& s = v();
    int16_t position = lastBar(s.CurrentTrack);
    fm::InsertBar(s.CurrentTrack, position, true);
    s.PendingAddBar = false;
    const Bar& from = fm::readBar(s.CurrentTrack, s.CurrentBar);
    Bar& to = fm::barAt(s.CurrentTrack, s.CurrentBar + 1);
    to.BeatUnit = from.BeatUnit;
    to.Beats = from.Beats;
    const int16_t length =
        fm::readChord(s.CurrentTrack, s.CurrentBar, lastChord(s.CurrentTrack, s.CurrentBar)).Length;
    fm::SetChordLength(s.CurrentTrack, s.CurrentBar + 1, 0, length);
}

// This inverts placeCursorTop: from the top it takes away kCursorTop and the rows above times
// YSpace, divides by 10, rounds and adds 1. A top of kCursorTop + 220 with YSpace 100 and row 2
// leaves 20, which gives 20 / 10 + 1 = string 3.
void DocumentEditor::UpdateCursorString() {
    mainwindow::ViewState& s = v();
    const int16_t fromTop = vb::CInt(static_cast<double>(m_view.cursorTop()) - kCursorTop);
    const int16_t row = vb::sub16(s.CurrentBar, vb::checked16(m_view.scrollValue()));
    const int16_t inRow = vb::sub16(fromTop, vb::mul16(s.YSpace, row));
    s.CurrentString = vb::add16(vb::CInt(inRow / 10.0), 1);
}

// 11 is the width kept for strings outside 1..7; otherwise the width follows the fret text under
// the cursor.
void DocumentEditor::FormatCursor() {
    m_view.setCursorWidth(11);
    const mainwindow::ViewState& s = v();
    if (s.CurrentString < 1 || s.CurrentString > 7)
        return;
    m_view.setCursorWidth(CursorWidthForFret(
        fm::readChord(s.CurrentTrack, s.CurrentBar, s.CurrentStrum).note(s.CurrentString).Fret));
}

// ---------------------------------------------------------------------------------------------
// Edit keys and fret entry

void DocumentEditor::EditChordByKey(int16_t KeyCode, int16_t chord) {
    // edited and previous look the chord up at each use, so each edit reaches the chord as the
    // document holds it at that moment.
    mainwindow::ViewState& s = v();
    const int16_t track = s.CurrentTrack;
    const int16_t bar = s.CurrentBar;
    const int16_t string = s.CurrentString;
    auto edited = [&]() -> Chord& { return fm::chordAt(track, bar, chord); };
    auto previous = [&]() -> Chord& { return fm::chordAt(track, bar, chord - 1); };

    if (KeyCode >= key::Digit0 && KeyCode <= key::Digit9)
        EnterFretDigit(track, bar, chord, string, QString(QChar('0' + (KeyCode - key::Digit0))));
    if (KeyCode == key::X)
        fm::SetNoteFret(track, bar, chord, string, QStringLiteral("X"));
    if (KeyCode == key::H)
        fm::SetNoteTechnique(track, bar, chord, string, QStringLiteral("8"));
    if (KeyCode == key::Delete)
        fm::SetNoteFret(track, bar, chord, string, QString());
    // R copies the previous chord's frets on every string the track has, and its LengthMod; chord
    // 0 has no previous chord and is left unchanged.
    if (KeyCode == key::R && chord >= 1) {
        const int32_t code = fm::trackAt(track).StringsCode;
        for (int k = 1; k <= 7; ++k) {
            // Strings 1 to 4 always; 5 unless four strings, 6 unless four or five, 7 only with seven.
            if ((k == 5 && code == 1) || (k == 6 && (code == 1 || code == 2)) ||
                (k == 7 && (code == 1 || code == 2 || code == 0)))
                continue;
            fm::SetNoteFret(track, bar, chord, k, previous().note(k).Fret);
        }
        edited().LengthMod = previous().LengthMod;
    }
    // Length stays within 0..6: plus stops at 6 and minus at 0.
    if (KeyCode == key::KeypadPlus && edited().Length != 6)
        fm::SetChordLength(track, bar, chord, edited().Length + 1);
    if (KeyCode == key::KeypadMinus && edited().Length != 0)
        fm::SetChordLength(track, bar, chord, edited().Length - 1);
    // Z copies the previous chord's stroke. A sets the opposite of it, swapping 1 and 2, and does
    // nothing for any other value.
    if (KeyCode == key::Z && chord >= 1)
        vb::guarded([&] { edited().Stroke = previous().Stroke; });
    if (KeyCode == key::A && chord >= 1) {
        vb::guarded([&] {
            const int32_t before = previous().Stroke;
            if (before == 1)
                edited().Stroke = 2;
            else if (before == 2)
                edited().Stroke = 1;
        });
    }
    if (KeyCode == key::D)
        edited().LengthMod = 2;
    if (KeyCode == key::M)
        edited().LengthMod = 1;
    if (KeyCode == key::J)
        edited().LengthMod = 0;

    // Only keys that change frets, length or length modifier sound the chord; H, Z, A and other
    // keys do not.
    const bool previews = KeyCode == key::J || KeyCode == key::M || KeyCode == key::D ||
                          KeyCode == key::KeypadPlus || KeyCode == key::KeypadMinus ||
                          (KeyCode >= key::Digit0 && KeyCode <= key::Digit9) || KeyCode == key::X ||
                          KeyCode == key::Delete || KeyCode == key::R;
    if (!previews)
        return;
    // Sounds the edited chord, then arms the timer that stops it.
    PlayStrum(track, bar, chord, -1, 0);
    armPreviewStop(chord);
}

void DocumentEditor::armPreviewStop(int16_t chord) {
    const mainwindow::ViewState& s = v();
    // With no stop timer widget, no stop is armed.
    if (m_widgets.tmrStopSnd)
        playback::ArmPreviewStop(*m_widgets.tmrStopSnd, s.CurrentTrack, s.CurrentBar, chord);
}

// Writes the fret only: the key's chord is sounded once, by EditChordByKey right after. Sounding
// it here as well struck the same notes twice, the first cut a quarter of a millisecond in.
void DocumentEditor::EnterFretDigit(int16_t track, int16_t bar, int16_t chord, int16_t string,
                                    const QString& digit) {
    // A string outside 1..7 starts from an empty fret text.
    const Chord& c = fm::readChord(track, bar, chord);
    const QString old = (string >= 1 && string <= 7) ? c.note(string).Fret.str() : QString();
    fm::SetNoteFret(track, bar, chord, string, NewFretText(old, digit));
}

// ---------------------------------------------------------------------------------------------
// Mouse, context menu and scrolling

void DocumentEditor::picDocument_MouseDown(int16_t Button, int16_t /*Shift*/, float X, float Y) {
    // Maps the click to a bar row, a chord and a string, each clamped. With Y = kCursorTop + 250,
    // YSpace 100 and scroll 4, the row is 2 and the bar is 6.
    mainwindow::ViewState& s = v();
    // Any open context menu closes first, whatever the button.
    HideRightMenu();

    const int16_t yspace = s.YSpace;
    // trunc rounds toward zero, so a click up to one row above the first row still maps to row 0.
    int bar =
        static_cast<int>(std::trunc((static_cast<double>(Y) - kCursorTop) / yspace)) + m_view.scrollValue();
    if (bar > fm::LastBarIndex(s.CurrentTrack))
        bar = fm::LastBarIndex(s.CurrentTrack);
    if (bar >= m_view.scrollValue() + m_view.VisibleBarRows())
        bar = m_view.scrollValue() + m_view.VisibleBarRows() - 1;
    // Applied last, so it wins over both upper bounds.
    if (bar < 0)
        bar = 0;

    const int16_t d = vb::CInt(static_cast<double>(X) - kCursorLeft);
    // The spacing comes from the clicked bar, not from the bar the cursor was on.
    const int16_t spacing = fm::readBar(s.CurrentTrack, bar).ChordSpacing;
    // A bar drawn on a view too narrow for spacing has all its chords in one place: take the first.
    int chord = spacing == 0 ? 0 : vb::CInt(static_cast<double>(d) / spacing);
    if (chord < 0)
        chord = 0;
    if (chord > lastChord(s.CurrentTrack, bar))
        chord = lastChord(s.CurrentTrack, bar);

    // e is the distance below the clicked bar's first string line; dividing by kStringGap and
    // rounding gives the string, counted from 1.
    const int16_t e = vb::CInt(static_cast<double>(Y) -
                               ((bar - m_view.scrollValue()) * yspace + kCursorTop + kLineBelowCursorTop));
    int row = vb::CInt(static_cast<double>(e) / kStringGap) + 1;
    if (row < 1)
        row = 1;
    if (row > stringCount())
        row = stringCount();

    s.CurrentBar = vb::checked16(bar);
    s.CurrentStrum = vb::checked16(chord);
    s.CurrentString = vb::checked16(row);
    placeCursorTop();
    refresh();
    m_view.focusDocument();
    // Button 2 is the right button. The menu opens only after the cursor has moved to the clicked
    // place.
    if (Button == 2)
        ShowRightMenu(X, Y);
}

// Shifts the menu left or up by its own size when it would pass the document's right or bottom
// edge, and writes the shifted coordinates back through X and Y. The shadow sits 2 pixels down and
// right, stacked under the menu.
void DocumentEditor::ShowRightMenu(float& X, float& Y) {
    QWidget* menu = m_widgets.picRightMenu;
    QWidget* shadow = m_widgets.picRightShadow;
    QWidget* doc = m_widgets.picDocument;
    if (!menu || !doc)
        return;
    if (menu->width() + X > doc->width())
        X -= menu->width();
    if (menu->height() + Y > doc->height())
        Y -= menu->height();
    const int x = static_cast<int>(vb::roundHalfEven(X));
    const int y = static_cast<int>(vb::roundHalfEven(Y));
    menu->move(x, y);
    if (shadow)
        shadow->move(x + 2, y + 2);
    menu->setVisible(true);
    if (shadow) {
        shadow->setVisible(true);
        shadow->stackUnder(menu);
    }
}

void DocumentEditor::HideRightMenu() {
    if (m_widgets.picRightMenu)
        m_widgets.picRightMenu->setVisible(false);
    if (m_widgets.picRightShadow)
        m_widgets.picRightShadow->setVisible(false);
}

// While IgnoreScroll is set, a scroll change leaves the cursor and LastScrollValue as they are.
// Otherwise the cursor keeps its row distance from the first visible bar, with the offset taken
// before LastScrollValue is replaced. Scrolling from 3 to 4 with CurrentBar 5 keeps offset 2 and
// moves the bar to 6, which is then clamped to the track and the strum to the bar.
void DocumentEditor::VScroll1_Change() {
    mainwindow::ViewState& s = v();
    if (s.IgnoreScroll)
        return;
    const int16_t offset = vb::sub16(s.CurrentBar, s.LastScrollValue);
    s.LastScrollValue = vb::checked16(m_view.scrollValue());
    vb::guardedSteps({
        [&] { s.CurrentBar = vb::add16(s.LastScrollValue, offset); },
        [&] {
            if (s.CurrentBar > fm::LastBarIndex(s.CurrentTrack))
                s.CurrentBar = lastBar(s.CurrentTrack);
            // A stale LastScrollValue could push the cursor above the first bar.
            if (s.CurrentBar < 0)
                s.CurrentBar = 0;
        },
        [&] {
            if (s.CurrentStrum >= lastChord(s.CurrentTrack, s.CurrentBar))
                s.CurrentStrum = lastChord(s.CurrentTrack, s.CurrentBar);
        },
        [&] { m_view.focusDocument(); },
        [&] { refresh(); },
    });
}

// ---------------------------------------------------------------------------------------------
// Edit menu

void DocumentEditor::mnuEditRemoveEndChord_Click() {
    // The bar loses its last chord only when it has more than one, so at least chord 0 remains;
    // then the strum is pulled back inside.
    mainwindow::ViewState& s = v();
    if (lastChord(s.CurrentTrack, s.CurrentBar) > 0)
        fm::ResizeChords(s.CurrentTrack, s.CurrentBar, lastChord(s.CurrentTrack, s.CurrentBar) - 1);
    if (s.CurrentStrum > lastChord(s.CurrentTrack, s.CurrentBar))
        s.CurrentStrum = lastChord(s.CurrentTrack, s.CurrentBar);
    refresh();
}

void DocumentEditor::mnuEditRemoveChord_Click() {
    mainwindow::ViewState& s = v();
    // Removing the last chord goes through mnuEditRemoveEndChord_Click, which keeps the bar from
    // emptying and refreshes; any other chord goes through RemoveChord.
    if (s.CurrentStrum == lastChord(s.CurrentTrack, s.CurrentBar))
        mnuEditRemoveEndChord_Click();
    else
        fm::RemoveChord(s.CurrentTrack, s.CurrentBar, s.CurrentStrum);
    clampCursor();
    refresh();
    m_view.focusDocument();
}

void DocumentEditor::mnuEditInsertSTrum_Click() {
    mainwindow::ViewState& s = v();
    // Inserts only when BarFillState is 0; any other state shows kChordFullText.
    if (fm::BarFillState(s.CurrentTrack, s.CurrentBar) == 0) {
        fm::InsertChord(s.CurrentTrack, s.CurrentBar, s.CurrentStrum);
        refresh();
        m_view.focusDocument();
    } else {
        platform::MsgBox(kChordFullText, platform::vbOKOnly | platform::vbExclamation, kChordFullTitle);
    }
}

void DocumentEditor::mnuEditClearChord_Click() {
    const mainwindow::ViewState& s = v();
    fm::ClearChord(s.CurrentTrack, s.CurrentBar, s.CurrentStrum);
    refresh();
    m_view.focusDocument();
}

void DocumentEditor::mnuEditRemoveBar_Click() {
    mainwindow::ViewState& s = v();
    // A track keeps at least one bar: with a single bar (last index 0), the user is told so and
    // offered to clear it instead.
    if (fm::LastBarIndex(s.CurrentTrack) > 0) {
        fm::RemoveBar(s.CurrentTrack, s.CurrentBar);
        m_view.RefreshScrollBar();
        // When the bars fit in the visible rows, the cursor first steps off an index that no
        // longer exists and is placed again. clampCursor then settles the rest and places the
        // cursor again only if it moved the bar.
        if (fm::LastBarIndex(s.CurrentTrack) <= m_view.VisibleBarRows()) {
            if (s.CurrentBar > fm::LastBarIndex(s.CurrentTrack))
                s.CurrentBar = vb::sub16(s.CurrentBar, 1);
            if (s.CurrentBar < 0)
                s.CurrentBar = 0;
            placeCursorTop();
        }
        s.CurrentStrum = 0;
        if (clampCursor())
            placeCursorTop();
    } else {
        platform::MsgBox(kBarRemovalText, platform::vbOKOnly | platform::vbExclamation, kBarRemovalTitle);
        if (platform::MsgBox(kClearInsteadText, platform::vbYesNo | platform::vbQuestion, kBarRemovalTitle) ==
            platform::vbYes)
            mnuEditClearBar_Click();
    }
    refresh();
    m_view.focusDocument();
    m_view.RefreshScrollBar();
}

void DocumentEditor::mnuEditInsertBar_Click() {
    mainwindow::ViewState& s = v();
    int16_t position = s.CurrentBar;
    // mnuEditPasteB4_Click writes the pasted bar at CurrentBar right after this call.
    fm::InsertBar(s.CurrentTrack, position, false);
    s.CurrentStrum = 0;
    refresh();
    m_view.focusDocument();
    m_view.RefreshScrollBar();
}

void DocumentEditor::mnuEditClearBar_Click() {
    mainwindow::ViewState& s = v();
    fm::ClearBar(s.CurrentTrack, s.CurrentBar);
    s.CurrentStrum = 0;
    // Last index 0 leaves the cleared bar with a single chord.
    fm::ResizeChords(s.CurrentTrack, s.CurrentBar, 0);
    refresh();
    m_view.focusDocument();
}

void DocumentEditor::mnuEditCutBar_Click() {
    const mainwindow::ViewState& s = v();
    // The bar is copied before removal, so the copy stays even when removal is refused for a track
    // with a single bar.
    ClipboardBar = fm::readBar(s.CurrentTrack, s.CurrentBar);
    mnuEditRemoveBar_Click();
}

void DocumentEditor::mnuEditCopy_Click() {
    const mainwindow::ViewState& s = v();
    ClipboardBar = fm::readBar(s.CurrentTrack, s.CurrentBar);
}

void DocumentEditor::mnuEditPasteB4_Click() {
    // Nothing copied yet (or a bar that breaks the document's rules): pasting would leave a bar
    // without chords or time signature, so there is nothing to paste.
    if (ClipboardBar.Chords.empty() || ClipboardBar.BeatUnit == 0)
        return;
    mnuEditInsertBar_Click();
    const mainwindow::ViewState& s = v();
    // Overwrites the newly inserted bar whole, meter and chords included, with the copied one.
    fm::barAt(s.CurrentTrack, s.CurrentBar) = ClipboardBar;
    // Notes of strings this track lacks could not be seen or edited, yet would sound and be saved.
    for (int string = 1; string <= 7; ++string)
        if (!fm::TrackHasString(s.CurrentTrack, string))
            for (int32_t c = 0; c <= fm::LastChordIndex(s.CurrentTrack, s.CurrentBar).value_or(0); ++c)
                fm::ClearNote(s.CurrentTrack, s.CurrentBar, c, string);
    refresh();
    m_view.focusDocument();
}

}  // namespace editor
