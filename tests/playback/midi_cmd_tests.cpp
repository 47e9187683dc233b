/*
 * Tests the MIDI message builders against the fixture's recording output. Each case opens a
 * recording, calls one builder, and compares sent(), the messages as hex text in the order they
 * went out. The tests also check two things. A data byte that cannot pack throws
 * vb::OverflowError, and whatever the builder already sent stays sent. A channel above 15 is
 * recorded as built but marked, so toWire gives it no bytes.
 */
#include "MidiFixture.h"

#include "platform/vb/Vb.h"

#include <functional>

namespace {

using MidiCmd = MidiFixture;

TEST_F(MidiCmd, BuildersSendTheirBytesInOrder) {
    QStringList silenceAll;
    // Each of channels 0 to 8, in order, gets controller 0x78 and then 0x7B at value 0: 18
    // messages in all.
    for (int ch = 0; ch <= 8; ++ch)
        silenceAll << QStringLiteral("B%1 78 00").arg(ch) << QStringLiteral("B%1 7B 00").arg(ch);
    struct Case {
        const char *name;
        std::function<void()> call;
        QStringList bytes;
    };
    const Case cases[] = {
        {"note-on", [] { NoteOn(9, 42, 127); }, {"99 2A 7F"}},
        {"note-off is a note-on at 0", [] { NoteOff(3, 64); }, {"93 40 00"}},
        {"note-on at 0", [] { NoteOn(3, 64, 0); }, {"93 40 00"}},
        {"control change", [] { SendControlChange(4, 7, 100); }, {"B4 07 64"}},
        {"program change with the default bank", [] { ProgramChange(0, 128, 24); }, {"B0 00 80", "C0 18"}},
        {"program change with bank 127", [] { ProgramChange(0, 127, 24); }, {"B0 00 7F", "C0 18"}},
        {"silence one channel", [] { SilenceChannel(12); }, {"BC 78 00", "BC 7B 00"}},
        {"silence channels 0 to 8 only", [] { SilenceAllChannels(); }, silenceAll},
    };
    for (const auto &c : cases) {
        openRecording();
        c.call();
        EXPECT_EQ(sent(), c.bytes) << c.name;
    }
}

TEST_F(MidiCmd, ADataByteThatCannotPackStopsTheBuilderWithMessagesBeforeItSent) {
    openRecording();
    // A program past a byte (a file may hold up to 255) is left out; the bank still goes.
    EXPECT_NO_THROW(ProgramChange(0, 128, 200));
    EXPECT_EQ(sent(), QStringList{"B0 00 80"});
    // This drops the bank message, so the next check sees only what NoteOn sent.
    rec.clearRecord();
    EXPECT_THROW(NoteOn(0, 128, 100), vb::OverflowError);
    EXPECT_TRUE(sent().isEmpty());
}

TEST_F(MidiCmd, AChannelAbove15IsRecordedAsBuiltButMarkedForTheWire) {
    openRecording();
    NoteOn(16, 60, 100);
    NoteOn(15, 60, 100);
    ASSERT_EQ(rec.messages.size(), 2u);
    // Channel 16 added to status 0x90 builds 0xA0, and the text keeps it; toWire then yields size
    // 0.
    EXPECT_EQ(rec.messages[0].text(), QStringLiteral("A0 3C 64"));
    EXPECT_FALSE(rec.messages[0].channelInRange);
    EXPECT_EQ(platform::midi::toWire(rec.messages[0]).size, 0);
    EXPECT_TRUE(rec.messages[1].channelInRange);
    EXPECT_EQ(platform::midi::toWire(rec.messages[1]).size, 3);
}

} // namespace
