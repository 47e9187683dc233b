#pragma once
// File, Import, MIDI File: the wizard and what it needs of the main window.

#include <functional>

class QWidget;

namespace midiimport {

// What the main window lends the wizard. Every member may be empty.
struct ImportHost {
    // The main window's CurrentTrack.
    std::function<int()> currentTrack;
    // The save prompt before the chord import replaces the song; false when cancelled.
    std::function<bool()> offerToSave;
    // NewTab(False): forget the file name, ResetDocument, cursor on track 0, bar 0, chord 0, redraw.
    std::function<void()> NewTab;
    // CurrentBar and CurrentStrum 0, VScroll1 value and maximum 0, Shape1 at left 97, top 165.
    std::function<void()> resetCursor;
    // frmMain.picDocument_KeyDown(84, 0): redraw, re-place the cursor, refill the Music Formatter.
    std::function<void()> refreshKey;
    std::function<void()> RefreshDrawing;
    std::function<void()> RefreshTrackList;
    std::function<void()> RefreshScrollBar;
};

// Shows the wizard modally over owner; the open dialog comes first. Never throws.
void mnuFileImportMIDI_Click(QWidget* owner, const ImportHost& host);

}  // namespace midiimport
