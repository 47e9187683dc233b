#include "SequencerFixture.h"

#include "playback/PlayCommands.h"

#include <QRegularExpression>

#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <random>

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
    // Tick 321: past the end, cut, and only bank select and program change.
    EXPECT_EQ(ticks[320], (QStringList{"B0 78 00", "B0 7B 00", "B0 00 80", "C0 18", "B1 78 00", "B1 7B 00",
                                       "B1 00 80", "C1 18"}));
    // Tick 322: both tracks stop.
    EXPECT_EQ(view.log.count("unload"), 2);
    EXPECT_EQ(ticks[321].size(), 2 * 18);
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
        bool cut;               // at the first chord of bar 1
    };
    const Case cases[] = {{false, "", true},    {false, "22", false}, {false, "2", true},
                          {false, "220", true}, {true, "", false},    {true, "22", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.reverb << " '" << c.technique << "'");
        Document.Tracks.clear();
        Document.Reverb = c.reverb;
        Track& t = addTrack({{1, 1}, {1}});
        t.Bars[0].Chords[1].Technique = c.technique;
        seq.PlayTab();
        const std::vector<QStringList> ticks = run(6);
        EXPECT_FALSE(cuts(ticks[0], 0));
        EXPECT_EQ(cuts(ticks[2], 0), !c.reverb);  // chord 1 of bar 0, after an untied chord
        EXPECT_EQ(cuts(ticks[4], 0), c.cut);      // chord 0 of bar 1
        EXPECT_EQ(noteOns(ticks[4]), QStringList{"0:65"});
    }
}

TEST_F(Sequencer, JumpBackCutsByTheBarBefore) {
    // Bar 1 opens, bar 2 closes; the last chord of bar 0 is tied, that of bar 2 is not.
    Track& t = addTrack({{1}, {1}, {1}});
    t.Bars[0].Chords[0].Technique = "22";
    t.Bars[1].OpenRepeat = true;
    t.Bars[2].RepeatCount = 1;
    seq.PlayTab();
    const std::vector<QStringList> ticks = run(8);
    EXPECT_FALSE(cuts(ticks[2], 0));                    // tick 3: bar 1 after the tied chord
    EXPECT_TRUE(cuts(ticks[4], 0));                     // tick 5: bar 2
    EXPECT_EQ(noteOns(ticks[6]), QStringList{"0:65"});  // tick 7: bar 1 again, after bar 2
    EXPECT_FALSE(cuts(ticks[6], 0));

    // A jump back to bar 0 cuts nothing.
    Document.Tracks.clear();
    Track& u = addTrack({{1}});
    u.Bars[0].RepeatCount = 1;
    seq.PlayTab();
    const std::vector<QStringList> again = run(3);
    EXPECT_EQ(noteOns(again[2]), QStringList{"0:64"});
    EXPECT_FALSE(cuts(again[2], 0));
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
    EXPECT_EQ(Document.Tracks[0].Bars[0].ChordSpacing, 188);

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

TEST_F(Sequencer, NothingStartsAfterTheStopInItsTick) {
    // Track 0 ends a tick before track 1's bar 1 does; track 1 plays on channel 10.
    addTrack({{0}, {0}});
    addTrack({{0}, {0, 0, 0, 0}}, 10);
    seq.PlayTab();
    run(3);
    const QStringList stopTick = run(1).front();
    EXPECT_EQ(view.log.count("unload"), 1);
    ASSERT_EQ(stopTick.size(), 18 + 2 + 2);  // channels 0-8, channel 10, then track 1's cut
    EXPECT_EQ(stopTick[18], "BA 78 00");
    EXPECT_EQ(stopTick[19], "BA 7B 00");
    EXPECT_TRUE(noteOns(stopTick).isEmpty());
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
    EXPECT_EQ(noteOns(ticks[3]), QStringList{"0:64"});  // and lasts one tick
    EXPECT_EQ(noteOns(ticks[5]), QStringList{"0:65"});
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
    const std::pair<const char*, std::function<void()>> edits[] = {
        {"chords removed", [] { Document.Tracks[0].Bars[0].Chords.resize(1); }},
        {"bar removed", [] { Document.Tracks[1].Bars.resize(1); }},
        {"track added", [this] { addTrack({{1}}); }},
        {"fret changed", [] { Document.Tracks[0].Bars[1].Chords[0].note(1).Fret = "9"; }},
        {"new document", [] { FileManipulation::ResetDocument(); }},
    };
    song();
    view.log.clear();
    const std::vector<QStringList> untouched = play([] {});
    ASSERT_TRUE(view.log.contains("unload"));
    for (const auto& [name, edit] : edits) {
        SCOPED_TRACE(name);
        song();
        view.log.clear();
        EXPECT_EQ(play(edit), untouched);
        EXPECT_TRUE(view.log.contains("unload"));
    }
}

TEST_F(Sequencer, PlayFromCursorStepsSilently) {
    Track& t = addTrack({{4}, {4}, {4}, {4}});
    t.Bars[1].Chords[0].Text = "t=120";
    addTrack({{5, 5}, {5, 5}, {5, 5}, {5, 5}});
    view.bar = 2;
    seq.PlayFromCursor();
    const QStringList s = sent();
    EXPECT_TRUE(noteOns(s).isEmpty());
    EXPECT_FALSE(s.contains("C0 18"));
    // The start's silence, then one cut for the cuts of the chord starts passed (bars 1 and 2 on
    // channel 0, chord 1 at tick 33 on channel 1): nothing sounded meanwhile.
    EXPECT_EQ(s.count("B0 78 00"), 2);
    EXPECT_EQ(s.count("B1 78 00"), 2);
    EXPECT_EQ(seq.state().PlayBarIndex, (std::vector<int16_t>{2, 0}));
    EXPECT_EQ(seq.state().FastForward, 0);
    EXPECT_EQ(view.intervals, std::vector<int32_t>{100});
    EXPECT_TRUE(view.log.endsWith("main shown"));
    // The follow view is drawn at the start and for the bar it stops on, not at every bar passed;
    // the spacing of a bar passed is stored all the same.
    EXPECT_EQ(view.log.filter(QRegularExpression("^draw ")),
              (QStringList{"draw 0 0 30 70 377", "draw 0 2 30 70 377"}));
    EXPECT_EQ(Document.Tracks[0].Bars[1].ChordSpacing, 377);
    EXPECT_TRUE(view.timerEnabled);

    // The first chord of the cursor's bar has started unheard; the next one sounds.
    std::vector<QStringList> ticks = run(16);
    EXPECT_EQ(noteOns(ticks[15]), QStringList{"0:67"});

    // Cursor in bar 0: no tick runs.
    view.bar = 0;
    view.log.clear();
    seq.PlayFromCursor();
    EXPECT_EQ(view.log,
              (QStringList{"timer off", "ShowMisc 8", "cls", "draw 0 0 30 70 377", "refresh", "main hidden",
                           "show status", "interval 100", "timer on", "main shown"}));
}

TEST_F(Sequencer, PlayFromCursorReportsABarItCannotReach) {
    addTrack({{4}, {4}});
    addTrack({{4}, {4}, {4}, {4}});
    view.track = 0;
    view.bar = 3;
    seq.PlayFromCursor();
    EXPECT_EQ(view.log.last(), QString("Error: ") + playback::kUnreachableText);
    EXPECT_FALSE(view.timerEnabled);
    EXPECT_TRUE(view.mainVisible);
    EXPECT_EQ(seq.state().FastForward, 0);
    EXPECT_TRUE(noteOns(sent()).isEmpty());
}


// What the silent stepping of Play from here leaves: the play state, the channels it cut, the
// spacing stored for the follow view, the marker, and whether the bar was reached.
struct Reached {
    playback::PlayState state;
    QStringList cuts;
    std::vector<int16_t> spacings;
    int16_t marker = 0;
    bool reached = false;
    std::vector<int32_t> intervals;

    bool operator==(const Reached& o) const {
        const auto same = [](const playback::PlayState& a, const playback::PlayState& b) {
            return a.FastForward == b.FastForward && a.PlayTick == b.PlayTick &&
                   a.PlayChordIndex == b.PlayChordIndex && a.PlayBarIndex == b.PlayBarIndex &&
                   a.RepeatStartBar == b.RepeatStartBar && a.RepeatsLeft == b.RepeatsLeft &&
                   a.InRepeat == b.InRepeat;
        };
        return same(state, o.state) && cuts == o.cuts && spacings == o.spacings && marker == o.marker &&
               reached == o.reached && intervals == o.intervals;
    }
};

void PrintTo(const Reached& r, std::ostream* os) {
    const auto list = [os](const char* name, const std::vector<int16_t>& v) {
        *os << name << "=";
        for (int16_t x : v)
            *os << x << ",";
        *os << " ";
    };
    list("bar", r.state.PlayBarIndex);
    list("chord", r.state.PlayChordIndex);
    list("tick", r.state.PlayTick);
    list("start", r.state.RepeatStartBar);
    list("left", r.state.RepeatsLeft);
    list("in", r.state.InRepeat);
    list("spacing", r.spacings);
    *os << "cuts=" << r.cuts.join(',').toStdString() << " marker=" << r.marker << " reached=" << r.reached;
}

class PlayFromCursor : public SequencerFixture {
protected:
    void clearSpacings() {
        for (Track& t : Document.Tracks)
            for (Bar& b : t.Bars)
                b.ChordSpacing = 0;
    }
    Reached collect(const FakePlaybackView& v, const playback::Sequencer& s) const {
        Reached r;
        r.state = s.state();
        QStringList cuts;
        for (const QString& m : sent())
            if (m.startsWith('B') && m.endsWith(" 78 00") && !cuts.contains(m))
                cuts << m;
        cuts.sort();
        r.cuts = cuts;
        for (const Bar& b : Document.Tracks[size_t(v.track)].Bars)
            r.spacings.push_back(b.ChordSpacing);
        r.marker = v.markers.empty() ? int16_t(-1) : v.markers.back();
        r.reached = v.timerEnabled;
        r.intervals = v.intervals;
        return r;
    }
    // The silent stepping tick by tick, as the tick runs it; nothing when the bar is not reached
    // within the limit.
    std::optional<Reached> walk(int16_t track, int16_t bar, int* messages = nullptr, int limit = 20000) {
        clearSpacings();
        rec.clearRecord();
        FakePlaybackView v;
        v.track = track;
        v.bar = bar;
        playback::Sequencer s(v);
        s.PlayTab();
        v.intervals.clear();
        s.state().FastForward = -1;
        for (int k = 0;; ++k) {
            const int16_t at = s.state().PlayBarIndex[size_t(track)];
            if (at == bar)
                break;
            if (k >= limit || at > FileManipulation::LastBarIndex(track) || v.log.contains("unload"))
                return std::nullopt;
            s.PlayTimer_Timer();
        }
        s.state().FastForward = 0;
        if (messages)
            *messages = int(sent().size());
        s.StartPlayTimer(playback::TickInterval(Document.Speed));
        Reached r = collect(v, s);
        s.StopTab();
        return r;
    }
    Reached skip(int16_t track, int16_t bar, int* messages = nullptr) {
        clearSpacings();
        rec.clearRecord();
        FakePlaybackView v;
        v.track = track;
        v.bar = bar;
        playback::Sequencer s(v);
        s.PlayFromCursor();
        if (messages)
            *messages = int(sent().size());
        Reached r = collect(v, s);
        s.StopTab();
        return r;
    }
};

TEST_F(PlayFromCursor, ReachesTheStateOfTheTickByTickWalk) {
    struct Case {
        const char* name;
        std::function<void()> song;
        int16_t track, bar;
    };
    const auto repeats = [this] {
        Track& a = addTrack({{4, 4}, {4, 4}, {5}, {3, 3, 4}, {5}, {4, 4}, {4, 4}, {5}});
        a.Bars[1].OpenRepeat = true;
        a.Bars[3].RepeatCount = 2;
        a.Bars[5].OpenRepeat = true;
        a.Bars[6].RepeatCount = 1;
        a.Bars[2].Chords[0].Text = "t=120";
        // Shorter than the other track: it ends unheard instead of ending the song.
        Track& b = addTrack({{5}, {5}, {5}, {5}, {5}, {5}});
        b.Bars[2].RepeatCount = 1;
        b.Bars[4].Chords[0].Text = "t=90";
    };
    const Case cases[] = {
        {"first pass into a repeated section", repeats, 0, 2},
        {"after a section played three times", repeats, 0, 4},
        {"inside the second section", repeats, 0, 6},
        {"the other track's view", repeats, 1, 5},
        {"tied chords and triplets",
         [this] {
             Track& a = addTrack({{3, 3, 3}, {3, 3, 3, 3}, {4, 4}, {4, 4}});
             a.Bars[0].Chords[2].LengthMod = 1;
             a.Bars[1].Chords[1].LengthMod = 2;
             a.Bars[0].Chords[2].Technique = QStringLiteral("22");
             a.Bars[1].Chords[3].Technique = QStringLiteral("22");
             Track& b = addTrack({{6}, {6}, {6}, {6}}, 9);
             b.Bars[0].Chords[0].Technique = QStringLiteral("22");
         },
         0, 3},
        {"a track that ends before the cursor's bar",
         [this] {
             addTrack({{4}, {4}, {4}, {4}, {4}, {4}});
             addTrack({{4}, {4}}, 3);
         },
         0, 5},
        {"a track whose bars are longer",
         [this] {
             addTrack({{4}, {4}, {4}, {4}, {4}, {4}});
             addTrack({{6}, {6}, {6}, {6}, {6}, {6}});
         },
         0, 4},
        {"with reverb no channel is cut",
         [this] {
             Document.Reverb = true;
             addTrack({{4, 4}, {4}, {4}});
             addTrack({{5}, {5}, {5}});
         },
         1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document.Tracks.clear();
        Document.Reverb = false;
        c.song();
        const std::optional<Reached> expected = walk(c.track, c.bar);
        ASSERT_TRUE(expected.has_value());
        int messages = 0;
        EXPECT_EQ(skip(c.track, c.bar, &messages), *expected);
        // The start's silence of channels 0 to 8 and one cut per channel, not one per chord.
        EXPECT_LE(messages, 18 + 2 * 16);
    }
}

TEST_F(PlayFromCursor, RandomSongsReachWhatTheWalkReaches) {
    std::mt19937 random(30);
    const auto pick = [&random](int n) { return int(random() % unsigned(n)); };
    int compared = 0;
    int fewer = 0;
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
            Track& track = addTrack(bars, int16_t(pick(3) == 0 ? 9 : t));
            for (Bar& bar : track.Bars) {
                bar.OpenRepeat = pick(4) == 0;
                bar.RepeatCount = int16_t(pick(5) == 0 ? 1 + pick(2) : 0);
                for (Chord& chord : bar.Chords) {
                    chord.LengthMod = int16_t(pick(4) == 0 ? 1 + pick(2) : 0);
                    if (pick(5) == 0)
                        chord.Technique = QStringLiteral("22");
                }
            }
        }
        const int16_t track = int16_t(pick(tracks));
        const int16_t bar = int16_t(pick(int(Document.Tracks[size_t(track)].Bars.size())));
        int walked = 0;
        const std::optional<Reached> expected = walk(track, bar, &walked);
        if (!expected)
            continue;
        ++compared;
        int skipped = 0;
        EXPECT_EQ(skip(track, bar, &skipped), *expected);
        // Songs where the bars were skipped, not walked: many cuts became one per channel.
        if (walked > 18 + 2 * 8 && skipped <= 18 + 2 * 4)
            ++fewer;
    }
    EXPECT_GT(compared, 150);
    EXPECT_GT(fewer, 50);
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

}  // namespace
