#pragma once
// The process's one synthesizer and its audio output. The synthesizer and its SoundFont are made
// on a thread of their own, so the window is painted meanwhile (FluidR3_GM takes a second); the
// output runs from the open on and plays silence until then. Messages sent before the
// synthesizer is ready wait, in order, and enter it from the moment it is, as far apart as they
// were sent.

#include "platform/midi/DeviceProvider.h"
#include "platform/midi/fluidsynth/Limiter.h"
#include "platform/midi/fluidsynth/OutputPriority.h"
#include "platform/midi/fluidsynth/OutputRecovery.h"
#include "platform/midi/fluidsynth/OutputTestClock.h"
#include "platform/midi/fluidsynth/SampleQueue.h"
#include "platform/midi/fluidsynth/WavWriter.h"

#include <QString>
#include <QStringList>

#include <fluidsynth.h>

#include <array>
#include <atomic>
#include <bitset>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform::midi {

// One message into the synth. Its own answers (no voice to stop, no preset in a bank) are no
// device failure.
void applyToSynth(fluid_synth_t* synth, const WireMessage& w);

class Synth;

// What a FluidSynth driver calls back with: the synth and which of its outputs it is. A run whose
// thread was left behind keeps it (never freed): nothing of it is the next run's.
struct OutputRun {
    Synth* synth;
    int id;
    // Raises the run's thread; set before the output starts, stopped before it does.
    std::unique_ptr<OutputPriorityWatcher> priority;
};

class Synth {
public:
    using Clock = std::chrono::steady_clock;

    ~Synth();
    static std::shared_ptr<Synth> create(const QString& font);

    bool ready() const { return m_state.load(std::memory_order_acquire) == Ready; }
    bool failed() const { return m_state.load(std::memory_order_acquire) == Failed; }
    // Ready, and what was sent before still plays.
    bool replaying() const { return m_replaying.load(std::memory_order_acquire); }
    // Until the SoundFont has loaded or failed, and what was sent before has played; true when it
    // loaded.
    bool waitReady();

    // Called with the mutex held, as stopOutput() and settle().
    bool startOutput(const QStringList& drivers, const QString& file, OutputTestClock* testClock);
    // Never waits long for the output's thread: one that hangs is left behind (abandoned()).
    void stopOutput();
    // An output's thread was once left behind, hanging: it may still call into this synth, which
    // must then outlive it (it is never freed).
    bool abandoned() const { return m_leftBehind.load(std::memory_order_acquire); }

    // Silence until the synthesizer is ready.
    void render(int frames, float* left, float* right);
    // Frames rendered since the synth turned ready, while every render went through here (the
    // load's own renders are whole blocks, so they keep the phase).
    uint64_t rendered = 0;
    bool renderedKnown = true;

    // At its own sample: of the WAV when the file driver renders, kScheduleLead after its due
    // time on a live output's sample clock; into the synth now when the output has no callback
    // of ours, or for a message with no due time while nothing waits (a key press sounds at once).
    // A live output whose periods stopped coming (a sound server that restarts, an output starved
    // or hung) is brought back on a thread of its own (OutputRecovery) while messages wait for
    // their sample; one that does not come back (its sound server gone, its card unplugged) is a
    // failure, and so is one that left kCapacity messages waiting. A send only hands its message
    // over: it takes no lock that an open, a close or a reopening holds.
    int deliver(const WireMessage& w);

    // For tests: returns once the output's recovery has looked at the output as it is now.
    bool recoveryCaughtUp(std::chrono::milliseconds within) {
        return !m_recovery || m_recovery->caughtUp(within);
    }

    // The presets these programs select are read now, on the caller's thread; kept until a
    // reopening finds them no longer wanted.
    // Before the SoundFont is in, the loader reads them.
    void usePrograms(const std::string& user, const std::vector<ProgramUse>& programs);

    // A program change's preset, unless it is read already: the work that reads it, run by the
    // sender before the send and outside every lock another sender takes. With the senders' turn
    // held (the channel's bank is as sent).
    std::function<void()> preparer(const std::shared_ptr<Synth>& self, const WireMessage& w);

    // As a new synthesizer would be: every channel back to its first state, nothing sounding.
    // With the output stopped: presets no longer wanted are let go here, not on its thread.
    void reset();
    void silence();

    std::mutex mutex;  // the output and the settling renders: one renderer at a time
    Clock::time_point outputStarted() const { return m_started; }
    int output = 0;  // counts the outputs started; a port stops only its own

    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;  // set once, before the state turns Ready
    QString font;
    Limiter limiter;

    static inline std::atomic<void (*)(bool)> s_observer{nullptr};
    static inline std::atomic<void (*)()> s_readObserver{nullptr};
    // For tests: called on the loading thread before it reads the SoundFont.
    static inline std::atomic<void (*)()> s_loadGate{nullptr};

private:
    enum State { Loading, Ready, Failed };
    // Bank 0..128 (128: percussion) times 128 programs.
    static constexpr size_t kPresets = 129 * 128;
    static constexpr int kDrums = 9;
    static constexpr int kDrumBank = 128;
    // What a reset selects: the piano, and the standard kit on the percussion channel.
    static constexpr int kDefaults[] = {0, kDrumBank << 7};
    static constexpr std::chrono::milliseconds kStalled = OutputRecovery::kStalled;
    // How long a driver that is told to stop may take before it is left behind.
    static constexpr std::chrono::milliseconds kDriverStops{400};
    // Below 16-bit resolution.
    static constexpr float kInaudible = 3e-5F;
    // Quiet this long with nothing gone in (a reverb tail has died; a note that begins silent
    // has begun to sound), the output rests.
    static constexpr uint64_t kRestAfter = kSampleRate;

    Clock::time_point now() const { return m_testClock ? m_testClock->now() : Clock::now(); }

    void load();
    void replayEarly(std::unique_lock<std::mutex>& lock);
    bool pinPreset(int bank, int program);
    int pinProgram(int channel, int bank, int program);
    // A program change's preset as the channel asks for it; settled once what it selects is read.
    static size_t askedKey(int channel, int bank, int program) {
        return size_t(channel == kDrums ? kDrumBank : bank & 0x7F) << 7 | size_t(program & 0x7F);
    }
    bool settled(int channel, int bank, int program) const {
        const size_t asked = askedKey(channel, bank, program);
        return m_settled[asked / 64].load(std::memory_order_acquire) >> (asked % 64) & 1;
    }
    int pinProgramFor(int channel, int bank, int program);
    std::vector<int> pinWanted();
    void prepare(const WireMessage& w, bool lock = true);
    void applyNow(const WireMessage& w, bool prepared);
    void settle();
    static int audioCallback(void* data, int len, int nfx, float* fx[], int nout, float* out[]);
    int period(OutputRun* run, int len, int nfx, float* fx[], int nout, float* out[]);
    // Into the synth from the output's thread: only when no other thread is inside a call of ours.
    bool handOver(const WireMessage& w);
    // The renderer's: nothing sounds, and nothing went into the synth since it went quiet.
    bool resting() const;
    void wakeOutput();
    void heard(uint32_t applied, float* const* out, int n, int frames);
    static bool deleteDriverWithin(fluid_audio_driver_t* driver);
    void stopDriver();
    bool reopenOutput(int output);
    bool startDriver(const QString& driver, const QString& file, QString& why);
    void watchPriority(OutputRun& run);
    void startRecovery();
    void report(const QString& driver, const QString& why);

    fluid_audio_driver_t* m_driver = nullptr;
    std::unique_ptr<WavWriter> m_file;
    // m_file, for senders: a stop takes it away and waits out the senders inside (a copy each).
    std::atomic<WavWriter*> m_sink{nullptr};
    std::atomic<int> m_senders{0};
    std::atomic<bool> m_queued{false};  // "file": messages wait in m_sink for their sample
    // A live output renders through audioCallback: messages wait in m_live for their sample.
    std::atomic<bool> m_scheduled{false};
    SampleQueue m_live;
    OutputClock m_clock;                      // the output's thread alone
    uint64_t m_outputFrames = 0;              // the output's thread alone: frames asked for since it started
    std::atomic<Clock::rep> m_lastPeriod{0};  // when the output last asked for a period
    std::unique_ptr<OutputRun> m_run;
    std::atomic<int> m_current{0};  // the output whose periods render; 0: none
    // Who renders from the synth now (an output's run id, -1 for the others); 0: nobody.
    std::atomic<int> m_renderer{0};
    class Rendering {
    public:
        Rendering(Synth& s, int who) : m_s(s) {
            int nobody = 0;
            m_owns = s.m_renderer.compare_exchange_strong(nobody, who, std::memory_order_acq_rel);
        }
        ~Rendering() {
            if (m_owns)
                m_s.m_renderer.store(0, std::memory_order_release);
        }
        Rendering(const Rendering&) = delete;
        Rendering& operator=(const Rendering&) = delete;
        bool owns() const { return m_owns; }

    private:
        Synth& m_s;
        bool m_owns = false;
    };
    int m_clockRun = 0;  // the renderer's: the run m_clock and m_outputFrames are of
    // The renderer's, at a run's first period: its frames count from there.
    void ownClock(int id) {
        if (m_clockRun != id) {
            m_clock = OutputClock{};
            m_outputFrames = 0;
            m_clockRun = id;
        }
    }
    int m_runs = 0;      // counts the outputs' runs, reopenings included
    // Under mutex: the output that runs, so a stalled one can be opened again as it was.
    QString m_driverName;
    QString m_path;
    std::atomic<int> m_running{0};  // `output` while a live output runs; 0: none
    std::atomic<bool> m_leftBehind{false};
    std::unique_ptr<OutputRecovery> m_recovery;  // made with the first live output
    // Messages that went into the synth, and the renderer's view of the quiet since.
    std::atomic<uint32_t> m_applied{0};
    uint32_t m_quietSince = 0;
    uint64_t m_quietFrames = 0;
    Clock::time_point m_started;
    OutputTestClock* m_testClock = nullptr;

    // Every call into the synth but the output's own. The output only tries it: a sender
    // reading a preset holds FluidSynth's own lock as long.
    std::mutex m_api;
    int m_sfont = FLUID_FAILED;
    std::bitset<kPresets> m_pinned;   // under m_api
    std::bitset<kPresets> m_missing;  // under m_api
    // The program changes whose preset is read, by askedKey: written under m_api, read without.
    std::array<std::atomic<uint64_t>, (kPresets + 63) / 64> m_settled{};
    std::array<uint8_t, 16> m_bank{};                         // the senders': each channel's bank as sent
    std::map<std::string, std::vector<ProgramUse>> m_wanted;  // under m_api: each user's programs

    std::mutex m_loadMutex;  // m_early, m_flush, and the turn from Loading and from replaying
    std::condition_variable m_loaded;
    std::atomic<State> m_state{Loading};
    // What was sent before the SoundFont was in, with when: played as far apart once it is.
    struct Early {
        WireMessage message;
        Clock::time_point sent;
    };
    std::deque<Early> m_early;
    // Ready, and what came early still plays: every send waits its turn behind it...
    std::atomic<bool> m_replaying{false};
    // ...and one that came meanwhile plays the rest at once.
    bool m_flush = false;
    std::condition_variable m_earlyCame;
    std::thread m_loader;
};

}  // namespace platform::midi
