#include "playback/Sequencer.h"

#include "document/FileManipulation.h"
#include "platform/vb/Vb.h"
#include "playback/ChordSounder.h"
#include "playback/MIDI_CMD.h"
#include "playback/PlayCommands.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <set>

namespace playback {

namespace fm = FileManipulation;

namespace {

// Each step of the tick stands on its own: one that fails is skipped and the next one runs.
template <class F> void step(F&& f) {
    try {
        f();
    } catch (const std::exception&) {
    }
}

int16_t& at(std::vector<int16_t>& v, size_t i) { return v.at(i); }

// The song's lists, checked as FileManipulation checks Document's.
template <class T> const T& element(const std::vector<T>& list, int index) {
    if (index < 0 || static_cast<size_t>(index) >= list.size())
        throw vb::RangeError();
    return list[static_cast<size_t>(index)];
}
int32_t lastTrackIndex(const TabFile& song) {
    if (song.Tracks.empty())
        throw vb::RangeError();
    return int32_t(song.Tracks.size()) - 1;
}
const Track& trackOf(const TabFile& song, int t) { return element(song.Tracks, t); }
const Bar& barOf(const TabFile& song, int t, int b) { return element(trackOf(song, t).Bars, b); }
const Chord& chordOf(const TabFile& song, int t, int b, int c) {
    return element(barOf(song, t, b).Chords, c);
}
int32_t lastBarIndex(const TabFile& song, int t) {
    const auto& bars = trackOf(song, t).Bars;
    if (bars.empty())
        throw vb::RangeError();
    return int32_t(bars.size()) - 1;
}
// 0 for a track or bar that does not exist, as LastChordIndex's empty value reads.
int32_t lastChordIndex(const TabFile& song, int t, int b) {
    if (t < 0 || size_t(t) >= song.Tracks.size())
        return 0;
    const auto& bars = song.Tracks[size_t(t)].Bars;
    if (b < 0 || size_t(b) >= bars.size() || bars[size_t(b)].Chords.empty())
        return 0;
    return int32_t(bars[size_t(b)].Chords.size()) - 1;
}
int16_t followSpacing(const TabFile& song, int panelWidth, int track, int bar) {
    int16_t n = vb::checked16(lastChordIndex(song, track, bar));
    if (n == 0)
        n = 1;
    // Single precision, as the panel's measure is kept.
    const float spacing = static_cast<float>(panelWidth - 200) / static_cast<float>(n);
    return vb::CInt(static_cast<double>(spacing));
}

constexpr int16_t kTrue = -1;

// One track's place in the song as the silent stepping leaves it, moved a whole bar at a time.
struct BarWalk {
    int16_t bar = 0;
    int16_t repeatStart = 0;
    int16_t repeatsLeft = 0;
    int16_t inRepeat = 0;
    int64_t entered = 1;  // the tick that started the bar's first chord
};

// A bar's length in ticks as the tick counts them; 0 for a bar without chords, which holds its
// track.
int64_t barTicks(const Bar& bar) {
    const std::vector<int32_t> starts = fm::ChordStartTicks(bar);
    int64_t n = 0;
    for (size_t c = 0; c < bar.Chords.size(); ++c)
        n += fm::ChordTicksAt(starts, int(c));
    return n;
}

// What the tick does to a track as the bar's last chord ends: the open repeat it noted while in
// the bar, then the bar step. False where an index would leave 16 bits.
bool leaveBar(BarWalk& w, const Bar& bar) {
    const int16_t b = w.bar;
    if (b >= 32766)
        return false;
    if (bar.OpenRepeat)
        w.repeatStart = b;
    const int16_t n = bar.RepeatCount;
    if (w.inRepeat == 0 && n > 0) {
        w.repeatsLeft = n;
        w.inRepeat = kTrue;
    }
    if (w.inRepeat != 0) {
        if (n > 0) {
            if (w.repeatsLeft > 0) {
                w.repeatsLeft = int16_t(w.repeatsLeft - 1);
                w.bar = w.repeatStart;
            } else {
                w.inRepeat = 0;
                w.repeatStart = int16_t(b + 1);
            }
        } else {
            w.bar = int16_t(b + 1);
        }
    }
    if (w.inRepeat == 0) {
        if (w.bar >= 32767)
            return false;
        w.bar = int16_t(w.bar + 1);
    }
    return true;
}

// Whether the start of chord c of the bar cuts the track's channel: the chord before it (the last
// of the bar before, for the first) is not tied over.
bool startCuts(const Track& track, int bar, int c) {
    const Chord* previous = nullptr;
    if (c > 0)
        previous = &track.Bars[size_t(bar)].Chords[size_t(c - 1)];
    else if (bar > 0 && !track.Bars[size_t(bar - 1)].Chords.empty())
        previous = &track.Bars[size_t(bar - 1)].Chords.back();
    return previous && previous->Technique != QLatin1String("22");
}


// The sequencer whose tick this thread is running, if any.
thread_local const Sequencer* t_ticking = nullptr;

}  // namespace

void PlayState::reset(size_t tracks) {
    FastForward = 0;
    for (std::vector<int16_t>* v :
         {&PlayTick, &PlayChordIndex, &PlayBarIndex, &RepeatStartBar, &RepeatsLeft, &InRepeat})
        v->assign(tracks, 0);
}

int16_t GetTempoChange(int track, int bar, int chord) { return GetTempoChange(Document, track, bar, chord); }

int16_t GetTempoChange(const TabFile& song, int track, int bar, int chord) {
    return fm::TempoOfChordText(chordOf(song, track, bar, chord).Text);
}

bool IsPastEndOfSong(const PlayState& state, int16_t bar) { return IsPastEndOfSong(Document, state, bar); }

bool IsPastEndOfSong(const TabFile& song, const PlayState& state, int16_t bar) {
    int32_t longest = 0;
    const int32_t lastTrack = lastTrackIndex(song);
    for (int t = 0; t <= lastTrack; ++t)
        step([&] { longest = std::max(longest, lastBarIndex(song, t)); });
    if (std::any_of(state.InRepeat.begin(), state.InRepeat.end(), [](int16_t f) { return f != 0; }))
        longest = 32768;
    return bar > longest;
}

int16_t PlayedTicks(int lengthCode, int lengthMod) {
    const int16_t ticks = fm::StrumTicks(lengthCode, lengthMod);
    return ticks < 1 ? int16_t(1) : ticks;
}

int16_t FollowSpacing(int panelWidth, int track, int bar) {
    return followSpacing(Document, panelWidth, track, bar);
}

int32_t TickInterval(double tempo) { return fm::TickMilliseconds(tempo); }

void SilenceSongChannelsAbove8() { SilenceSongChannelsAbove8(Document); }

void SilenceSongChannelsAbove8(const TabFile& song) {
    std::set<int16_t> channels;
    for (const Track& track : song.Tracks) {
        if (track.MIDIChannel >= 9 && track.MIDIChannel <= 15)
            channels.insert(track.MIDIChannel);
        if (channels.count(9) != 0)
            continue;
        // Percussion hits go to channel 9 whatever the track's own channel.
        for (const Bar& bar : track.Bars)
            for (const Chord& chord : bar.Chords)
                for (const Note& note : chord.Notes)
                    if (note.Fret.contains(QLatin1Char('D')))
                        channels.insert(9);
    }
    for (int16_t channel : channels)
        SilenceChannel(channel);
}

void Sequencer::post(std::function<void()> work) {
    const uint64_t generation = m_generation;
    auto guarded = [this, generation, work = std::move(work)] {
        if (generation == m_generation)
            work();
    };
    // From the tick, window work waits until the tick's MIDI is out: handing it over takes the
    // window thread's queue lock, which that thread may hold while it is descheduled.
    if (onTimerThread())
        m_pending.push_back(std::move(guarded));
    else
        m_view.post(std::move(guarded));
}

void Sequencer::timerTick() {
    t_ticking = this;
    try {
        PlayTimer_Timer();
    } catch (...) {
    }
    t_ticking = nullptr;
    if (m_pending.empty())
        return;
    try {
        m_view.post([work = std::move(m_pending)] {
            for (const auto& w : work)
                w();
        });
    } catch (...) {
    }
    m_pending.clear();
}

bool Sequencer::onTimerThread() const { return t_ticking == this; }

void Sequencer::PlayTimer_Timer() {
    m_stoppedInTick = false;
    const TabFile& song = this->song();
    if (m_follow) {
        step([&] {
            const int16_t t = m_track;
            const int16_t chord = at(m_state.PlayChordIndex, size_t(t));
            const int16_t spacing = followSpacing(song, m_panelWidth, t, at(m_state.PlayBarIndex, size_t(t)));
            // On overflow the marker stays where it was.
            const int16_t left = vb::add16(vb::mul16(spacing, chord), 44);
            post([this, left] { m_view.setMarkerLeft(left); });
        });
    }
    // One value for the whole tick: a failed lookup keeps what an earlier track gave.
    int16_t tempo = 0;
    for (int32_t i = 0;; ++i) {
        int32_t last = -1;
        step([&] { last = lastTrackIndex(song); });
        if (i > last)
            break;
        stepTrack(size_t(i), tempo);
    }
}

void Sequencer::stepTrack(size_t i, int16_t& tempo) {
    PlayState& s = m_state;
    const TabFile& song = this->song();
    const int track = int(i);

    step([&] {
        if (IsPastEndOfSong(song, s, at(s.PlayBarIndex, i)))
            StopTab();
    });

    // A track whose position cannot be read (one added after the start) counts as ended.
    bool ended = true;
    step([&] { ended = at(s.PlayBarIndex, i) > lastBarIndex(song, track); });
    if (ended) {
        if (track == m_track) {
            post([this] {
                step([&] { m_view.printOnPanel(30, 70, QString::fromLatin1(kBarMissingText)); });
                step([&] { m_view.hideMarker(); });
            });
        }
        return;
    }

    step([&] {
        const int16_t b = at(s.PlayBarIndex, i);
        if (barOf(song, track, b).OpenRepeat)
            at(s.RepeatStartBar, i) = b;
    });

    bool chordEnds = false;
    int32_t lastChord = 0;
    step([&] {
        const int16_t b = at(s.PlayBarIndex, i);
        const int16_t c = at(s.PlayChordIndex, i);
        lastChord = lastChordIndex(song, track, b);
        // A chord removed while playing ends at once; a shortened one ends at its new length.
        chordEnds = c > lastChord;
        if (!chordEnds) {
            chordOf(song, track, b, c);
            chordEnds = at(s.PlayTick, i) >= chordTicks(track, b, c);
        }
    });
    if (chordEnds) {
        step([&] { at(s.PlayTick, i) = 0; });
        step([&] {
            if (at(s.PlayChordIndex, i) >= lastChord)
                barStep(i);
        });
        step([&] { at(s.PlayChordIndex, i) = vb::add16(at(s.PlayChordIndex, i), 1); });
    }

    bool starts = false;
    step([&] { starts = at(s.PlayTick, i) == 0; });
    if (starts) {
        // The cut goes by the chord before in index order; a note held through a tie goes by the
        // chord played before (after a repeat jump, the closing bar's last), and only when nothing
        // was cut.
        const Chord* previous = nullptr;
        std::optional<Chord> played;
        step([&] {
            const int16_t b = at(s.PlayBarIndex, i);
            const int16_t c = at(s.PlayChordIndex, i);
            if (c > 0)
                previous = &chordOf(song, track, b, c - 1);
            else if (b > 0)
                previous = &chordOf(song, track, b - 1, lastChordIndex(song, track, b - 1));
        });
        step([&] {
            int16_t jumpedFrom = -1;
            if (i < m_jumpedFrom.size())
                std::swap(jumpedFrom, m_jumpedFrom[i]);
            if (jumpedFrom >= 0)
                played = chordOf(song, track, jumpedFrom, lastChordIndex(song, track, jumpedFrom));
            else if (previous)
                played = *previous;
        });
        const bool cut = !song.Reverb && previous && previous->Technique != QLatin1String(fm::kTieTechnique);
        if (cut)
            step([&] { SilenceChannel(trackOf(song, track).MIDIChannel); });
        const Chord* tiedFrom = !cut && played ? &*played : nullptr;
        if (s.FastForward != kTrue && !m_stoppedInTick) {
            const int16_t b = s.PlayBarIndex[i];
            const int16_t c = s.PlayChordIndex[i];
            step([&] { tempo = GetTempoChange(song, track, b, c); });
            step([&] {
                if (tempo > 0)
                    m_view.setTimerInterval(TickInterval(tempo));
            });
            bool upward = false;
            step([&] { upward = chordOf(song, track, b, c).Stroke == 1; });
            step([&] { PlayStrum(song, m_bank, int16_t(track), b, c, 0, upward ? kTrue : 0, tiedFrom); });
        }
    }

    step([&] { at(s.PlayTick, i) = vb::add16(at(s.PlayTick, i), 1); });
}

int32_t Sequencer::chordTicks(int track, int bar, int chord) {
    if (!m_hasSong || track < 0 || size_t(track) >= m_barStarts.size())
        return fm::ChordTicksAt(fm::ChordStartTicks(barOf(song(), track, bar)), chord);
    // The song copy does not change while it plays: each bar is measured once on arrival.
    BarStarts& cached = m_barStarts[size_t(track)];
    if (cached.bar != bar || cached.starts.empty()) {
        cached.starts = fm::ChordStartTicks(barOf(m_song, track, bar));
        cached.bar = bar;
    }
    return fm::ChordTicksAt(cached.starts, chord);
}

void Sequencer::barStep(size_t i) {
    PlayState& s = m_state;
    const int track = int(i);
    const int16_t b = at(s.PlayBarIndex, i);
    int16_t n = 0;
    step([&] { n = barOf(song(), track, b).RepeatCount; });

    step([&] {
        if (at(s.InRepeat, i) == 0 && n > 0) {
            at(s.RepeatsLeft, i) = n;
            at(s.InRepeat, i) = kTrue;
        }
    });
    step([&] {
        if (at(s.InRepeat, i) == 0)
            return;
        if (n > 0) {
            if (at(s.RepeatsLeft, i) > 0) {
                at(s.RepeatsLeft, i) = int16_t(at(s.RepeatsLeft, i) - 1);
                at(s.PlayBarIndex, i) = at(s.RepeatStartBar, i);
                if (i < m_jumpedFrom.size())
                    m_jumpedFrom[i] = b;
            } else {
                at(s.InRepeat, i) = 0;
                // A later closing bar goes back only as far as the bar after this finished
                // section; otherwise two closing bars with no open bar between them loop for ever.
                at(s.RepeatStartBar, i) = vb::add16(b, 1);
            }
        } else {
            at(s.PlayBarIndex, i) = vb::add16(b, 1);
        }
    });
    step([&] { at(s.PlayChordIndex, i) = -1; });
    step([&] {
        if (at(s.InRepeat, i) == 0)
            at(s.PlayBarIndex, i) = vb::add16(at(s.PlayBarIndex, i), 1);
    });
    if (m_follow)
        followRedraw();
}

void Sequencer::followRedraw() {
    const int16_t t = m_track;
    int16_t bar = 0;
    try {
        bar = at(m_state.PlayBarIndex, size_t(t));
    } catch (const std::exception&) {
        return;
    }
    int16_t spacing = 0;
    step([&] { spacing = followSpacing(song(), m_panelWidth, t, bar); });
    // The silent stepping of "Play from here" draws only the bar it stops on, once, at its end.
    if (m_state.FastForward == kTrue) {
        step([&] { fm::barAt(t, bar).ChordSpacing = spacing; });
        m_followSkipped = true;
        return;
    }
    const bool exists = t >= 0 && size_t(t) < song().Tracks.size() && bar >= 0 &&
                        size_t(bar) < song().Tracks[size_t(t)].Bars.size();
    post([this, t, bar, spacing, exists] {
        step([&] { m_view.clearPanel(); });
        if (exists) {
            step([&] {
                // Stored first: drawing the chords reads it. The bar drawn is the document's.
                fm::barAt(t, bar).ChordSpacing = spacing;
                m_view.drawBarTabOnly(t, bar, 30, 70, spacing);
            });
        }
        step([&] { m_view.refreshPanel(); });
    });
}

bool Sequencer::skipToBar(int16_t target) {
    const TabFile& song = this->song();
    const size_t tracks = m_state.tracks();
    const int16_t t = m_track;
    if (target <= 0 || t < 0 || size_t(t) >= tracks || tracks != song.Tracks.size())
        return false;
    int64_t longest = 0;
    for (const Track& track : song.Tracks) {
        if (track.Bars.empty())
            return false;
        longest = std::max<int64_t>(longest, int64_t(track.Bars.size()) - 1);
    }

    // The tick on which the current track enters the cursor's bar, and the bars it enters.
    const std::vector<Bar>& ownBars = song.Tracks[size_t(t)].Bars;
    std::vector<char> entered(ownBars.size() + 1, 0);
    BarWalk own;
    int16_t leftLast = 0;  // the bar it leaves for the cursor's
    for (;;) {
        // Past its end the track cannot get there; the walk reports that.
        if (own.bar < 0 || size_t(own.bar) >= ownBars.size())
            return false;
        const Bar& bar = ownBars[size_t(own.bar)];
        const int64_t length = barTicks(bar);
        leftLast = own.bar;
        if (length == 0 || !leaveBar(own, bar))
            return false;
        own.entered += length;
        if (own.entered > kFastForwardLimit)
            return false;
        if (own.bar >= 0 && size_t(own.bar) < entered.size())
            entered[size_t(own.bar)] = 1;
        if (own.bar == target)
            break;
    }
    const int64_t lastTick = own.entered;

    // Every track stepped as many ticks; each keeps the channel cut its chord starts made.
    PlayState next = m_state;
    std::vector<int64_t> firstStep(tracks, 0);
    std::vector<int16_t> cutChannels;
    for (size_t i = 0; i < tracks; ++i) {
        const Track& track = song.Tracks[i];
        BarWalk w;
        bool cut = false;
        int16_t chord = 0;
        int16_t tick = 1;
        for (;;) {
            if (w.bar < 0)
                return false;
            if (size_t(w.bar) >= track.Bars.size()) {
                // Past its end the track stays; past the longest track's end the song would stop.
                if (w.bar > longest && w.entered < lastTick)
                    return false;
                break;
            }
            const Bar& bar = track.Bars[size_t(w.bar)];
            const int64_t length = barTicks(bar);
            if (length == 0)
                return false;
            const int64_t into = lastTick - w.entered;
            if (into < length) {
                if (into >= 1 && bar.OpenRepeat)
                    w.repeatStart = w.bar;
                const std::vector<int32_t> starts = fm::ChordStartTicks(bar);
                int64_t begun = 0;
                for (int c = 0;; ++c) {
                    const int64_t ticks = fm::ChordTicksAt(starts, c);
                    if (c > 0)
                        cut = cut || startCuts(track, w.bar, c);
                    if (into < begun + ticks) {
                        chord = int16_t(c);
                        tick = int16_t(into - begun + 1);
                        break;
                    }
                    begun += ticks;
                }
                break;
            }
            for (int c = 1; !cut && size_t(c) < bar.Chords.size(); ++c)
                cut = startCuts(track, w.bar, c);
            if (!leaveBar(w, bar))
                return false;
            w.entered += length;
            if (firstStep[i] == 0)
                firstStep[i] = w.entered;
            // The new bar's first chord starts on the same tick.
            if (w.bar > 0 && size_t(w.bar) <= track.Bars.size())
                cut = cut || startCuts(track, w.bar, 0);
        }
        next.PlayBarIndex[i] = w.bar;
        next.PlayChordIndex[i] = chord;
        next.PlayTick[i] = tick;
        next.RepeatStartBar[i] = w.repeatStart;
        next.RepeatsLeft[i] = w.repeatsLeft;
        next.InRepeat[i] = w.inRepeat;
        if (cut && std::find(cutChannels.begin(), cutChannels.end(), track.MIDIChannel) == cutChannels.end())
            cutChannels.push_back(track.MIDIChannel);
    }

    m_state = std::move(next);
    // Nothing sounded on the way, so one cut per channel leaves the channels as the walk's many.
    if (!song.Reverb)
        for (int16_t channel : cutChannels)
            step([&] { SilenceChannel(channel); });
    if (m_follow) {
        // Each bar step stores the spacing of the current track's bar: the bars it entered, and
        // bar 0 when another track stepped first.
        bool barZero = false;
        for (size_t i = 0; i < tracks; ++i)
            if (i != size_t(t) && firstStep[i] != 0 &&
                (firstStep[i] < firstStep[size_t(t)] || (firstStep[i] == firstStep[size_t(t)] && i < size_t(t))))
                barZero = true;
        if (barZero)
            entered[0] = 1;
        for (size_t b = 0; b < entered.size(); ++b)
            if (entered[b])
                step([&] { fm::barAt(t, int(b)).ChordSpacing = followSpacing(song, m_panelWidth, t, int(b)); });
        // The marker the last silent tick set: the last chord of the bar left for the cursor's.
        step([&] {
            const int16_t spacing = followSpacing(song, m_panelWidth, t, leftLast);
            const int16_t left = vb::add16(vb::mul16(spacing, vb::checked16(lastChordIndex(song, t, leftLast))), 44);
            post([this, left] { m_view.setMarkerLeft(left); });
        });
        m_followSkipped = true;
    }
    return true;
}

void Sequencer::StopTab() {
    m_stoppedInTick = true;
    m_playing = false;
    // Away from the tick, the timer goes first: once it is off (its thread joined) no tick runs.
    const bool fromTick = onTimerThread();
    if (!fromTick)
        step([&] { m_view.setTimerEnabled(false); });
    // Each part on its own, so the main window always comes back.
    step([] { SilenceAllChannels(); });
    step([&] { SilenceSongChannelsAbove8(song()); });
    if (fromTick)
        step([&] { m_view.setTimerEnabled(false); });
    post([this] {
        step([&] { m_view.unloadStatusWindow(); });
        step([&] { m_view.setMainVisible(true); });
    });
}

// Steps 1 to 4 of both play commands. False (nothing done) for a speed that cannot be played.
bool Sequencer::prepare() {
    if (Document.Speed < 1) {
        m_view.showError(QString::fromLatin1(kSpeedErrorText), QString::fromLatin1(kSpeedErrorTitle));
        return false;
    }
    // A playback still running (play from here, then play) ends first: its thread is joined
    // before the state it steps is replaced.
    m_view.setTimerEnabled(false);
    ++m_generation;
    m_song = Document;
    m_hasSong = true;
    m_track = m_view.CurrentTrack();
    m_follow = FollowTabPlayback;
    m_bank = BankSelectValue;
    SilenceAllChannels();
    m_state.reset(size_t(fm::LastTrackIndex() + 1));
    m_jumpedFrom.assign(m_state.tracks(), -1);
    m_barStarts.assign(m_state.tracks(), {});
    m_view.showPlaybackPanel();
    m_panelWidth = m_view.panelWidth();
    if (m_follow) {
        const int16_t t = m_track;
        int16_t n = 0;
        try {
            n = vb::checked16(vb::emptyAsZero(fm::LastChordIndex(t, 0)));
        } catch (const std::exception&) {
        }
        if (n == 0)
            n = 1;
        // 377: the playback panel's 577 pixels less the 200 the follow view keeps free.
        const int16_t spacing = vb::CInt(377.0 / n);
        m_view.clearPanel();
        fm::barAt(t, 0).ChordSpacing = spacing;
        m_view.drawBarTabOnly(t, 0, 30, 70, spacing);
        m_view.refreshPanel();
    }
    return true;
}

void Sequencer::StartPlayTimer(int32_t interval) {
    m_view.setTimerInterval(interval);
    m_playing = true;
    m_view.setTimerEnabled(true);
}

void Sequencer::PlayTab() {
    if (!prepare())
        return;
    m_view.setMainVisible(false);
    m_view.showStatusWindow();
    StartPlayTimer(TickInterval(Document.Speed));
}

void Sequencer::PlayFromCursor() {
    if (!prepare())
        return;
    // Bounded: a bar the current track cannot get to is reported instead of stepping for ever.
    bool reached = true;
    m_state.FastForward = -1;
    try {
        // A whole bar at a time where that gives what the walk gives; else tick by tick.
        const bool skipped = skipToBar(m_view.CurrentBar());
        for (int64_t ticks = 0; !skipped; ++ticks) {
            const int16_t t = m_track;
            if (t < 0 || size_t(t) >= m_state.tracks()) {
                reached = false;
                break;
            }
            const int16_t bar = m_state.PlayBarIndex[size_t(t)];
            if (bar == m_view.CurrentBar())
                break;
            // A track past its last bar stays there.
            if (ticks >= kFastForwardLimit || bar > fm::LastBarIndex(t)) {
                reached = false;
                break;
            }
            PlayTimer_Timer();
        }
    } catch (...) {
        m_state.FastForward = 0;
        m_followSkipped = false;
        throw;
    }
    m_state.FastForward = 0;
    if (m_followSkipped) {
        m_followSkipped = false;
        followRedraw();
    }
    if (!reached) {
        StopTab();
        m_view.showError(QString::fromLatin1(kUnreachableText), QString::fromLatin1(kUnreachableTitle));
        return;
    }
    m_view.setMainVisible(false);
    m_view.showStatusWindow();
    StartPlayTimer(TickInterval(Document.Speed));
    m_view.setMainVisible(true);
}

}  // namespace playback
