/*
 * Checks the metronome page: its preset list, the bars and rate boxes, a timed run tick by tick,
 * and jam mode, where the bar length can change between bars. Tests set widgets, call the page's
 * handlers and timer routine directly, and read the count shown on the playing window along with
 * the last message sent on each tick. A run ends when the timer disables itself, which also
 * unloads the playing window and shows the toolbox.
 */
#include "../ToolboxFixture.h"

#include "playback/ctlHiPreTimer.h"
#include "toolbox/rhythm/Install.h"
#include "toolbox/rhythm/MetronomePage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include <map>

using namespace toolbox;
using namespace toolbox::rhythm;

namespace {

class MetronomeTest : public ToolboxFixture {
protected:
    void installPages() override { rhythm::install(); }
    void SetUp() override {
        ToolboxFixture::SetUp();
        page = window->findChild<MetronomePage*>("MetronomePage");
        ASSERT_NE(page, nullptr);
    }
    // The number shown and the click sent by each tick; "stop" when the tick stopped the run.
    QStringList run(int ticks) {
        QStringList out;
        // The loop also ends at once if the timer is not running; the record is cleared first so
        // sent().last() is this tick's click.
        for (int i = 0; i < ticks && page->tmrMetronome->Enabled(); ++i) {
            rec.clearRecord();
            page->tmrMetronome_Timer();
            if (!page->tmrMetronome->Enabled()) {
                out << "stop";
                break;
            }
            out << frmMisc::instance().lblMetronome()->text() + " " + sent().last();
        }
        return out;
    }
    MetronomePage* page = nullptr;
};

// Choosing a preset sets the rate, the beats per bar and 64 bars. clickInterval gives milliseconds
// per click as 60000 / rate rounded, so 140 gives 428.57, shown as 429, and 70 gives 857.
TEST_F(MetronomeTest, PresetsSetRateBeatsAndSixtyFourBars) {
    const QStringList p = metronomePresets();
    ASSERT_EQ(p.size(), 40);
    EXPECT_EQ(p.first(), "1/4 Grave (30 BPM)");
    EXPECT_EQ(p[1], "1/4 Lento (50 BPM)");
    EXPECT_EQ(p.last(), "4/4 Prestissimo (240 BPM)");
    page->lstBeats->setCurrentRow(p.indexOf("3/4 Allegro (140 BPM)"));
    page->lstBeats_Click();
    EXPECT_EQ(page->txtClickRate->text(), "140");
    EXPECT_EQ(page->lstBeatsPerBar->currentText(), "Three");
    EXPECT_EQ(page->BeatsPerBar, 3);
    EXPECT_EQ(page->txtBarsToPlay->text(), "64");
    EXPECT_EQ(page->BarsToPlay, 64);
    EXPECT_EQ(clickInterval("140"), 429);
    EXPECT_EQ(clickInterval("120"), 500);
    EXPECT_EQ(clickInterval("70"), 857);
}

TEST_F(MetronomeTest, BarsBoxTakesNumbersAboveZeroAndResetsAnythingElse) {
    struct Row {
        const char* text;
        int16_t bars;
        bool message;
    };
    // Setting the text alone applies it. Fractions give a whole number without a message, 2.5
    // giving 2 and 0.4 giving 0. Empty, non-numeric, 0 and 40000 (past what int16_t holds) bring a
    // Validation Error and reset the box to 8.
    const Row rows[] = {{"12", 12, false}, {"0.4", 0, false}, {"2.5", 2, false}, {"", 8, true},
                        {"abc", 8, true},  {"0", 8, true},    {"40000", 8, true}};
    for (const Row& r : rows) {
        boxes.clear();
        if (r.message)
            boxes.answerMsgBox(platform::vbOK);
        page->txtBarsToPlay->setText(r.text);
        EXPECT_EQ(page->BarsToPlay, r.bars) << r.text;
        EXPECT_EQ(boxes.shown().size(), r.message ? 1u : 0u) << r.text;
        if (r.message) {
            EXPECT_EQ(boxes.shown()[0].title, "Validation Error");
            EXPECT_EQ(page->txtBarsToPlay->text(), "8");
        }
    }
}

TEST_F(MetronomeTest, RateBoxFallsBackToThirty) {
    // On validation, values under 30 and non-numbers become 30, while 240 stays.
    for (auto [text, want] : {std::pair{"29", "30"}, {"30", "30"}, {"x", "30"}, {"240", "240"}}) {
        page->txtClickRate->setText(text);
        page->txtClickRate_Validate();
        EXPECT_EQ(page->txtClickRate->text(), want) << text;
    }
}

TEST_F(MetronomeTest, RunClicksEachBarAndStopsOneIntervalAfterTheLastClick) {
    struct Row {
        int beats;
        const char* bars;
        bool emphasis;
        QStringList ticks;
    };
    // Without emphasis every click ends in 5A; with it the first beat of each bar ends in 7F. A
    // stop tick follows the last click, one interval later.
    const Row rows[] = {
        {3, "1", false, {"1 90 64 5A", "2 90 64 5A", "3 90 64 5A", "stop"}},
        {1, "2", true, {"1 90 64 7F", "1 90 64 7F", "stop"}},
        {2, "2", true, {"1 90 64 7F", "2 90 64 5A", "1 90 64 7F", "2 90 64 5A", "stop"}},
    };
    for (const Row& r : rows) {
        window->show();
        page->lstBeatsPerBar->setCurrentIndex(r.beats - 1);
        page->lstBeatsPerBar_Click();
        page->txtBarsToPlay->setText(r.bars);
        page->chkMetronomeEmphasis->setChecked(r.emphasis);
        page->txtClickRate->setText("abc");
        rec.clearRecord();
        // Option 1 starts the run: it sends two setup messages, hides the window and titles the
        // playing window.
        page->lblMetronomeOption_Click(1);
        EXPECT_EQ(sent(), QStringList({"B0 00 80", "C0 73"}));
        EXPECT_EQ(page->tmrMetronome->Interval(), 2000) << "an unchecked rate is taken as 30";
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(frmMisc::instance().windowTitle(), "Playing...");
        EXPECT_EQ(run(10), r.ticks);
        EXPECT_FALSE(frmMisc::isLoaded());
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(sent().mid(18), QStringList({"B0 00 80", "C0 18"})) << "channel 0 back to program 24";
        // The bar and beat counts return to 0, so the next row starts fresh.
        EXPECT_EQ(page->BarCount, 0);
        EXPECT_EQ(page->BeatCount, 0);
    }
}

TEST_F(MetronomeTest, JamModeRedrawsBeatsOnlyAtABarBoundaryAndInfiniteIgnoresTheBarCount) {
    std::vector<int> draws = {1, 2, 5};  // one in ten hits, two beats, then a miss
    // Each call takes and removes the next value, so the draws happen in the listed order.
    page->draw = [&draws](int) {
        int v = draws.front();
        draws.erase(draws.begin());
        return v;
    };
    // Index 2 starts with three beats, and one bar would end the run if it were not infinite.
    page->lstBeatsPerBar->setCurrentIndex(2);
    page->lstBeatsPerBar_Click();
    page->txtBarsToPlay->setText("1");
    page->chkMetronomeJam->setChecked(true);
    page->chkInfiniteMetronome->setChecked(true);
    page->StartMetronome();
    // Bar 1 has three beats. At its end the draw hits and picks two beats, and the third bar keeps
    // two because that draw misses.
    EXPECT_EQ(run(6), QStringList({"1 90 64 5A", "2 90 64 5A", "3 90 64 5A", "1 90 64 5A", "2 90 64 5A",
                                   "1 90 64 5A"}));
    EXPECT_EQ(page->lstBeatsPerBar->currentText(), "Two");
    EXPECT_EQ(page->BarCount, 2);
    // Label1 on the playing window stops the run.
    frmMisc::instance().Label1_Click();
    EXPECT_FALSE(page->tmrMetronome->Enabled());
    EXPECT_FALSE(frmMisc::isLoaded());
}

// The page's own draw: in a long jam every bar length comes up, and one-beat bars are about as
// rare as any other instead of taking over.
TEST_F(MetronomeTest, AJamVisitsEveryBarLength) {
    page->chkMetronomeJam->setChecked(true);
    page->chkInfiniteMetronome->setChecked(true);
    page->StartMetronome();
    std::map<int, int> bars;  // beats per bar -> bars played
    // Counting a bar at each beat 1 records the length of every bar played in 3000 ticks.
    for (int i = 0; i < 3000; ++i) {
        page->tmrMetronome_Timer();
        if (page->BeatCount == 1)
            ++bars[page->BeatsPerBar];
    }
    frmMisc::instance().Label1_Click();
    // All five lengths appear, and one-beat bars make up less than half of all bars.
    ASSERT_EQ(bars.size(), 5u);
    int total = 0;
    for (const auto& [beats, n] : bars)
        total += n;
    EXPECT_LT(bars[1], total / 2);
}

}  // namespace
