#pragma once
// The song player: one tick per 1/64 note over every track, with repeats, ties, reverb and tempo
// markers, and the follow view of the current track. Qt Core only: the windows it shows and
// draws on are reached through PlaybackView, so tests drive the tick by hand.
//
// Playing reads a copy of Document taken at the start (with the current track, the follow
// option and the bank select), so nothing the user edits meanwhile can change under a tick. The
// copy shares its bars with Document until either side writes one (SharedList), so taking it
// costs the click nearly nothing; it is let go on the user-interface thread once the timer's
// thread is done with it, never by a tick. The tick runs on the timer's thread (timerTick) and
// does its MIDI work there at its deadline; what it asks of the windows goes through
// PlaybackView::post to the user-interface thread.

#include "document/FileStructure.h"
#include "platform/timer/Work.h"
#include "playback/walk/SongWalk.h"

#include <QString>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace playback {

// What playback needs of the main window, its PlayTimer and the status window's playback panel.
// Panel calls are ignored by the window side once the status window has been unloaded.
class PlaybackView {
public:
    virtual ~PlaybackView() = default;

    virtual int16_t CurrentTrack() const = 0;
    virtual int16_t CurrentBar() const = 0;

    // PlayTimer: setting the interval restarts a running timer (below 1 it stores 1).
    virtual void setTimerInterval(int32_t milliseconds) = 0;
    virtual void setTimerEnabled(bool enabled) = 0;

    // The playback panel picMisc(8) and its marker.
    virtual int panelWidth() const = 0;
    virtual void clearPanel() = 0;
    // Draws bar of track from song (the song being played, not Document) with the chord spacing.
    // Fails (throws) for a bar that does not exist, before drawing anything.
    virtual void drawBarTabOnly(const TabFile& song, int16_t track, int16_t bar, int16_t x, int16_t y,
                                int16_t spacing) = 0;
    virtual void refreshPanel() = 0;
    virtual void printOnPanel(int16_t x, int16_t y, const QString& text) = 0;
    virtual void setMarkerLeft(int16_t left) = 0;
    virtual void hideMarker() = 0;

    // ShowMisc(8): loads the status window hidden, shows the playback panel, sizes the window.
    virtual void showPlaybackPanel() = 0;
    // Shows the status window modeless over the main window.
    virtual void showStatusWindow() = 0;
    virtual void unloadStatusWindow() = 0;
    virtual void setMainVisible(bool visible) = 0;
    // After a stop, once the main window is back: the keyboard where it was when the playback
    // started, unless the user has gone on working in the main window meanwhile.
    virtual void keyboardBack() {}
    // A modal message box with the critical icon.
    virtual void showError(const QString& prompt, const QString& title) = 0;

    // Runs window work on the user-interface thread: at once when called there, else queued
    // behind what waits, without waiting for that thread, allocating or taking a lock (a tick
    // calls it). Everything above but the timer calls goes through here from a tick. Work that
    // finds no room may be dropped unless it must arrive (the windows coming back at a stop).
    virtual void post(platform::timer::Work work, bool mustArrive) {
        (void)mustArrive;
        work();
    }
};

// Per-track play state; flags are 16-bit with -1 for true.
struct PlayState {
    int16_t FastForward = 0;
    std::vector<int16_t> PlayTick;
    std::vector<int16_t> PlayChordIndex;
    std::vector<int16_t> PlayBarIndex;
    std::vector<int16_t> RepeatStartBar;
    std::vector<int16_t> RepeatsLeft;
    std::vector<int16_t> InRepeat;

    // Every element 0 / false, one per track.
    void reset(size_t tracks);
    size_t tracks() const { return PlayTick.size(); }
};

inline const char* const kBarMissingText = "The current bar does not exist on this track.";

// The tempo written in the chord's text ("t=120", or a bare number), in 64th notes per second;
// 0 for none. Throws for a chord that does not exist or a tempo beyond 16 bits.
int16_t GetTempoChange(int track, int bar, int chord);
int16_t GetTempoChange(const TabFile& song, int track, int bar, int chord);
// True when every track's bar lies past its own last bar and no track is inside a repeat: the
// song ends when its music does, not when a track of short bars has passed the most bars.
bool IsPastEndOfSong(const PlayState& state);
bool IsPastEndOfSong(const TabFile& song, const PlayState& state);
// Length of a chord in ticks as the player counts it: a length that gives 0 ticks counts as 1,
// so a chord read from a damaged file never holds its track.
int16_t PlayedTicks(int lengthCode, int lengthMod);
// The follow view's distance between chords of the bar on a panel of the given width.
int16_t FollowSpacing(int panelWidth, int track, int bar);
// The tick interval for a tempo in 64th notes per second: 1000 / tempo rounded half to even,
// never below 1 ms.
int32_t TickInterval(double tempo);
// All sound off and all notes off on every channel 9..15 that the song plays on (a track's
// channel, or 9 for percussion hits): SilenceAllChannels leaves those ringing.
void SilenceSongChannelsAbove8();
void SilenceSongChannelsAbove8(const TabFile& song);

class Sequencer {
public:
    explicit Sequencer(PlaybackView& view) : m_view(view) {}
    ~Sequencer();
    Sequencer(const Sequencer&) = delete;
    Sequencer& operator=(const Sequencer&) = delete;

    PlayState& state() { return m_state; }
    const PlayState& state() const { return m_state; }

    // One tick of every track (frmMain.PlayTimer_Timer).
    void PlayTimer_Timer();
    // The tick as the timer's thread runs it.
    void timerTick();
    // What is being played: the copy taken at the last start, or Document before any start and
    // once a stopped playback has let its copy go.
    const TabFile& song() const { return m_hasSong ? m_song : Document; }
    // Ends playback: silence, timer off, status window closed, main window shown.
    void StopTab();

    // Start from the song's beginning / from the start of the cursor's bar: the chords that start
    // on the bar's first tick sound, at the tempo in force there. Play from here returns before
    // its silent stepping ends: the timer starts, on the stepping's thread, once it has. Neither
    // waits for an output still reading its SoundFont: the timer then starts on a thread of its
    // own once the output can sound. A stop meanwhile wins: no timer starts.
    void PlayTab();
    void PlayFromCursor();
    // Waits until the start under way (Play from here's stepping, a wait for the output), if any,
    // has ended and started the timer.
    void waitForStart();
    // Ends a start under way without starting the timer, and waits for its thread, which is quick.
    void cancelStart();
    void StartPlayTimer(int32_t interval);
    // From the timer's start to StopTab.
    bool isPlaying() const { return m_playing; }

    // The silent stepping of PlayFromCursor gives up after this many ticks.
    static constexpr int64_t kFastForwardLimit = 4'000'000;

private:
    // The first half of track i's step: the walk's tick and what it ends. True when a chord
    // started (kept in m_starts).
    bool stepTrack(size_t i);
    // The second half, once every track has ended its notes: the tempo rule and the strum.
    void strikeTrack(size_t i, int16_t& tempo);
    // The play state's copy of track i's place in the walk.
    void syncState(size_t i);
    void followRedraw();
    // Draws the current track's bar of the song copy on the playback panel.
    void followDraw(int16_t bar);
    bool prepare();
    // The playback panel (openPanel), and the current track's bar on it when following (drawPanel).
    void showPanel(int16_t bar);
    void openPanel();
    void drawPanel(int16_t bar);
    // Play from here's stepping to the moment before the current track enters bar; then the
    // timer starts, unless a stop or a new start came meanwhile.
    void stepThenStart(int16_t bar, uint64_t generation, int32_t interval);
    // Once the output can sound, runs start under the start lock; false (nothing run) when a
    // stop or a new start came first.
    bool startWhenReady(uint64_t generation, const std::function<void()>& start);
    // Lets the song copy go, on the user-interface thread: after joining the timer's thread when
    // the stop came from a tick; kept while a tick called on this thread is under way.
    void dropSong(bool joinTimer);
    template <class F> void post(F work, bool mustArrive = false);
    void handOverPending();
    // The tempo a chord of the song copy sets, as GetTempoChange reads it, found without
    // building strings on the tick: false when reading it fails (the tempo stays as it was).
    bool tempoOf(int track, int bar, int chord, int16_t& tempo) const;
    // True on the timer's thread while it runs this sequencer's tick.
    bool onTimerThread() const;
    // The song copy's channels above 8, searched on a thread of their own at each start.
    void startScan();
    void joinScan();
    void silenceSongAbove8();

    PlaybackView& m_view;
    PlayState m_state;
    // Set by StopTab, from the window thread too: the rest of the tick that stopped starts no chord.
    std::atomic<bool> m_stoppedInTick{false};

    TabFile m_song;
    bool m_hasSong = false;
    // Ticks under way, on whichever thread runs them.
    std::atomic<int> m_ticking{0};
    // Channels (bit per channel) this playback has struck notes on: what a restart silences.
    std::atomic<uint16_t> m_sounded{0};
    // The tempo in force at the bar Play from here starts on, taken up by the first tick: the
    // wait before that tick is the song speed's, as for Play, whatever the bar.
    int16_t m_startTempo = 0;
    int16_t m_track = 0;
    int m_panelWidth = 577;
    bool m_follow = false;
    int16_t m_bank = 0;
    // Counts starts: window work posted by an earlier playback is dropped.
    std::atomic<uint64_t> m_generation{0};
    std::atomic<bool> m_playing{false};
    // Each track's walk through the song copy: where it is and what sounds.
    std::vector<songwalk::TrackWalk> m_walks;
    // The chord starts of the tick under way, by track, and the tracks that strike in it: sized
    // at the start, so the tick allocates nothing.
    std::vector<songwalk::ChordStart> m_starts;
    std::vector<size_t> m_striking;
    // Window work of the tick under way, handed over once its MIDI is out.
    struct Pending {
        platform::timer::Work work;
        bool mustArrive = false;
    };
    std::array<Pending, 8> m_pending;
    size_t m_pendingCount = 0;
    // The texts that carry a tempo (or fail to read), by text id: read at the start from the
    // program's table of texts, which holds every text of the copy.
    struct TempoMark {
        uint32_t text;
        int16_t tempo;
        bool fails;
    };
    std::vector<TempoMark> m_tempos;
    std::thread m_scan;
    // Play from here's stepping; joined before the walks or the copy are touched again.
    std::thread m_stepper;
    // Held while a start checks for a stop and starts the timer (never while it waits for the
    // output), and by a stop or a start that must not race it.
    std::mutex m_startLock;
    // Wakes a start waiting for the output when a stop or a new start cancels it.
    std::condition_variable m_startWake;
    // Set by StopTab and a new start: a start still under way starts no timer.
    bool m_startCancelled = false;
    // Play from here could not reach its bar: the first tick ends playback and says so.
    std::atomic<bool> m_unreachable{false};
    std::atomic<bool> m_scanned{false};
    std::atomic<uint16_t> m_songChannels{0};
};

}  // namespace playback
