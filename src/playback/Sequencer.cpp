#include "playback/Sequencer.h"

#include "document/FileManipulation.h"
#include "platform/vb/Vb.h"
#include "playback/ChordSounder.h"
#include "playback/MIDI_CMD.h"
#include "playback/PlayCommands.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>
#include <utility>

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
template <class List> const auto& element(const List& list, int index) {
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
// Without throwing: nullptr where chordOf would fail.
const Chord* chordIfAny(const TabFile& song, int t, int b, int c) {
    if (t < 0 || size_t(t) >= song.Tracks.size())
        return nullptr;
    const auto& bars = song.Tracks[size_t(t)].Bars;
    if (b < 0 || size_t(b) >= bars.size())
        return nullptr;
    const auto& chords = bars[size_t(b)].Chords;
    return c < 0 || size_t(c) >= chords.size() ? nullptr : &chords[size_t(c)];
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

// A drawing field written only where it changes: a bar Document still shares with the song copy
// is copied by the first write.
void storeSpacing(int t, int bar, int16_t spacing) {
    const TabFile& document = Document;
    if (barOf(document, t, bar).ChordSpacing != spacing)
        fm::barAt(t, bar).ChordSpacing = spacing;
}

// The channels a chord strikes: the track's, and 9 for a percussion hit.
uint16_t soundedChannels(const Chord& chord, int16_t channel) {
    uint16_t channels = channel >= 0 && channel <= 15 ? uint16_t(1u << channel) : uint16_t(0);
    for (const Note& note : chord.Notes)
        if (note.Fret.contains(QLatin1Char('D')))
            channels |= uint16_t(1u << 9);
    return channels;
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
    lastTrackIndex(song);  // a song without tracks fails, as the track loop always did
    // The walk's rule, so the export ends a reverb track's last notes where playback stops.
    return songwalk::PastSongEnd(
        songwalk::LongestLastBar(song), bar,
        std::any_of(state.InRepeat.begin(), state.InRepeat.end(), [](int16_t f) { return f != 0; }));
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

namespace {

// Bit per channel 9..15 that the song plays on: the tracks' own, and 9 for a percussion hit.
uint16_t songChannelsAbove8(const TabFile& song) {
    uint16_t channels = 0;
    for (const Track& track : song.Tracks) {
        if (track.MIDIChannel >= 9 && track.MIDIChannel <= 15)
            channels |= uint16_t(1u << track.MIDIChannel);
        if (channels & (1u << 9))
            continue;
        // Percussion hits go to channel 9 whatever the track's own channel.
        for (const Bar& bar : track.Bars)
            for (const Chord& chord : bar.Chords)
                for (const Note& note : chord.Notes)
                    if (note.Fret.contains(QLatin1Char('D')))
                        channels |= uint16_t(1u << 9);
    }
    return channels;
}

void silenceChannelsAbove8(uint16_t channels) {
    for (int16_t channel = 9; channel <= 15; ++channel)
        if (channels & (1u << channel))
            SilenceChannel(channel);
}

}  // namespace

void SilenceSongChannelsAbove8(const TabFile& song) { silenceChannelsAbove8(songChannelsAbove8(song)); }

Sequencer::~Sequencer() { joinScan(); }

void Sequencer::joinScan() {
    if (m_scan.joinable())
        m_scan.join();
}

void Sequencer::startScan() {
    m_scanned = false;
    // The copy does not change while it plays, so its channels are found once, beside the start.
    const auto scan = [this] {
        m_songChannels = songChannelsAbove8(m_song);
        m_scanned.store(true, std::memory_order_release);
    };
    try {
        m_scan = std::thread(scan);
    } catch (const std::system_error&) {
        scan();
    }
}

void Sequencer::silenceSongAbove8() {
    if (!m_hasSong) {
        SilenceSongChannelsAbove8(song());
        return;
    }
    // The window waits for the search under way; the tick never waits, and searches itself only
    // when a song too short to have been searched yet ends.
    if (!onTimerThread())
        joinScan();
    if (m_scanned.load(std::memory_order_acquire))
        silenceChannelsAbove8(m_songChannels);
    else
        SilenceSongChannelsAbove8(m_song);
}

template <class F> void Sequencer::post(F work, bool mustArrive) {
    const uint64_t generation = m_generation;
    const auto guarded = [this, generation, work] {
        if (generation == m_generation)
            work();
    };
    if (!onTimerThread()) {
        m_view.post(guarded, mustArrive);
        return;
    }
    // From the tick, window work waits until the tick's MIDI is out.
    if (m_pendingCount == m_pending.size())
        handOverPending();
    m_pending[m_pendingCount++] = {guarded, mustArrive};
}

void Sequencer::handOverPending() {
    for (size_t i = 0; i < m_pendingCount; ++i) {
        try {
            m_view.post(m_pending[i].work, m_pending[i].mustArrive);
        } catch (...) {
        }
    }
    m_pendingCount = 0;
}

void Sequencer::timerTick() {
    t_ticking = this;
    try {
        PlayTimer_Timer();
    } catch (...) {
    }
    t_ticking = nullptr;
    handOverPending();
}

bool Sequencer::onTimerThread() const { return t_ticking == this; }

void Sequencer::PlayTimer_Timer() {
    struct Ticking {
        std::atomic<int>& n;
        explicit Ticking(std::atomic<int>& count) : n(count) { ++n; }
        ~Ticking() { --n; }
    } ticking(m_ticking);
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
    // The first tick after Play from here takes up the tempo in force at its bar; a marker of
    // its own chords still wins.
    if (const int16_t startTempo = std::exchange(m_startTempo, int16_t(0)); startTempo > 0)
        step([&] { m_view.setTimerInterval(TickInterval(startTempo)); });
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

    // A track without a walk (one added after the start) counts as ended.
    if (i >= m_walks.size() || m_walks[i].ended()) {
        if (track == m_track) {
            post([this] {
                step([&] { m_view.printOnPanel(30, 70, QString::fromLatin1(kBarMissingText)); });
                step([&] { m_view.hideMarker(); });
            });
        }
        return;
    }

    const songwalk::Step played = m_walks[i].tick();
    syncState(i);
    if (played.leftBar && m_follow)
        followRedraw();
    if (!played.started)
        return;

    const songwalk::ChordStart& start = played.start;
    int16_t channel = 0;
    try {
        channel = trackOf(song, track).MIDIChannel;
    } catch (const std::exception&) {
        return;
    }
    if (start.cutChannel) {
        step([&] { SilenceChannel(channel); });
    } else {
        // A string whose note a tie does not continue, that sounds anew under reverb, or whose
        // track shares its channel, ends its own note; the notes held go on.
        for (const songwalk::Sounding& ended : start.ended)
            if (ended.pitch >= 0)
                step([&] { NoteOff(channel, ended.pitch); });
    }
    if (s.FastForward != kTrue && !m_stoppedInTick) {
        const int16_t b = start.bar;
        const int16_t c = start.chord;
        // A chord the song lacks (the tick past its end asks for one) reads as a failed lookup.
        const Chord* chord = chordIfAny(song, track, b, c);
        int16_t chordTempo = 0;
        if (chord && tempoOf(track, b, c, chordTempo))
            tempo = chordTempo;
        step([&] {
            if (tempo > 0)
                m_view.setTimerInterval(TickInterval(tempo));
        });
        if (chord)
            m_sounded.fetch_or(soundedChannels(*chord, channel), std::memory_order_relaxed);
        const bool upward = chord && chord->Stroke == 1;
        step([&] { PlayStrum(song, m_bank, int16_t(track), b, c, 0, upward ? kTrue : 0, start.held); });
    }
}

void Sequencer::syncState(size_t i) {
    if (i >= m_walks.size() || i >= m_state.tracks())
        return;
    const songwalk::Place& p = m_walks[i].place();
    m_state.PlayTick[i] = p.tick;
    m_state.PlayChordIndex[i] = p.chord;
    m_state.PlayBarIndex[i] = p.bar;
    m_state.RepeatStartBar[i] = p.repeatStart;
    m_state.RepeatsLeft[i] = p.repeatsLeft;
    m_state.InRepeat[i] = p.inRepeat;
}

void Sequencer::followRedraw() {
    const int16_t t = m_track;
    int16_t bar = 0;
    try {
        bar = at(m_state.PlayBarIndex, size_t(t));
    } catch (const std::exception&) {
        return;
    }
    // A silent tick stores the spacing without drawing.
    followDraw(bar, m_state.FastForward != kTrue);
}

void Sequencer::followDraw(int16_t bar, bool draw) {
    const int16_t t = m_track;
    int16_t spacing = 0;
    step([&] { spacing = followSpacing(song(), m_panelWidth, t, bar); });
    if (!draw) {
        step([&] { storeSpacing(t, bar, spacing); });
        return;
    }
    const bool exists = t >= 0 && size_t(t) < song().Tracks.size() && bar >= 0 &&
                        size_t(bar) < song().Tracks[size_t(t)].Bars.size();
    post([this, t, bar, spacing, exists] {
        step([&] { m_view.clearPanel(); });
        if (exists) {
            step([&] {
                // Stored first: drawing the chords reads it. The bar drawn is the document's.
                storeSpacing(t, bar, spacing);
                m_view.drawBarTabOnly(t, bar, 30, 70, spacing);
            });
        }
        step([&] { m_view.refreshPanel(); });
    });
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
    step([&] { silenceSongAbove8(); });
    m_sounded = 0;
    if (fromTick)
        step([&] { m_view.setTimerEnabled(false); });
    post(
        [this, fromTick] {
            step([&] { m_view.unloadStatusWindow(); });
            step([&] { m_view.setMainVisible(true); });
            step([&] { m_view.keyboardBack(); });
            step([&] { dropSong(fromTick); });
        },
        true);
}

void Sequencer::dropSong(bool joinTimer) {
    if (!m_hasSong)
        return;
    // A stop from the tick: the rest of that tick may still read the copy until its thread ends.
    if (joinTimer)
        m_view.setTimerEnabled(false);
    if (m_ticking > 0)
        return;
    joinScan();
    m_walks.clear();
    m_tempos.clear();
    m_hasSong = false;
    // What only the copy held (bars edited or a document replaced meanwhile) is freed here.
    m_song = TabFile{};
}

bool Sequencer::tempoOf(int track, int bar, int chord, int16_t& tempo) const {
    if (!m_hasSong) {
        try {
            tempo = GetTempoChange(song(), track, bar, chord);
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }
    // A chord the copy lacks fails as the lookup would.
    const Chord* c = chordIfAny(m_song, track, bar, chord);
    if (!c)
        return false;
    const uint32_t key = c->Text.id();
    const auto it = std::lower_bound(m_tempos.begin(), m_tempos.end(), key,
                                     [](const TempoMark& m, uint32_t k) { return m.text < k; });
    if (it == m_tempos.end() || it->text != key) {
        tempo = 0;
        return true;
    }
    if (it->fails)
        return false;
    tempo = it->tempo;
    return true;
}

// Steps 1 to 4 of both play commands, but for the window work (showPanel). False (nothing done)
// for a speed that cannot be played.
bool Sequencer::prepare() {
    if (Document.Speed < 1) {
        m_view.showError(QString::fromLatin1(kSpeedErrorText), QString::fromLatin1(kSpeedErrorTitle));
        return false;
    }
    // A playback still running (play from here, then play) ends first: its thread is joined
    // before the state it steps is replaced.
    m_view.setTimerEnabled(false);
    ++m_generation;
    m_walks.clear();
    joinScan();
    // Shares Document's bars: the bars only the copy before held are freed here.
    m_song = Document;
    m_hasSong = true;
    startScan();
    m_startTempo = 0;
    m_track = m_view.CurrentTrack();
    m_follow = FollowTabPlayback;
    m_bank = BankSelectValue;
    SilenceAllChannels();
    // What the playback under way struck above channel 8 rings on unless it is silenced too.
    const uint16_t sounded = m_sounded.exchange(0);
    for (int16_t channel = 9; channel <= 15; ++channel)
        if (sounded & (1u << channel))
            SilenceChannel(channel);
    m_state.reset(size_t(fm::LastTrackIndex() + 1));
    for (size_t t = 0; t < m_song.Tracks.size(); ++t)
        m_walks.emplace_back(m_song.Tracks[t], m_song.Reverb, songwalk::SharesChannel(m_song, t));
    // Tempo markers by text: a song holds few distinct texts however long it is, and the table
    // of texts holds every one of the copy's while the copy lives.
    m_tempos.clear();
    for (const auto& [id, text] : CompactText::heldTexts()) {
        try {
            if (const int16_t tempo = fm::TempoOfChordText(text); tempo != 0)
                m_tempos.push_back({id, tempo, false});
        } catch (const std::exception&) {
            m_tempos.push_back({id, 0, true});
        }
    }
    std::sort(m_tempos.begin(), m_tempos.end(), [](const TempoMark& a, const TempoMark& b) { return a.text < b.text; });
    return true;
}

void Sequencer::showPanel() {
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
        storeSpacing(t, 0, spacing);
        m_view.drawBarTabOnly(t, 0, 30, 70, spacing);
        m_view.refreshPanel();
    }
}

void Sequencer::StartPlayTimer(int32_t interval) {
    m_view.setTimerInterval(interval);
    m_playing = true;
    m_view.setTimerEnabled(true);
}

void Sequencer::PlayTab() {
    if (!prepare())
        return;
    showPanel();
    m_view.setMainVisible(false);
    m_view.showStatusWindow();
    StartPlayTimer(TickInterval(Document.Speed));
}

void Sequencer::PlayFromCursor() {
    if (!prepare())
        return;
    // Silently, every track to the moment before the current track enters the cursor's bar; the
    // timer's first tick then plays that moment as Play would.
    const int16_t target = m_view.CurrentBar();
    songwalk::Reached reached;
    {
        std::thread stepper;
        struct Join {
            std::thread& t;
            ~Join() {
                if (t.joinable())
                    t.join();
            }
        } join{stepper};
        if (m_walks.size() == m_state.tracks()) {
            // The stepping reads only the song copy and moves only the walks, which nothing else
            // touches before the timer starts: it runs beside the window work of the start.
            const auto stepTo = [this, target, &reached] {
                try {
                    reached = songwalk::FastForward(m_song, m_walks, m_track, target, kFastForwardLimit);
                } catch (const std::exception&) {
                    reached = {};
                }
            };
            try {
                stepper = std::thread(stepTo);
            } catch (const std::system_error&) {
                stepTo();
            }
        }
        showPanel();
    }
    for (size_t i = 0; i < m_walks.size(); ++i)
        syncState(i);
    if (!reached.reached) {
        StopTab();
        m_view.showError(QString::fromLatin1(kUnreachableText), QString::fromLatin1(kUnreachableTitle));
        return;
    }
    if (m_follow && reached.ticks > 0) {
        for (int16_t bar : reached.bars)
            followDraw(bar, false);
        followDraw(target, true);
    }
    m_view.setMainVisible(false);
    m_view.showStatusWindow();
    // The wait before the first tick is the song speed's on any bar; that tick takes up the tempo
    // in force there.
    m_startTempo = reached.tempo;
    StartPlayTimer(TickInterval(Document.Speed));
    m_view.setMainVisible(true);
}

}  // namespace playback
