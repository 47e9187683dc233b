/*
 * Builds a real frmMain on a fresh document for each test, with settings kept in a temporary
 * folder, the recording MIDI device open and message boxes answered from a script. Tests drive the
 * window only through key(), trigger() and placeCursor(). They read the results from the global
 * Document through bar(), chord() and fret(), and the cursor through view() and the Shape1
 * geometry. TearDown undoes SetUp in reverse: it closes the window before the MIDI device and
 * resets the settings folder last.
 */
#pragma once
// The real main window on a new document, driven with key and mouse events, with the recording
// MIDI device and scripted message boxes.

#include "RecordingDevice.h"
#include "document/FileManipulation.h"
#include "editor/DocumentEditor.h"
#include "mainwindow/PictureBox.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/frmMisc.h"
#include "mainwindow/options/Options.h"
#include "platform/dialogs/RecordingDialogs.h"
#include "platform/midi/MidiOut.h"
#include "platform/midi/recording/RecordingMidi.h"
#include "platform/settings/Settings.h"
#include "playback/MIDI_CMD.h"
#include "playback/MIDI_OUT.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QMenu>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        platform::setSettingsFolder(dir.filePath("config"));
        options::ClearOptions();
        openRecordingMidi(rec);
        ASSERT_NE(MIDIOutHandle, 0);

        // The callback answers any QDialog the window hands it with 1, the value of
        // QDialog::Accepted, so no dialog waits for input.
        win = std::make_unique<frmMain>([](QDialog&) { return 1; });
        win->resize(1000, 800);
        win->show();
        QApplication::setActiveWindow(win.get());
        QCoreApplication::processEvents();
        win->NewTab(false);
        win->picDocument->setFocus();
        // Clearing after the tab is open leaves the record holding only what a test's own actions
        // send.
        rec.clearRecord();
    }
    void TearDown() override {
        win.reset();
        frmMisc::Unload();
        QCoreApplication::processEvents();
        closeRecordingMidi();
        platform::setSettingsFolder({});
    }

    mainwindow::ViewState& view() { return win->view(); }
    QRect cursor() const { return win->Shape1->geometry(); }
    // .at() makes a wrong bar or track index throw instead of reading past the vectors.
    Bar& bar(int b, int track = 0) { return Document.Tracks.at(size_t(track)).Bars.at(size_t(b)); }
    Chord& chord(int b, int c, int track = 0) { return bar(b, track).Chords.at(size_t(c)); }
    QString fret(int string) {
        return chord(view().CurrentBar, view().CurrentStrum).Notes.at(size_t(string - 1)).Fret;
    }

    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(win->picDocument, k, m); }
    void keys(std::initializer_list<Qt::Key> ks) {
        for (Qt::Key k : ks)
            key(k);
    }
    // An ASSERT here returns only from this helper, so the calling test goes on after a missing
    // action name.
    void trigger(const char* action) {
        QAction* a = win->action(action);
        ASSERT_NE(a, nullptr) << action;
        a->trigger();
    }

    // Bar b of track 0 gets chords of these length codes (and modifiers), in 4/4 unless told.
    void setBar(int b, std::initializer_list<std::pair<int, int>> lengths, int beats = 4, int unit = 4) {
        Bar& x = bar(b);
        x.Chords.assign(lengths.size(), Chord{});
        size_t i = 0;
        for (auto [len, mod] : lengths) {
            x.Chords[i].Length = int16_t(len);
            x.Chords[i].LengthMod = int16_t(mod);
            ++i;
        }
        x.Beats = int16_t(beats);
        x.BeatUnit = int16_t(unit);
    }
    void setBarCount(int n) {
        // The copy is taken first because assign replaces the vector that bar(0) refers to;
        // RefreshScrollBar then fits the scroll range to n bars.
        const Bar first = bar(0);
        Document.Tracks[0].Bars.assign(size_t(n), first);
        win->RefreshScrollBar();
    }
    // Moves the cursor onto (bar, chord, string) as a mouse-free caller would, and refreshes.
    void placeCursor(int b, int c, int string = 1) {
        view().CurrentBar = int16_t(b);
        view().CurrentStrum = int16_t(c);
        view().CurrentString = int16_t(string);
        // The row top is 165, plus 230 per row below the first visible bar, plus 10 per string:
        // bar 3, string 2 at scroll 1 gives 165 + 460 + 10 = 635.
        win->setCursorTop(165 + (b - win->scrollValue()) * 230 + (string - 1) * 10);
        win->picDocument_KeyDown(84, 0);
    }

    QTemporaryDir dir;
    platform::RecordingDialogs dialogs;
    platform::midi::RecordingMidi& rec = platform::midi::RecordingMidi::instance();
    std::unique_ptr<frmMain> win;
};
