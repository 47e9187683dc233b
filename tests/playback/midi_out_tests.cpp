/*
 * Tests the MIDI output layer on the fixture's recording device: device listing, opening and
 * closing, failures with MIDIDeviceCheck off and on, reports of failed sends made off the window's
 * thread, and PackShortMessage. The fields of rec set what each device call returns and record the
 * calls in order. The list boxes collects the titles of error boxes shown. With the check on, a
 * failure shows one box and then throws ProgramEnded.
 */
#include "MidiFixture.h"

#include "platform/vb/Vb.h"

#include <QCoreApplication>
#include <QEvent>

#include <thread>

namespace pm = platform::midi;

namespace {

using MidiOut = MidiFixture;

// Collects each entry's data, the id listed with it, in list order; the mapper appears as -1.
QList<int32_t> idsOf(const MIDIDeviceEntries &list) {
    QList<int32_t> ids;
    for (const auto &e : list.entries)
        ids << e.data;
    return ids;
}

TEST_F(MidiOut, DeviceListKeepsOrderAndIdsAndSkipsDevicesThatCannotReport) {
    struct Case {
        const char *name;
        bool mapper;
        QStringList devices;
        std::vector<int32_t> failing;
        QList<int32_t> ids;
    };
    // A device whose caps fail is skipped, but the later devices keep their own ids: A, B, C with
    // device 1 failing gives -1, 0, 2.
    const Case cases[] = {
        {"nothing at all", false, {}, {}, {}},
        {"mapper and devices, device 1 failing", true, {"A", "B", "C"}, {1}, {-1, 0, 2}},
        {"mapper failing", true, {"A", "B"}, {-1}, {0, 1}},
        {"mapper only", true, {}, {}, {-1}},
    };
    for (const auto &c : cases) {
        rec.reset();
        if (!c.mapper)
            rec.mapperName.reset();
        rec.deviceNames = c.devices;
        rec.capsFailures = c.failing;
        MIDIDeviceEntries list;
        // A stale entry and a second fill: the expected ids hold only if each fill drops what the
        // list already held.
        list.AddItem(QStringLiteral("left over"));
        FillMIDIDeviceList(list);
        FillMIDIDeviceList(list); // a second fill lists each device once
        EXPECT_EQ(idsOf(list), c.ids) << c.name;
    }
    rec.reset();
    rec.deviceNames = {"Port A"};
    MIDIDeviceEntries list;
    FillMIDIDeviceList(list);
    ASSERT_EQ(list.entries.size(), 2u);
    EXPECT_EQ(list.entries[0].text, QStringLiteral("Recording MIDI Device"));
    EXPECT_EQ(list.entries[1].text, QStringLiteral("Port A"));
    // Asking past the last entry throws vb::RangeError rather than returning a value.
    EXPECT_THROW(list.ItemData(2), vb::RangeError);
}

TEST_F(MidiOut, OpeningClosesTheOpenDeviceFirstAndClosingNothingCallsNothing) {
    rec.deviceNames = {"A"};
    CloseMIDIOut();
    EXPECT_TRUE(rec.calls.isEmpty());
    OpenMIDIOut(-1);
    const int32_t first = MIDIOutHandle;
    OpenMIDIOut(0);
    // A second open closes the open port first, so one port at most is open, under a new handle.
    EXPECT_EQ(rec.calls, (QStringList{"open -1", "close", "open 0"}));
    EXPECT_NE(MIDIOutHandle, first);
    EXPECT_EQ(rec.openPorts(), 1);
    CloseMIDIOut();
    EXPECT_EQ(MIDIOutHandle, 0);
    EXPECT_EQ(rec.openPorts(), 0);
}

TEST_F(MidiOut, WithTheCheckOffFailuresAreSilentAndMessagesAreStillTried) {
    // The check is off here: a failed open leaves the handle 0, and a send with nothing open fails
    // without a box.
    rec.openResult = pm::MMSYSERR_ERROR;
    OpenMIDIOut(-1);
    EXPECT_EQ(MIDIOutHandle, 0);
    NoteOn(0, 60, 100); // nothing open: fails without a word
    rec.openResult = pm::MMSYSERR_NOERROR;
    openRecording();
    rec.sendResult = pm::MMSYSERR_ERROR;
    SilenceChannel(3);
    // The send fails, yet both messages of SilenceChannel were tried; one failure does not skip
    // the next.
    EXPECT_EQ(sent(), (QStringList{"B3 78 00", "B3 7B 00"}));
    rec.closeResult = pm::MMSYSERR_ERROR;
    CloseMIDIOut();
    EXPECT_EQ(MIDIOutHandle, 0);
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(MidiOut, WithTheCheckOnEveryKindOfFailureShowsTheBoxThenEnds) {
    const QString box = QStringLiteral("Sound Card Unavailable: ") + QString::fromLatin1(kSoundCardText);
    MIDIDeviceCheck = true;
    struct Case {
        const char *name;
        std::function<void(pm::RecordingMidi &)> failure;
    };
    const Case cases[] = {
        {"open",
         [](pm::RecordingMidi &r) {
             r.openResult = pm::MMSYSERR_NODRIVER;
             OpenMIDIOut(-1);
         }},
        {"send with nothing open", [](pm::RecordingMidi &) { NoteOn(0, 60, 100); }},
        {"send",
         [](pm::RecordingMidi &r) {
             OpenMIDIOut(-1);
             r.sendResult = pm::MMSYSERR_ERROR;
             NoteOn(0, 60, 100);
         }},
        {"close",
         [](pm::RecordingMidi &r) {
             OpenMIDIOut(-1);
             r.closeResult = pm::MMSYSERR_ERROR;
             CloseMIDIOut();
         }},
    };
    for (const auto &c : cases) {
        rec.reset();
        boxes.clear();
        // Zeroed so that the case of a send with nothing open starts closed, whatever the previous
        // case left.
        MIDIOutHandle = 0;
        EXPECT_THROW(c.failure(rec), ProgramEnded) << c.name;
        EXPECT_EQ(boxes, QStringList{box}) << c.name;
        // The check goes off for the cleanup close, so it cannot raise a second box or throw.
        MIDIDeviceCheck = false;
        CloseMIDIOut();
        MIDIDeviceCheck = true;
    }
}

// Counts the calls handed to the window thread's event loop (queued to the application object).
class QueuedCalls : public QObject {
public:
    QueuedCalls() { QCoreApplication::instance()->installEventFilter(this); }
    ~QueuedCalls() override { QCoreApplication::instance()->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        // MetaCall is the event Qt posts for a queued call, so only calls queued to the
        // application object are counted.
        if (watched == QCoreApplication::instance() && event->type() == QEvent::MetaCall)
            ++count;
        // Returning false lets each event reach its target, so the queued report still runs.
        return false;
    }
};

// A tick's failures are reported on the window's thread once per episode: however many sends fail
// while a report is on its way or its box is up, also a box the window's own send raised, one
// report at most is queued; once an episode has ended with its report, the next failure queues
// one more.
TEST_F(MidiOut, FailedSendsOfATickQueueOneReportPerEpisode) {
    openRecording();
    rec.sendResult = pm::MMSYSERR_ERROR;
    MIDIDeviceCheck = true;
    const auto tickFails = [](int times) {
        // The sends run on a thread of their own and are joined, so they fail off the window's
        // thread, as a tick would.
        std::thread([times] {
            for (int i = 0; i < times; ++i)
                NoteOn(0, 60, 100);
        }).join();
    };
    // The box's own loop runs the window's events while the ticks go on failing.
    SetMIDIOutErrorBox([this, &tickFails](const QString &, const QString &title) {
        boxes << title;
        // While the box is up, events are run between rounds of failing sends, so any further
        // report queued then would show a second box.
        for (int i = 0; i < 20; ++i) {
            tickFails(10);
            QCoreApplication::processEvents();
        }
    });
    struct Row {
        const char *name;
        bool byTheWindow;
    } rows[] = {
        {"begun by a tick", false},
        {"begun by the window's own send", true},
        {"begun by a tick after the last ended", false},
    };
    QueuedCalls queued;
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        boxes.clear();
        queued.count = 0;
        if (r.byTheWindow) {
            // The window's own send reports in place and throws, so no report is queued for it.
            EXPECT_THROW(NoteOn(0, 60, 100), ProgramEnded);
        } else {
            tickFails(500);
        }
        // Run twice, so that a report queued while the first run was going would also show and be
        // counted.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(boxes.size(), 1) << boxes.join(", ").toStdString();
        EXPECT_EQ(queued.count, r.byTheWindow ? 0 : 1);
    }
}

TEST_F(MidiOut, AFailedCloseEndsTheProgramBeforeTheNewOpenIsTried) {
    openRecording();
    MIDIDeviceCheck = true;
    rec.closeResult = pm::MMSYSERR_ERROR;
    EXPECT_THROW(OpenMIDIOut(-1), ProgramEnded);
    // Only the close was tried: the failed close ends the program before the open, and the handle
    // stays 0.
    EXPECT_EQ(rec.calls, QStringList{"close"});
    EXPECT_EQ(MIDIOutHandle, 0);
}

TEST_F(MidiOut, PackShortMessageAddsTheFieldsUnmasked) {
    struct Case {
        int16_t status, data1, data2;
        int32_t packed;
    };
    // The fields add unmasked, status plus data1 times 256 plus data2 times 65536: 0x90, 60, 100
    // gives 0x00643C90, and data1 -1 gives 0x90 - 256.
    const Case cases[] = {
        {0x90, 60, 100, 0x00643C90},  {0xB0, 0, 128, 0x008000B0}, {0xC0, 24, 0, 0x000018C0},
        {0x90, 127, 124, 0x007C7F90}, {0x90, -1, 0, 0x90 - 256},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PackShortMessage(c.status, c.data1, c.data2), c.packed) << c.status << " " << c.data1;
    EXPECT_THROW(PackShortMessage(0x90, 128, 0), vb::OverflowError);
    EXPECT_THROW(PackShortMessage(0x90, -129, 0), vb::OverflowError);
    EXPECT_THROW(PackShortMessage(-32768, 0, -32768), vb::OverflowError);
}

TEST_F(MidiOut, AMessageThatDoesNotPackIsNoDeviceFailure) {
    openRecording();
    MIDIDeviceCheck = true;
    // The packing error propagates before anything is sent, and no box shows even with the check
    // on.
    EXPECT_THROW(SendShortMessage(0x90, 128, 100), vb::OverflowError);
    EXPECT_TRUE(sent().isEmpty());
    EXPECT_TRUE(boxes.isEmpty());
}

} // namespace
