#include "platform/midi/fluidsynth/Synth.h"

#include "platform/inputfile/InputFile.h"
#include "platform/midi/fluidsynth/FluidLog.h"
#include "platform/midi/fluidsynth/SoundFontGain.h"

#include <QFile>

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <cstdio>

namespace platform::midi {

namespace {

// The output thread's SCHED_FIFO priority where FluidSynth names none: above the timer threads'.
constexpr int kOutputPriority = 60;

// Runs work on a thread of the default scheduling and waits for it: the threads it starts do not
// inherit a real-time priority of the caller's (a tick's), which the priority watcher would take
// for one their driver chose.
void atDefaultPriority(const std::function<void()>& work) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setinheritsched(&attr, PTHREAD_EXPLICIT_SCHED);
    pthread_attr_setschedpolicy(&attr, SCHED_OTHER);
    const sched_param none{};
    pthread_attr_setschedparam(&attr, &none);
    pthread_t thread;
    const auto run = [](void* w) -> void* {
        (*static_cast<const std::function<void()>*>(w))();
        return nullptr;
    };
    if (pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&work)) == 0)
        pthread_join(thread, nullptr);
    else
        work();
    pthread_attr_destroy(&attr);
}

}  // namespace

void applyToSynth(fluid_synth_t* synth, const WireMessage& w) {
    const int ch = w.bytes[0] & 0x0F;
    const int a = w.bytes[1];
    const int b = w.bytes[2];
    switch (w.bytes[0] & 0xF0) {
    case 0x80:
        fluid_synth_noteoff(synth, ch, a);
        break;
    case 0x90:
        fluid_synth_noteon(synth, ch, a, b);
        break;
    case 0xA0:
        fluid_synth_key_pressure(synth, ch, a, b);
        break;
    case 0xB0:
        fluid_synth_cc(synth, ch, a, b);
        break;
    case 0xC0:
        fluid_synth_program_change(synth, ch, a);
        break;
    case 0xD0:
        fluid_synth_channel_pressure(synth, ch, a);
        break;
    case 0xE0:
        fluid_synth_pitch_bend(synth, ch, a | (b << 7));
        break;
    default:
        break;
    }
}

bool Synth::deleteDriverWithin(fluid_audio_driver_t* driver) {
    struct Deleting {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
    };
    auto d = std::make_shared<Deleting>();
    std::thread([d, driver] {
        delete_fluid_audio_driver(driver);
        std::lock_guard lock(d->mutex);
        d->finished = true;
        d->done.notify_all();
    }).detach();
    std::unique_lock lock(d->mutex);
    return d->done.wait_for(lock, kDriverStops, [&d] { return d->finished; });
}

Synth::~Synth() {
    // First: its thread opens outputs of this synth.
    m_recovery.reset();
    stopOutput();
    {
        // What came early and still waits to play goes now.
        std::lock_guard lock(m_loadMutex);
        m_flush = true;
        m_earlyCame.notify_all();
    }
    if (m_loader.joinable())
        m_loader.join();
    if (synth)
        delete_fluid_synth(synth);
    if (settings)
        delete_fluid_settings(settings);
}

std::shared_ptr<Synth> Synth::create(const QString& font) {
    // An output thread left behind may still call into the synth: it is never freed then, and
    // the program ends without waiting for that thread.
    auto s = std::shared_ptr<Synth>(new Synth, [](Synth* p) {
        if (!p->abandoned())
            delete p;
    });
    s->font = font;
    s->settings = new_fluid_settings();
    if (!s->settings)
        return nullptr;
    fluid_settings_setnum(s->settings, "synth.sample-rate", kSampleRate);
    fluid_settings_setint(s->settings, "audio.period-size", kPeriodSize);
    fluid_settings_setint(s->settings, "audio.periods", 2);
    // One mixer thread, and no sample loading in parallel, whose OpenMP workers spin on.
    fluid_settings_setint(s->settings, "synth.cpu-cores", 1);
    // Samples are read when a program first needs them: FluidR3_GM whole is 140 MB.
    fluid_settings_setint(s->settings, "synth.dynamic-sample-loading", 1);
    // Unconnected JACK ports play to nobody.
    fluid_settings_setint(s->settings, "audio.jack.autoconnect", 1);
    s->m_loader = std::thread([p = s.get()] { p->load(); });
    return s;
}

// Until the SoundFont has loaded or failed, and what was sent before has played; true when it loaded.
bool Synth::waitReady() {
    std::unique_lock lock(m_loadMutex);
    // What came early has played too: a loop that starts now never queues behind it.
    m_loaded.wait(lock, [this] { return m_state.load() != Loading && !m_replaying.load(); });
    return m_state.load() == Ready;
}

// Called with the mutex held, as stopOutput() and settle().
bool Synth::startOutput(const QStringList& drivers, const QString& file, OutputTestClock* testClock) {
    stopOutput();
    ++output;
    limiter.reset();
    m_testClock = testClock;
    m_lastPeriod.store(now().time_since_epoch().count(), std::memory_order_release);
    for (const QString& d : drivers) {
        QString why;
        if (startDriver(d, file, why)) {
            m_driverName = d;
            m_path = file;
            if (m_scheduled.load(std::memory_order_acquire)) {
                m_running.store(output, std::memory_order_release);
                startRecovery();
            }
            return true;
        }
        report(d, why);
    }
    if (drivers.size() > 1)
        reportOnce(QStringLiteral("Plectrona: the built-in synthesizer found no audio "
                                  "output to play through (tried %1)")
                       .arg(drivers.join(QStringLiteral(", "))));
    return false;
}

void Synth::stopOutput() {
    stopDriver();
    // What still waited for its sample goes with the output; the open after resets the synth.
    m_scheduled.store(false, std::memory_order_release);
    m_running.store(0, std::memory_order_release);
    m_live.clear();
    // The renderer's own, unless a thread left behind renders still: it keeps them, and the next
    // output's first period starts them anew (ownClock).
    const Rendering rendering(*this, -1);
    if (rendering.owns()) {
        m_clock = OutputClock{};
        m_outputFrames = 0;
        m_clockRun = 0;
    }
}

// The output alone: what waits for its sample stays for the next.
void Synth::stopDriver() {
    // The watcher stops before the thread it raises can end and its id be given to another; it
    // is freed with its run once that thread no longer calls it.
    if (m_run && m_run->priority)
        m_run->priority->stop();
    // Its periods, if they ever come again, play silence.
    m_current.store(0, std::memory_order_release);
    // The output goes first: it renders from the synth on its own thread. One whose thread hangs
    // (a sound server that stopped answering) is left behind: nobody waits for it.
    bool leftBehind = m_driver && !deleteDriverWithin(m_driver);
    m_driver = nullptr;
    m_queued.store(false, std::memory_order_release);
    // Senders let go of the writer (each holds it for a copy) before it goes.
    m_sink.store(nullptr, std::memory_order_seq_cst);
    while (m_senders.load(std::memory_order_seq_cst) != 0)
        std::this_thread::yield();
    if (!WavWriter::finish(m_file))
        leftBehind = true;
    // Only this run's: a later clean stop frees its own.
    if (leftBehind) {
        m_leftBehind.store(true, std::memory_order_release);
        (void)m_run.release();
    }
    m_run.reset();
}

// On the recovery's thread: the stalled output is closed and opened again through the same
// driver, unless the port closed it or another open replaced it meanwhile.
bool Synth::reopenOutput(int run) {
    const std::lock_guard lock(mutex);
    if (run == 0 || m_running.load(std::memory_order_acquire) != run)
        return false;
    const Clock::time_point started = m_started;
    stopDriver();
    QString why;
    bool running = false;
    atDefaultPriority([&] { running = startDriver(m_driverName, m_path, why); });
    if (!running)
        report(m_driverName, why);
    // Tried again a little later; meanwhile messages wait for their sample.
    m_scheduled.store(true, std::memory_order_release);
    m_started = started;
    return true;
}

void Synth::startRecovery() {
    if (!m_recovery)
        m_recovery = std::make_unique<OutputRecovery>(OutputRecovery::Output{
            [this] { return now(); },
            [this] {
                return Clock::time_point(Clock::duration(m_lastPeriod.load(std::memory_order_acquire)));
            },
            [this](int run) { return reopenOutput(run); },
            [this] { return m_running.load(std::memory_order_acquire); }});
    m_recovery->restart();
}

// Silence until the synthesizer is ready.
void Synth::render(int frames, float* left, float* right) {
    if (!ready() || resting())
        return;
    const Rendering rendering(*this, -1);
    if (!rendering.owns())
        return;
    const uint32_t applied = m_applied.load(std::memory_order_acquire);
    renderInto(synth, frames, left, right);
    rendered += static_cast<uint64_t>(frames);
    float* out[2] = {left, right};
    heard(applied, out, 2, frames);
    limiter.process(left, right, frames);
}

bool Synth::resting() const {
    return m_quietFrames >= kRestAfter && m_applied.load(std::memory_order_acquire) == m_quietSince;
}

void Synth::heard(uint32_t applied, float* const* out, int n, int frames) {
    float peak = 0.0F;
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < frames; ++k)
            peak = std::max(peak, std::fabs(out[i][k]));
    if (peak >= kInaudible || applied != m_quietSince) {
        m_quietSince = applied;
        m_quietFrames = 0;
    }
    if (peak < kInaudible)
        m_quietFrames += frames;
}

// At its own sample: of the WAV when the file driver renders, kScheduleLead after its due
// time on a live output's sample clock; into the synth now when the output has no callback
// of ours, or for a message with no due time while nothing waits (a key press sounds at once).
// A live output whose periods stopped coming (its sound server gone, its card unplugged) is a
// failure, and so is one that left kCapacity messages waiting.
int Synth::deliver(const WireMessage& w) {
    // Before the synth is ready everything waits, in order, with the loader.
    const bool wasReady = ready() && !m_replaying.load(std::memory_order_acquire);
    if (wasReady)
        prepare(w);
    if (wasReady && m_queued.load(std::memory_order_acquire)) {
        m_senders.fetch_add(1, std::memory_order_seq_cst);
        WavWriter* sink = m_sink.load(std::memory_order_seq_cst);
        const bool taken = sink && sink->post(w);
        m_senders.fetch_sub(1, std::memory_order_seq_cst);
        if (taken)
            return MMSYSERR_NOERROR;
        if (sink) {
            reportOnce(QStringLiteral("Plectrona: the built-in synthesizer's WAV file fell behind"));
            return MMSYSERR_ERROR;
        }
    }
    if (m_scheduled.load(std::memory_order_acquire)) {
        const Clock::time_point now = this->now();
        // A pause (a sound server that restarts, an output starved or hung under load) is waited
        // out or the output opened again, by the recovery's thread; meanwhile messages wait for
        // their sample.
        if (m_recovery) {
            if (now - Clock::time_point(Clock::duration(m_lastPeriod.load(std::memory_order_acquire))) >
                kStalled)
                m_recovery->noticed();
            if (m_recovery->gone())
                return MMSYSERR_ERROR;
        }
        const Clock::time_point due = currentDue();
        if (wasReady && (due != Clock::time_point{} || !m_live.empty())) {
            if (!m_live.post(due != Clock::time_point{} ? due : now, w)) {
                reportOnce(QStringLiteral("Plectrona: the built-in synthesizer's audio output fell behind"));
                return MMSYSERR_ERROR;
            }
            wakeOutput();
            return MMSYSERR_NOERROR;
        }
    }
    applyNow(w, wasReady);
    wakeOutput();
    return MMSYSERR_NOERROR;
}

// A "live-file" writer resting between batches goes back to asking for each period in time for
// what was just sent. No lock: the writer's wake-up is a word and a futex.
void Synth::wakeOutput() {
    m_senders.fetch_add(1, std::memory_order_seq_cst);
    if (WavWriter* sink = m_sink.load(std::memory_order_seq_cst))
        sink->wake();
    m_senders.fetch_sub(1, std::memory_order_seq_cst);
}

// The presets these programs select are read now, on the caller's thread; kept until a
// reopening finds them no longer wanted.
// Before the SoundFont is in, the loader reads them.
void Synth::usePrograms(const std::string& user, const std::vector<ProgramUse>& programs) {
    std::lock_guard api(m_api);
    m_wanted[user] = programs;
    if (ready())
        pinWanted();
}

// A program change's preset, unless it is read already: the work that reads it, run by the
// sender before the send and outside every lock another sender takes. With the senders' turn
// held (the channel's bank is as sent).
std::function<void()> Synth::preparer(const std::shared_ptr<Synth>& self, const WireMessage& w) {
    // Before the SoundFont is in, the loader reads what waits for it.
    if (!ready() || (w.bytes[0] & 0xF0) != 0xC0)
        return {};
    const int ch = w.bytes[0] & 0x0F;
    const int bank = m_bank[size_t(ch)];
    const int program = w.bytes[1];
    if (settled(ch, bank, program))
        return {};
    return [self, ch, bank, program] {
        std::lock_guard api(self->m_api);
        self->pinProgram(ch, bank, program);
    };
}

// As a new synthesizer would be: every channel back to its first state, nothing sounding.
// With the output stopped: presets no longer wanted are let go here, not on its thread.
void Synth::reset() {
    {
        std::lock_guard lock(m_loadMutex);
        // The loader resets before it takes these in.
        m_early.clear();
        if (!ready())
            return;
    }
    std::lock_guard api(m_api);
    fluid_synth_system_reset(synth);
    m_applied.fetch_add(1, std::memory_order_acq_rel);
    m_bank.fill(0);
    settle();
    std::bitset<kPresets> keep;
    for (int key : kDefaults)
        keep.set(size_t(key));
    for (int key : pinWanted())
        keep.set(size_t(key));
    bool unpinned = false;
    for (size_t key = 0; key < kPresets; ++key) {
        if (m_pinned.test(key) && !keep.test(key)) {
            fluid_synth_unpin_preset(synth, m_sfont, int(key) >> 7, int(key) & 0x7F);
            m_pinned.reset(key);
            unpinned = true;
        }
    }
    if (unpinned) {
        for (auto& settled : m_settled)
            settled.store(0, std::memory_order_release);
        pinWanted();
    }
}

void Synth::silence() {
    if (!ready())
        return;
    {
        std::lock_guard lock(m_loadMutex);
        m_early.clear();
    }
    std::lock_guard api(m_api);
    fluid_synth_all_sounds_off(synth, -1);
    m_applied.fetch_add(1, std::memory_order_acq_rel);
    settle();
}

namespace {
constexpr qint64 kMaxSoundFontBytes = qint64(4) << 30;
}  // namespace

void Synth::load() {
    if (auto* gate = s_loadGate.load(std::memory_order_acquire))
        gate();
    // FluidSynth opens the file itself, and would wait on a pipe for ever.
    QString why;
    const bool readable =
        platform::checkInputFile(font, kMaxSoundFontBytes, why) == platform::InputStatus::Ok;
    fluid_synth_t* made = readable ? new_fluid_synth(settings) : nullptr;
    const int sfont = made ? fluid_synth_sfload(made, QFile::encodeName(font).constData(), 1) : FLUID_FAILED;
    if (sfont != FLUID_FAILED) {
        m_sfont = sfont;
        fluid_synth_set_gain(made, gainFor(made));
        // The reference strum goes before anything plays.
        fadeOut(made);
    } else {
        std::fprintf(stderr, "Plectrona: the built-in synthesizer cannot read the SoundFont %s\n",
                     qPrintable(font));
        if (made)
            delete_fluid_synth(made);
        made = nullptr;
    }
    if (made) {
        // Nobody else calls into the synth before it is ready: what is wanted by now is read
        // here holding no lock a sender takes.
        synth = made;
        std::map<std::string, std::vector<ProgramUse>> wanted;
        {
            std::lock_guard api(m_api);
            wanted = m_wanted;
        }
        for (int key : kDefaults)
            pinPreset(key >> 7, key & 0x7F);
        for (const auto& [user, programs] : wanted)
            for (const ProgramUse& p : programs)
                pinProgram(p.channel & 0x0F, p.bank >= 0 && p.bank <= 127 ? p.bank : 0, p.program & 0x7F);
    }
    std::unique_lock lock(m_loadMutex);
    if (made) {
        {
            // Ready within the lock, so a list told meanwhile is read either here or by its teller.
            std::lock_guard api(m_api);
            pinWanted();
        }
        m_replaying.store(!m_early.empty(), std::memory_order_release);
        m_state.store(Ready, std::memory_order_release);
    } else {
        m_state.store(Failed, std::memory_order_release);
        m_early.clear();
    }
    m_loaded.notify_all();
    if (made)
        replayEarly(lock);
}

// What was sent while the SoundFont loaded sounds now, as far apart as it was sent: a key's note
// and the cut that ends it may both have come before the load ended. A send meanwhile plays the
// rest at once, in order before it. With m_loadMutex held (let go while it waits).
void Synth::replayEarly(std::unique_lock<std::mutex>& lock) {
    const Clock::time_point start = Clock::now();
    const Clock::time_point first = m_early.empty() ? start : m_early.front().sent;
    while (!m_early.empty()) {
        const Early early = m_early.front();
        if (!m_flush && Clock::now() < start + (early.sent - first)) {
            m_earlyCame.wait_until(lock, start + (early.sent - first));
            continue;
        }
        m_early.pop_front();
        std::lock_guard api(m_api);
        prepare(early.message, false);
        m_applied.fetch_add(1, std::memory_order_acq_rel);
        applyToSynth(synth, early.message);
    }
    m_flush = false;
    m_replaying.store(false, std::memory_order_release);
    m_loaded.notify_all();
}

// Pinned: read, and kept however the channels change (a preset no channel holds would be
// let go, and read again by the next program change, on the output's thread).
bool Synth::pinPreset(int bank, int program) {
    const size_t key = size_t(bank) << 7 | size_t(program);
    if (m_pinned.test(key))
        return true;
    if (m_missing.test(key))
        return false;
    if (fluid_synth_pin_preset(synth, m_sfont, bank, program) == FLUID_OK) {
        m_pinned.set(key);
        return true;
    }
    m_missing.set(key);
    return false;
}

// Pins the preset a program change on the channel selects, FluidSynth's way: the percussion
// channel plays from bank 128, and a missing preset falls back to the first of its bank (kit 0)
// or to bank 0. Its key, -1 for none. With m_api held.
int Synth::pinProgram(int channel, int bank, int program) {
    if (auto* o = s_readObserver.load(std::memory_order_acquire); o && !settled(channel, bank, program))
        o();
    const int key = pinProgramFor(channel, bank, program);
    if (key >= 0) {
        const size_t asked = askedKey(channel, bank, program);
        m_settled[asked / 64].fetch_or(uint64_t(1) << (asked % 64), std::memory_order_release);
    }
    return key;
}

int Synth::pinProgramFor(int channel, int bank, int program) {
    const auto keyIf = [this](int b, int p) { return pinPreset(b, p) ? b << 7 | p : -1; };
    if (channel == kDrums) {
        const int key = keyIf(kDrumBank, program);
        return key >= 0 ? key : keyIf(kDrumBank, 0);
    }
    for (const auto& [b, p] : {std::pair{bank, program}, std::pair{0, program}, std::pair{0, 0}})
        if (const int key = keyIf(b, p); key >= 0)
            return key;
    return -1;
}

// Every user's programs read; their presets' keys. With m_api held.
std::vector<int> Synth::pinWanted() {
    std::vector<int> keys;
    for (const auto& [user, programs] : m_wanted) {
        for (const ProgramUse& p : programs) {
            const int bank = p.bank >= 0 && p.bank <= 127 ? p.bank : 0;
            if (const int key = pinProgram(p.channel & 0x0F, bank, p.program & 0x7F); key >= 0)
                keys.push_back(key);
        }
    }
    return keys;
}

// On the sending thread, in send order: follows each channel's bank and reads the preset a
// program change will select before it goes anywhere near the output's thread.
void Synth::prepare(const WireMessage& w, bool lock) {
    const int ch = w.bytes[0] & 0x0F;
    switch (w.bytes[0] & 0xF0) {
    case 0xB0:
        if (w.bytes[1] == 0 && ch != kDrums)
            m_bank[size_t(ch)] = w.bytes[2];
        break;
    case 0xC0: {
        // A preset already read needs no lock: a tick never waits out the output's render.
        if (settled(ch, m_bank[size_t(ch)], w.bytes[1]))
            break;
        std::unique_lock api(m_api, std::defer_lock);
        if (lock)
            api.lock();
        pinProgram(ch, m_bank[size_t(ch)], w.bytes[1]);
        break;
    }
    default:
        break;
    }
}

// On a sending thread: into the synth now, or in order with the loader's messages (which
// it prepares as it takes them in).
void Synth::applyNow(const WireMessage& w, bool prepared) {
    if (!ready() || m_replaying.load(std::memory_order_acquire)) {
        std::lock_guard lock(m_loadMutex);
        if (m_state.load() == Loading || m_replaying.load(std::memory_order_acquire)) {
            m_early.push_back({w, Clock::now()});
            if (m_state.load() == Ready) {
                m_flush = true;
                m_earlyCame.notify_all();
            }
            return;
        }
        if (m_state.load() == Failed)
            return;
    }
    if (!prepared)
        prepare(w);
    std::lock_guard api(m_api);
    m_applied.fetch_add(1, std::memory_order_acq_rel);
    applyToSynth(synth, w);
}

// The synth works through what it was sent only while it renders; with no output running
// this renders one block to nowhere, so a reset lands before the next output starts.
void Synth::settle() {
    std::array<float, kPeriodSize> left{}, right{};
    render(kPeriodSize, left.data(), right.data());
}

// The live output's thread, once per period. Messages are handed over inside the period at
// the sample that falls kScheduleLead after their due time, on a timeline learnt from when
// these calls run: a timer tick that woke up late by less than the lead still sounds on time.
// Nothing here reads a file, allocates or waits: a sender that holds the synth (reading a
// preset, sending straight in) only makes the due messages wait for the next period.
int Synth::audioCallback(void* data, int len, int nfx, float* fx[], int nout, float* out[]) {
    auto* run = static_cast<OutputRun*>(data);
    return run->synth->period(run, len, nfx, fx, nout, out);
}

// Another thread inside a call of ours (reading a preset holds FluidSynth's own lock as long)
// makes the message wait for the next block: the lock is tried for each message alone, so a
// thread held inside a period holds nothing a sender, a program change or a reset takes.
bool Synth::handOver(const WireMessage& w) {
    std::unique_lock api(m_api, std::try_to_lock);
    if (!api.owns_lock())
        return false;
    m_applied.fetch_add(1, std::memory_order_acq_rel);
    applyToSynth(synth, w);
    return true;
}

int Synth::period(OutputRun* run, int len, int nfx, float* fx[], int nout, float* out[]) {
    Synth* s = this;
    const int id = run->id;
    struct Observed {
        Observed() {
            if (auto* o = s_observer.load(std::memory_order_acquire))
                o(true);
        }
        ~Observed() {
            if (auto* o = s_observer.load(std::memory_order_acquire))
                o(false);
        }
    } observed;
    const auto silent = [&] {
        for (int i = 0; i < nout; ++i)
            std::fill_n(out[i], len, 0.0F);
        for (int i = 0; i < nfx; ++i)
            std::fill_n(fx[i], len, 0.0F);
        return FLUID_OK;
    };
    if (len <= 0)
        return FLUID_OK;
    // An output left behind that comes back touches nothing.
    if (id != s->m_current.load(std::memory_order_acquire))
        return silent();
    // One renderer at a time: an output opened again while the last one's thread was held inside
    // its period (starved, or stopped) plays silence until that period is over.
    const Rendering rendering(*s, id);
    if (!rendering.owns() || id != s->m_current.load(std::memory_order_acquire))
        return silent();
    s->ownClock(id);
    if (run->priority)
        run->priority->periodRuns();
    const Clock::time_point now = s->now();
    s->m_lastPeriod.store(now.time_since_epoch().count(), std::memory_order_release);
    const uint64_t first = s->m_outputFrames;
    s->m_clock.observe(first, now);
    s->m_outputFrames += static_cast<uint64_t>(len);
    // Nothing waits for its sample before the synth is ready: it is all with the loader. At rest
    // (nothing sounds, nothing waits, nothing went in since) silence is written, not rendered.
    if (!s->ready() || (s->m_live.empty() && s->resting()))
        return silent();
    const uint32_t applied = s->m_applied.load(std::memory_order_acquire);
    const SampleQueue::FrameOf frameOf = [s](Clock::time_point at) {
        return s->m_clock.frameOf(at, kScheduleLead - Limiter::kDelay);
    };
    // A thread left behind that comes back inside its block hands nothing more over: what it
    // took waits for the output running now.
    const SampleQueue::Apply apply = [s, id](const WireMessage& w) {
        return id == s->m_current.load(std::memory_order_acquire) && s->handOver(w);
    };
    constexpr int kMaxBuffers = 16;
    int result = FLUID_OK;
    if (nout > kMaxBuffers || nfx > kMaxBuffers) {
        s->m_live.renderBlock(
            first, len, frameOf, [](int, int) {}, apply, -1);
        s->rendered += static_cast<uint64_t>(len);
        result = fluid_synth_process(s->synth, len, nfx, fx, nout, out);
    } else {
        // One pointer to capture keeps the std::function below in place: no allocation on the
        // audio thread per period.
        struct Buffers {
            Synth* s;
            OutputTestClock* testClock;
            int nfx, nout;
            float** fx;
            float** out;
            int result;
        } b{s, s->m_testClock, nfx, nout, fx, out, FLUID_OK};
        const SampleQueue::RenderPiece piece = [p = &b](int offset, int frames) {
            float* o[kMaxBuffers];
            float* f[kMaxBuffers];
            for (int i = 0; i < p->nout; ++i)
                o[i] = p->out[i] + offset;
            for (int i = 0; i < p->nfx; ++i)
                f[i] = p->fx[i] + offset;
            if (p->nfx == 0 && p->nout >= 2) {
                // With no effect buffers of its own, the effects are mixed into the dry signal.
                float* mixed[4] = {o[0], o[1], o[0], o[1]};
                p->result = fluid_synth_process(p->s->synth, frames, 4, mixed, p->nout, o);
            } else {
                p->result = fluid_synth_process(p->s->synth, frames, p->nfx, f, p->nout, o);
            }
            p->s->rendered += static_cast<uint64_t>(frames);
            if (p->testClock)
                p->testClock->insideRender();
        };
        s->m_live.renderBlock(first, len, frameOf, piece, apply,
                              s->renderedKnown ? int(s->rendered % kSynthBlock) : -1);
        result = b.result;
    }
    s->heard(applied, out, nout, len);
    s->heard(applied, fx, nfx, len);
    if (nout >= 2)
        s->limiter.process(out[0], out[1], len);
    return result;
}

// A reopening keeps the time of the last period: the stall goes on until the new output's first.
bool Synth::startDriver(const QString& driver, const QString& file, QString& why) {
    m_started = now();
    const int id = ++m_runs;
    m_run = std::make_unique<OutputRun>(OutputRun{this, id, nullptr});
    OutputRun* run = m_run.get();
    m_current.store(id, std::memory_order_release);
    if (driver == QLatin1String("file")) {
        m_file = WavWriter::start(
            file,
            [this, id](int n, float* l, float* r) {
                if (id == m_current.load(std::memory_order_acquire))
                    render(n, l, r);
            },
            [this](const WireMessage& w) {
                applyNow(w, true);
                return true;
            },
            [this] { return renderedKnown ? int(rendered % kSynthBlock) : -1; },
            // The file is made a while after the clock: a burst of sends ("Play from here" steps
            // through the song at once) waits meanwhile.
            {-kRenderLead,
             Limiter::kDelay,
             m_testClock,
             false,
             16 * SampleQueue::kCapacity,
             [this] { return ready() && resting(); },
             {}},
            why);
        if (m_file)
            m_started = m_file->started();
        m_sink.store(m_file.get(), std::memory_order_seq_cst);
        m_queued.store(bool(m_file), std::memory_order_release);
        return bool(m_file);
    }
    if (driver == QLatin1String("live-file")) {
        watchPriority(*run);
        const auto twoPeriods = std::chrono::nanoseconds(2LL * kPeriodSize * 1'000'000'000LL / kSampleRate);
        // At rest (nothing sounds, nothing waits) it writes silence without asking for periods,
        // as the sound card's frames go on: counted here, and the output still seen running.
        const auto rests = [this, id] {
            return id == m_current.load(std::memory_order_acquire) && ready() && m_live.empty() && resting();
        };
        const auto rested = [this, id](int frames) {
            if (id != m_current.load(std::memory_order_acquire))
                return;
            const Rendering rendering(*this, id);
            if (!rendering.owns() || id != m_current.load(std::memory_order_acquire))
                return;
            ownClock(id);
            m_outputFrames += static_cast<uint64_t>(frames);
            m_lastPeriod.store(now().time_since_epoch().count(), std::memory_order_release);
        };
        m_file = WavWriter::start(
            file,
            [this, run](int n, float* l, float* r) {
                float* out[2] = {l, r};
                period(run, n, 0, nullptr, 2, out);
            },
            {}, {}, {twoPeriods, {}, m_testClock, true, 1, rests, rested}, why);
        if (m_file)
            m_started = m_file->started();
        m_sink.store(m_file.get(), std::memory_order_seq_cst);
        m_scheduled.store(bool(m_file), std::memory_order_release);
        return bool(m_file);
    }
    if (fluid_settings_setstr(settings, "audio.driver", driver.toLatin1().constData()) != FLUID_OK) {
        why = QStringLiteral("this FluidSynth has no such driver");
        return false;
    }
    // Trying JACK must not start a server of its own.
    if (driver == QLatin1String("jack") && !qEnvironmentVariableIsSet("JACK_NO_START_SERVER"))
        qputenv("JACK_NO_START_SERVER", "1");
    FluidLogCapture capture;
    watchPriority(*run);
    m_driver = new_fluid_audio_driver2(settings, &Synth::audioCallback, run);
    if (m_driver)
        m_scheduled.store(true, std::memory_order_release);
    // A driver without the callback form needs the synthesizer itself, plays unlimited,
    // renders past our count, and takes every message as it is sent.
    if (!m_driver && capture.empty() && waitReady()) {
        m_driver = new_fluid_audio_driver(settings, synth);
        if (m_driver)
            renderedKnown = false;
    }
    if (!m_driver)
        why = capture.text();
    return m_driver != nullptr;
}

// Before the output starts, and gone only after it stopped: its thread is raised to the
// real-time priority FluidSynth's own drivers ask for, at every start (a reopening makes a new
// thread), unless the driver raised it already.
void Synth::watchPriority(OutputRun& run) {
    int priority = 0;
    if (fluid_settings_getint(settings, "audio.realtime-prio", &priority) != FLUID_OK || priority < 1)
        priority = kOutputPriority;
    run.priority = std::make_unique<OutputPriorityWatcher>(priority);
}

void Synth::report(const QString& driver, const QString& why) {
    reportOnce(QStringLiteral("Plectrona: the built-in synthesizer cannot play through \"%1\": %2")
                   .arg(driver, why));
}

}  // namespace platform::midi
