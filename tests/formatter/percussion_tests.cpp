/*
 * A fixture builds a one-track song and a PercussionAssistant over a ChoiceList, plus a
 * MusicFormatter, both working through a FakeView, with MIDI output going to a recorder. Each test
 * picks percussion entries and checks the fret written to string 3, the MIDI messages sent, the
 * stop timer's interval, and the focus and key calls made on the view.
 */
#include "RecordingDevice.h"
#include "FakeView.h"
#include "UserPick.h"

#include "document/FileManipulation.h"
#include "formatter/MusicFormatter.h"
#include "formatter/PercussionAssistant.h"
#include "platform/controls/ChoiceList.h"
#include "platform/midi/MidiOut.h"
#include "platform/midi/recording/RecordingMidi.h"
#include "playback/MIDI_CMD.h"
#include "playback/MIDI_OUT.h"

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QTimer>
#include <QWidget>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class Percussion : public ::testing::Test {
protected:
    // The recording MIDI output is opened first, and a zero handle stops the setup. String 3
    // starts with fret "5", volume 2 and effect "l", so a pick can be seen replacing only the
    // fret.
    void SetUp() override {
        openRecordingMidi(rec);
        ASSERT_NE(MIDIOutHandle, 0);

        FileManipulation::ResetDocument();
        Document.Speed = 10;
        Track& t = Document.Tracks[0];
        t.Tuning = {35, 40, 45, 50, 55, 59, 64};
        t.Instrument = 24;
        Chord& c = t.Bars[0].Chords[0];
        c.Length = 4;
        c.note(3) = Note{"5", 2, "l"};
        c.note(1) = Note{"0", 0, ""};

        list = std::make_unique<controls::ChoiceList>();
        formatterPanel = std::make_unique<QWidget>();
        timer = std::make_unique<QTimer>();
        pa = std::make_unique<formatter::PercussionAssistant>(list.get(), view, timer.get());
        fm = std::make_unique<formatter::MusicFormatter>(formatterPanel.get(), view);
        // A refill on the view rebuilds the formatter panel, so key calls on the view update the
        // drop-downs.
        view.refill = [this] { fm->SetMusicFormatter(); };
        view.state.CurrentString = 3;
    }
    // The panel and the assistant are destroyed while MIDI is still open, before it is closed.
    void TearDown() override {
        fm.reset();
        pa.reset();
        closeRecordingMidi();
    }
    Chord& chord() { return Document.Tracks[0].Bars[0].Chords[0]; }
    // The entry is a row of lstPercussion. Row n writes "D" followed by n+1; for example, row 3
    // writes "D4".
    void choose(int entry) { pickRow(pa->lstPercussion, entry); }

    platform::midi::RecordingMidi& rec = platform::midi::RecordingMidi::instance();
    FakeView view;
    std::unique_ptr<QListWidget> list;
    std::unique_ptr<QWidget> formatterPanel;
    std::unique_ptr<QTimer> timer;
    std::unique_ptr<formatter::PercussionAssistant> pa;
    std::unique_ptr<formatter::MusicFormatter> fm;
};

// Picking row 3 writes "D4" but keeps volume 2 and effect "l". With Length 4 at speed 10, the stop
// timer is armed at 1600.
TEST_F(Percussion, SnareOnStringThreeStoresSoundsAndArmsTheStop) {
    ASSERT_EQ(pa->lstPercussion->count(), 46);
    choose(3);
    EXPECT_EQ(chord().note(3), (Note{"D4", 2, "l"}));
    const QStringList sent = rec.messageTexts();
    // Silence first, then the program and the chord in string order; the hit on channel 9 at
    // the note's own volume.
    ASSERT_GE(sent.size(), 18 + 4);
    EXPECT_EQ(sent[0], "B0 78 00");
    EXPECT_EQ(sent.mid(18), (QStringList{"B0 00 80", "C0 18", "90 40 46", "99 26 32"}));
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 1600);
    EXPECT_GE(view.focusCalls, 1);
    EXPECT_TRUE(view.keys.endsWith("84/0"));
    // After the refill, the note value box shows "(none)" for the percussion fret.
    EXPECT_EQ(fm->lstNoteValue->currentText(), "(none)");
}

TEST_F(Percussion, PreviewLengthsAndSpeedsBelowOne) {
    struct Row {
        int16_t speed, length, mod;
        int entry;
        bool armed;
        int interval;
        const char* code;
    };
    int choices = 0;
    // Take 1600 for Length 4 at speed 10. Each length step up doubles it (6 gives 6400) and each
    // step down halves it (3 gives 800). LengthMod 2 adds half (2400), and speed 0 counts as 1,
    // giving ten times as much (16000).
    for (Row r : {Row{10, 6, 0, 45, true, 6400, "D46"}, Row{10, 4, 2, 0, true, 2400, "D1"},
                  Row{10, 3, 0, 14, true, 800, "D15"}, Row{0, 4, 0, 1, true, 16000, "D2"} /* as speed 1 */,
                  Row{10, 4, 0, 1, true, 1600, "D2"}}) {
        Document.Speed = r.speed;
        chord().Length = r.length;
        chord().LengthMod = r.mod;
        // The timer is stopped first, so isActive shows that this pick armed it.
        timer->stop();
        choose(r.entry);
        EXPECT_EQ(chord().note(3).Fret, QString(r.code));
        // Each pick adds exactly one key call on the view.
        EXPECT_EQ(view.keys.size(), ++choices);
        EXPECT_EQ(timer->isActive(), r.armed) << r.code;
        if (r.armed)
            EXPECT_EQ(timer->interval(), r.interval) << r.code;
    }
    EXPECT_TRUE(rec.messageTexts().contains("99 50 32"));  // D46 sounds key 80
}

}  // namespace

namespace {

// By keys alone: the arrows and a typed "d4" only move through the list, the tab keeps its note
// and nothing sounds; Return writes the entry shown, Escape puts back the one there was.
TEST_F(Percussion, KeysMoveThroughTheListAndReturnWrites) {
    // A day-long input interval makes "d" and "4" one keyboard search, "d4", instead of two
    // separate searches. The old value is restored at the end.
    const int interval = QApplication::keyboardInputInterval();
    QApplication::setKeyboardInputInterval(24 * 3600 * 1000);
    QWidget window;
    // The list needs a shown, active window to receive keys. It is detached before the window is
    // destroyed, because the window would otherwise delete a child that the fixture also owns.
    list->setParent(&window);
    window.show();
    QApplication::setActiveWindow(&window);
    list->setFocus(Qt::TabFocusReason);
    struct Row {
        const char* keys;
        std::vector<Qt::Key> press;
        const char* fret;
        int row;
    };
    // The rows run in order on one list. A typed search or the arrows only move the row, Escape
    // clears it to -1, and Return or Space writes the row shown.
    const Row rows[] = {
        {"Down Down", {Qt::Key_Down, Qt::Key_Down}, "5", 1},
        {"Escape", {Qt::Key_Escape}, "5", -1},
        {"d4", {Qt::Key_D, Qt::Key_4}, "5", 3},
        {"Return", {Qt::Key_Return}, "D4", 3},
        {"Down Space", {Qt::Key_Down, Qt::Key_Space}, "D5", 4},
    };
    for (const Row& r : rows) {
        rec.reset();
        for (Qt::Key k : r.press)
            QTest::keyClick(list.get(), k);
        EXPECT_EQ(chord().note(3).Fret, r.fret) << r.keys;
        EXPECT_EQ(list->currentRow(), r.row) << r.keys;
        // Nothing is sent to MIDI exactly when the fret stayed "5".
        EXPECT_EQ(rec.messageTexts().isEmpty(), QString(r.fret) == "5") << r.keys;
        list->setFocus(Qt::TabFocusReason);
    }
    list->setParent(nullptr);
    QApplication::setKeyboardInputInterval(interval);
}

}  // namespace
