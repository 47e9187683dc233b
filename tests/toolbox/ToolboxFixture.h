#pragma once
// A loaded toolbox with the recording MIDI device, scripted boxes, a fresh document and a main view
// without a window. Modal windows are shown without their own loop.

#include "RecordingDevice.h"
#include "../formatter/FakeView.h"
#include "document/FileManipulation.h"
#include "mainwindow/frmMisc.h"
#include "mainwindow/options/Options.h"
#include "platform/dialogs/RecordingDialogs.h"
#include "platform/midi/MidiOut.h"
#include "platform/midi/recording/RecordingMidi.h"
#include "platform/timer/ManualTimerService.h"
#include "platform/userdata/UserData.h"
#include "playback/MIDI_OUT.h"
#include "toolbox/shell/frmToolbox.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class ToolboxFixture : public ::testing::Test {
protected:
    // The loops' timers tick only when a test says so.
    platform::timer::ManualTimerService timers;

    // Installs the pages under test before the window loads.
    virtual void installPages() = 0;

    void SetUp() override {
        // Each case starts from empty user-data folders: what one case saved is no other case's list.
        ASSERT_TRUE(userData.isValid());
        platform::setUserDataRoot(userData.path());
        CheckToolInitErrors = true;
        openRecordingMidi(rec);
        ASSERT_NE(MIDIOutHandle, 0);
        FileManipulation::ResetDocument();
        view.state = {};
        toolbox::host() = {};
        toolbox::host().mainView = &view;
        toolbox::host().showMainWindow = [this] { calls << "main shown"; };
        toolbox::host().hideMainWindow = [this] { calls << "main hidden"; };
        toolbox::host().setTuningLabel = [this] { calls << "tuning label"; };
        toolbox::host().showHelp = [this](int16_t topic, QWidget*) {
            calls << QString("help %1").arg(topic);
        };
        toolbox::host().showModal = [this](QDialog& d) {
            calls << "modal " + d.windowTitle();
            d.show();
        };
        frmToolbox::clearToolPages();
        installPages();
        window = frmToolbox::Load();
        ASSERT_NE(window, nullptr);
        rec.clearRecord();
        calls.clear();
    }
    void TearDown() override {
        frmMisc::Unload();
        frmToolbox::Unload();
        frmToolbox::clearToolPages();
        toolbox::host() = {};
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        closeRecordingMidi();
        platform::setUserDataRoot(QString());
    }
    QStringList sent() const { return rec.messageTexts(); }
    static QByteArray readFile(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    static void writeFile(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    platform::midi::RecordingMidi& rec = platform::midi::RecordingMidi::instance();
    QTemporaryDir userData;
    platform::RecordingDialogs boxes;
    FakeView view;
    frmToolbox* window = nullptr;
    QStringList calls;
};

// Readable failures for lists of texts.
inline void PrintTo(const QStringList& list, std::ostream* os) { *os << list.join(" | ").toStdString(); }
inline void PrintTo(const QString& s, std::ostream* os) { *os << s.toStdString(); }
