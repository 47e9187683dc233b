/*
 * Drives the MIDI output layer through its handle calls (midiOutOpen, midiOutShortMsg,
 * midiOutClose, midiOutGetDevCaps) with a device provider set by setProvider. The tests then check
 * what the provider received and what the log named by PLECTRONA_MIDI_LOG holds. The MidiLayer
 * fixture installs the recording device before each test and removes it and the log variable
 * after; tests needing another device install their own. Other cases pin a ShortMessage's text
 * form, which the log lines show, and the bytes toWire lets through. Death tests run a child
 * process against a size-limited disk or an unread pipe to see how the log gives out.
 */
#include "platform/midi/MidiFactory.h"
#include "platform/midi/MidiOut.h"
#include "platform/midi/alsa/AlsaSeqOut.h"
#include "platform/midi/recording/RecordingMidi.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include <chrono>
#include <thread>

namespace pm = platform::midi;

namespace {

class MidiLayer : public ::testing::Test {
protected:
    // Each test starts on the shared recording device with its record cleared, since the singleton
    // keeps what earlier tests sent.
    void SetUp() override {
        pm::setProvider(&rec);
        rec.reset();
    }
    // Removing the provider and the log variable keeps one test's device or log from reaching the
    // next.
    void TearDown() override {
        pm::setProvider(nullptr);
        qunsetenv("PLECTRONA_MIDI_LOG");
    }
    // Every message sent from here on is logged to a file of the test's own.
    void startLog() { qputenv("PLECTRONA_MIDI_LOG", QFile::encodeName(logPath())); }
    // Stops logging (the next open lets the file go) and returns the lines logged.
    QStringList logLines() {
        qunsetenv("PLECTRONA_MIDI_LOG");
        int32_t h = 0;
        pm::midiOutOpen(h, -1);
        pm::midiOutClose(h);
        QFile f(logPath());
        // No file means nothing was logged, which reads as an empty list.
        if (!f.open(QIODevice::ReadOnly))
            return {};
        // The lines hold only digits, hex and spaces, so Latin-1 reads them; SkipEmptyParts drops
        // the empty piece after the last newline.
        return QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QString logPath() const { return logDir.filePath(QStringLiteral("midi.log")); }

    // A reference to the process-wide singleton, which is why SetUp resets it.
    pm::RecordingMidi& rec = pm::RecordingMidi::instance();
    // Each test gets its own folder, so logPath never points at another test's log.
    QTemporaryDir logDir;
};

struct TextCase {
    pm::ShortMessage m;
    const char* text;
};

TEST(ShortMessageText, BytesAsBuiltWithOneDataByteForProgramChange) {
    // text() writes the bytes as given, in uppercase hex of at least two digits: 300 becomes 12C,
    // -6 becomes -06, 128 stays 80. Program change (C2) and channel pressure (D0) show one data
    // byte.
    const TextCase cases[] = {
        {{0xB0, 0, 128}, "B0 00 80"},        {{0xC2, 0x19, 0}, "C2 19"},
        {{0x92, 0x43, 0x46}, "92 43 46"},    {{0xD0, 5, 0}, "D0 05"},
        {{0x92, -6, 40}, "92 -06 28"},       {{0x90, 60, 300}, "90 3C 12C"},
        {{0xC4, 0, 128, false}, "C4 00 80"},  // bank select on channel 20

    };
    for (const auto& c : cases)
        EXPECT_EQ(c.m.text(), QString::fromLatin1(c.text)) << c.text;
}

struct WireCase {
    const char* name;
    pm::ShortMessage m;
    std::vector<int> bytes;  // empty: dropped
};

TEST(WireBytes, NoDataByteOfHighBitOrChannelAbove15EverReachesTheWire) {
    // In these cases toWire limits a velocity above 127 to 127, but drops the whole message for a
    // negative byte, a note of 128, controller 0 with value 128, or a status outside 0x80 to 0xEF;
    // program change loses its second data byte.
    const WireCase cases[] = {
        {"note-on", {0x90, 60, 100}, {0x90, 60, 100}},
        {"bank 128 means no bank select", {0xB0, 0, 128}, {}},
        {"bank 127", {0xB0, 0, 127}, {0xB0, 0, 127}},
        {"velocity above 127 is limited", {0x90, 60, 134}, {0x90, 60, 127}},
        {"program change is two bytes", {0xC0, 24, 0}, {0xC0, 24}},
        {"negative note", {0x92, -6, 40}, {}},
        {"negative velocity", {0x90, 60, -10}, {}},
        {"note 128", {0x90, 128, 10}, {}},
        {"channel above 15", {0xA0, 60, 100, false}, {}},
        {"system status", {0xF0, 1, 2}, {}},
        {"status past a byte", {0x100, 1, 2}, {}},
        {"data byte not a status", {0x40, 1, 2}, {}},
    };
    for (const auto& c : cases) {
        const pm::WireMessage w = pm::toWire(c.m);
        // An empty vector means the message was dropped.
        std::vector<int> got(w.bytes, w.bytes + w.size);
        EXPECT_EQ(got, c.bytes) << c.name;
    }
}

TEST_F(MidiLayer, HandlesOpenSendAndCloseOnlyWhileValid) {
    int32_t h = 0;
    ASSERT_EQ(pm::midiOutOpen(h, -1), pm::MMSYSERR_NOERROR);
    EXPECT_NE(h, 0);
    EXPECT_EQ(pm::midiOutShortMsg(h, {0x90, 60, 100}), pm::MMSYSERR_NOERROR);
    // Handle 0 is refused; after the close below, the old handle is refused for a send and a
    // second close, so only the first note-on is recorded.
    EXPECT_NE(pm::midiOutShortMsg(0, {0x90, 60, 100}), pm::MMSYSERR_NOERROR);
    EXPECT_EQ(pm::midiOutClose(h), pm::MMSYSERR_NOERROR);
    EXPECT_NE(pm::midiOutShortMsg(h, {0x90, 61, 100}), pm::MMSYSERR_NOERROR);
    EXPECT_NE(pm::midiOutClose(h), pm::MMSYSERR_NOERROR);
    EXPECT_EQ(rec.messageTexts(), QStringList{"90 3C 64"});
    EXPECT_EQ(rec.openPorts(), 0);

    // A failed open sets the handle to 0 rather than leaving the caller's 77.
    rec.openResult = pm::MMSYSERR_ERROR;
    int32_t h2 = 77;
    EXPECT_NE(pm::midiOutOpen(h2, -1), pm::MMSYSERR_NOERROR);
    EXPECT_EQ(h2, 0);
}

// A device that sounds on after its close: what reached it, the close included.
class SoundingDevice : public pm::DeviceProvider {
public:
    int count() override { return 0; }
    int caps(int32_t, pm::MIDIOUTCAPS& caps) override {
        caps.szPname = QStringLiteral("Sounding");
        return pm::MMSYSERR_NOERROR;
    }
    // Each port writes into the device's got list, so what was sent, and the close, outlive the
    // port.
    int open(int32_t, std::unique_ptr<pm::OutputPort>& port) override {
        struct Port : pm::OutputPort {
            explicit Port(QStringList& got) : got(got) {}
            int send(const pm::ShortMessage& m) override {
                got << m.text();
                return pm::MMSYSERR_NOERROR;
            }
            int close() override {
                got << QStringLiteral("close");
                return pm::MMSYSERR_NOERROR;
            }
            // The test below relies on this answer for the note-offs at close; the recording
            // device used at its end receives none.
            bool endsNotesAtClose() const override { return true; }
            QStringList& got;
        };
        port = std::make_unique<Port>(got);
        return pm::MMSYSERR_NOERROR;
    }
    QStringList got;
};

// The program's silencing reaches channels 0 to 8; a note it started and never ended elsewhere (a
// percussion hit, a track on channel 10 to 15 under reverb) gets its note-off as the device closes,
// after what the program sent and in the log too; one already ended gets none.
TEST_F(MidiLayer, ANoteStillOnAtTheCloseIsEndedBeforeTheDeviceCloses) {
    // atClose lists the note-offs the layer adds, by channel and then note rather than send order:
    // two hits and channel 12 give 89 23, 89 2A, 8C 30. In the first case note 60 on channel 0 is
    // ended by the cuts on channel 0 and gets nothing; note 38 (0x26) gets 89 26 00.
    struct Case {
        const char* name;
        std::vector<pm::ShortMessage> sent;
        QStringList atClose;
    } cases[] = {
        {"a percussion hit after channels 0 to 8 were silenced",
         {{0x90, 60, 100}, {0x99, 38, 100}, {0xB0, 120, 0}, {0xB0, 123, 0}},
         {"89 26 00"}},
        {"two hits and a track on channel 12",
         {{0x99, 35, 90}, {0x9C, 48, 100}, {0x99, 42, 90}},
         {"89 23 00", "89 2A 00", "8C 30 00"}},
        {"ended by a velocity of 0, a note-off or a cut",
         {{0x92, 64, 100}, {0x92, 64, 0}, {0x93, 65, 100}, {0x83, 65, 0}, {0x99, 38, 100}, {0xB9, 120, 0}},
         {}},
        {"never on the wire: a data byte out of range", {{0x99, 200, 100}}, {}},
    };
    SoundingDevice device;
    pm::setProvider(&device);
    for (const Case& c : cases) {
        // Logging restarts per case, and the log is removed at the end of each, so it holds only
        // this case's lines.
        startLog();
        device.got.clear();
        int32_t h = 0;
        ASSERT_EQ(pm::midiOutOpen(h, -1), pm::MMSYSERR_NOERROR);
        QStringList expected;
        for (const pm::ShortMessage& m : c.sent) {
            pm::midiOutShortMsg(h, m);
            // The device records every message as given, including note 200, which gets no
            // note-off.
            expected << m.text();
        }
        EXPECT_EQ(pm::midiOutClose(h), pm::MMSYSERR_NOERROR);
        // Copied before logLines, whose own open and close pass through this device and would add
        // a second "close".
        const QStringList got = device.got;
        const QStringList logged = logLines();
        expected << c.atClose;
        QStringList loggedTexts;
        for (const QString& line : logged)
            loggedTexts << line.section(QLatin1Char(' '), 1);
        EXPECT_EQ(loggedTexts.mid(loggedTexts.size() - int(c.atClose.size())), c.atClose) << c.name;
        // The device gets the messages, then the note-offs, then its close, in that order.
        EXPECT_EQ(got, expected + QStringList{QStringLiteral("close")}) << c.name;
        QFile::remove(logPath());
    }
    // The recording double keeps only what the program sent.
    pm::setProvider(&rec);
    int32_t h = 0;
    ASSERT_EQ(pm::midiOutOpen(h, -1), pm::MMSYSERR_NOERROR);
    pm::midiOutShortMsg(h, {0x99, 38, 100});
    pm::midiOutClose(h);
    // Only the note-on: no note-off is added for this device.
    EXPECT_EQ(rec.messageTexts(), QStringList{"99 26 64"});
}

TEST_F(MidiLayer, ProductNamesAreCutTo31Characters) {
    // A 40-character name comes back as 31; index 1 is past the one listed device and fails.
    rec.deviceNames = {QString(40, QLatin1Char('n'))};
    pm::MIDIOUTCAPS caps;
    ASSERT_EQ(pm::midiOutGetDevCaps(0, caps), pm::MMSYSERR_NOERROR);
    EXPECT_EQ(caps.szPname.size(), 31);
    EXPECT_NE(pm::midiOutGetDevCaps(1, caps), pm::MMSYSERR_NOERROR);
}

TEST_F(MidiLayer, LogKeepsEveryMessageWithItsTime) {
    startLog();
    int32_t h = 0;
    ASSERT_EQ(pm::midiOutOpen(h, -1), pm::MMSYSERR_NOERROR);
    pm::midiOutShortMsg(h, {0xB0, 0, 128});
    pm::midiOutShortMsg(h, {0xC0, 24, 0});
    pm::midiOutShortMsg(h, {0xC4, 0, 128, false});  // bank select on channel 20
    // The log keeps messages as given, out-of-range values included, not their wire form.
    pm::midiOutShortMsg(h, {0x92, -6, 300});
    pm::midiOutClose(h);

    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 4);
    const QRegularExpression line(QStringLiteral("^(\\d+) (.*)$"));
    EXPECT_EQ(line.match(lines[0]).captured(2), QStringLiteral("B0 00 80"));
    EXPECT_EQ(line.match(lines[1]).captured(2), QStringLiteral("C0 18"));
    EXPECT_EQ(line.match(lines[2]).captured(2), QStringLiteral("C4 00 80"));
    EXPECT_EQ(line.match(lines[3]).captured(2), QStringLiteral("92 -06 12C"));
    // Times never go backwards from one line to the next.
    EXPECT_LE(line.match(lines[0]).captured(1).toLongLong(), line.match(lines[1]).captured(1).toLongLong());
}

TEST_F(MidiLayer, LogNotesTheDueTimeOfAMessageSentLate) {
    startLog();
    int32_t h = 0;
    ASSERT_EQ(pm::midiOutOpen(h, -1), pm::MMSYSERR_NOERROR);
    const auto due = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    {
        // Sends inside the scope carry the due time taken before the 20 ms sleep, which the log
        // adds after "@".
        const pm::DueScope scope(due);
        pm::midiOutShortMsg(h, {0x90, 60, 100});
        pm::midiOutShortMsg(h, {0xC0, 24, 0});
    }
    // Outside the scope there is no due time, so no "@" part.
    pm::midiOutShortMsg(h, {0x80, 60, 0});
    pm::midiOutClose(h);

    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 3);
    const QRegularExpression late(QStringLiteral("^(\\d+) (90 3C 64|C0 18) @(\\d+)$"));
    for (int i = 0; i < 2; ++i) {
        const QRegularExpressionMatch m = late.match(lines[i]);
        ASSERT_TRUE(m.hasMatch()) << lines[i].toStdString();
        // A line's time minus its due time must cover the 20 ms sleep, counted here as 20000.
        EXPECT_GE(m.captured(1).toLongLong() - m.captured(3).toLongLong(), 20000);
    }
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+ 80 3C 00$")).match(lines[2]).hasMatch()) << "no due time";
}

TEST_F(MidiLayer, LogLinesOfEveryOpenShareOneTimeline) {
    startLog();
    for (int open = 0; open < 2; ++open) {
        int32_t h = 0;
        ASSERT_EQ(pm::midiOutOpen(h, -1), pm::MMSYSERR_NOERROR);
        pm::midiOutShortMsg(h, {0x90, 60, 100});
        pm::midiOutClose(h);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 2);
    // Had the second open restarted the clock, both lines would read near zero; the 30 ms sleep
    // between opens must show as at least 30000.
    const long long first = lines[0].split(' ')[0].toLongLong();
    const long long second = lines[1].split(' ')[0].toLongLong();
    EXPECT_GE(second - first, 30000) << "the second open started its own clock";
}

// A log that is not a file (a device, a pipe, a folder, or a link to one) is not written: the
// sends go on, and stderr says once why. A full disk is the death test below.
TEST_F(MidiLayer, ALogThatIsNotAFileIsRefusedAndSaysSo) {
    QTemporaryDir dir;
    const QByteArray link = QFile::encodeName(dir.filePath(QStringLiteral("log.link")));
    ASSERT_EQ(::symlink("/dev/full", link.constData()), 0);
    const QByteArray folder = QFile::encodeName(dir.path());
    // Each target gets two opens with 50 sends apiece: the refusal must appear once on stderr
    // across both, and all 100 sends still reach the recording device.
    for (const QByteArray& log : {QByteArray("/dev/full"), link, folder}) {
        SCOPED_TRACE(log.toStdString());
        // Cleared per target so the count of 100 covers this target only.
        rec.messages.clear();
        qputenv("PLECTRONA_MIDI_LOG", log);
        ::testing::internal::CaptureStderr();
        int32_t h = 0;
        for (int open = 0; open < 2; ++open) {
            ASSERT_EQ(pm::midiOutOpen(h, -1), pm::MMSYSERR_NOERROR);
            for (int i = 0; i < 50; ++i)
                EXPECT_EQ(pm::midiOutShortMsg(h, {0x90, 60, 100}), pm::MMSYSERR_NOERROR);
            EXPECT_EQ(pm::midiOutClose(h), pm::MMSYSERR_NOERROR);
        }
        const QString said = QString::fromStdString(::testing::internal::GetCapturedStderr());
        const QString why =
            log == folder ? "Is a directory." : "It is not a file but a folder, a device or a pipe.";
        EXPECT_EQ(
            said.count(
                QStringLiteral("the MIDI log %1 cannot be written (%2)").arg(QString::fromUtf8(log), why)),
            1)
            << said.toStdString();
        EXPECT_EQ(rec.messages.size(), 100U);
    }
}

[[noreturn]] void logOntoAFullDisk(const QString& log, rlim_t size) {
    // Ignoring SIGXFSZ turns a write past the file-size limit into a failed write instead of the
    // child's death, so the layer sees a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{size, size};
    setrlimit(RLIMIT_FSIZE, &limit);
    pm::setProvider(&pm::RecordingMidi::instance());
    qputenv("PLECTRONA_MIDI_LOG", QFile::encodeName(log));
    int32_t h = 0;
    pm::midiOutOpen(h, -1);
    for (int i = 0; i < 200; ++i)
        pm::midiOutShortMsg(h, pm::ShortMessage{0x90, i % 128, 100});
    pm::midiOutClose(h);
    // Exit code 0 is what EXPECT_EXIT checks, so reaching here shows the sends and close went on
    // after the log filled.
    std::exit(0);
}

// A disk that fills up mid-line: the log ends on its last whole line, never on a torn one.
TEST(MidiLayerDeathTest, ALogOnAFullDiskEndsOnAWholeLine) {
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("full.log"));
    constexpr rlim_t kLimit = 1001;  // a line is 13 or more bytes: the limit falls inside one
    EXPECT_EXIT(logOntoAFullDisk(log, kLimit), ::testing::ExitedWithCode(0),
                "the MIDI log .*full.log cannot take more");
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // Over 500 bytes shows logging ran close to the limit; at most kLimit bytes and a final
    // newline show nothing torn was left.
    ASSERT_GT(bytes.size(), 500);
    EXPECT_LE(bytes.size(), qint64(kLimit));
    EXPECT_TRUE(bytes.endsWith('\n')) << bytes.right(40).toStdString();
    const QRegularExpression line(QStringLiteral("^\\d+ 90 [0-9A-F]{2} 64$"));
    for (const QByteArray& l : bytes.split('\n')) {
        if (!l.isEmpty()) {
            EXPECT_TRUE(line.match(QString::fromLatin1(l)).hasMatch()) << l.toStdString();
        }
    }
}

// Logs far more than a pipe holds into one nobody reads, closes and ends the process.
[[noreturn]] void logIntoAPipeNobodyReads(const QString& fifo) {
    ::alarm(60);  // a close or an exit that waits for the writer dies of the alarm instead
    pm::setProvider(&pm::RecordingMidi::instance());
    qputenv("PLECTRONA_MIDI_LOG", QFile::encodeName(fifo));
    int32_t h = 0;
    pm::midiOutOpen(h, -1);
    for (int i = 0; i < 20000; ++i)
        pm::midiOutShortMsg(h, pm::ShortMessage{0x90, i % 128, 100});
    pm::midiOutClose(h);
    std::exit(0);
}

// A log that is a pipe whose reader stopped reading holds neither the device's close nor the exit:
// it is refused at the open, and the pipe gets nothing.
TEST(MidiLayerDeathTest, ALogThatIsAPipeHoldsNothingUp) {
    QTemporaryDir dir;
    const QByteArray fifo = QFile::encodeName(dir.filePath(QStringLiteral("log.fifo")));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    // A reader lets the fifo be opened for writing; O_NONBLOCK keeps this open and the read below
    // from waiting. It never reads during the child's run, so any writer would fill the pipe.
    const int reader = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EXIT(logIntoAPipeNobodyReads(QFile::decodeName(fifo)), ::testing::ExitedWithCode(0),
                "the MIDI log .*log.fifo cannot be written");
    char buffer[4096];
    // A read of 0 or less shows the child put nothing into the pipe.
    EXPECT_LE(::read(reader, buffer, sizeof buffer), 0);
    ::close(reader);
}

TEST_F(MidiLayer, SendsFromAnotherThreadWhileDevicesOpenAndCloseAreAllKept) {
    startLog();
    int32_t h = 0;
    ASSERT_EQ(pm::midiOutOpen(h, -1), pm::MMSYSERR_NOERROR);
    constexpr int kSends = 20000;
    // This thread sends on h throughout, while the main thread opens, queries and closes other
    // handles 300 times.
    std::thread ticks([h] {
        for (int i = 0; i < kSends; ++i)
            pm::midiOutShortMsg(h, {0x90, i % 128, 64});
    });
    for (int i = 0; i < 300; ++i) {
        int32_t other = 0;
        pm::midiOutOpen(other, -1);
        pm::MIDIOUTCAPS caps;
        pm::midiOutGetDevCaps(-1, caps);
        pm::midiOutClose(other);
    }
    ticks.join();
    pm::midiOutClose(h);

    // Every send from the thread is both recorded and logged; none is lost to the opens and closes
    // around it.
    EXPECT_EQ(rec.messages.size(), size_t(kSends));
    EXPECT_EQ(logLines().size(), kSends);
}

TEST(AlsaSequencer, WithoutASequencerListsNothingAndFailsQuietly) {
    // Runs only where /dev/snd/seq is absent: then no device is listed, caps and open fail, and
    // the port stays null.
    if (QFile::exists(QStringLiteral("/dev/snd/seq")))
        GTEST_SKIP() << "this machine has an ALSA sequencer";
    EXPECT_EQ(pm::AlsaSeqDevices::count(), 0);
    pm::MIDIOUTCAPS caps;
    EXPECT_NE(pm::AlsaSeqDevices::caps(0, caps), pm::MMSYSERR_NOERROR);
    std::unique_ptr<pm::OutputPort> port;
    EXPECT_NE(pm::AlsaSeqDevices::open(0, port), pm::MMSYSERR_NOERROR);
    EXPECT_EQ(port, nullptr);
}

TEST(MidiFactory, TestRunsGetTheRecordingDevice) {
    // Checked only when PLECTRONA_MIDI_DEVICE is "recording"; then the default provider is the
    // RecordingMidi singleton.
    if (qgetenv("PLECTRONA_MIDI_DEVICE") != "recording")
        GTEST_SKIP() << "PLECTRONA_MIDI_DEVICE is not set to recording";
    EXPECT_EQ(&pm::defaultProvider(), &pm::RecordingMidi::instance());
}

}  // namespace
