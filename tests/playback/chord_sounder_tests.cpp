#include "MidiFixture.h"

#include "document/FileManipulation.h"
#include "playback/ChordSounder.h"

#include "platform/vb/Vb.h"

namespace {

constexpr std::array<int16_t, 7> kStandard{35, 40, 45, 50, 55, 59, 64}; // string 7 first

class ChordSounder : public MidiFixture {
protected:
    void SetUp() override {
        MidiFixture::SetUp();
        FileManipulation::ResetDocument();
        Track &t = Document.Tracks[0];
        t.MIDIChannel = 0;
        t.Instrument = 24;
        t.VolumeBoost = 0;
        t.Tuning = kStandard;
        openRecording();
    }
    Chord &chord() { return Document.Tracks[0].Bars[0].Chords[0]; }
    void setNote(int string, const QString &fret, int16_t volume = 0) {
        chord().note(string).Fret = fret;
        chord().note(string).Volume = volume;
    }
    // What followed the bank select and program change.
    QStringList notes() {
        QStringList s = sent();
        EXPECT_GE(s.size(), 2);
        return s.mid(2);
    }
};

TEST_F(ChordSounder, WorkedExampleInBothStrokeOrders) {
    Track &t = Document.Tracks[0];
    t.MIDIChannel = 2;
    t.Instrument = 25;
    setNote(1, "3", 0);
    setNote(3, "2", 3);
    setNote(5, "X", 1);
    setNote(6, "D1", 2);
    PlayStrum(0, 0, 0, 0, 0);
    EXPECT_EQ(sent(),
              (QStringList{"B2 00 80", "C2 19", "92 43 46", "92 39 28", "92 2D 3C", "92 2D 00", "99 23 32"}));
    rec.clearRecord();
    PlayStrum(0, 0, 0, 0, 1);
    EXPECT_EQ(sent(),
              (QStringList{"B2 00 80", "C2 19", "92 39 28", "92 43 46", "92 2D 3C", "92 2D 00", "99 23 32"}));
    rec.clearRecord();
    PlayStrum(0, 0, 0, -1, 0);
    const QStringList s = sent();
    ASSERT_EQ(s.size(), 18 + 7);
    EXPECT_EQ(s.first(), QStringLiteral("B0 78 00"));
    EXPECT_EQ(s[17], QStringLiteral("B8 7B 00"));
    EXPECT_EQ(s[18], QStringLiteral("B2 00 80"));
}

TEST_F(ChordSounder, OneStringFretTexts) {
    struct Case {
        int string;
        const char *fret;
        QStringList bytes;
    };
    const Case cases[] = {
        {1, "12", {"90 4C 46"}},
        {7, "0", {"90 23 46"}},
        {1, "1.5", {"90 42 46"}}, // 65.5 rounds to even
        {2, "1.5", {"90 3C 46"}}, // 60.5 too
        {1, " 3 ", {"90 43 46"}},
        {1, "X", {"90 40 46", "90 40 00"}},
        {7, "x", {"90 23 46", "90 23 00"}},
        {1, " X", {}},
        {1, "XX", {}},
        {1, "abc", {}},
        {1, "", {}},
        {1, "D5", {"99 27 46"}},
        {1, "D0", {"99 22 46"}},
        {1, "D46", {"99 50 46"}},
        {1, "D05", {"99 27 46"}},
        {1, "D93", {"99 7F 46"}},
        {1, "D94", {}},            // key 128
        {1, "d5", {}},             // a percussion code is "D" and a number, nothing else
        {1, "5D", {}},
        {1, "D", {}},
        {1, "Dx", {}},
        {1, "Dd5", {}},
        {1, "D 5", {}},
        {1, "D-5", {}},
        {1, "5D0", {"90 45 46"}},  // a number (5 x 10^0), and only that
        {1, "70", {}},             // note 134 cannot be sent
        {1, "-70", {"90 -06 46"}}, // packs; only the wire drops it
    };
    for (const auto &c : cases) {
        FileManipulation::ResetDocument();
        Document.Tracks[0].Tuning = kStandard;
        Document.Tracks[0].Instrument = 24;
        setNote(c.string, QString::fromLatin1(c.fret));
        rec.clearRecord();
        PlayStrum(0, 0, 0, 0, 0);
        EXPECT_EQ(notes(), c.bytes) << "string " << c.string << " \"" << c.fret << "\"";
    }
}

TEST_F(ChordSounder, VelocityFromVolumeAndBoost) {
    struct Case {
        int16_t volume, boost;
        const char *velocity;
    };
    // A damaged boost or volume: at most 127; a velocity of 0 or less strikes nothing, neither a
    // fretted note nor a dead note or a drum (a note-on of 0 would end another note of that key).
    const Case cases[] = {{0, 18, "7C"}, {6, 0, "0A"},   {3, 5, "37"},    {0, 0, "46"},
                          {0, 30, "7F"}, {-40, 0, "7F"}, {7, 0, nullptr}, {9, 1, nullptr}};
    for (const auto &c : cases) {
        Document.Tracks[0].VolumeBoost = c.boost;
        setNote(1, "0", c.volume);
        setNote(2, "X", c.volume);
        setNote(3, "D2", c.volume);
        rec.clearRecord();
        PlayStrum(0, 0, 0, 0, 0);
        const QStringList expected =
            c.velocity
                ? QStringList{QStringLiteral("90 40 ") + c.velocity, QStringLiteral("90 3B ") + c.velocity,
                              "90 3B 00", QStringLiteral("99 24 ") + c.velocity}
                : QStringList{};
        EXPECT_EQ(notes(), expected) << c.volume << "/" << c.boost;
    }
}

TEST_F(ChordSounder, PassesRunTonesThenDeadNotesThenPercussionWhateverTheStroke) {
    setNote(1, "X");
    setNote(4, "D2");
    setNote(7, "3");
    setNote(5, "99"); // fails alone; the strings after it still sound
    for (int16_t upward : {0, 1}) {
        rec.clearRecord();
        PlayStrum(0, 0, 0, 0, upward);
        EXPECT_EQ(notes(), (QStringList{"90 26 46", "90 40 46", "90 40 00", "99 24 46"})) << upward;
    }
}

TEST_F(ChordSounder, StringsBeyondTheTrackStringCountStillSound) {
    Document.Tracks[0].StringsCode = 1; // four strings
    setNote(6, "5");
    PlayStrum(0, 0, 0, 0, 0);
    EXPECT_EQ(notes(), QStringList{"90 2D 46"});
}

TEST_F(ChordSounder, MissingBarOrChordSendsOnlyTheProgramAndAMissingTrackFails) {
    setNote(1, "3");
    PlayStrum(0, 5, 0, 0, 0);
    PlayStrum(0, 0, 9, 0, 0);
    EXPECT_EQ(sent(), (QStringList{"B0 00 80", "C0 18", "B0 00 80", "C0 18"}));
    rec.clearRecord();
    EXPECT_THROW(PlayStrum(3, 0, 0, -1, 0), vb::RangeError);
    EXPECT_EQ(sent().size(), 18); // the silencing before the failure stays sent
    rec.clearRecord();
    // An instrument past what a program change carries still sounds the notes.
    Document.Tracks[0].Instrument = 200;
    PlayStrum(0, 0, 0, 0, 0);
    EXPECT_EQ(sent(), (QStringList{"B0 00 80", "90 43 46"}));
}

TEST_F(ChordSounder, PercussionNoteAlone) {
    // Only a percussion code sounds; any other text, or a key past 127, is quietly no drum.
    for (const char *fret : {"d5", "Dx", "D200", "5D", ""})
        EXPECT_NO_THROW(PlayPercussionNote(QString::fromLatin1(fret), 100)) << fret;
    EXPECT_TRUE(sent().isEmpty());
    PlayPercussionNote(QStringLiteral("D1"), 50);
    EXPECT_EQ(sent(), QStringList{"99 23 32"});
}

TEST_F(ChordSounder, ADeviceFailureWithTheCheckOnIsNotSwallowedByTheSkippedSteps) {
    setNote(1, "3");
    MIDIDeviceCheck = true;
    rec.sendResult = platform::midi::MMSYSERR_ERROR;
    rec.failFrom = 2; // the first note-on, inside a skipped-on-failure step
    EXPECT_THROW(PlayStrum(0, 0, 0, 0, 0), ProgramEnded);
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_EQ(sent().size(), 3);
}

} // namespace
