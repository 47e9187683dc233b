#include "mainwindow/options/Options.h"
#include "platform/midi/MidiOut.h"
#include "platform/midi/recording/RecordingMidi.h"
#include "playback/MIDI_CMD.h"
#include "playback/MIDI_OUT.h"
#include "toolbox/keyboard/KeyboardInstruments.h"
#include "toolbox/shell/ToolLabel.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::midi::setProvider(&rec);
        rec.reset();
        MIDIDeviceCheck = false;
        OpenMIDIOut(-1);
        rec.clearRecord();
    }
    void TearDown() override {
        CloseMIDIOut();
        platform::midi::setProvider(nullptr);
    }
    QString sent() const { return rec.messageTexts().join(" | "); }
    platform::midi::RecordingMidi& rec = platform::midi::RecordingMidi::instance();
};

// A script of key events: "d65" down A, "u49" up 1.
void play(frmsecPiano& p, const QStringList& keys) {
    for (const QString& k : keys) {
        const int16_t code = static_cast<int16_t>(k.mid(1).toInt());
        if (k[0] == 'd')
            p.Form_KeyDown(code, 0);
        else
            p.Form_KeyUp(code, 0);
    }
}

TEST_F(KeyboardTest, PianoPlaysInTheChosenOctaveAndOutlinesDrawnKeysOnly) {
    struct Row {
        QStringList keys;
        QString midi;
        std::vector<int> red;  // outlined keys afterwards
    };
    const Row rows[] = {
        {{"d65"}, "90 24 7F", {0}},
        {{"d52", "d79"}, "90 59 7F", {53}},
        {{"d53", "d82", "d79"}, "90 60 7F | 90 65 7F", {}},
        {{"d54", "d65", "d79"}, "90 60 7F | 90 71 7F", {}},
        {{"d65", "d83", "d50", "u50"}, "90 24 7F | 90 25 7F", {}},
        {{"d65", "d51", "u65"}, "90 24 7F | 90 3C 00", {0}},
        {{"d65", "d55", "u55", "d90"}, "90 24 7F", {}},
        {{"d48", "d57", "d65"}, "90 24 7F", {0}},
    };
    for (const Row& r : rows) {
        frmsecPiano p;
        EXPECT_EQ(sent(), "B0 00 80 | C0 00") << "bank 128, program 0, at every load";
        rec.clearRecord();
        play(p, r.keys);
        EXPECT_EQ(sent(), r.midi) << r.keys.join(",").toStdString();
        for (int i = 0; i < frmsecPiano::kKeys; ++i) {
            const bool red = std::find(r.red.begin(), r.red.end(), i) != r.red.end();
            EXPECT_EQ(p.keyOutline(i), red ? 0x0000FFu : 0xC0C0C0u)
                << r.keys.join(",").toStdString() << " key " << i;
        }
        rec.clearRecord();
    }
}

// With no song playing the key-up ends its key whoever struck it before the piano: a note a tool
// left ringing there (the splash's arpeggio) is the piano's once the piano strikes it.
TEST_F(KeyboardTest, PianoKeyUpEndsItsKeyWhenNoSongPlays) {
    frmsecPiano p;
    NoteOn(0, 36, 127);
    rec.clearRecord();
    play(p, {"d65", "u65"});
    EXPECT_EQ(sent(), "90 24 7F | 90 24 00");
}

// Right to left along a white-key row below the black keys: the window's own background, then
// the last white key's grey outline, then its white face.
TEST_F(KeyboardTest, PianoShowsItsLastWhiteKeyWhole) {
    frmsecPiano p;
    const QImage img = p.grab().toImage();
    const int y = 80;
    const QRgb grey = qRgb(0xC0, 0xC0, 0xC0);
    int x = img.width() - 1;
    while (x > 0 && img.pixel(x, y) != grey)
        --x;
    EXPECT_LT(x, img.width() - 1) << "the outline touches the window's edge";
    EXPECT_GE(x, 544 + 17 - 2) << "the rightmost outline is not the last key's";
    EXPECT_EQ(img.pixel(x - 4, y), qRgb(0xFF, 0xFF, 0xFF));
}

TEST_F(KeyboardTest, DrumKitHitsPercussionKeysAndLightsTheirLetters) {
    struct Row {
        int code;
        int label;  // -1: not a drum key
        const char* midi;
    };
    const Row rows[] = {{88, 0, "99 2A 7F"}, {90, 1, "99 23 7F"}, {67, 2, "99 26 7F"}, {86, 3, "99 29 7F"},
                        {66, 4, "99 33 7F"}, {83, 5, "99 39 7F"}, {65, 6, "99 37 7F"}, {78, 7, "99 30 7F"},
                        {77, 8, "99 2F 7F"}, {81, -1, ""},        {49, -1, ""}};
    frmSecDrum d;
    EXPECT_EQ(d.windowTitle(), " ");
    for (const Row& r : rows) {
        rec.clearRecord();
        d.Form_KeyDown(static_cast<int16_t>(r.code), 0);
        EXPECT_EQ(sent(), r.midi) << r.code;
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(d.Label1(i)->ForeColor(), i == r.label ? 0x00FFFFu : 0x0000FFu) << r.code;
        rec.clearRecord();
        d.Form_KeyUp(static_cast<int16_t>(r.code), 0);
        EXPECT_EQ(sent(), "");
        EXPECT_EQ(d.Label1(std::max(r.label, 0))->ForeColor(), 0x0000FFu);
    }
    // A lower-case letter from the keyboard is the same key; keypad digits are not the octave keys.
    rec.clearRecord();
    QTest::keyClick(&d, Qt::Key_Z);
    EXPECT_EQ(sent(), "99 23 7F");
    frmsecPiano p;
    QTest::keyClick(&p, Qt::Key_3, Qt::KeypadModifier);
    EXPECT_EQ(p.Octave, 1);
    QTest::keyClick(&p, Qt::Key_3);
    EXPECT_EQ(p.Octave, 3);
}

}  // namespace
