/*
 * Drives the options dialog through a recording MIDI provider and a settings store in a temporary
 * folder. It checks that start-up loads the dialog hidden, that its boxes mirror and change the
 * option globals, and what closing writes to the store. It also covers the cursor bars, the device
 * list, the focus look and the Tab order. The fixture's startUp reads the store and calls the
 * host's loadMIDI, then wipes the MIDI record and the host call log so each test sees only what it
 * provokes. Showings go through frmOptions::Show, with the host's whileShown callback acting while
 * the dialog is up; closeDialog unloads it so the next instance() builds a fresh dialog.
 */
#include "FocusLook.h"
#include "dialogs_host.h"
#include "TabChain.h"

#include "mainwindow/options/Options.h"
#include "platform/settings/Settings.h"
#include "platform/vb/Vb.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QFocusFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pm = platform::midi;

namespace {

// Thrown by the before-end hook set in SetUp, so any path that reaches that hook unwinds out of
// the code under test instead of running on.
struct ProgramEnded {};

class OptionsDialog : public ::testing::Test {
protected:
    // Every test starts with an empty store in its own folder, a provider listing two ports, no
    // open output handle and cleared option globals; the error box is a no-op so a failing open
    // shows nothing.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        platform::setSettingsFolder(dir.path());
        pm::setProvider(&rec);
        rec.reset();
        rec.deviceNames = {"Port A", "Port B"};
        MIDIOutHandle = 0;
        options::ClearOptions();
        SetMIDIOutErrorBox([](const QString&, const QString&) {});
        SetMIDIOutBeforeEnd([] { throw ProgramEnded{}; });
    }
    // Unloading and flushing deferred deletes comes before CloseMIDIOut, so the dialog is gone
    // while the provider is still installed; the hooks, provider and settings folder are then
    // reset so nothing reaches the next test.
    void TearDown() override {
        frmOptions::Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CloseMIDIOut();
        SetMIDIOutErrorBox({});
        SetMIDIOutBeforeEnd({});
        pm::setProvider(nullptr);
        platform::setSettingsFolder({});
    }
    // Start-up: read the store, then open the device, which loads the dialog hidden.
    void startUp() {
        options::LoadOptions();
        host.loadMIDI();
        rec.clearRecord();
        host.calls.clear();
    }
    static QString stored(const char* key) {
        return platform::GetSetting(options::kApp, options::kSection, key, "<missing>");
    }
    static void store(const char* key, const QString& value) {
        platform::SaveSetting(options::kApp, options::kSection, key, value);
    }
    // Closes the dialog and lets it go, as the close box does.
    static void closeDialog() {
        frmOptions::Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Counts recorded provider calls that begin with "open ", whatever device index follows.
    int opens() const { return static_cast<int>(rec.calls.filter(QRegularExpression("^open ")).size()); }

    QTemporaryDir dir;
    pm::RecordingMidi& rec = pm::RecordingMidi::instance();
    TestHost host;
};

TEST_F(OptionsDialog, StartUpLoadsTheDialogHiddenAndLeavesTheListWithoutSelection) {
    options::LoadOptions();
    host.loadMIDI();
    ASSERT_TRUE(frmOptions::isLoaded());
    frmOptions& f = frmOptions::instance(host);
    EXPECT_FALSE(f.isVisible());
    // Three rows: the synthesizer first, then the two ports named in SetUp; row r opens device r -
    // 1, so the synthesizer is "open -1".
    EXPECT_EQ(f.lstDevices->count(), 3);
    EXPECT_EQ(f.selectedDevice(), -1);
    // Nested loadMIDI, the selection and the direct click, then the outer loadMIDI.
    EXPECT_EQ(opens(), 4);
    // All four opens are the synthesizer, as nothing is stored yet.
    EXPECT_EQ(rec.calls.filter("open -1").size(), 4);
    // The last two messages are a bank select whose value byte 80 is the default BankSelectValue
    // of 128, then a program change.
    EXPECT_EQ(rec.messageTexts().mid(rec.messageTexts().size() - 2), QStringList({"B0 00 80", "C0 18"}));

    // First showing: no new load, and the list taking the focus opens nothing; closing stores index 0
    // although nothing was chosen.
    rec.clearRecord();
    QFocusEvent focus(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(f.lstDevices, &focus);
    // Setting both the store and MIDIDeviceIndex to 2 first means the "0" read back after closing
    // can only have been written by the dialog.
    store("OPTC", "2");
    MIDIDeviceIndex = 2;
    frmOptions::Show(host);
    EXPECT_EQ(opens(), 0);
    EXPECT_EQ(stored("OPTC"), "0");
    EXPECT_FALSE(frmOptions::isLoaded());

    // Every later showing loads again: loadMIDI once more, then the stored entry selected and opened twice.
    rec.clearRecord();
    MIDIDeviceIndex = 1;
    // Runs while the dialog is up: the stored index 1 must already be the selected row before the
    // callback closes it.
    host.whileShown = [](QDialog& d) {
        EXPECT_EQ(static_cast<frmOptions&>(d).selectedDevice(), 1);
        d.close();
    };
    frmOptions::Show(host);
    // Row 1 is the first port, so each open is device 0.
    EXPECT_EQ(rec.calls.filter(QRegularExpression("^open ")), QStringList({"open 0", "open 0", "open 0"}));
    EXPECT_EQ(stored("OPTC"), "1");
}

TEST_F(OptionsDialog, LoadCopiesTheGlobalsAndTheBoxesActOnTheirOwnChange) {
    // One case per store content: the keys written before start-up, the host's real-time chord
    // setting before and after loading, which of the six boxes end up ticked, and the resulting
    // BankSelectValue and FollowTabPlayback.
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> store;
        bool playChordsBefore;
        QStringList ticked;  // of Check6, Check7, Check8, Check1, Check2, chkMIDI(1)
        int16_t bank;
        bool follow;
        bool playChordsAfter;
    };
    // With several launch keys true only one launch box is ticked; OPT1 text that is not a number
    // gives a bank of 0, unless OPTD is True, which gives 127 and ticks Check1; OPT2 False clears
    // Check2 and following, and OPTE False clears chkMIDI(1).
    const Case cases[] = {
        {"empty store", {}, true, {"Check2", "chkMIDI(1)"}, 128, true, true},
        {"all three launches",
         {{"OPT7", "True"}, {"OPT8", "True"}, {"OPTA", "True"}},
         false,
         {"Check7", "Check2", "chkMIDI(1)"},
         128,
         true,
         false},
        {"site and updates",
         {{"OPT7", "True"}, {"OPT8", "True"}},
         false,
         {"Check8", "Check2", "chkMIDI(1)"},
         128,
         true,
         false},
        {"mismatch fix over a bad bank",
         {{"OPT1", "abc"}, {"OPTD", "True"}},
         false,
         {"Check1", "Check2", "chkMIDI(1)"},
         127,
         true,
         false},
        {"bad bank kept", {{"OPT1", "abc"}}, false, {"Check2", "chkMIDI(1)"}, 0, true, false},
        {"no follow", {{"OPT2", "False"}}, false, {"chkMIDI(1)"}, 128, false, false},
        {"no chords from the sidebar", {{"OPTE", "False"}}, true, {"Check2"}, 128, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Deleting the whole section stops keys written by an earlier case from reaching this one.
        platform::DeleteSetting(options::kApp, options::kSection);
        for (const auto& [k, v] : c.store)
            store(k, v);
        // ClearOptions resets the globals so LoadOptions, not a previous case, decides them.
        options::ClearOptions();
        host.playChordsRealTime = c.playChordsBefore;
        startUp();
        frmOptions& f = frmOptions::instance(host);
        QStringList ticked;
        for (QCheckBox* b : {f.Check6, f.Check7, f.Check8, f.Check1, f.Check2, f.chkMIDI1})
            if (b->isChecked())
                ticked << b->objectName();
        EXPECT_EQ(ticked, c.ticked);
        EXPECT_EQ(BankSelectValue, c.bank);
        EXPECT_EQ(FollowTabPlayback, c.follow);
        EXPECT_EQ(host.playChordsRealTime, c.playChordsAfter);
        EXPECT_EQ(f.Text1->text(), LaunchAddress);
        // The launch globals change only when the dialog closes.
        EXPECT_EQ(LaunchSiteAtStart, stored("OPT7") == "True");
        // Closing here lets the next case's startUp build a new dialog from the new store.
        closeDialog();
    }
}

TEST_F(OptionsDialog, LaunchBoxesKeepAtMostOneTicked) {
    struct Case {
        const char* name;
        std::vector<const char*> clicks;  // each toggles the named box
        QStringList ticked;
    };
    const Case cases[] = {
        {"site then address", {"Check6", "Check7"}, {"Check7"}},
        {"address then cleared", {"Check6", "Check7", "Check7"}, {}},
        {"updates then site", {"Check8", "Check6"}, {"Check6"}},
        {"address then updates", {"Check7", "Check8"}, {"Check8"}},
        {"one box twice", {"Check6", "Check6"}, {}},
    };
    // One dialog serves every case; its three launch boxes are cleared before each.
    startUp();
    frmOptions& f = frmOptions::instance(host);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing with setChecked rather than a click gives each case the same all-clear start.
        for (QCheckBox* b : {f.Check6, f.Check7, f.Check8})
            b->setChecked(false);
        for (const char* name : c.clicks)
            f.findChild<QCheckBox*>(name)->click();
        QStringList ticked;
        for (QCheckBox* b : {f.Check6, f.Check7, f.Check8})
            if (b->isChecked())
                ticked << b->objectName();
        EXPECT_EQ(ticked, c.ticked);
    }
}

TEST_F(OptionsDialog, ClicksActAtOnceAndClosingWritesAllSixteen) {
    startUp();
    frmOptions& f = frmOptions::instance(host);
    // One click on Check1 sets BankSelectValue to 127 at once, and the next program change carries
    // it as 7F; a second click returns it to 128 and a third gives 127 again, which is the value
    // later found in OPT1.
    f.Check1->click();
    EXPECT_EQ(BankSelectValue, 127);
    ProgramChange(0, BankSelectValue, 24);
    EXPECT_EQ(rec.messageTexts().front(), "B0 00 7F");
    f.Check1->click();
    EXPECT_EQ(BankSelectValue, 128);
    f.Check1->click();
    // Check2 clears FollowTabPlayback at once; two clicks on chkMIDI(1) leave the real-time chord
    // setting true.
    f.Check2->click();
    EXPECT_FALSE(FollowTabPlayback);
    f.chkMIDI1->click();
    f.chkMIDI1->click();
    EXPECT_TRUE(host.playChordsRealTime);
    f.Check11->setChecked(false);
    f.CheckX->click();
    f.Check7->click();
    f.Text1->clear();
    // Row 2 is the second port, so the provider sees device 1 opened at once.
    f.lstDevices->setCurrentRow(2);
    EXPECT_EQ(rec.calls.filter(QRegularExpression("^open ")), QStringList({"open 1"}));
    EXPECT_EQ(MIDIDeviceIndex, 0);  // stored only when the dialog closes

    closeDialog();
    // All sixteen keys, OPT1 to OPTG, are written; OPTC holds the row chosen, 2, not the device
    // index 1 that was opened.
    const std::pair<const char*, const char*> expected[] = {
        {"OPT1", "127"},  {"OPT2", "False"}, {"OPT3", "True"},  {"OPT4", "True"},
        {"OPT5", "True"}, {"OPT6", "True"},  {"OPT7", "False"}, {"OPT8", "False"},
        {"OPT9", "True"}, {"OPTA", "True"},  {"OPTB", ""},      {"OPTC", "2"},
        {"OPTD", "True"}, {"OPTE", "True"},  {"OPTF", "False"}, {"OPTG", "True"},
    };
    for (const auto& [key, value] : expected)
        EXPECT_EQ(stored(key), value) << key;
    // Closing also asks the host to redraw.
    EXPECT_TRUE(host.calls.contains("RefreshDrawing"));
    EXPECT_FALSE(frmOptions::isLoaded());
}

TEST_F(OptionsDialog, CursorBarsPassColourAndShapeTogether) {
    startUp();
    frmOptions& f = frmOptions::instance(host);
    // Each value of the colour bar gives one FormatDisplay call, with white first, the table
    // colour padded to six hex digits and shape 0, followed by RefreshDrawing; an entry of 0xFF
    // would print as 0000ff.
    for (int v = 0; v < 8; ++v) {
        host.calls.clear();
        f.scrlDisplay[0]->setValue(v);
        if (v == 0)
            continue;  // no change, no event
        EXPECT_EQ(
            host.calls,
            QStringList(
                {QString("FormatDisplay ffffff %1 0").arg(frmOptions::kCursorColors[v], 6, 16, QChar('0')),
                 "RefreshDrawing"}))
            << v;
    }
    // The loop compares against the same table it reads, so one entry is pinned here to catch a
    // changed table.
    EXPECT_EQ(frmOptions::kCursorColors[3], 0x0000FFu);  // red
    closeDialog();

    // A new load: both bars at 0, and moving the shape brings the preview's first colour along.
    frmOptions& g = frmOptions::instance(host);
    EXPECT_EQ(g.scrlDisplay[0]->value(), 0);
    // Shape codes for shape bar values 0 to 3: 0 gives 0, 1 gives 4, 2 gives 3 and 3 gives 1.
    const int16_t shapes[] = {0, 4, 3, 1};
    // Counting down from 3 makes every setValue a change, the last one back to 0 included, so each
    // one emits.
    for (int v = 3; v >= 0; --v) {
        host.calls.clear();
        g.scrlDisplay[1]->setValue(v);
        EXPECT_EQ(host.calls.value(0), QString("FormatDisplay ffffff 000000 %1").arg(shapes[v])) << v;
    }
    // Dragging the thumb applies the look as it goes.
    host.calls.clear();
    // sliderMoved is emitted directly, without setValue, so only the drag signal can have produced
    // the call.
    emit g.scrlDisplay[0]->sliderMoved(5);
    EXPECT_EQ(host.calls.value(0), "FormatDisplay ffffff 00ff00 0");
}

TEST_F(OptionsDialog, SetCheckAndSetFromCheckLeaveOtherValuesAlone) {
    // A tristate box lets the partial state be used as a value both helpers must leave alone.
    QCheckBox box;
    box.setTristate(true);
    struct Case {
        Qt::CheckState before;
        int global;
        Qt::CheckState after;
    };
    // SetCheck ticks on -1 and clears on 0; any other value, 1 included, leaves the box as it was.
    const Case set[] = {{Qt::Unchecked, -1, Qt::Checked},
                        {Qt::Checked, 0, Qt::Unchecked},
                        {Qt::Checked, 1, Qt::Checked},
                        {Qt::Unchecked, 5, Qt::Unchecked},
                        {Qt::PartiallyChecked, -2, Qt::PartiallyChecked}};
    for (const auto& c : set) {
        box.setCheckState(c.before);
        frmOptions::SetCheck(&box, c.global);
        EXPECT_EQ(box.checkState(), c.after) << c.global;
    }
    struct Back {
        Qt::CheckState state;
        bool before;
        bool after;
    };
    // SetFromCheck writes true for Checked and false for Unchecked, and a partial state keeps the
    // bool's earlier value.
    const Back back[] = {{Qt::Checked, false, true},
                         {Qt::Unchecked, true, false},
                         {Qt::PartiallyChecked, true, true},
                         {Qt::PartiallyChecked, false, false}};
    for (const auto& c : back) {
        box.setCheckState(c.state);
        bool g = c.before;
        frmOptions::SetFromCheck(&box, g);
        EXPECT_EQ(g, c.after) << c.state;
    }
}

TEST_F(OptionsDialog, ADeviceThatIsGoneStillLetsTheUserChooseAnother) {
    // At start-up the stored entry is past the list: the synthesizer opens instead and is stored.
    store("OPTC", "7");
    store("OPT5", "False");
    options::LoadOptions();
    host.loadMIDI();
    ASSERT_TRUE(frmOptions::isLoaded());
    EXPECT_EQ(rec.calls.filter(QRegularExpression("^open ")).last(), "open -1");
    // The fallback is written back: the global and OPTC both become 0.
    EXPECT_EQ(MIDIDeviceIndex, 0);
    EXPECT_EQ(stored("OPTC"), "0");
    host.whileShown = [](QDialog& d) {
        auto& f = static_cast<frmOptions&>(d);
        EXPECT_FALSE(f.Check5->isChecked());
        // Row 2 is the second port, and closing stores it as "2".
        f.lstDevices->setCurrentRow(2);
        d.close();
    };
    frmOptions::Show(host);
    EXPECT_EQ(stored("OPTC"), "2");

    // A port unplugged while the program runs: the next load falls back to the synthesizer too, and
    // the dialog opens with its boxes filled and that entry selected.
    rec.deviceNames = {"Port A"};
    rec.clearRecord();
    host.whileShown = [](QDialog& d) {
        auto& f = static_cast<frmOptions&>(d);
        EXPECT_FALSE(f.Check5->isChecked());
        EXPECT_EQ(f.lstDevices->count(), 2);
        EXPECT_EQ(f.selectedDevice(), 0);
        f.lstDevices->setCurrentRow(1);
        d.close();
    };
    frmOptions::Show(host);
    // Both showings are logged, the earlier Show's and this one's, since the host log is not
    // cleared in this test.
    EXPECT_EQ(host.calls.filter("show ").size(), 2);
    // The three synthesizer opens come from the fallback load; "open 0" comes from choosing row 1,
    // the only port.
    EXPECT_EQ(rec.calls.filter(QRegularExpression("^open ")),
              QStringList({"open -1", "open -1", "open -1", "open 0"}));
    EXPECT_EQ(stored("OPTC"), "1");
}

// The first box has the keyboard when the dialog opens, and shows it before any Tab.
TEST_F(OptionsDialog, FirstControlShowsTheFocusOnOpen) {
    startUp();
    frmOptions& f = frmOptions::instance(host);
    // Before any key press, Check3 must already draw its focus look.
    focuslook::showActive(&f);
    EXPECT_TRUE(focuslook::focusShown(f.Check3));
    f.close();
}

// Tab reaches every control the user changes, the cursor bars included, in reading order: the
// frames left to right and top to bottom, each from its top down.
TEST_F(OptionsDialog, TabReachesEveryControlInReadingOrder) {
    startUp();
    frmOptions& f = frmOptions::instance(host);
    // The walk starts at Check3 and gives object names, joined by spaces so that a wrong order
    // shows as one readable string.
    EXPECT_EQ(tabchain::walk(&f, f.Check3).join(u' '),
              QStringList({"Check3", "Check4", "Check5", "Check9", "Check6", "Check8", "Check10", "Check7", "Text1",
                           "lstDevices", "Check1", "chkMIDI(1)", "scrlDisplay(0)", "scrlDisplay(1)", "Check11",
                           "Check2", "CheckX"}).join(u' '));
    // The arrow keys move a bar the keyboard reached, and it keeps the focus for the next press.
    host.calls.clear();
    // TabFocusReason hands the bar the focus as a Tab would.
    f.scrlDisplay[0]->setFocus(Qt::TabFocusReason);
    QTest::keyClick(f.scrlDisplay[0], Qt::Key_Right);
    QTest::keyClick(f.scrlDisplay[0], Qt::Key_Right);
    // Each Right press steps the bar by one from 0.
    EXPECT_EQ(f.scrlDisplay[0]->value(), 2);
    EXPECT_TRUE(f.scrlDisplay[0]->hasFocus());
    // A frame shows which bar has the keyboard; it goes with the focus.
    auto* frame = f.findChild<QFocusFrame*>();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(frame->geometry().contains(f.scrlDisplay[0]->geometry()));
    f.Check11->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(frame->isVisible());
    f.scrlDisplay[0]->setFocus(Qt::TabFocusReason);
    // Each step logs FormatDisplay and then RefreshDrawing, so entry 2 is the second press's call,
    // with colour kCursorColors[2]; anything logged by refocusing comes after it.
    EXPECT_EQ(host.calls.value(2), QString("FormatDisplay ffffff %1 0").arg(frmOptions::kCursorColors[2], 6, 16, QChar('0')));
    closeDialog();
}

}  // namespace
