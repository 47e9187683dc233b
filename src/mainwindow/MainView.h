#pragma once
// What code outside the window (editor, formatter, playback, imports) needs of the main view.
// frmMain implements it; tests can implement it without a window.

#include <cstdint>
#include <functional>

class frmMisc;
class frmFileProperties;
class QDialog;
class QWidget;

namespace platform {
class CommonDialog;
}

namespace mainwindow {

// Cursor and view state of the document view. All 16-bit as the rest of the program.
struct ViewState {
    int16_t CurrentTrack = 0;
    int16_t CurrentBar = 0;
    int16_t CurrentStrum = 0;
    int16_t CurrentString = 1;
    int16_t YSpace = 230;
    bool PendingAddBar = false;
    bool PendingNextBar = false;
    bool IgnoreScroll = false;
    int16_t LastScrollValue = 0;
    bool PlayChordsRealTime = false;
};

class MainView {
public:
    virtual ~MainView() = default;

    virtual ViewState& view() = 0;

    // Redraws the rows shown of the current track.
    virtual void RefreshDrawing() = 0;
    virtual void RefreshScrollBar() = 0;
    virtual int16_t VisibleBarRows() const = 0;
    virtual void PlaceCursorAtChord() = 0;
    // The shared refresh: call with 84 and 0 after changing the document.
    virtual void picDocument_KeyDown(int16_t KeyCode, int16_t Shift) = 0;
    // The track list, and the Track Properties panel from the current track with it.
    virtual void RefreshTrackList() = 0;
    virtual void ShowTrackProperties() = 0;
    virtual void SetMusicFormatter() = 0;

    // The scroll bar VScroll1.
    virtual int scrollValue() const = 0;
    virtual void setScrollValue(int value) = 0;
    virtual int scrollMax() const = 0;
    virtual void setScrollMax(int value) = 0;

    // The cursor box Shape1, in pixels of picDocument.
    virtual int cursorLeft() const = 0;
    virtual int cursorTop() const = 0;
    virtual void setCursorLeft(int x) = 0;
    virtual void setCursorTop(int y) = 0;
    virtual void setCursorWidth(int w) = 0;
    virtual void focusDocument() = 0;

    // The shared status window, created on first use; unload with frmMisc::Unload().
    virtual frmMisc& statusWindow() = 0;

    // The common dialog for native music files; its FileName is the current file name.
    virtual platform::CommonDialog& fileDialog() = 0;
    // View, Refresh and File, Properties.
    virtual void mnuViewRefresh_Click() = 0;
    virtual void mnuFileProperties_Click() = 0;
    // Starts a new document; with DoProps the stored defaults and the properties dialog.
    virtual void NewTab(bool DoProps) = 0;
    // Loads the properties dialog (if not loaded) without showing it.
    virtual frmFileProperties& loadFileProperties() = 0;
    // The window that owns dialogs.
    virtual QWidget* ownerWindow() = 0;
    // Shows the dialog modally and returns when it has closed.
    virtual int showModal(QDialog& dialog) = 0;
};

// Slots the subsystems built on the window (formatter, panels) fill; an empty slot does nothing.
struct MainViewHooks {
    std::function<void(MainView&)> setMusicFormatter;
    std::function<void(MainView&)> showTrackProperties;
    std::function<void(MainView&)> refreshTrackList;
    // Chords Manager's selection handler, run once at start-up.
    std::function<void(MainView&)> lstTypeClick;
    // Toolbar buttons 8..14: select entry n of the Music Formatter's length list.
    std::function<void(MainView&, int entry)> selectChordLength;
    // Sidebar panel choice (0..6).
    std::function<void(MainView&, int panel)> showSidebarPanel;
};

} // namespace mainwindow
