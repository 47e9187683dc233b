/*
 * Tests the start-up splash, which plays a chord note by note from timer ticks before closing. It
 * also tests the About box, whose System Information button looks up a tool through a stubbed
 * registry reader and starts it through a recording shell. The Splash fixture opens the
 * synthesizer on a recording MIDI provider and fires the splash timer by its ID through a manual
 * timer service, so every tick is explicit. The About fixture swaps in a reader that serves values
 * from a map keyed "key|name" and accepts only HKEY_LOCAL_MACHINE.
 */
#include "dialogs_host.h"

#include "mainwindow/dialogs/SysInfo.h"
#include "mainwindow/dialogs/frmAbout.h"
#include "mainwindow/dialogs/frmSplash.h"
#include "mainwindow/options/Options.h"
#include "platform/dialogs/RecordingDialogs.h"
#include "platform/shell/RecordingShell.h"
#include "platform/timer/ManualTimerService.h"
#include "playback/ctlHiPreTimer.h"

#include <QCoreApplication>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace pm = platform::midi;
namespace pt = platform::timer;

namespace {

class Splash : public ::testing::Test {
protected:
    // The output is opened and the record cleared first, so only the splash's notes are recorded;
    // PlayRandomChord is on so the splash plays.
    void SetUp() override {
        pm::setProvider(&rec);
        rec.reset();
        OpenMIDIOut(-1);
        rec.clearRecord();
        PlayRandomChord = true;
    }
    void TearDown() override {
        CloseMIDIOut();
        pm::setProvider(nullptr);
        // PlayRandomChord goes back to false for the tests that follow.
        PlayRandomChord = false;
    }
    // Fires the splash timer as its thread would and lets the tick arrive.
    void tick(frmSplash& s) {
        // The tick fails if no live timer has the splash's current ID; the flush then delivers the
        // event the fired timer posted.
        ASSERT_TRUE(timers.fire(s.Waiter->TimerID()));
        QCoreApplication::sendPostedEvents();
    }

    pt::ManualTimerService timers;
    pm::RecordingMidi& rec = pm::RecordingMidi::instance();
    TestHost host;
};

TEST_F(Splash, EachChordIsPlayedNoteByNoteThenTheWindowWaitsAndCloses) {
    // The notes each chord index must send, in order; chords 0 to 3 have five notes and chords 4
    // to 6 have six.
    const std::vector<QStringList> expected = {
        {"90 2D 7F", "90 34 7F", "90 39 7F", "90 3D 7F", "90 40 7F"},
        {"90 2F 7F", "90 36 7F", "90 3B 7F", "90 3F 7F", "90 42 7F"},
        {"90 30 7F", "90 34 7F", "90 37 7F", "90 3C 7F", "90 40 7F"},
        {"90 2D 7F", "90 32 7F", "90 39 7F", "90 3E 7F", "90 42 7F"},
        {"90 28 7F", "90 2F 7F", "90 34 7F", "90 38 7F", "90 3B 7F", "90 40 7F"},
        {"90 29 7F", "90 30 7F", "90 35 7F", "90 39 7F", "90 3C 7F", "90 41 7F"},
        {"90 2B 7F", "90 2F 7F", "90 32 7F", "90 37 7F", "90 3B 7F", "90 43 7F"},
    };
    for (int16_t chord = 0; chord < 7; ++chord) {
        SCOPED_TRACE(chord);
        rec.clearRecord();
        timers.started.clear();
        frmSplash s;
        s.Form_Load();
        ASSERT_FALSE(s.isClosed());
        EXPECT_GE(s.ChosenChord, 0);
        EXPECT_LE(s.ChosenChord, 6);
        // The chord drawn at load is only checked for range, then replaced so the notes can be
        // compared.
        s.ChosenChord = chord;
        const int n = static_cast<int>(expected[static_cast<size_t>(chord)].size());
        // After n + 1 ticks all n notes are out and the window is still open; one more tick closes
        // it.
        for (int i = 0; i < n + 1; ++i)
            tick(s);
        EXPECT_EQ(rec.messageTexts(), expected[static_cast<size_t>(chord)]);
        EXPECT_FALSE(s.isClosed());
        tick(s);
        EXPECT_TRUE(s.isClosed());
        EXPECT_FALSE(s.Waiter->Enabled());
        // No timer is left running once the splash has closed.
        EXPECT_EQ(timers.liveCount(), 0u);
        // Started at the stored 40 ms, at once restarted at 90 ms, then the 1000 ms wait.
        std::vector<uint32_t> delays;
        for (const auto& t : timers.started)
            delays.push_back(t.delay);
        EXPECT_EQ(delays, std::vector<uint32_t>({40, 90, 1000}));
        EXPECT_EQ(rec.messageTexts().size(), static_cast<qsizetype>(n));  // no note is switched off
    }
}

TEST_F(Splash, WithoutTheRandomChordItClosesAtOnceAndIsNeverShown) {
    // Without the random chord Show never reaches the host, starts no timer and sends no note.
    PlayRandomChord = false;
    frmSplash::Show(host);
    EXPECT_TRUE(host.calls.isEmpty());
    EXPECT_TRUE(timers.started.empty());
    EXPECT_TRUE(rec.messageTexts().isEmpty());

    PlayRandomChord = true;
    frmSplash::Show(host);
    EXPECT_EQ(host.calls, QStringList({"show frmSplash"}));
}

TEST_F(Splash, AClickClosesItAndNoFurtherNoteIsSent) {
    frmSplash s;
    s.Form_Load();
    // Chord 4 begins with notes 28 and 2F, which are all that two ticks send.
    s.ChosenChord = 4;
    tick(s);
    tick(s);
    // The ID is kept so the timer can be checked after the click stops it.
    const uint32_t id = s.Waiter->TimerID();
    QTest::mouseClick(&s, Qt::RightButton);
    EXPECT_TRUE(s.isClosed());
    EXPECT_FALSE(timers.isLive(id));
    // Calling the handler directly stands for a tick already queued when the click came, and it
    // must add no note.
    s.Waiter_Timer();  // a tick that was already on its way
    EXPECT_EQ(rec.messageTexts(), QStringList({"90 28 7F", "90 2F 7F"}));
}

class About : public ::testing::Test {
protected:
    // The default reader is restored so that no test sees another test's stub.
    void TearDown() override { dialogs::setRegistryReader({}); }
    void registry(std::map<QString, dialogs::RegistryValue> values) {
        // The map is captured by value, so the stub keeps working after registry returns.
        dialogs::setRegistryReader([values](int32_t root, const QString& key,
                                            const QString& name) -> std::optional<dialogs::RegistryValue> {
            EXPECT_EQ(root, dialogs::HKEY_LOCAL_MACHINE);
            auto it = values.find(key + "|" + name);
            if (it == values.end())
                return std::nullopt;
            return it->second;
        });
    }

    platform::RecordingDialogs boxes;
    platform::RecordingShell shell;
};

// The two lookups, each given as key and value name joined by "|", as the stub matches them.
constexpr const char* kPath = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO|PATH";
constexpr const char* kFolder = "SOFTWARE\\Microsoft\\Shared Tools Location|MSINFO";

TEST_F(About, SystemInfoStartsTheToolItFindsOrSaysItIsUnavailable) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile tool(dir.filePath("MSINFO32.EXE"));
    ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
    tool.close();
    QTemporaryDir empty;

    // started holds the program expected to run; when it is empty, the unavailable message is
    // expected instead.
    struct Case {
        const char* name;
        std::map<QString, dialogs::RegistryValue> values;
        bool startWorks;
        QString started;  // empty: the message instead
    };
    // A PATH value is started as it stands and wins over the folder; a folder is used only when
    // MSINFO32.EXE is in it; an empty PATH, a failed start or nothing found ends in the message.
    const Case cases[] = {
        {"nothing registered (Linux)", {}, true, {}},
        {"PATH names a program", {{kPath, {dialogs::REG_SZ, "/opt/msinfo/run", 0}}}, true, "/opt/msinfo/run"},
        {"PATH program cannot start", {{kPath, {dialogs::REG_SZ, "/nowhere/msinfo", 0}}}, false, {}},
        {"PATH wins over the folder",
         {{kPath, {dialogs::REG_SZ, "/opt/a", 0}}, {kFolder, {dialogs::REG_SZ, dir.path(), 0}}},
         true,
         "/opt/a"},
        {"folder with the tool",
         {{kFolder, {dialogs::REG_SZ, dir.path(), 0}}},
         true,
         dir.filePath("MSINFO32.EXE")},
        {"folder without the tool", {{kFolder, {dialogs::REG_SZ, empty.path(), 0}}}, true, {}},
        {"empty PATH", {{kPath, {dialogs::REG_SZ, "", 0}}}, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        shell.started.clear();
        // shell.result decides whether the recording shell reports the start as working.
        shell.result = c.startWorks;
        registry(c.values);
        // The OK answer is queued before the click, so the message box has one when it comes.
        if (c.started.isEmpty())
            boxes.answerMsgBox(platform::vbOK);
        frmAbout about;
        about.cmdSysInfo->click();
        if (c.started.isEmpty()) {
            ASSERT_EQ(boxes.shown().size(), 1u);
            EXPECT_EQ(boxes.shown()[0].prompt, "System Information Is Unavailable At This Time");
            EXPECT_EQ(boxes.shown()[0].title, "Plectrona For Windows");
            EXPECT_EQ(boxes.shown()[0].style, platform::vbOKOnly);
        } else {
            EXPECT_TRUE(boxes.shown().empty());
            ASSERT_FALSE(shell.started.empty());
            EXPECT_EQ(shell.started.back().program, c.started);
            EXPECT_TRUE(shell.started.back().args.isEmpty());
        }
    }
}

TEST_F(About, KeyValuesByType) {
    struct Case {
        dialogs::RegistryValue value;
        QString text;
    };
    // Strings come back whole, with a trailing NUL dropped; a DWORD comes back as "&h" and
    // lowercase hex, so 0x1F gives "&h1f"; any other type returns true and leaves the output
    // untouched.
    const Case cases[] = {
        {{dialogs::REG_SZ, "C:\\Tools", 0}, "C:\\Tools"},
        {{dialogs::REG_SZ, QString("abc") + QChar(0), 0}, "abc"},
        {{dialogs::REG_DWORD, {}, 0x1F}, "&h1f"},
        {{3, "binary", 0}, "as passed"},
    };
    for (const auto& c : cases) {
        registry({{"K|V", c.value}});
        QString out = "as passed";
        EXPECT_TRUE(dialogs::GetKeyValue(dialogs::HKEY_LOCAL_MACHINE, "K", "V", out));
        EXPECT_EQ(out, c.text);
    }
    // A missing value returns false and empties the output.
    QString out = "left";
    EXPECT_FALSE(dialogs::GetKeyValue(dialogs::HKEY_LOCAL_MACHINE, "K", "missing", out));
    EXPECT_EQ(out, "");
}

TEST_F(About, OkEnterAndEscapeCloseIt) {
    // Three ways to close the box: the OK button, Return and Escape.
    const std::vector<std::function<void(frmAbout&)>> ways = {
        [](frmAbout& a) { a.cmdOK->click(); },
        [](frmAbout& a) { QTest::keyClick(&a, Qt::Key_Return); },
        [](frmAbout& a) { QTest::keyClick(&a, Qt::Key_Escape); },
    };
    for (size_t i = 0; i < ways.size(); ++i) {
        frmAbout a;
        a.show();
        ASSERT_TRUE(a.isVisible());
        ways[i](a);
        EXPECT_FALSE(a.isVisible()) << i;
    }
    frmAbout a;
    EXPECT_EQ(a.windowTitle(), "About Plectrona");
    // The title bar offers no close button.
    EXPECT_FALSE(a.windowFlags() & Qt::WindowCloseButtonHint);
}

}  // namespace
