/*
 * Tests the toolbox window shell: page switching and its caption, hover colours of link arrays,
 * the ordered start-up initialisers and how a failure closes the window, the cleanup done on
 * close, band member names read from settings, opening a page from outside, and the numeric input
 * check. Each fixture test starts with no registered tool pages and a fresh host whose show and
 * hide callbacks count into mainShown and mainHidden, so a test can see when the main window would
 * reappear. Tool pages are registered as factories before Load, which builds them into the window.
 */
#include "mainwindow/options/Options.h"
#include "platform/dialogs/RecordingDialogs.h"
#include "platform/settings/Settings.h"
#include "platform/vb/Vb.h"
#include "toolbox/shell/DrumGrid.h"
#include "toolbox/shell/ToolboxCommands.h"
#include "toolbox/shell/frmToolbox.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace toolbox;

namespace {

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The init test changes this global per row, so every test starts with it on; with it on,
        // a failing initialiser is reported in a message box instead of reaching the caller.
        CheckToolInitErrors = true;
        // Page factories are static and outlive a window, so they are cleared on both sides of
        // each test.
        frmToolbox::clearToolPages();
        host() = ToolboxHost{};
        host().showMainWindow = [this] { ++mainShown; };
        host().hideMainWindow = [this] { ++mainHidden; };
        // Removes the band section so member names saved by another test cannot replace the
        // defaults.
        platform::DeleteSetting(kBandApp, kBandSection);
    }
    void TearDown() override {
        frmToolbox::Unload();
        frmToolbox::clearToolPages();
        host() = ToolboxHost{};
        // Widgets released with deleteLater are only destroyed when DeferredDelete events are
        // processed; no event loop runs here, so without this they would pile up across tests.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // A page with one link array of three, as the tools build theirs.
    void registerLinkPage(int page, const QString& array) {
        // The array name is captured by value because the factory runs later, at Load. Each link
        // sits 20 units below the last: at y 10, 30 and 50.
        frmToolbox::registerToolPage(page, [array](frmToolbox& w, ToolPanel& p) {
            for (int i = 0; i < 3; ++i)
                w.addLink(array, i, QString("link %1").arg(i), &p, 10, 10 + 20 * i);
        });
    }
    static std::vector<uint32_t> colours(frmToolbox& w, const QString& array) {
        std::vector<uint32_t> out;
        for (ToolLabel* l : w.labels(array))
            out.push_back(l ? l->ForeColor() : 0xFFFFFFFF);
        return out;
    }

    platform::RecordingDialogs boxes;
    int mainShown = 0;
    int mainHidden = 0;
};

// A one-letter alias keeps the expected colour rows aligned.
constexpr uint32_t O = kHoverColour;

TEST_F(ShellTest, PageSwitchShowsOnlyThatPageAndNamesItInTheCaption) {
    struct Row {
        int index;
        int visible;  // -1: none
        const char* caption;
    };
    // Rows run in order against one window: clicking the shown page again changes nothing, and 8
    // and -1 name no page, so every page is hidden while the caption keeps the last page's name.
    const Row rows[] = {
        {6, 6, "Guitar Toolbox (Metronome)"},        {6, 6, "Guitar Toolbox (Metronome)"},
        {7, 7, "Guitar Toolbox (Guitar Tuner)"},     {0, 0, "Guitar Toolbox (Drum Machine)"},
        {3, 3, "Guitar Toolbox (Chords Manager)"},   {8, -1, "Guitar Toolbox (Chords Manager)"},
        {-1, -1, "Guitar Toolbox (Chords Manager)"},
    };
    frmToolbox* w = frmToolbox::Load();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Guitar Toolbox (Drum Machine)");
    EXPECT_FALSE(w->picTool(0)->isHidden());
    for (const Row& r : rows) {
        w->lblToolmenu_Click(r.index);
        for (int i = 0; i < kToolCount; ++i)
            EXPECT_EQ(!w->picTool(i)->isHidden(), i == r.visible) << "click " << r.index << " page " << i;
        EXPECT_EQ(w->windowTitle(), r.caption) << r.index;
    }
}

TEST_F(ShellTest, MenuWakesOnlyAfterThePointerCrossedAPage) {
    frmToolbox* w = frmToolbox::Load();
    w->lblToolmenu_MouseMove(2);
    EXPECT_NE(w->lblToolmenu(2)->ForeColor(), O) << "the menu starts in the button-text colour";
    // Crossing a page's area is what arms the menu; before that, hovering a menu label leaves its
    // colour alone.
    w->picTool_MouseMove(0);
    w->lblToolmenu_MouseMove(2);
    EXPECT_EQ(w->lblToolmenu(2)->ForeColor(), O);
    // Moving to another menu label relights only that one, so the whole row shows a single lit
    // entry.
    w->lblToolmenu_MouseMove(5);
    EXPECT_EQ(colours(*w, "lblToolmenu"), (std::vector<uint32_t>{0, 0, 0, 0, 0, O, 0, 0}));
}

TEST_F(ShellTest, HoverKeepsOneLitPerArrayUntilBareAreaIsCrossed) {
    registerLinkPage(DrumMachine, "lblDrumMachineOption");
    registerLinkPage(Metronome, "lblMetronomeOption");
    registerLinkPage(SiteManager, "lblWebsiteOption");
    frmToolbox* w = frmToolbox::Load();
    auto& drum = w->labels("lblDrumMachineOption");
    drum[0]->mouseMove();
    // Taken after the first move has lit the link, so the two further moves must add no repaint.
    const int changes = drum[0]->colourChanges();
    drum[0]->mouseMove();
    drum[0]->mouseMove();
    EXPECT_EQ(drum[0]->colourChanges(), changes) << "a lit link is not repainted";
    // Lighting the third drum link unlights the first; the metronome and site arrays are lit
    // independently of it.
    drum[2]->mouseMove();
    w->labels("lblMetronomeOption")[1]->mouseMove();
    w->labels("lblWebsiteOption")[1]->mouseMove();
    EXPECT_EQ(colours(*w, "lblDrumMachineOption"), (std::vector<uint32_t>{0, 0, O}));
    EXPECT_EQ(colours(*w, "lblMetronomeOption"), (std::vector<uint32_t>{0, O, 0}));

    // Crossing the site manager page's bare area clears the links of every other array.
    w->picTool_MouseMove(SiteManager);
    EXPECT_EQ(colours(*w, "lblDrumMachineOption"), (std::vector<uint32_t>{0, 0, 0}));
    EXPECT_EQ(colours(*w, "lblMetronomeOption"), (std::vector<uint32_t>{0, 0, 0}));
    EXPECT_EQ(colours(*w, "lblWebsiteOption"), (std::vector<uint32_t>{0, O, 0})) << "site links stay lit";

    // The toolbox help link stands on the window but is one of the Scale Manager's links.
    w->lblScaleOption_MouseMove(8);
    EXPECT_EQ(w->labels("lblScaleOption")[8]->ForeColor(), O);
    // Moving over the window itself returns that link to black.
    w->Form_MouseMove();
    EXPECT_EQ(w->labels("lblScaleOption")[8]->ForeColor(), kBlack);
    w->imgOption_MouseMove(0);
}

TEST_F(ShellTest, InitialisersRunInOrderAndAFailureClosesTheToolboxWithTheMessage) {
    struct Row {
        bool check;
        int failAt;  // -1: none
    };
    // Rows: no failure; a failure at the lesson folder step with the check on and with it off; a
    // failure at the chord types step.
    const Row rows[] = {
        {true, -1}, {true, int(InitStep::LessonFolder)}, {false, int(InitStep::LessonFolder)}, {true, int(InitStep::ChordTypes)}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.failAt);
        CheckToolInitErrors = r.check;
        std::vector<int> ran;
        frmToolbox::registerToolPage(0, [&ran, r](frmToolbox& w, ToolPanel&) {
            // Registered backwards: the order is the window's, not the pages'.
            for (int s = kInitStepCount - 1; s >= 0; --s)
                if (s != int(InitStep::MemberNames))
                    w.setInitialiser(InitStep(s), [&ran, s, r] {
                        ran.push_back(s);
                        // The throw ends the run, so steps after failAt never execute.
                        if (s == r.failAt)
                            throw std::runtime_error("no folder");
                    });
        });
        mainShown = 0;
        boxes.clear();
        // Queues the answer for the failure box before Load shows it.
        if (r.failAt >= 0 && r.check)
            boxes.answerMsgBox(platform::vbOK);
        frmToolbox* w = nullptr;
        bool escaped = false;
        try {
            w = frmToolbox::Load();
        } catch (const std::runtime_error&) {
            escaped = true;
        }
        std::vector<int> expected;
        // Steps from 0 up to and including failAt, or all of them when failAt is -1, without
        // MemberNames; e.g. failAt = LessonFolder expects every step before it plus LessonFolder
        // itself.
        for (int s = 0; s < kInitStepCount && (r.failAt < 0 || s <= r.failAt); ++s)
            if (s != int(InitStep::MemberNames))
                expected.push_back(s);
        EXPECT_EQ(ran, expected);
        if (r.failAt >= 0 && r.check) {
            ASSERT_EQ(boxes.shown().size(), 1u);
            EXPECT_EQ(boxes.shown()[0].title, "Initialization Failed");
            EXPECT_EQ(boxes.shown()[0].prompt,
                      "One or more of the Guitar Tools failed to initialize correctly. If "
                      "this problem persists, please contact Tech Support.");
            EXPECT_EQ(boxes.shown()[0].icon(), platform::vbCritical);
            // On a reported failure Load returns null, leaves no window loaded and shows the main
            // window again exactly once.
            EXPECT_EQ(w, nullptr);
            EXPECT_FALSE(frmToolbox::isLoaded());
            EXPECT_EQ(mainShown, 1);
        } else {
            EXPECT_EQ(escaped, r.failAt >= 0) << "with the check off the failure goes to the caller";
            EXPECT_TRUE(boxes.shown().empty());
        }
        // Called on every row, even after a failed load, so the next row starts unloaded.
        frmToolbox::Unload();
    }
}

TEST_F(ShellTest, ClosingClearsTheDrumGridAndShowsTheMainWindow) {
    frmToolbox::Load();
    // Marks two cells, one of them the far corner [3][15], that closing must clear.
    DrumGrid()[3][15] = true;
    DrumGrid()[0][0] = true;
    frmToolbox::Unload();
    EXPECT_EQ(mainShown, 1);
    for (const auto& step : DrumGrid())
        for (bool hit : step)
            EXPECT_FALSE(hit);
    EXPECT_FALSE(frmToolbox::isLoaded());
    // The start-up pass does the same through a load and an unload.
    DrumGrid()[1][1] = true;
    // LoadAndUnloadToolbox must also show the main window, taking the count from 1 to 2.
    LoadAndUnloadToolbox();
    EXPECT_EQ(mainShown, 2);
    EXPECT_FALSE(DrumGrid()[1][1]);
}

TEST_F(ShellTest, MemberNamesComeFromTheBandSettingsWithDefaults) {
    frmToolbox::registerToolPage(BandManager, [](frmToolbox&, ToolPanel& p) {
        // Parented to the page so it is deleted with it; its object name is what findChild looks
        // up below.
        auto* c = new QComboBox(&p);
        c->setObjectName("lstMembers");
    });
    const QStringList defaults = {"Member 1", "Member 2", "Member 3", "Member 4", "Member 5", "Member 6"};
    struct Row {
        const char* key;
        const char* value;
        int entry;
    };
    // Keys match regardless of case: member3name fills entry 2 and MEMBER6NAME entry 5, and the
    // other five keep their defaults.
    const Row rows[] = {{nullptr, nullptr, -1}, {"member3name", "Stu", 2}, {"MEMBER6NAME", "Keys", 5}};
    for (const Row& r : rows) {
        platform::DeleteSetting(kBandApp, kBandSection);
        if (r.key)
            platform::SaveSetting(kBandApp, kBandSection, r.key, r.value);
        frmToolbox* w = frmToolbox::Load();
        auto* c = w->findChild<QComboBox*>("lstMembers");
        QStringList got;
        for (int i = 0; i < c->count(); ++i)
            got << c->itemText(i);
        QStringList want = defaults;
        if (r.entry >= 0)
            want[r.entry] = r.value;
        EXPECT_EQ(got, want);
        frmToolbox::Unload();
    }
}

TEST_F(ShellTest, PageLinkOpensTheChosenPageAndHidesTheMainWindow) {
    // No Load first: the window is loaded on demand, shown and captioned, and the main window is
    // hidden once.
    ShowToolboxPage(GuitarTuner);
    frmToolbox* w = frmToolbox::instance();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "Guitar Toolbox (Guitar Tuner)");
    EXPECT_EQ(mainHidden, 1);
    // Arming the sound-off timer and then firing it once leaves it stopped.
    w->restartSoundOff();
    EXPECT_TRUE(w->tmrSoundOff()->isActive());
    w->tmrSoundOff_Timer();
    EXPECT_FALSE(w->tmrSoundOff()->isActive()) << "each arming fires once";
}

// The rate boxes and the tempo prompt trust this check with what the user typed.
TEST(NumericCheck, NumbersStrictlyAboveTheMinimumOnly) {
    struct Row {
        const char* text;
        double minimum;
        bool result;
    };
    // The comparison is strict: 29 against a minimum of 29 is refused, while 29.5 passes. Empty
    // text, letters and trailing letters fail; surrounding spaces and exponent form such as 1e3
    // pass, as does a negative above a negative minimum.
    const Row rows[] = {{"30", 29, true},   {"29", 29, false},    {"29.5", 29, true}, {"", 29, false},
                        {"abc", 10, false}, {"12abc", 10, false}, {" 45 ", 29, true}, {"1e3", 10, true},
                        {"-5", -6, true},   {"9", 10, false}};
    for (const Row& r : rows)
        EXPECT_EQ(vb::IsNumericAndAbove(r.text, r.minimum), r.result) << r.text;
}

}  // namespace
