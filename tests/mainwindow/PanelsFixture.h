/*
 * Stands in for the main window in panel tests. PanelsView implements MainView with plain fields
 * and counters, so a test can read how often the view was redrawn, scrolled or focused and which
 * keys reached the editor. PanelsFixture points user data at a temporary folder, opens the
 * recording MIDI device and resets the document before each test. It wires every PanelHost
 * callback to append a line to `calls`. A test drives a panel and then checks `calls`, `sent()`
 * and the view's fields.
 */
#pragma once
// A main view without a window for the panels, the recording MIDI device, scripted dialogs and
// shell, and a user-data folder of the test's own.

#include "RecordingDevice.h"
#include "document/FileManipulation.h"
#include "mainwindow/MainView.h"
#include "mainwindow/panels/PanelHost.h"
#include "platform/dialogs/CommonDialog.h"
#include "platform/dialogs/RecordingDialogs.h"
#include "platform/midi/MidiOut.h"
#include "platform/midi/recording/RecordingMidi.h"
#include "platform/shell/RecordingShell.h"
#include "platform/userdata/UserData.h"
#include "playback/MIDI_CMD.h"
#include "playback/MIDI_OUT.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

// Each MainView hook either counts its calls, stores its value in a field a test can set or read,
// or does nothing.
class PanelsView : public mainwindow::MainView {
public:
    mainwindow::ViewState state;
    int redraws = 0;
    int focusCalls = 0;
    int scrollRefreshes = 0;
    QStringList keys;
    int scroll = 0;
    int scrollMaximum = 0;
    int left = 97;
    int top = 165;
    platform::CommonDialog dialog;

    mainwindow::ViewState& view() override { return state; }
    void RefreshDrawing() override { ++redraws; }
    void RefreshScrollBar() override {
        ++scrollRefreshes;
        // The scroll range follows the current track's last bar index, and the position is pulled
        // back into range when bars are removed, so `scroll` never exceeds `scrollMaximum` after a
        // refresh.
        scrollMaximum = FileManipulation::LastBarIndex(state.CurrentTrack);
        if (scroll > scrollMaximum)
            scroll = scrollMaximum;
    }
    int16_t VisibleBarRows() const override { return 3; }
    void PlaceCursorAtChord() override {}
    void picDocument_KeyDown(int16_t KeyCode, int16_t Shift) override {
        // Keys are logged as "code/shift": KeyCode 37 with Shift 1 is stored as "37/1".
        keys << QString("%1/%2").arg(KeyCode).arg(Shift);
        // The editor's refresh indexes the cursor's chord: a cursor off the track fails here.
        (void)FileManipulation::chordAt(state.CurrentTrack, state.CurrentBar, state.CurrentStrum);
        // A cursor string below 1 or above the current track's string count throws logic_error,
        // failing the test at the key press that caused it.
        if (state.CurrentString < 1 ||
            state.CurrentString > *FileManipulation::StringCountOfTrack(state.CurrentTrack))
            throw std::logic_error("cursor string outside the track");
    }
    void RefreshTrackList() override {}
    void ShowTrackProperties() override {}
    void SetMusicFormatter() override {}
    int scrollValue() const override { return scroll; }
    void setScrollValue(int value) override { scroll = value; }
    int scrollMax() const override { return scrollMaximum; }
    void setScrollMax(int value) override { scrollMaximum = value; }
    int cursorLeft() const override { return left; }
    int cursorTop() const override { return top; }
    void setCursorLeft(int x) override { left = x; }
    void setCursorTop(int y) override { top = y; }
    void setCursorWidth(int) override {}
    void focusDocument() override { ++focusCalls; }
    frmMisc& statusWindow() override { throw std::logic_error("not in these tests"); }
    platform::CommonDialog& fileDialog() override { return dialog; }
    void mnuViewRefresh_Click() override {}
    void mnuFileProperties_Click() override {}
    void NewTab(bool) override {}
    frmFileProperties& loadFileProperties() override { throw std::logic_error("not in these tests"); }
    QWidget* ownerWindow() override { return nullptr; }
    int showModal(QDialog&) override { throw std::logic_error("not in these tests"); }
};

class PanelsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setUserDataRoot(dataRoot.path());
        // SetUp sets this global to false, so every test starts from the same value.
        PlayChordsFromSidebar = false;
        openRecordingMidi(midi);
        FileManipulation::ResetDocument();
        // Each host hook appends a fixed text to `calls`, with its argument where it takes one:
        // showToolboxPage(2) adds "toolbox 2". A test can then compare the whole list to check
        // both which actions ran and their order.
        host.showSidebarOption = [this](int i) { calls << QString("panel %1").arg(i); };
        host.showToolboxPage = [this](int p) { calls << QString("toolbox %1").arg(p); };
        host.armStopTimer = [this](int ms) { calls << QString("stop timer %1").arg(ms); };
        host.fileNew = [this] { calls << "new"; };
        host.fileOpen = [this] { calls << "open"; };
        host.fileSave = [this] { calls << "save"; };
        host.printTab = [this] { calls << "print"; };
        host.playTab = [this] { calls << "play"; };
        host.toolsOptions = [this] { calls << "options"; };
        host.fileProperties = [this] { calls << "file properties"; };
        host.contactTechSupport = [this] { calls << "tech support"; };
        host.focusChordText = [this] { calls << "Text2 focus"; };
        host.showTempoPrompt = [this] { calls << "tempo prompt"; };
    }
    void TearDown() override {
        // Undoes SetUp: it closes the recording device and clears the user-data root, so later
        // tests do not write into this fixture's temporary folder.
        closeRecordingMidi();
        platform::setUserDataRoot({});
    }
    QStringList sent() const { return midi.messageTexts(); }

    QTemporaryDir dataRoot;
    // A reference to one shared recording instance. SetUp opens it and TearDown closes it, so a
    // test sees only the messages sent during that test.
    platform::midi::RecordingMidi& midi = platform::midi::RecordingMidi::instance();
    platform::RecordingDialogs dialogs;
    platform::RecordingShell shell;
    PanelsView view;
    panels::PanelHost host;
    QStringList calls;
    QWidget window;
};
