/*
 * Tests the MIDI file support in three layers: the byte parser (parseSmf), its writer (encodeSmf),
 * and the Midifile object, which is driven by numbered properties and actions and works on a file
 * selected by name. Inputs are built in memory as hex track bodies wrapped in a fixed format-1
 * header by smf(). Results are compared as text through dump(), which prints each event on one
 * line. The on-disk tests write files into a per-test temporary folder, then open them through
 * Midifile or read back what it saved.
 */
#include "platform/midifile/Midifile.h"
#include "platform/vb/Vb.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using platform::Midifile;
using platform::MidiFileError;

namespace {

std::string fromHex(const std::string& hex) {
    // QByteArray::fromHex skips characters that are not hex digits, so the spaces used to group
    // events in the test strings drop out.
    return QByteArray::fromHex(QByteArray::fromStdString(hex)).toStdString();
}

// Header of a format-1 file, division 96, with the track bodies given in hex.
std::string smf(const std::vector<std::string>& bodies, const std::string& extraChunks = "") {
    // The track count is written as a zero byte plus one byte, so at most 255 bodies fit. Bytes 12
    // and 13 hold the division. The header is 14 bytes in all.
    std::string out = fromHex("4d546864000000060001") + char(0) + char(bodies.size()) + fromHex("0060");
    out += fromHex(extraChunks);
    for (const std::string& hex : bodies) {
        const std::string body = fromHex(hex);
        const uint32_t n = uint32_t(body.size());
        out += "MTrk";
        // Chunk lengths are four bytes, high byte first, as the length of the decoded body.
        out += char(n >> 24);
        out += char(n >> 16);
        out += char(n >> 8);
        out += char(n);
        out += body;
    }
    return out;
}

// Prints each event as decimal delta, then status, data1 and data2 in two-digit hex, then any
// payload bytes in uppercase hex, ending with ';'. An empty track gives an empty string.
std::string dump(const platform::MidiTrack& t) {
    std::string out;
    for (const auto& e : t.Events) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%d %02X %02X %02X", e.Delta, e.Status, e.Data1, e.Data2);
        out += buf;
        if (!e.Bytes.isEmpty())
            out += " " + e.Bytes.toHex().toUpper().toStdString();
        out += ";";
    }
    return out;
}

// One parser case: a label for SCOPED_TRACE, a track body in hex, and the dump() text it must
// produce.
struct ParseCase {
    const char* name;
    std::string body;
    std::string expected;
};

// The running-status case shows that a note-on with velocity 0 is kept as status 90 and not turned
// into 80. The delta 60 reads as 96 ticks.
TEST(SmfReader, ReadsEventsOfOneTrack) {
    const std::vector<ParseCase> cases = {
        {"running status, velocity 0 stays a note-on", "00904064 60 4000 00 4364 7fff2f00",
         "0 90 40 64;96 90 40 00;0 90 43 64;127 FF 2F 00;"},
        {"one-byte messages under running status", "00c018 10 19 00d005", "0 C0 18 00;16 C0 19 00;0 D0 05 00;"},
        {"meta events keep the channel's running status", "00903c40 00ff030454657374 10 3c00",
         "0 90 3C 40;0 FF 03 00 54657374;16 90 3C 00;"},
        {"tempo and time signature", "00ff510307a120 00ff58040602180800ff2f00",
         "0 FF 51 00 07A120;0 FF 58 00 06021808;0 FF 2F 00;"},
        {"system exclusive and escape", "00f003431210 05f702f8fa", "0 F0 00 00 431210;5 F7 00 00 F8FA;"},
        {"four-byte delta", "ffffff7f80 4000", "268435455 80 40 00;"},
        {"an event cut off by the chunk end is dropped", "00903c40 0090", "0 90 3C 40;"},
        {"empty track", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = platform::parseSmf(smf({c.body}));
        ASSERT_EQ(file.Tracks.size(), 1u);
        EXPECT_EQ(dump(file.Tracks[0]), c.expected);
    }
}

TEST(SmfReader, SkipsUnknownChunksAndReadsHeader) {
    // A chunk that is not a track sits between the header and the tracks. The second track's one
    // event must still come through.
    const auto file = platform::parseSmf(smf({"00c001", "00c002"}, "58595a5a00000003010203"));
    EXPECT_EQ(file.Format, 1);
    EXPECT_EQ(file.Division, 96);
    ASSERT_EQ(file.Tracks.size(), 2u);
    EXPECT_EQ(dump(file.Tracks[1]), "0 C0 02 00;");
}

TEST(SmfReader, NegativeDivisionIsKeptSigned) {
    std::string data = smf({""});
    // Overwrites the two division bytes so that the top bit is set. Read as a signed 16-bit value,
    // that must come out below zero.
    data[12] = char(0xE7);
    data[13] = char(0x28);
    EXPECT_LT(platform::parseSmf(data).Division, 0);
}

// Each input must throw MidiFileError, not return a partial file. By contrast, the truncation
// tests below return whatever was read.
TEST(SmfReader, RejectsMalformedFiles) {
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"not a MIDI file", "RIFF0000000000000000"},
        {"short header", fromHex("4d54686400000004000100010060")},
        {"unknown format", fromHex("4d546864000000060003000100604d54726b00000000")},
        {"data byte before any status", smf({"0040"})},
        {"five-byte delta", smf({"ffffffff7f904040"})},
        {"status byte inside a message", smf({"00904090"})},
    };
    for (const auto& [name, data] : cases) {
        SCOPED_TRACE(name);
        EXPECT_THROW(platform::parseSmf(data), MidiFileError);
    }
}

TEST(SmfReader, FileCutShortKeepsWholeEvents) {
    std::string data = smf({"00903c40 10803c40"});
    // Removing two bytes leaves only the delta and status of the second event. That half event is
    // dropped, and the first event is kept.
    data.resize(data.size() - 2);  // the chunk length now promises more than the file holds
    const auto file = platform::parseSmf(data);
    ASSERT_EQ(file.Tracks.size(), 1u);
    EXPECT_EQ(dump(file.Tracks[0]), "0 90 3C 40;");
}

// A file that ends before its chunks or its header say is read as far as it goes and says so,
// with how much was there; a whole file says nothing.
TEST(SmfReader, FileThatEndsEarlySaysHowMuchWasRead) {
    // The header is 14 bytes and each chunk is 8 + 8 = 16 bytes, so track 1 ends at byte 30, track
    // 2's chunk header at 38, and the file at 46. Cutting at 43, 34 or 25 reports the end of
    // whatever was being read. Cutting at exactly 30 reports whole tracks instead: 1 of 2.
    const std::string whole = smf({"00903c40 10803c40", "00913c40 10813c40"});
    struct Row {
        const char* name;
        std::string data;
        const char* text;
    } rows[] = {
        {"whole", whole, ""},
        {"inside the last track", whole.substr(0, 43),
         "The MIDI file ends early: 43 of its 46 bytes were there, so only the events before the end "
         "were read."},
        {"inside a chunk header", whole.substr(0, 34),
         "The MIDI file ends early: 34 of its 38 bytes were there, so only the events before the end "
         "were read."},
        {"inside the first track", whole.substr(0, 25),
         "The MIDI file ends early: 25 of its 30 bytes were there, so only the events before the end "
         "were read."},
        {"at the first track's end", whole.substr(0, 30), "The MIDI file ends early: 1 of its 2 tracks were there."},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const auto file = platform::parseSmf(r.data);
        EXPECT_EQ(platform::endsEarlyText(file.Read), QString::fromUtf8(r.text));
    }
}

class MidifileOnDisk : public ::testing::Test {
protected:
    // QTemporaryDir deletes the folder and the files in it when the fixture is destroyed.
    QTemporaryDir dir;
    QString path(const char* name) const { return dir.filePath(name); }
    void write(const QString& p, const std::string& bytes) {
        QFile f(p);
        // A failed ASSERT here returns only from write(). The test goes on and fails later when
        // the file is missing.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), qint64(bytes.size()));
    }
};

TEST_F(MidifileOnDisk, ReadsThroughNumberedProperties) {
    // Neither body ends with an end-of-track meta event. Track 1 therefore counts exactly 4
    // events: text, tempo, time signature and note-on.
    write(path("a.mid"), smf({"00ff0305c96c6c6f21 00ff510307a120 00ff580403020000 00903c50",
                              "00ff0100 00c119"}));
    Midifile mf;
    mf.setProperty(Midifile::PropMidiFileName, path("a.mid"));
    // Setting action 1 loads the named file. Track count and division are readable only after
    // that.
    mf.setProperty(Midifile::PropAction, 1);
    EXPECT_EQ(mf.property(Midifile::PropTrackCount).toInt(), 2);
    EXPECT_EQ(mf.property(Midifile::PropDivision).toInt(), 96);
    // Track and event numbers start at 1.
    mf.setProperty(Midifile::PropTrackNumber, 1);
    EXPECT_EQ(mf.property(Midifile::PropEventCount).toInt(), 4);
    mf.setProperty(Midifile::PropEventNumber, 1);
    EXPECT_EQ(mf.property(Midifile::PropEventStatus).toInt(), 255);
    EXPECT_EQ(mf.property(Midifile::PropEventData1).toInt(), 3);
    EXPECT_EQ(mf.property(Midifile::PropEventText).toString(), QString::fromUtf8("\u00c9llo!"));
    mf.setEventNumber(2);
    EXPECT_EQ(mf.property(Midifile::PropEventTempo).toInt(), 500000);
    mf.setEventNumber(3);
    EXPECT_EQ(mf.TimeSigNumerator(), 3);
    EXPECT_EQ(mf.TimeSigExponent(), 2);
    mf.setEventNumber(4);
    EXPECT_EQ(mf.EventStatus(), 0x90);
    EXPECT_EQ(mf.EventData1(), 60);
    EXPECT_EQ(mf.EventData2(), 80);
    // A channel event has no text, and EventTempo gives 0 for any event that is not a tempo event.
    EXPECT_EQ(mf.EventText(), QString());
    EXPECT_EQ(mf.EventTempo(), 0);
    mf.setTrackNumber(2);
    mf.setEventNumber(2);
    EXPECT_EQ(mf.EventStatus(), 0xC1);
    EXPECT_EQ(mf.EventData1(), 0x19);
}

TEST_F(MidifileOnDisk, SelectionOutsideTheFileFails) {
    write(path("a.mid"), smf({"00903c40"}));
    Midifile mf;
    // With no file loaded, reading an event is a range error rather than a default value.
    EXPECT_THROW(mf.EventStatus(), vb::RangeError);
    mf.setMidiFileName(path("a.mid"));
    mf.setAction(Midifile::ActionOpen);
    EXPECT_THROW(mf.setTrackNumber(0), vb::RangeError);
    EXPECT_THROW(mf.setTrackNumber(2), vb::RangeError);
    mf.setTrackNumber(1);
    EXPECT_THROW(mf.EventStatus(), vb::RangeError);  // no event selected yet
    // The body holds a single event and no end-of-track, so event 2 is out of range.
    EXPECT_THROW(mf.setEventNumber(2), vb::RangeError);
    mf.setAction(Midifile::ActionClose);
    // Closing empties the object, so the track count drops back to 0.
    EXPECT_EQ(mf.TrackCount(), 0);
}

TEST_F(MidifileOnDisk, OpenFailsOnMissingOrDamagedFile) {
    Midifile mf;
    mf.setMidiFileName(path("missing.mid"));
    EXPECT_THROW(mf.setAction(Midifile::ActionOpen), MidiFileError);
    // A file holding only the four-byte header id is damaged, so opening it throws like a missing
    // file does.
    write(path("bad.mid"), "MThd");
    mf.setMidiFileName(path("bad.mid"));
    EXPECT_THROW(mf.setAction(Midifile::ActionOpen), MidiFileError);
}

TEST_F(MidifileOnDisk, WritesEventsAsHandedOver) {
    Midifile mf;
    mf.setProperty(Midifile::PropMidiFileName, path("out.mid"));
    // These actions run before any event is added. The file exists on disk only after actions 4
    // and 2 run at the end.
    mf.setProperty(Midifile::PropAction, 3);
    mf.setProperty(Midifile::PropAction, 9);
    mf.setProperty(Midifile::PropTrackNumber, 1);
    struct Ev {
        int status;
        QVariant d1, d2;
        QVariant delta;
    };
    // Data may come as decimal texts; a note above 127 is a request for silence.
    const std::vector<Ev> events = {
        {0xC0, 24, 0, 0},      {0x90, QString("64"), QString("70"), 0}, {0x90, 194, 70, 0},
        {0x90, 0, 0, 1616},    {0x80, 64, QString("80"), 0},            {0x90, 0, 0, 96096},
        {0x99, QString("35.5"), 100, 0},
    };
    for (const auto& e : events) {
        mf.setProperty(Midifile::PropEventStatus, e.status);
        mf.setProperty(Midifile::PropEventData1, e.d1);
        mf.setProperty(Midifile::PropEventData2, e.d2);
        mf.setProperty(Midifile::PropEventDeltaTime, e.delta);
        mf.setProperty(Midifile::PropAction, 6);
    }
    // The second track gets no events, so it is written with only its end marker.
    mf.setAction(Midifile::ActionAddTrack);
    mf.setProperty(Midifile::PropAction, 4);
    mf.setProperty(Midifile::PropAction, 2);

    QFile f(path("out.mid"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const auto file = platform::parseSmf(std::string_view(bytes.constData(), size_t(bytes.size())));
    EXPECT_EQ(file.Format, 1);
    EXPECT_EQ(file.Division, Midifile::NewFileDivision);
    ASSERT_EQ(file.Tracks.size(), 2u);
    EXPECT_EQ(dump(file.Tracks[0]),
              "0 C0 18 00;0 90 40 46;1616 90 00 00;0 80 40 50;96096 90 00 00;0 99 24 64;0 FF 2F 00;");
    EXPECT_EQ(dump(file.Tracks[1]), "0 FF 2F 00;");
}

TEST_F(MidifileOnDisk, SilentEventPassesItsTimeOn) {
    Midifile mf;
    mf.setAction(Midifile::ActionNew);
    mf.setAction(Midifile::ActionAddTrack);
    mf.setTrackNumber(1);
    // The 0x80 event has note 130, so it is silent and dropped. Its 5 ticks carry over to the next
    // event: 5 + 7 = 12.
    const int rows[][4] = {{0x80, 130, 80, 5}, {0x90, 0, 0, 7}};
    for (const auto& r : rows) {
        mf.setEventStatus(r[0]);
        mf.setEventData1(r[1]);
        mf.setEventData2(r[2]);
        mf.setEventDeltaTime(r[3]);
        mf.setAction(Midifile::ActionAppendEvent);
    }
    EXPECT_EQ(dump(mf.file().Tracks[0]), "12 90 00 00;");
}

TEST_F(MidifileOnDisk, RefusesEventsAFileCannotHold) {
    Midifile mf;
    mf.setAction(Midifile::ActionNew);
    mf.setEventStatus(0x90);
    // Appending needs a selected track, even on a new file.
    EXPECT_THROW(mf.setAction(Midifile::ActionAppendEvent), vb::RangeError);  // no track selected
    mf.setAction(Midifile::ActionAddTrack);
    mf.setTrackNumber(1);
    const struct {
        const char* name;
        int status, d1, d2;
        int64_t delta;
    } cases[] = {
        {"no status", 0x40, 1, 1, 0},
        {"meta status", 0xFF, 1, 1, 0},
        {"negative data", 0x90, -1, 1, 0},
        {"negative delta", 0x90, 1, 1, -1},
        {"delta beyond four bytes", 0x90, 1, 1, 0x10000000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mf.setEventStatus(c.status);
        mf.setEventData1(c.d1);
        mf.setEventData2(c.d2);
        mf.setEventDeltaTime(c.delta);
        EXPECT_ANY_THROW(mf.setAction(Midifile::ActionAppendEvent));
    }
    // Each refused append adds nothing, so the track is still empty after all the cases.
    EXPECT_TRUE(mf.file().Tracks[0].Events.empty());
    // Text that is not a number is refused when it is set, not when the event is appended.
    EXPECT_THROW(mf.setProperty(Midifile::PropEventData1, QString("abc")), vb::TypeMismatchError);
}

TEST_F(MidifileOnDisk, FailedSaveLeavesOldFileAlone) {
    write(path("keep.mid"), "old");
    Midifile mf;
    mf.setMidiFileName(path("keep.mid"));
    // Starting a new file does not touch the file already on disk under that name.
    mf.setAction(Midifile::ActionNew);
    mf.setAction(Midifile::ActionAddTrack);
    mf.setTrackNumber(1);
    mf.setEventStatus(0x90);
    mf.setEventData1(60);
    mf.setEventData2(100);
    mf.setEventDeltaTime(0);
    mf.setAction(Midifile::ActionAppendEvent);
    QDir(dir.path()).mkdir("sub");
    mf.setMidiFileName(dir.filePath("sub"));  // a folder cannot be written as a file
    // The save fails, and the check below shows that keep.mid still holds its three bytes.
    EXPECT_THROW(mf.setAction(Midifile::ActionSave), MidiFileError);
    QFile f(path("keep.mid"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old"));
}

TEST(SmfWriter, RoundTripsEveryKindOfEvent) {
    const std::string hex = "00ff030141 00c005 00903c40 10b00740 00e00040 00a03c10 00f0024142 00ff2f00";
    const auto file = platform::parseSmf(smf({hex}));
    const QByteArray again = platform::encodeSmf(file);
    const auto reread = platform::parseSmf(std::string_view(again.constData(), size_t(again.size())));
    ASSERT_EQ(reread.Tracks.size(), 1u);
    // Compares against the first parse, so anything the writer drops or changes shows up here. The
    // next check pins the first parse itself, so both sides cannot be wrong in the same way.
    EXPECT_EQ(dump(reread.Tracks[0]), dump(file.Tracks[0]));
    EXPECT_EQ(dump(file.Tracks[0]),
              "0 FF 03 00 41;0 C0 05 00;0 90 3C 40;16 B0 07 40;0 E0 00 40;0 A0 3C 10;0 F0 00 00 4142;0 FF 2F 00;");
}

}  // namespace
