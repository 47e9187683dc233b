#include "playback/Sequencer.h"

#include "document/FileManipulation.h"
#include "platform/vb/Vb.h"
#include "playback/ChordSounder.h"
#include "playback/MIDI_OUT.h"
#include "playback/MIDI_CMD.h"
#include "playback/PlayCommands.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <mutex>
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

// The channels a chord strikes: the track's, and 9 for a percussion hit.
uint16_t soundedChannels(const Chord& chord, int16_t channel) {
    uint16_t channels = channel >= 0 && channel <= 15 ? uint16_t(1u << channel) : uint16_t(0);
    for (const Note& note : chord.Notes)
        if (songwalk::PercussionKey(note.Fret) >= 0)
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

bool IsPastEndOfSong(const PlayState& state) { return IsPastEndOfSong(Document, state); }

bool IsPastEndOfSong(const TabFile& song, const PlayState& state) {
    lastTrackIndex(song);  // a song without tracks fails, as the track loop always did
    // The walk's rule (SongOver) on the play state, which the export's StopTick follows too. A
    // track the state lacks has no place to read: it ends nothing.
    for (size_t t = 0; t < song.Tracks.size(); ++t)
        if (t >= state.tracks() || state.PlayBarIndex[t] < int32_t(song.Tracks[t].Bars.size()))
            return false;
    return std::none_of(state.InRepeat.begin(), state.InRepeat.end(), [](int16_t f) { return f != 0; });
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
                    if (songwalk::PercussionKey(note.Fret) >= 0)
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

Sequencer::~Sequencer() {
    cancelStart();
    joinScan();
    if (m_playing.exchange(false))
        SetSongPlaying(false);
}

void Sequencer::waitForStart() {
    if (m_stepper.joinable())
        m_stepper.join();
}

void Sequencer::cancelStart() {
    {
        const std::lock_guard lock(m_startLock);
        m_startCancelled = true;
    }
    m_startWake.notify_all();
    waitForStart();
}

bool Sequencer::startWhenReady(uint64_t generation, const std::function<void()>& start) {
    std::unique_lock lock(m_startLock);
    // The output may still be reading its SoundFont: waited out in short steps with the lock let
    // go, so a stop takes it at once and wins; a stop or a new start wakes the wait. The output is
    // asked without the lock too: the device layer may be busy opening or closing a device, and a
    // stop never waits behind that.
    for (;;) {
        if (m_startCancelled || generation != m_generation)
            return false;
        lock.unlock();
        const bool ready = MIDIOutReady();
        lock.lock();
        if (m_startCancelled || generation != m_generation)
            return false;
        if (ready)
            break;
        m_startWake.wait_for(lock, std::chrono::milliseconds(5));
    }
    start();
    return true;
}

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
    // Play from here's bar was out of reach: told from the tick, as the song's end is.
    if (m_unreachable.exchange(false)) {
        StopTab();
        post([this] {
            m_view.showError(QString::fromLatin1(kUnreachableText), QString::fromLatin1(kUnreachableTitle));
        });
        return;
    }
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
    // The end test reads the places as the tick found them: the tick after the last track's end
    // stops, whichever track ended last.
    bool over = false;
    step([&] { over = IsPastEndOfSong(song, m_state); });
    // The song's end stops once, however many tracks it has.
    if (over)
        step([&] { StopTab(); });
    // A tick is one moment on a channel: every track ends what it ends before any track strikes,
    // as a file orders them, so a key one track strikes is never the key another one then ends.
    size_t struck = 0;
    for (int32_t i = 0;; ++i) {
        int32_t last = -1;
        step([&] { last = lastTrackIndex(song); });
        if (i > last)
            break;
        if (stepTrack(size_t(i)))
            m_striking[struck++] = size_t(i);
    }
    // One value for the whole tick: a failed lookup keeps what an earlier track gave.
    int16_t tempo = 0;
    for (size_t k = 0; k < struck; ++k)
        strikeTrack(m_striking[k], tempo);
}

bool Sequencer::stepTrack(size_t i) {
    const TabFile& song = this->song();
    const int track = int(i);

    // A track without a walk (one added after the start) counts as ended.
    if (i >= m_walks.size() || m_walks[i].ended()) {
        if (track == m_track) {
            post([this] {
                step([&] { m_view.printOnPanel(30, 70, QString::fromLatin1(kBarMissingText)); });
                step([&] { m_view.hideMarker(); });
            });
        }
        return false;
    }

    const songwalk::Step played = m_walks[i].tick();
    syncState(i);
    if (played.leftBar && m_follow)
        followRedraw();
    if (!played.started || i >= m_starts.size())
        return false;

    const songwalk::ChordStart& start = played.start;
    int16_t channel = 0;
    try {
        channel = trackOf(song, track).MIDIChannel;
    } catch (const std::exception&) {
        return false;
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
    m_starts[i] = start;
    return true;
}

void Sequencer::strikeTrack(size_t i, int16_t& tempo) {
    if (m_state.FastForward == kTrue || m_stoppedInTick)
        return;
    const TabFile& song = this->song();
    const int track = int(i);
    const songwalk::ChordStart& start = m_starts[i];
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
        m_sounded.fetch_or(soundedChannels(*chord, song.Tracks[i].MIDIChannel), std::memory_order_relaxed);
    const bool upward = chord && songwalk::StrikesUpward(*chord);
    step([&] { PlayStrum(song, m_bank, int16_t(track), b, c, 0, upward ? kTrue : 0, start.held); });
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
    if (m_state.FastForward != kTrue)
        followDraw(bar);
}

void Sequencer::followDraw(int16_t bar) {
    const int16_t t = m_track;
    int16_t spacing = 0;
    step([&] { spacing = followSpacing(song(), m_panelWidth, t, bar); });
    const bool exists = t >= 0 && size_t(t) < song().Tracks.size() && bar >= 0 &&
                        size_t(bar) < song().Tracks[size_t(t)].Bars.size();
    post([this, t, bar, spacing, exists] {
        step([&] { m_view.clearPanel(); });
        // The bar heard: the song copy's, whatever the document holds there by now. The work of
        // an earlier start never runs, so the copy is the one this bar came from.
        if (exists)
            step([&] { m_view.drawBarTabOnly(song(), t, bar, 30, 70, spacing); });
        step([&] { m_view.refreshPanel(); });
    });
}

void Sequencer::StopTab() {
    m_stoppedInTick = true;
    // Away from the tick, the timer goes first: once it is off (its thread joined) no tick runs.
    // All under the start lock, which a start holds only while it starts the timer: one that
    // began before this stop has either started it, and it goes off here, or finds itself
    // cancelled; it never marks the song playing after this. The tick runs only once a start
    // has ended.
    const bool fromTick = onTimerThread();
    if (!fromTick) {
        {
            const std::lock_guard lock(m_startLock);
            m_startCancelled = true;
            if (m_playing.exchange(false))
                SetSongPlaying(false);
            step([&] { m_view.setTimerEnabled(false); });
        }
        m_startWake.notify_all();
    } else if (m_playing.exchange(false)) {
        SetSongPlaying(false);
    }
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
    // A stop pressed during Play from here's stepping waits for it: it reads the walks and the copy.
    waitForStart();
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
    // A playback still running (play from here, then play) ends first: its threads are joined
    // before the state they step is replaced.
    cancelStart();
    m_view.setTimerEnabled(false);
    m_startCancelled = false;
    m_unreachable = false;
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
    ForgetPreviewNotes();
    // What the playback under way struck above channel 8 rings on unless it is silenced too.
    const uint16_t sounded = m_sounded.exchange(0);
    for (int16_t channel = 9; channel <= 15; ++channel)
        if (sounded & (1u << channel))
            SilenceChannel(channel);
    m_state.reset(size_t(fm::LastTrackIndex() + 1));
    for (size_t t = 0; t < m_song.Tracks.size(); ++t)
        m_walks.emplace_back(m_song.Tracks[t], m_song.Reverb, songwalk::SharesChannel(m_song, t));
    m_starts.assign(m_walks.size(), {});
    m_striking.assign(m_walks.size(), 0);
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

void Sequencer::showPanel(int16_t bar) {
    openPanel();
    drawPanel(bar);
}

void Sequencer::openPanel() {
    m_view.showPlaybackPanel();
    m_panelWidth = m_view.panelWidth();
}

void Sequencer::drawPanel(int16_t bar) {
    if (m_follow) {
        const int16_t t = m_track;
        int16_t n = 0;
        try {
            n = vb::checked16(lastChordIndex(m_song, t, bar));
        } catch (const std::exception&) {
        }
        if (n == 0)
            n = 1;
        // 377: the playback panel's 577 pixels less the 200 the follow view keeps free.
        const int16_t spacing = vb::CInt(377.0 / n);
        m_view.clearPanel();
        // A bar the track lacks is not drawn: Play from here reports it.
        step([&] { m_view.drawBarTabOnly(m_song, t, bar, 30, 70, spacing); });
        m_view.refreshPanel();
    }
}

void Sequencer::StartPlayTimer(int32_t interval) {
    m_view.setTimerInterval(interval);
    if (!m_playing.exchange(true))
        SetSongPlaying(true);
    m_view.setTimerEnabled(true);
}

void Sequencer::PlayTab() {
    if (!prepare())
        return;
    showPanel(0);
    m_view.setMainVisible(false);
    m_view.showStatusWindow();
    const int32_t interval = TickInterval(Document.Speed);
    if (MIDIOutReady()) {
        StartPlayTimer(interval);
        return;
    }
    // Pressed while the output still reads its SoundFont: the window never waits for that. The
    // timer starts beside it once the output can sound, unless a stop comes first; the song is
    // playing from the click, so a stop meanwhile ends it.
    if (!m_playing.exchange(true))
        SetSongPlaying(true);
    const uint64_t generation = m_generation;
    const auto start = [this, generation, interval] {
        startWhenReady(generation, [&] { step([&] { StartPlayTimer(interval); }); });
    };
    try {
        m_stepper = std::thread(start);
    } catch (const std::system_error&) {
        step([&] { StartPlayTimer(interval); });
    }
}

void Sequencer::PlayFromCursor() {
    if (!prepare())
        return;
    // The cursor's bar is what the first tick plays, so the panel shows it from the click on.
    const int16_t target = m_view.CurrentBar();
    const int32_t interval = TickInterval(Document.Speed);
    // Playing from the click: a stop or the program's end meanwhile cancels the start.
    if (!m_playing.exchange(true))
        SetSongPlaying(true);
    const uint64_t generation = m_generation;
    // The panel's width first: the ticks read it once the stepping has started the timer.
    openPanel();
    // The stepping reads only the song copy and moves only the walks and the play state, which
    // nothing else touches before the timer starts: the click returns without waiting for it.
    try {
        m_stepper = std::thread(
            [this, target, generation, interval] { stepThenStart(target, generation, interval); });
    } catch (const std::system_error&) {
        stepThenStart(target, generation, interval);
    }
    drawPanel(target);
    m_view.setMainVisible(false);
    m_view.showStatusWindow();
    m_view.setMainVisible(true);
}

void Sequencer::stepThenStart(int16_t bar, uint64_t generation, int32_t interval) {
    // Silently, every track to the moment before the current track enters the bar; the timer's
    // first tick then plays that moment as Play would.
    songwalk::Reached reached;
    if (m_walks.size() == m_state.tracks()) {
        try {
            reached = songwalk::FastForward(m_song, m_walks, m_track, bar, kFastForwardLimit);
        } catch (const std::exception&) {
            reached = {};
        }
    }
    for (size_t i = 0; i < m_walks.size(); ++i)
        syncState(i);
    startWhenReady(generation, [&] {
        // A bar out of reach is told by the first tick, at once: the window thread hears of it
        // the way it hears of the song's end.
        m_unreachable = !reached.reached;
        // The wait before the first tick is the song speed's on any bar; that tick takes up the
        // tempo in force there.
        m_startTempo = reached.reached ? reached.tempo : int16_t(0);
        step([&] { StartPlayTimer(reached.reached ? interval : 1); });
    });
}

}  // namespace playback
