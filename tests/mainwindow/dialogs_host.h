#pragma once
// A main window stand-in for the dialogs: loadMIDI as the main window runs it, every other call
// recorded, and modal showings handed to the test.

#include "mainwindow/dialogs/DialogHost.h"
#include "mainwindow/dialogs/frmOptions.h"
#include "platform/midi/MidiOut.h"
#include "platform/midi/recording/RecordingMidi.h"
#include "playback/MIDI_CMD.h"
#include "playback/MIDI_OUT.h"

#include <QDialog>
#include <QStringList>
#include <QWidget>

#include <functional>

struct TestHost : dialogs::DialogHost {
    QWidget owner;
    QStringList calls;
    bool playChordsRealTime = false;
    // Runs while a dialog is "shown"; the default closes it at once.
    std::function<void(QDialog&)> whileShown = [](QDialog& d) { d.close(); };

    QWidget* ownerWindow() override { return &owner; }
    int showModal(QDialog& dialog) override {
        calls << "show " + dialog.objectName();
        whileShown(dialog);
        return 0;
    }
    void loadMIDI() override {
        CloseMIDIOut();
        MIDIDeviceList& list = frmOptions::instance(*this).deviceList();
        FillMIDIDeviceList(list);
        dialogs::OpenChosenMIDIDevice(list);
        ProgramChange(0, BankSelectValue, 24);
    }
    void FormatDisplay(uint32_t back, uint32_t colour, int16_t shape) override {
        calls << QString("FormatDisplay %1 %2 %3")
                     .arg(back, 6, 16, QChar('0'))
                     .arg(colour, 6, 16, QChar('0'))
                     .arg(shape);
    }
    void RefreshDrawing() override { calls << "RefreshDrawing"; }
    bool& PlayChordsRealTime() override { return playChordsRealTime; }
    void mnuHelpContactTechSupport_Click() override { calls << "ContactTechSupport"; }
};
