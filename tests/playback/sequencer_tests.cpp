#include "SequencerFixture.h"

#include "playback/ChordSounder.h"
#include "playback/PlayCommands.h"

#include <QFile>
#include <QTimer>

#include <QRegularExpression>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <optional>
#include <ostream>
#include <random>
#include <set>
#include <utility>

#include <sys/types.h>
#include <unistd.h>

namespace {

using playback::GetTempoChange;

class Sequencer : public SequencerFixture {
protected:
    // Plays from the start until the first StopTab or the limit; the bar of every note-on of
    // track 0 (one string fretted at the bar's number) in order.
    std::vector<int> barOrder(int limit = 2000) {
        seq.PlayTab();
        std::vector<int> bars;
        for (int k = 0; k < limit && !view.log.contains("unload"); ++k)
            for (const QString& n : noteOns(run(1).front()))
                if (n.startsWith("0:"))
                    bars.push_back(n.mid(2).toInt() - 64);
        return bars;
    }
};

TEST_F(Sequencer, WorkedExampleTwoTracksWithOneRepeat) {
    for (int16_t length : {5, 6}) {
        Track& t = addTrack({{length, length}, {length, length}, {length, length}});
        if (length == 6)
            for (Bar& b : t.Bars)
                b.Chords.resize(1);
        t.Bars[1].OpenRepeat = true;
        t.Bars[2].RepeatCount = 1;
    }
    seq.PlayTab();
    EXPECT_EQ(view.intervals, std::vector<int32_t>{100});
    EXPECT_FALSE(view.mainVisible);
    EXPECT_TRUE(view.timerEnabled);
    view.log.clear();

    const std::vector<QStringList> ticks = run(322);
    std::map<int, QStringList> heard;
    for (size_t k = 0; k < ticks.size(); ++k)
        if (!noteOns(ticks[k]).isEmpty())
            heard[int(k) + 1] = noteOns(ticks[k]);
    const std::map<int, QStringList> expected = {
        {1, {"0:64", "1:64"}},   {33, {"0:64"}},  {65, {"0:65", "1:65"}},  {97, {"0:65"}},
        {129, {"0:66", "1:66"}}, {161, {"0:66"}}, {193, {"0:65", "1:65"}}, {225, {"0:65"}},
        {257, {"0:66", "1:66"}}, {289, {"0:66"}}};
    EXPECT_EQ(heard, expected);

    EXPECT_FALSE(cuts(ticks[0], 0));
    EXPECT_TRUE(cuts(ticks[32], 0));
    EXPECT_FALSE(cuts(ticks[32], 1));
    EXPECT_TRUE(cuts(ticks[192], 0));  // by the last chord of bar 0 after the jump back
    // Tick 321: past the end, cut, and only bank select and program change; every track's cut
    // before any track's strum.
    EXPECT_EQ(ticks[320], (QStringList{"B0 78 00", "B0 7B 00", "B1 78 00", "B1 7B 00", "B0 00 80", "C0 18",
                                       "B1 00 80", "C1 18"}));
    // Tick 322: the song stops, once.
    EXPECT_EQ(view.log.count("unload"), 1);
    EXPECT_EQ(ticks[321].size(), 18);
    EXPECT_TRUE(view.mainVisible);
    EXPECT_FALSE(view.timerEnabled);
    // Each track's bar step redraws the current track's bar: twice at ticks 65 and 193.
    EXPECT_EQ(view.log.count("draw 0 1 30 70 377"), 4);
    EXPECT_EQ(view.log.count("draw 0 2 30 70 377"), 4);
}

TEST_F(Sequencer, RepeatOrders) {
    struct Case {
        const char* name;
        std::vector<std::pair<bool, int16_t>> bars;  // OpenRepeat, RepeatCount
        std::vector<int> order;
    };
    const Case cases[] = {
        {"section played three times",
         {{false, 0}, {true, 0}, {false, 2}, {false, 0}},
         {0, 1, 2, 1, 2, 1, 2, 3}},
        {"closing bar without an open bar",
         {{false, 0}, {false, 0}, {false, 1}, {false, 0}},
         {0, 1, 2, 0, 1, 2, 3}},
        {"one bar opens and closes", {{true, 1}, {false, 0}}, {0, 0, 1}},
        {"two closing bars, no open bar", {{false, 1}, {false, 1}}, {0, 0, 1, 1}},
        {"two closing bars after bar 0", {{false, 0}, {false, 1}, {false, 1}}, {0, 1, 0, 1, 2, 2}},
        {"two sections",
         {{false, 0}, {true, 0}, {false, 1}, {true, 0}, {false, 1}, {false, 0}},
         {0, 1, 2, 1, 2, 3, 4, 3, 4, 5}},
        {"closing bar after a finished section",
         {{true, 0}, {false, 1}, {false, 0}, {false, 1}},
         {0, 1, 0, 1, 2, 3, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document.Tracks.clear();
        std::vector<std::vector<int16_t>> bars(c.bars.size(), std::vector<int16_t>{1});
        Track& t = addTrack(bars);
        for (size_t b = 0; b < c.bars.size(); ++b) {
            t.Bars[b].OpenRepeat = c.bars[b].first;
            t.Bars[b].RepeatCount = c.bars[b].second;
        }
        view.log.clear();
        EXPECT_EQ(barOrder(), c.order);
        EXPECT_TRUE(view.log.contains("unload"));
    }
}

TEST_F(Sequencer, TiesAndReverbDecideTheCut) {
    struct Case {
        bool reverb;
        const char* technique;  // of the last chord of bar 0
        bool sameFret;          // bar 1 frets string 1 as bar 0 does
        bool cut;               // the channel, at the first chord of bar 1
        QStringList offs;       // single notes ended there
        QStringList ons;
    };
    const Case cases[] = {
        {false, "", false, true, {}, {"0:65"}},
        {false, "2", true, true, {}, {"0:64"}},
        {false, "220", true, true, {}, {"0:64"}},
        {false, "22", true, false, {}, {}},            // held through the tie
        {false, "22", false, true, {}, {"0:65"}},      // a tie holds only the note it continues
        {true, "", false, false, {"0:64"}, {"0:65"}},  // with reverb the string ends its own note
        {true, "", true, false, {"0:64"}, {"0:64"}},
        {true, "22", true, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.reverb << " '" << c.technique << "' " << c.sameFret);
        Document.Tracks.clear();
        Document.Reverb = c.reverb;
        Track& t = addTrack({{1, 1}, {1}});
        t.Bars[0].Chords[1].Technique = c.technique;
        if (c.sameFret)
            t.Bars[1].Chords[0].note(1).Fret = "0";
        seq.PlayTab();
        const std::vector<QStringList> ticks = run(6);
        EXPECT_FALSE(cuts(ticks[0], 0));
        EXPECT_EQ(cuts(ticks[2], 0), !c.reverb);  // chord 1 of bar 0, after an untied chord
        EXPECT_EQ(cuts(ticks[4], 0), c.cut);      // chord 0 of bar 1
        EXPECT_EQ(noteOffs(ticks[4]), c.offs);
        EXPECT_EQ(noteOns(ticks[4]), c.ons);
    }
}

TEST_F(Sequencer, TheChordPlayedBeforeDecidesAfterAJumpBack) {
    // Bar 1 opens, bar 2 closes; only the last chord of bar 0 is tied, and bar 1 frets as it does.
    Track& t = addTrack({{1}, {1}, {1}});
    t.Bars[0].Chords[0].Technique = "22";
    t.Bars[1].Chords[0].note(1).Fret = "0";
    t.Bars[1].OpenRepeat = true;
    t.Bars[2].RepeatCount = 1;
    seq.PlayTab();
    const std::vector<QStringList> ticks = run(8);
    EXPECT_FALSE(cuts(ticks[2], 0));  // tick 3: bar 1 held through the tie
    EXPECT_TRUE(noteOns(ticks[2]).isEmpty());
    EXPECT_TRUE(cuts(ticks[4], 0));   // tick 5: bar 2
    // Tick 7: bar 1 again after bar 2, which is not tied: cut and struck.
    EXPECT_TRUE(cuts(ticks[6], 0));
    EXPECT_EQ(noteOns(ticks[6]), QStringList{"0:64"});

    // A jump back to bar 0 cuts by the closing bar too.
    Document.Tracks.clear();
    Track& u = addTrack({{1}});
    u.Bars[0].RepeatCount = 1;
    seq.PlayTab();
    const std::vector<QStringList> again = run(3);
    EXPECT_EQ(noteOns(again[2]), QStringList{"0:64"});
    EXPECT_TRUE(cuts(again[2], 0));
}

TEST_F(Sequencer, TempoMarkers) {
    struct Case {
        const char* text;
        int16_t tempo;
        std::vector<int32_t> intervals;  // after the start's 100
    };
    const Case cases[] = {
        {"t=120", 120, {8}},   {"t= 64", 64, {16}},     {"96", 96, {10}}, {"t=80", 80, {12}},
        {"t=48", 48, {21}},    {"t =120", 0, {}},       {"T=120", 0, {}}, {"tempo t=90", 0, {}},
        {"t=0", 0, {}},        {"t=-5", 0, {}},         {"abc", 0, {}},   {"", 0, {}},
        {"t=2500", 2500, {1}}, {"t=32767", 32767, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Document.Tracks.clear();
        addTrack({{4}}).Bars[0].Chords[0].Text = c.text;
        EXPECT_EQ(GetTempoChange(0, 0, 0), c.tempo);
        view.intervals.clear();
        seq.PlayTab();
        run(1);
        std::vector<int32_t> expected{100};
        expected.insert(expected.end(), c.intervals.begin(), c.intervals.end());
        EXPECT_EQ(view.intervals, expected);
    }
    Document.Tracks[0].Bars[0].Chords[0].Text = "t=40000";
    EXPECT_THROW(GetTempoChange(0, 0, 0), vb::OverflowError);
    EXPECT_THROW(GetTempoChange(0, 1, 0), vb::RangeError);
}

TEST_F(Sequencer, TempoOfTwoTracksInOneTickAndAFailedLookup) {
    addTrack({{4}}).Bars[0].Chords[0].Text = "t=100";
    addTrack({{4}}).Bars[0].Chords[0].Text = "t=50";
    seq.PlayTab();
    run(1);
    EXPECT_EQ(view.intervals, (std::vector<int32_t>{100, 10, 20}));

    // A track past its end looks up a chord that does not exist: the earlier track's tempo is set again.
    Document.Tracks.clear();
    addTrack({{0}, {0}}).Bars[1].Chords[0].Text = "t=100";
    addTrack({{0}});
    view.intervals.clear();
    seq.PlayTab();
    run(2);
    EXPECT_EQ(view.intervals, (std::vector<int32_t>{100, 10, 10}));
}

TEST_F(Sequencer, SpeedBelowOneIsRefusedBeforeAnythingHappens) {
    addTrack({{4}});
    for (int16_t speed : {0, -3}) {
        Document.Speed = speed;
        view.log.clear();
        seq.PlayTab();
        seq.PlayFromCursor();
        EXPECT_EQ(view.log, QStringList(2, QString("Error: ") + playback::kSpeedErrorText));
        EXPECT_TRUE(sent().isEmpty());
        EXPECT_TRUE(view.mainVisible);
    }
    const std::pair<int16_t, int32_t> speeds[] = {{10, 100}, {16, 62}, {3, 333}, {999, 1}, {2500, 1}};
    for (auto [speed, interval] : speeds) {
        Document.Speed = speed;
        view.intervals.clear();
        seq.PlayTab();
        EXPECT_EQ(view.intervals, std::vector<int32_t>{interval}) << speed;
    }
}

TEST_F(Sequencer, PlayTabPreparesInOrder) {
    addTrack({{4, 4, 4}});
    seq.PlayTab();
    // A playback still running is stopped (its thread joined) before anything else.
    EXPECT_EQ(view.log, (QStringList{"timer off", "ShowMisc 8", "cls", "draw 0 0 30 70 188", "refresh",
                                     "main hidden", "show status", "interval 100", "timer on"}));
    EXPECT_EQ(sent().size(), 18);
    // The panel's spacing is its drawing's own: the document's bars keep what the main view drew.
    EXPECT_EQ(Document.Tracks[0].Bars[0].ChordSpacing, 0);

    const std::pair<int, int16_t> previews[] = {{1, 377}, {5, 94}, {4, 126}};
    for (auto [chords, spacing] : previews) {
        Document.Tracks[0].Bars[0].Chords.resize(size_t(chords));
        view.log.clear();
        seq.PlayTab();
        EXPECT_EQ(view.log[3], QStringLiteral("draw 0 0 30 70 %1").arg(spacing));
    }

    FollowTabPlayback = false;
    Document.Tracks[0].Bars[0].ChordSpacing = 7;
    view.log.clear();
    seq.PlayTab();
    EXPECT_EQ(view.log, (QStringList{"timer off", "ShowMisc 8", "main hidden", "show status", "interval 100",
                                     "timer on"}));
    EXPECT_EQ(Document.Tracks[0].Bars[0].ChordSpacing, 7);
}

TEST_F(Sequencer, FollowViewMarkerPositions) {
    struct Case {
        int chords;
        std::vector<int16_t> markers;  // one per tick, each showing the chord of the tick before
    };
    const Case cases[] = {{4, {0 + 44, 44, 170, 296, 422}}, {3, {44, 44, 232, 420}}, {1, {44, 44}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chords);
        Document.Tracks.clear();
        addTrack({std::vector<int16_t>(size_t(c.chords), 0), {0}});
        seq.PlayTab();
        view.markers.clear();
        run(int(c.markers.size()));
        EXPECT_EQ(view.markers, c.markers);
    }
    // A narrower panel spreads the chords over its own width.
    view.width = 377;
    Document.Tracks.clear();
    addTrack({{0, 0, 0}});
    seq.PlayTab();
    view.markers.clear();
    run(3);
    EXPECT_EQ(view.markers, (std::vector<int16_t>{44, 44, 132}));
}

TEST_F(Sequencer, ShorterCurrentTrackShowsTheMissingBarMessage) {
    addTrack({{0}, {0}, {0}});
    addTrack({{0}});
    view.track = 1;
    seq.PlayTab();
    run(1);
    view.log.clear();
    const std::vector<QStringList> ticks = run(1);  // tick 2: track 1 passes its end
    EXPECT_TRUE(cuts(ticks[0], 1));
    EXPECT_TRUE(ticks[0].contains("C1 18"));
    EXPECT_EQ(view.log, (QStringList{"cls", "draw 1 0 30 70 377", "refresh", "cls", "refresh"}));
    view.log.clear();
    const std::vector<QStringList> later = run(1);
    EXPECT_EQ(view.log, (QStringList{"cls", "refresh", QString("print 30 70 ") + playback::kBarMissingText,
                                     "hide marker"}));
    EXPECT_EQ(noteOns(later[0]), QStringList{"0:66"});
    EXPECT_FALSE(later[0].contains("C1 18"));
}

TEST_F(Sequencer, TheSongStopsTheTickAfterItsLastTrackEnds) {
    // Track 0 passes its end at tick 3, with the most bars; track 1, on channel 10, plays its four
    // 1/64 notes of bar 1 on to tick 5 and passes its end at tick 6.
    addTrack({{0}, {0}, {0}});
    addTrack({{0}, {0, 0, 0, 0}}, 10);
    seq.PlayTab();
    const std::vector<QStringList> ticks = run(6);
    EXPECT_EQ(view.log.count("unload"), 0);
    for (int k = 1; k < 5; ++k)
        EXPECT_EQ(noteOns(ticks[size_t(k)]).filter("A:"), QStringList{"A:65"}) << k;
    const QStringList stopTick = run(1).front();
    // The song stops once: channels 0-8, then channel 10.
    EXPECT_EQ(view.log.count("unload"), 1);
    ASSERT_EQ(stopTick.size(), 18 + 2);
    EXPECT_EQ(stopTick[18], "BA 78 00");
    EXPECT_EQ(stopTick[19], "BA 7B 00");
    EXPECT_TRUE(noteOns(stopTick).isEmpty());
}

// However many tracks end together, the tick that ends the song stops it once: one silencing,
// one timer stop, the windows brought back once.
TEST_F(Sequencer, TheEndingTickStopsOnceWhateverTheTracks) {
    for (const int tracks : {1, 4, 16}) {
        SCOPED_TRACE(tracks);
        Document.Tracks.clear();
        // Channels 0-8 only, so the stop's silencing is channels 0-8 alone, 18 messages.
        for (int t = 0; t < tracks; ++t)
            addTrack({{0}, {0}}, int16_t(t % 9));
        seq.PlayTab();
        view.log.clear();
        QStringList stopTick;
        for (int k = 0; k < 10 && !view.log.contains("unload"); ++k)
            stopTick = run(1).front();
        EXPECT_EQ(stopTick.size(), 18) << stopTick.join(", ").toStdString();
        EXPECT_EQ(stopTick.filter("78 00").size(), 9);
        EXPECT_EQ(view.log.count("unload"), 1);
        EXPECT_EQ(view.log.count("main shown"), 1);
        EXPECT_EQ(view.log.count("timer off"), 1);
        EXPECT_FALSE(seq.isPlaying());
    }
}

TEST_F(Sequencer, StopSilencesTheSongsChannelsAboveEight) {
    addTrack({{4}}, 12);
    addTrack({{4}}, 3);
    seq.StopTab();
    QStringList expected = sent().mid(0, 18);
    expected << "BC 78 00"
             << "BC 7B 00";
    EXPECT_EQ(sent(), expected);
    EXPECT_EQ(view.log, (QStringList{"timer off", "unload", "main shown"}));

    rec.clearRecord();
    Document.Tracks[1].Bars[0].Chords[0].note(2).Fret = "D3";
    seq.StopTab();
    EXPECT_EQ(sent().mid(18), (QStringList{"B9 78 00", "B9 7B 00", "BC 78 00", "BC 7B 00"}));
}

TEST_F(Sequencer, ZeroTickChordCountsAsOne) {
    addTrack({{1, 9, 1}, {1}});
    seq.PlayTab();
    const std::vector<QStringList> ticks = run(6);
    EXPECT_EQ(noteOns(ticks[2]), QStringList{"0:64"});  // chord 1 starts at tick 3
    EXPECT_EQ(noteOns(ticks[3]), QStringList{"0:64"});  // and lasts one tick, which the chord after
    EXPECT_EQ(noteOns(ticks[4]), QStringList{"0:65"});  // gives up: the bar keeps its 4 ticks
    EXPECT_EQ(playback::PlayedTicks(0, 2), 2);
    EXPECT_EQ(playback::PlayedTicks(1, 1), 1);
}

TEST_F(Sequencer, EditsWhilePlayingNeverReachThePlayer) {
    // Play from here leaves the main window usable: whatever is done to Document after the start,
    // the song plays on as it was, to its end.
    const auto song = [this] {
        Document.Tracks.clear();
        addTrack({{1, 1, 1, 1}, {1, 1}, {1}});
        addTrack({{2}, {2}}).Bars[1].RepeatCount = 1;
    };
    const auto play = [this](const std::function<void()>& edit) {
        seq.PlayTab();
        std::vector<QStringList> ticks = run(3);
        edit();
        for (int k = 0; k < 40 && !view.log.contains("unload"); ++k)
            ticks.push_back(run(1).front());
        return ticks;
    };
    namespace fm = FileManipulation;
    const std::pair<const char*, std::function<void()>> edits[] = {
        {"chords removed", [] { Document.Tracks[0].Bars[0].Chords.resize(1); }},
        {"bar removed", [] { Document.Tracks[1].Bars.resize(1); }},
        {"track added", [this] { addTrack({{1}}); }},
        {"fret changed", [] { Document.Tracks[0].Bars[1].Chords[0].note(1).Fret = "9"; }},
        {"new document", [] { fm::ResetDocument(); }},
        {"bar inserted", [] {
             int at = 0;
             fm::InsertBar(0, at, false);
         }},
        {"notes cleared", [] { fm::ClearStringInTrack(0, 1); }},
        {"length and tempo", [] {
             fm::SetChordLength(0, 2, 0, 6);
             fm::chordAt(0, 1, 1).Text = "t=500";
         }},
    };
    song();
    view.log.clear();
    const std::vector<QStringList> untouched = play([] {});
    ASSERT_TRUE(view.log.contains("unload"));
    for (const auto& [name, edit] : edits) {
        SCOPED_TRACE(name);
        // The edit made with nothing playing.
        song();
        edit();
        const TabFile alone = Document;
        song();
        view.log.clear();
        EXPECT_EQ(play(edit), untouched);
        EXPECT_TRUE(view.log.contains("unload"));
        // Nothing of the edit is lost to the copy playback kept.
        EXPECT_TRUE(Document.sameContent(alone));
    }
}

TEST_F(Sequencer, PlayTakesTheSongWithoutCopyingItsBars) {
    addTrack({{4}, {4}});
    addTrack({{4}, {4}});
    seq.PlayTab();
    // The follow view draws the song copy and writes nothing into the document: every bar is shared.
    const TabFile& played = seq.song();
    ASSERT_NE(&played, &Document);
    run(20);
    EXPECT_TRUE(played.Tracks[0].Bars.sharesWith(Document.Tracks[0].Bars));
    EXPECT_TRUE(played.Tracks[1].Bars.sharesWith(Document.Tracks[1].Bars));
    // Stopped from the window, the copy goes at once: later edits copy nothing.
    seq.StopTab();
    EXPECT_EQ(&seq.song(), &Document);
}

// Pressed while notes sound on channels 9 to 15, Play and Play from here end each of them before
// their first tick: a whole note struck again under itself rings on through it.
TEST_F(Sequencer, RestartEndsEveryNoteStillSounding) {
    // Channel 9's own track, then 10 to 15; track 1 also strikes percussion (channel 9, key 37).
    for (int16_t channel = 9; channel <= 15; ++channel)
        addTrack({{6}, {6}}, channel);
    Document.Tracks[1].Bars[0].Chords[0].note(6).Fret = "D3";
    struct Case {
        const char* name;
        int ticksBefore;
        int16_t cursorBar;  // -1 for Play
    };
    const Case cases[] = {
        {"Play at the first tick", 1, -1}, {"Play in bar 0", 30, -1},        {"Play in bar 1", 70, -1},
        {"from bar 0, in bar 0", 30, 0},   {"from bar 1, in bar 1", 70, 1},  {"from bar 0, in bar 1", 100, 0},
        {"from bar 1, in bar 0", 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Everything sent, read in order: a key struck while it sounds is the fault.
        std::map<int, std::set<int>> sounding;
        int struckAgain = 0;
        const auto hear = [&](const QStringList& messages) {
            for (const QString& m : messages) {
                const QStringList b = m.split(' ');
                const int channel = b[0].mid(1).toInt(nullptr, 16);
                const int key = b.size() == 3 ? b[1].toInt(nullptr, 16) : -1;
                if (b[0].startsWith('9') && b[2] != "00")
                    EXPECT_TRUE(sounding[channel].insert(key).second) << "key " << key << " on channel " << channel;
                else if (b[0].startsWith('9'))
                    sounding[channel].erase(key);
                else if (b[0].startsWith('B') && (b[1] == "78" || b[1] == "7B"))
                    sounding[channel].clear();
            }
        };
        rec.clearRecord();
        seq.PlayTab();
        for (int k = 0; k < c.ticksBefore; ++k)
            seq.PlayTimer_Timer();
        hear(sent());
        ASSERT_FALSE(sounding[9].empty() || sounding[15].empty());
        const std::map<int, std::set<int>> atPress = sounding;

        rec.clearRecord();
        view.bar = c.cursorBar < 0 ? 0 : c.cursorBar;
        if (c.cursorBar < 0)
            seq.PlayTab();
        else
            seq.PlayFromCursor();
        seq.waitForStart();
        hear(sent());
        for (const auto& [channel, keys] : sounding)
            EXPECT_TRUE(keys.empty()) << "channel " << channel << " still sounds";
        // The first ticks strike the song's notes anew, some of them the very keys that sounded.
        for (int k = 0; k < 2; ++k) {
            const QStringList tick = run(1).front();
            for (const QString& on : noteOns(tick)) {
                const auto it = atPress.find(on.section(':', 0, 0).toInt(nullptr, 16));
                struckAgain += it != atPress.end() && it->second.count(on.section(':', 1).toInt()) ? 1 : 0;
            }
            hear(tick);
        }
        EXPECT_TRUE(struckAgain > 0 || c.ticksBefore != 1);
        seq.StopTab();
    }
}

TEST_F(Sequencer, PlayFromCursorSoundsTheCursorsBar) {
    Track& t = addTrack({{4}, {4}, {4}, {4}});
    t.Bars[1].Chords[0].Text = "t=120";
    addTrack({{5, 5}, {5, 5}, {5, 5}, {5, 5}});
    view.bar = 2;
    seq.PlayFromCursor();
    seq.waitForStart();
    const QStringList s = sent();
    // Only the start's silence: nothing sounded on the way, so nothing needs cutting.
    EXPECT_EQ(s.size(), 18);
    // Every track stands just before tick 33, which takes track 0 into bar 2.
    EXPECT_EQ(seq.state().PlayBarIndex, (std::vector<int16_t>{1, 0}));
    EXPECT_EQ(seq.state().PlayTick, (std::vector<int16_t>{16, 32}));
    EXPECT_EQ(seq.state().FastForward, 0);
    // The wait before the first tick is the song speed's on any bar.
    EXPECT_EQ(view.intervals, std::vector<int32_t>{100});
    EXPECT_TRUE(view.mainVisible);
    // The follow view shows the cursor's bar from the click on; no bar passed is drawn or written.
    EXPECT_EQ(view.log.filter(QRegularExpression("^draw ")), QStringList{"draw 0 2 30 70 377"});
    EXPECT_EQ(Document.Tracks[0].Bars[1].ChordSpacing, 0);
    EXPECT_TRUE(view.timerEnabled);

    // The first tick sounds bar 2, and the other track's chord that starts with it, and takes up
    // the marker of bar 1, in force there.
    const std::vector<QStringList> ticks = run(1);
    EXPECT_EQ(noteOns(ticks[0]), (QStringList{"0:66", "1:64"}));
    EXPECT_EQ(view.intervals, (std::vector<int32_t>{100, 8}));

    // Cursor in bar 0: nothing is stepped.
    // The timer starts on the stepping's thread, beside the click's window work.
    view.bar = 0;
    view.log.clear();
    seq.PlayFromCursor();
    seq.waitForStart();
    QStringList timer = view.log.filter(QRegularExpression("^(interval|timer)"));
    EXPECT_EQ(timer, (QStringList{"timer off", "interval 100", "timer on"}));
    QStringList windows = view.log;
    windows.removeIf([&](const QString& line) { return timer.contains(line); });
    EXPECT_EQ(windows, (QStringList{"ShowMisc 8", "cls", "draw 0 0 30 70 377", "refresh", "main hidden",
                                    "show status", "main shown"}));
}

// The kernel's word on a thread of this process: 'S' while it sleeps (on a lock), '?' when gone.
char threadState(pid_t tid) {
    QFile f(QStringLiteral("/proc/self/task/%1/stat").arg(tid));
    if (!f.open(QIODevice::ReadOnly))
        return '?';
    const QByteArray stat = f.readAll();
    const qsizetype close = stat.lastIndexOf(')');
    return close < 0 || close + 2 >= stat.size() ? '?' : stat[close + 2];
}

// A thread held at one point until the test lets it go.
struct Hold {
    std::mutex m;
    std::condition_variable cv;
    bool arrived = false;
    bool released = false;
    void here() {
        std::unique_lock l(m);
        if (released)
            return;
        arrived = true;
        cv.notify_all();
        cv.wait(l, [&] { return released; });
    }
    bool waitArrived() {
        std::unique_lock l(m);
        // Bounded only so a fault fails the test instead of hanging it.
        return cv.wait_for(l, std::chrono::seconds(60), [&] { return arrived; });
    }
    void release() {
        {
            const std::lock_guard l(m);
            released = true;
        }
        cv.notify_all();
    }
};

// A stop that comes while Play from here's thread is starting the timer wins: it waits for the
// start to end and then ends it. The stop either finds the song's playing state already cleared
// or sleeps on the start's lock before the start goes on.
TEST_F(Sequencer, AStopWhileTheStartStartsTheTimerLeavesNothingPlaying) {
    addTrack({{4, 4}, {4, 4}, {4, 4}});
    view.bar = 1;
    ASSERT_FALSE(playback::SongPlaying());
    Hold inStart;
    view.beforeInterval = [&] { inStart.here(); };
    seq.PlayFromCursor();
    ASSERT_TRUE(inStart.waitArrived());
    std::atomic<pid_t> tid{0};
    std::thread stopper([&] {
        tid = pid_t(::gettid());
        seq.StopTab();
    });
    while (tid == 0)
        std::this_thread::yield();
    while (seq.isPlaying() && threadState(tid) != 'S')
        std::this_thread::yield();
    inStart.release();
    stopper.join();
    seq.waitForStart();
    EXPECT_FALSE(seq.isPlaying());
    EXPECT_FALSE(playback::SongPlaying());
    EXPECT_FALSE(view.timerEnabled);
    EXPECT_EQ(view.log.filter(QRegularExpression("^timer ")).last(), "timer off");
    EXPECT_EQ(view.log.count("unload"), 1);
}

// Play and Play from here pressed while the output still reads its SoundFont: neither waits for
// it; the song plays from the click (a stop meanwhile ends it), and the timer starts once the
// output can sound, unless a stop came first.
TEST_F(Sequencer, AStartWhileTheSoundFontLoadsWaitsBesideTheWindowAndLosesToAStop) {
    addTrack({{4, 4}, {4, 4}});
    view.bar = 1;
    for (const bool fromCursor : {false, true}) {
        for (const bool stopFirst : {false, true}) {
            SCOPED_TRACE(std::string(fromCursor ? "play from here" : "play") + (stopFirst ? ", stop" : ""));
            ASSERT_FALSE(playback::SongPlaying());
            rec.holdLoad();
            if (fromCursor)
                seq.PlayFromCursor();
            else
                seq.PlayTab();
            EXPECT_TRUE(seq.isPlaying());
            EXPECT_TRUE(playback::SongPlaying());
            {
                const std::lock_guard hold(view.lock);
                EXPECT_FALSE(view.log.contains("timer on")) << "started while the output could not sound";
            }
            if (stopFirst) {
                seq.StopTab();
                EXPECT_FALSE(seq.isPlaying());
                EXPECT_FALSE(playback::SongPlaying());
            }
            rec.endLoad();
            seq.waitForStart();
            EXPECT_EQ(view.timerEnabled, !stopFirst);
            EXPECT_EQ(view.log.contains("timer on"), !stopFirst);
            EXPECT_EQ(seq.isPlaying(), !stopFirst);
            if (!stopFirst)
                seq.StopTab();
            EXPECT_FALSE(playback::SongPlaying());
            view.log.clear();
        }
    }
}

// Device -1 is the recording device; device 0 is one whose open, or whose port's close, waits
// at a Hold while the test asks, as a device slow to start or to stop does.
struct GatedDevices : platform::midi::DeviceProvider {
    struct Port : platform::midi::OutputPort {
        explicit Port(GatedDevices& owner) : owner(owner) {}
        int send(const platform::midi::ShortMessage&) override { return platform::midi::MMSYSERR_NOERROR; }
        int close() override {
            if (Hold* hold = owner.closeHold)
                hold->here();
            return platform::midi::MMSYSERR_NOERROR;
        }
        GatedDevices& owner;
    };
    explicit GatedDevices(platform::midi::RecordingMidi& rec) : rec(rec) {}
    int count() override { return 1; }
    int caps(int32_t id, platform::midi::MIDIOUTCAPS& caps) override {
        caps.szPname = QStringLiteral("gated");
        return id == 0 ? platform::midi::MMSYSERR_NOERROR : rec.caps(id, caps);
    }
    int open(int32_t id, std::unique_ptr<platform::midi::OutputPort>& port) override {
        if (id != 0)
            return rec.open(id, port);
        if (Hold* hold = openHold)
            hold->here();
        port = std::make_unique<Port>(*this);
        return platform::midi::MMSYSERR_NOERROR;
    }
    platform::midi::RecordingMidi& rec;
    std::atomic<Hold*> openHold{nullptr};
    std::atomic<Hold*> closeHold{nullptr};
};

// A device held in its open or its close on another thread: a stop from the window returns
// without waiting for it, whether the song plays or its start still waits for the SoundFont
// (asking the device layer over and over meanwhile).
TEST_F(Sequencer, AStopNeverWaitsBehindADeviceOpeningOrClosing) {
    namespace pm = platform::midi;
    addTrack({{4, 4}, {4, 4}});
    GatedDevices gated(rec);
    CloseMIDIOut();
    pm::setProvider(&gated);
    OpenMIDIOut(-1);
    ASSERT_NE(MIDIOutHandle, 0);
    for (const bool closing : {false, true}) {
        for (const bool loading : {false, true}) {
            SCOPED_TRACE(std::string(closing ? "a close" : "an open") +
                         (loading ? ", the SoundFont loading" : ""));
            Hold hold;
            int32_t other = 0;
            if (closing) {
                ASSERT_EQ(pm::midiOutOpen(other, 0), pm::MMSYSERR_NOERROR);
            }
            gated.openHold = closing ? nullptr : &hold;
            gated.closeHold = closing ? &hold : nullptr;
            if (loading)
                rec.holdLoad();
            seq.PlayTab();
            ASSERT_TRUE(seq.isPlaying());
            std::thread device([&] {
                if (closing)
                    pm::midiOutClose(other);
                else
                    pm::midiOutOpen(other, 0);
            });
            ASSERT_TRUE(hold.waitArrived());
            std::mutex m;
            std::condition_variable cv;
            bool stopped = false;
            std::thread stopper([&] {
                seq.StopTab();
                const std::lock_guard l(m);
                stopped = true;
                cv.notify_all();
            });
            bool returned = false;
            {
                std::unique_lock l(m);
                // Bounded only so a fault fails the test instead of hanging it.
                returned = cv.wait_for(l, std::chrono::seconds(20), [&] { return stopped; });
            }
            hold.release();
            stopper.join();
            device.join();
            EXPECT_TRUE(returned) << "the stop waited for the device";
            gated.openHold = nullptr;
            gated.closeHold = nullptr;
            if (!closing)
                pm::midiOutClose(other);
            rec.endLoad();
            seq.waitForStart();
            EXPECT_FALSE(seq.isPlaying());
            EXPECT_FALSE(playback::SongPlaying());
            EXPECT_FALSE(view.timerEnabled);
        }
    }
    CloseMIDIOut();
    pm::setProvider(&rec);
}

TEST_F(Sequencer, PlayFromCursorReportsABarItCannotReach) {
    addTrack({{4}, {4}});
    addTrack({{4}, {4}, {4}, {4}});
    view.track = 0;
    view.bar = 3;
    seq.PlayFromCursor();
    seq.waitForStart();
    // The click has returned long before: the first tick, due at once, ends playback and says so.
    EXPECT_EQ(view.intervals.back(), 1);
    EXPECT_FALSE(view.log.contains(QString("Error: ") + playback::kUnreachableText));
    const std::vector<QStringList> ticks = run(1);
    EXPECT_EQ(view.log.last(), QString("Error: ") + playback::kUnreachableText);
    EXPECT_TRUE(view.log.contains("unload"));
    EXPECT_FALSE(view.timerEnabled);
    EXPECT_TRUE(view.mainVisible);
    EXPECT_EQ(seq.state().FastForward, 0);
    EXPECT_TRUE(noteOns(sent()).isEmpty());
    EXPECT_FALSE(seq.isPlaying());
}


// What playback sends, tick by tick, and the interval in force after each tick (the first entry:
// before the first tick).
struct Heard {
    std::vector<QStringList> ticks;
    std::vector<int32_t> intervals;
    QStringList before;  // everything sent before the first of those ticks
};

class PlayFromCursor : public SequencerFixture {
protected:
    // Play from the start, from the first tick after which the track stands in the bar (tick 1
    // for bar 0); nothing when it does not get there within the limit.
    std::optional<Heard> fromStart(int16_t track, int16_t bar, int ticks, int limit = 20000) {
        FakePlaybackView v;
        v.track = track;
        playback::Sequencer s(v);
        rec.clearRecord();
        s.PlayTab();
        Heard h;
        h.intervals.push_back(v.intervals.back());
        for (int k = 0; bar != 0 && s.state().PlayBarIndex[size_t(track)] != bar; ++k) {
            if (k >= limit || v.log.contains("unload"))
                return std::nullopt;
            h.before << sent();
            h.intervals.back() = v.intervals.back();
            rec.clearRecord();
            s.PlayTimer_Timer();
        }
        if (bar != 0) {
            h.ticks.push_back(sent());
            h.intervals.push_back(v.intervals.back());
        }
        listen(s, v, h, ticks);
        return h;
    }
    std::optional<Heard> fromHere(int16_t track, int16_t bar, int ticks) {
        FakePlaybackView v;
        v.track = track;
        v.bar = bar;
        playback::Sequencer s(v);
        s.PlayFromCursor();
        s.waitForStart();
        Heard h;
        h.intervals.push_back(v.intervals.back());
        listen(s, v, h, ticks);
        if (v.log.contains(QString("Error: ") + playback::kUnreachableText))
            return std::nullopt;
        return h;
    }
    // Ticks until h holds as many or the song stops.
    void listen(playback::Sequencer& s, const FakePlaybackView& v, Heard& h, int ticks) {
        while (int(h.ticks.size()) < ticks && !v.log.contains("unload")) {
            rec.clearRecord();
            s.PlayTimer_Timer();
            h.ticks.push_back(sent());
            h.intervals.push_back(v.intervals.back());
        }
        s.StopTab();
    }
    // A tick without the work of ties: note-ons, single notes ended, channel cuts.
    static QStringList withoutTieWork(const QStringList& tick) {
        QStringList out;
        for (const QString& m : tick)
            if (!m.startsWith('9') && !m.endsWith(" 78 00") && !m.endsWith(" 7B 00"))
                out << m;
        return out;
    }
    // The keys sounding per channel after the tick's messages.
    static void sound(std::map<int, std::set<int>>& sounding, const QStringList& tick) {
        for (const QString& m : tick) {
            const QStringList b = m.split(' ');
            const int channel = b[0].mid(1).toInt(nullptr, 16);
            if (b.size() == 3 && b[0].startsWith('9')) {
                if (b[2] == "00")
                    sounding[channel].erase(b[1].toInt(nullptr, 16));
                else
                    sounding[channel].insert(b[1].toInt(nullptr, 16));
            } else if (b.size() == 3 && b[0].startsWith('B') && (b[1] == "78" || b[1] == "7B")) {
                sounding[channel].clear();
            }
        }
        std::erase_if(sounding, [](const auto& e) { return e.second.empty(); });
    }
};

TEST_F(PlayFromCursor, RandomSongsSoundAsPlayFromTheStartSoundsFromThatBar) {
    std::mt19937 random(30);
    const auto pick = [&random](int n) { return int(random() % unsigned(n)); };
    int compared = 0, tiedInto = 0, withTempo = 0, unreachable = 0;
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        Document.Tracks.clear();
        Document.Reverb = pick(8) == 0;
        const int tracks = 1 + pick(4);
        for (int t = 0; t < tracks; ++t) {
            std::vector<std::vector<int16_t>> bars(size_t(1 + pick(10)));
            for (auto& bar : bars)
                for (int c = 0, n = 1 + pick(4); c < n; ++c)
                    bar.push_back(int16_t(pick(7)));
            // A channel of its own: a cut by a track sharing it would end notes the other holds.
            Track& track = addTrack(bars, int16_t(pick(3) == 0 ? 9 + t : t));
            for (Bar& bar : track.Bars) {
                bar.OpenRepeat = pick(4) == 0;
                bar.RepeatCount = int16_t(pick(5) == 0 ? 1 + pick(2) : 0);
                for (Chord& chord : bar.Chords) {
                    chord.LengthMod = int16_t(pick(4) == 0 ? 1 + pick(2) : 0);
                    if (pick(5) == 0)
                        chord.Technique = QStringLiteral("22");
                    if (pick(3) == 0)
                        chord.note(3).Fret = QString::number(pick(2));
                    if (pick(12) == 0)
                        chord.Text = QStringLiteral("t=%1").arg(20 + pick(100));
                }
            }
        }
        const int16_t track = int16_t(pick(tracks));
        // Now and then a bar past the track's end, which Play never reaches.
        const int bars = int(Document.Tracks[size_t(track)].Bars.size());
        const int16_t bar = int16_t(pick(8) == 0 ? bars + 1 : pick(bars));
        const std::optional<Heard> expected = fromStart(track, bar, 150);
        const std::optional<Heard> heard = fromHere(track, bar, 150);
        if (!expected) {
            // Play never gets there (or only past the limit of this test).
            unreachable += heard ? 0 : 1;
            continue;
        }
        ASSERT_TRUE(heard.has_value());
        ++compared;
        ASSERT_EQ(heard->ticks.size(), expected->ticks.size());
        // The wait before the first tick is the song speed's, as for Play, whatever the tempo in
        // force at the bar; from the first tick on the intervals are Play's.
        EXPECT_EQ(heard->intervals.front(), 100);
        EXPECT_EQ(std::vector<int32_t>(heard->intervals.begin() + 1, heard->intervals.end()),
                  std::vector<int32_t>(expected->intervals.begin() + 1, expected->intervals.end()));
        withTempo += expected->intervals.front() != 100 ? 1 : 0;
        // Tick by tick: the same messages but for the work of ties (a note Play holds is struck
        // from here, where it never sounded, and nothing needs ending); each note struck from here
        // but not by Play is one that Play has sounding.
        std::map<int, std::set<int>> playing, here;
        sound(playing, expected->before);
        bool differs = false;
        for (size_t k = 0; k < heard->ticks.size(); ++k) {
            SCOPED_TRACE(testing::Message() << "tick " << k);
            const QStringList& a = heard->ticks[k];
            const QStringList& b = expected->ticks[k];
            sound(playing, b);
            sound(here, a);
            if (a == b)
                continue;
            differs = true;
            ASSERT_EQ(withoutTieWork(a), withoutTieWork(b));
            const QStringList ons = noteOns(a);
            for (const QString& on : noteOns(b))
                EXPECT_TRUE(ons.contains(on)) << on.toStdString();
            for (const QString& on : ons) {
                if (!noteOns(b).contains(on)) {
                    EXPECT_EQ(playing[on.section(':', 0, 0).toInt(nullptr, 16)].count(on.section(':', 1).toInt()), 1u)
                        << on.toStdString();
                }
            }
        }
        tiedInto += differs ? 1 : 0;
        // Once every track has started a chord from here on, the same notes sound (with reverb
        // Play may still ring notes from before the bar).
        if (!Document.Reverb && heard->ticks.size() > 100) {
            EXPECT_EQ(here, playing);
        }
    }
    EXPECT_GT(compared, 150);
    EXPECT_GT(tiedInto, 20);
    EXPECT_GT(withTempo, 20);
    EXPECT_GT(unreachable, 2);
}

TEST_F(Sequencer, PreviewStopArming) {
    struct Case {
        int16_t speed, length, mod;
        int32_t ms;
    };
    // The division first, then the ticks, rounded once half to even; a speed below 1 counts as 1
    // and a chord of 0 ticks as 1 tick, so every preview ends.
    const Case cases[] = {{10, 4, 0, 1600}, {10, 4, 2, 2400},   {16, 3, 1, 312}, {10, 9, 0, 100},
                          {0, 4, 0, 16000}, {-10, 4, 0, 16000}, {7, 2, 1, 429},  {80, 0, 0, 12},
                          {999, 0, 0, 1},   {1, 6, 2, 96000}};
    QTimer tmrStopSnd;
    tmrStopSnd.setSingleShot(false);
    addTrack({{4}});
    for (const Case& c : cases) {
        Document.Speed = c.speed;
        Chord& chord = Document.Tracks[0].Bars[0].Chords[0];
        chord.Length = c.length;
        chord.LengthMod = c.mod;
        playback::ArmPreviewStop(tmrStopSnd, 0, 0, 0);
        EXPECT_EQ(tmrStopSnd.interval(), c.ms) << c.speed << " " << c.length;
        EXPECT_TRUE(tmrStopSnd.isActive());
    }
    rec.clearRecord();
    playback::tmrStopSnd_Timer(tmrStopSnd);
    EXPECT_FALSE(tmrStopSnd.isActive());
    EXPECT_EQ(sent().size(), 18);
    EXPECT_THROW(playback::ArmPreviewStop(tmrStopSnd, 0, 1, 0), vb::RangeError);
    EXPECT_FALSE(tmrStopSnd.isActive());
}

// The follow view draws the bar being heard: the song playback holds, whatever the document holds
// at that index by the time the panel draws it.
TEST_F(Sequencer, FollowViewDrawsTheHeldSongsBarForEveryBarHeard) {
    namespace fm = FileManipulation;
    // Sixteen bars of four quarter notes; chord c of bar b frets string 1 at 4 b + c.
    const auto song = [this] {
        Document.Tracks.clear();
        Track& t = addTrack(std::vector<std::vector<int16_t>>(16, {4, 4, 4, 4}));
        for (size_t b = 0; b < t.Bars.size(); ++b)
            for (size_t c = 0; c < 4; ++c)
                t.Bars[b].Chords[c].note(1).Fret = QString::number(4 * b + c);
        addTrack(std::vector<std::vector<int16_t>>(16, {6}));
    };
    const auto frets = [](int b) {
        return QStringLiteral("%1 %2 %3 %4").arg(4 * b).arg(4 * b + 1).arg(4 * b + 2).arg(4 * b + 3);
    };
    struct Case {
        const char* name;
        int atTick;
        std::function<void()> edit;
    };
    const Case cases[] = {
        {"nothing edited", 1, [] {}},
        {"bar 9 copied and pasted over bar 11", 40,
         [] { fm::barAt(0, 11) = std::as_const(Document).Tracks[0].Bars[9]; }},
        {"13 bars deleted", 40,
         [] {
             for (int k = 0; k < 13; ++k)
                 fm::RemoveBar(0, 2);
         }},
        {"a bar inserted at the start", 100,
         [] {
             int at = 0;
             fm::InsertBar(0, at, false);
         }},
        {"frets changed in every bar", 3,
         [] {
             for (int b = 0; b <= fm::LastBarIndex(0); ++b)
                 fm::SetNoteFret(0, b, 0, 1, "20");
         }},
        {"a new document", 70, [] { fm::ResetDocument(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        song();
        seq.PlayTab();
        QStringList heard;  // the bar of each chord of track 0 heard, as the frets of its bar
        for (int k = 0; k < 2000 && !view.log.contains("unload"); ++k) {
            if (k == c.atTick)
                c.edit();
            for (const QString& n : noteOns(run(1).front()))
                if (n.startsWith("0:"))
                    heard << frets((n.mid(2).toInt() - 64) / 4);
        }
        heard.removeDuplicates();
        ASSERT_EQ(heard.size(), 16);
        QStringList drawn = view.drawnFrets;
        drawn.removeDuplicates();
        EXPECT_EQ(drawn.join(" | ").toStdString(), heard.join(" | ").toStdString());
        view.log.clear();
        view.drawnFrets.clear();
    }
}

// A preview while a song plays ends only what the preview struck: every note of the song rings to
// the end the song gives it, over each way a preview is sounded and ended.
TEST_F(Sequencer, APreviewDuringPlayLeavesEverySongNoteToItsOwnEnd) {
    namespace fm = FileManipulation;
    QTimer tmrStopSnd;
    struct Case {
        const char* name;
        std::function<void()> preview;
    };
    // The previews strike keys the song does not sound at that moment (a key is one voice on its
    // channel), on the song's own channels and on the percussion channel.
    const Case cases[] = {
        {"a fret typed, then the stop timer",
         [&] {
             fm::SetNoteFret(0, 2, 3, 1, "");
             fm::SetNoteFret(0, 2, 3, 2, "7");
             PlayStrum(0, 2, 3, -1, 0);
             playback::ArmPreviewStop(tmrStopSnd, 0, 2, 3);
             playback::tmrStopSnd_Timer(tmrStopSnd);
         }},
        {"two previews in a row: the second ends the first",
         [&] {
             fm::SetNoteFret(0, 2, 3, 1, "");
             fm::SetNoteFret(0, 2, 3, 2, "7");
             PlayStrum(0, 2, 3, -1, 0);
             fm::SetNoteFret(1, 0, 0, 1, "");
             fm::SetNoteFret(1, 0, 0, 2, "9");
             PlayStrum(1, 0, 0, -1, 0);
             playback::tmrStopSnd_Timer(tmrStopSnd);
         }},
        {"a percussion hit chosen",
         [&] {
             fm::SetNoteFret(1, 1, 0, 1, "");
             fm::SetNoteFret(1, 1, 0, 3, "D3");
             PlayStrum(1, 1, 0, -1, 0);
             playback::tmrStopSnd_Timer(tmrStopSnd);
         }},
        {"the sidebar's chord player, then a chord list click",
         [&] {
             {
                 const PreviewScope scope;
                 NoteOn(0, 50, 127);
                 NoteOn(0, 55, 127);
             }
             playback::EndPreview();
             playback::EndPreview();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document.Tracks.clear();
        addTrack({{6}, {5, 5}, {4, 4, 4, 4}});
        addTrack({{5, 5}, {6}, {6}});
        seq.PlayTab();
        // Per channel, the song's keys sounding; each preview message is checked against them.
        std::map<int, std::set<int>> song;
        int songNotes = 0;
        QStringList preview;
        bool previewed = false;
        for (int k = 0; k < 400 && !view.log.contains("unload"); ++k) {
            if (k == 40 || k == 80) {
                rec.clearRecord();
                c.preview();
                preview << sent();
                for (const QString& m : sent()) {
                    const QStringList b = m.split(' ');
                    const int channel = b[0].mid(1).toInt(nullptr, 16);
                    EXPECT_FALSE(b[0].startsWith('B') && (b[1] == "78" || b[1] == "7B")) << m.toStdString();
                    if (b[0].startsWith('9') && b.size() == 3 && b[2] == "00")
                        EXPECT_EQ(song[channel].count(b[1].toInt(nullptr, 16)), 0u) << m.toStdString();
                }
                previewed = true;
            }
            const QStringList tick = run(1).front();
            for (const QString& on : noteOns(tick))
                ++songNotes, song[on.section(':', 0, 0).toInt()].insert(on.section(':', 1).toInt());
            for (const QString& off : noteOffs(tick))
                song[off.section(':', 0, 0).toInt()].erase(off.section(':', 1).toInt());
            for (int channel = 0; channel < 16; ++channel)
                if (cuts(tick, channel))
                    song[channel].clear();
        }
        EXPECT_TRUE(previewed);
        EXPECT_GT(songNotes, 6);
        // The preview ended every note it struck.
        QStringList struck = noteOns(preview), ended = noteOffs(preview);
        struck.sort();
        ended.sort();
        EXPECT_FALSE(struck.isEmpty());
        EXPECT_EQ(ended, struck);
        view.log.clear();
    }
    // With nothing playing, the stop still silences channels 0 to 8.
    rec.clearRecord();
    PlayStrum(0, 0, 0, -1, 0);
    playback::tmrStopSnd_Timer(tmrStopSnd);
    EXPECT_EQ(sent().filter(" 78 00").size(), 9 * 2);
}

}  // namespace
