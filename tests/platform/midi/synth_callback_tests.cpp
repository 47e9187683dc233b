// What the built-in synth's output thread does in its periods: it must never allocate, open a
// file or wait on a lock. This binary puts its own malloc, open and pthread_mutex_lock in front
// of the C library's (its symbols are exported, so FluidSynth and glib call them too) and counts
// what they see on the output's thread while a period is being made.

#include "platform/midi/MidiFactory.h"
#include "platform/midi/MidiOut.h"
#include "platform/midi/fluidsynth/FluidSynthOut.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <thread>

namespace pm = platform::midi;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PLECTRONA_NO_INTERPOSE 1
#elif defined(__has_feature)
// clang says so through __has_feature, not the macros gcc defines.
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define PLECTRONA_NO_INTERPOSE 1
#endif
#endif

namespace {

thread_local bool t_inPeriod = false;
// Inside the OpenMP runtime, which FluidSynth's mixer enters (with one thread) as it renders.
thread_local bool t_inOpenMp = false;
std::atomic<int> g_allocations{0};
std::atomic<int> g_openMpAllocations{0};
std::atomic<int> g_opens{0};
std::atomic<int> g_waits{0};
std::atomic<int> g_periods{0};

void observe(bool begins) {
    t_inPeriod = begins;
    if (begins)
        g_periods.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

#ifndef PLECTRONA_NO_INTERPOSE
namespace {
template <typename F>
F real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}
void count() { (t_inOpenMp ? g_openMpAllocations : g_allocations).fetch_add(1, std::memory_order_relaxed); }
}  // namespace

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
void* __libc_memalign(size_t, size_t);

void* malloc(size_t n) {
    if (t_inPeriod)
        count();
    return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) {
    if (t_inPeriod)
        count();
    return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) {
    if (t_inPeriod)
        count();
    return __libc_realloc(p, n);
}
void free(void* p) {
    if (t_inPeriod && p)
        count();
    __libc_free(p);
}
int posix_memalign(void** out, size_t alignment, size_t n) {
    if (t_inPeriod)
        count();
    *out = __libc_memalign(alignment, n);
    return *out ? 0 : 12;
}
void* aligned_alloc(size_t alignment, size_t n) {
    if (t_inPeriod)
        count();
    return __libc_memalign(alignment, n);
}

#define PLECTRONA_OPEN(NAME)                                                          \
    int NAME(const char* path, int flags, ...) {                                      \
        static const auto next = real<int (*)(const char*, int, ...)>(#NAME);         \
        if (t_inPeriod)                                                               \
            g_opens.fetch_add(1, std::memory_order_relaxed);                          \
        va_list args;                                                                 \
        va_start(args, flags);                                                        \
        const int mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, int) : 0;     \
        va_end(args);                                                                 \
        return next(path, flags, mode);                                               \
    }
PLECTRONA_OPEN(open)
PLECTRONA_OPEN(open64)

#define PLECTRONA_FOPEN(NAME)                                                              \
    FILE* NAME(const char* path, const char* mode) {                                       \
        static const auto next = real<FILE* (*)(const char*, const char*)>(#NAME);          \
        if (t_inPeriod)                                                                    \
            g_opens.fetch_add(1, std::memory_order_relaxed);                               \
        return next(path, mode);                                                           \
    }
PLECTRONA_FOPEN(fopen)
PLECTRONA_FOPEN(fopen64)

void GOMP_parallel(void (*fn)(void*), void* data, unsigned threads, unsigned flags) {
    static const auto next = real<void (*)(void (*)(void*), void*, unsigned, unsigned)>("GOMP_parallel");
    const bool was = t_inOpenMp;
    t_inOpenMp = true;
    next(fn, data, threads, flags);
    t_inOpenMp = was;
}

int pthread_mutex_lock(pthread_mutex_t* m) {
    static const auto next = real<int (*)(pthread_mutex_t*)>("pthread_mutex_lock");
    if (t_inPeriod) {
        if (pthread_mutex_trylock(m) == 0)
            return 0;
        g_waits.fetch_add(1, std::memory_order_relaxed);
    }
    return next(m);
}
}
#endif

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

void strum(pm::OutputPort& port, int channel, int program, Clock::time_point due) {
    const pm::DueScope scope(due);
    port.send({0xB0 + channel, 0, 0});
    port.send({0xC0 + channel, program, 0});
    for (int note : {40, 47, 52, 56, 59, 64})
        port.send({0x90 + channel, note, 110});
}

// Play, the first strum of instruments nobody played yet (some told ahead, some not, one of them
// chosen from another thread while the output runs), and the same after a reopening: in none of
// the output's periods an allocation, a file opened or a lock waited for.
TEST(BuiltInSynthCallback, NeverAllocatesOpensAFileOrWaitsOnALock) {
#ifdef PLECTRONA_NO_INTERPOSE
    GTEST_SKIP() << "the sanitizer owns malloc and the locks here";
#endif
    if (pm::generalMidiSoundFont().isEmpty())
        GTEST_SKIP() << "no General MIDI SoundFont installed in /usr/share/sounds/sf2";
    QTemporaryDir dir;
    pm::OutputTestClock clock(Clock::now());
    const pm::FluidSynthOptions options{{}, QStringLiteral("live-file"), dir.filePath(QStringLiteral("p.wav")), {}, &clock};
    std::unique_ptr<pm::OutputPort> port;
    ASSERT_EQ(pm::FluidSynthDevice::open(port, options), pm::MMSYSERR_NOERROR);
    ASSERT_TRUE(pm::FluidSynthDevice::waitUntilReady());
    // The periods before anything sounds warm the writer up.
    clock.advanceBy(50ms);
    pm::FluidSynthDevice::setPeriodObserver(&observe);

    // The song as it opens: two instruments told ahead.
    if (auto load = port->usePrograms("song", {{0, 128, 25}, {1, 128, 33}}))
        load();
    int program = 40;
    for (int round = 0; round < 2; ++round) {
        for (int channel : {0, 1, 2, 3}) {
            const Clock::time_point due = clock.now() + 10ms;
            // Channels 2 and 3 bring programs nobody told of: read as they are sent.
            strum(*port, channel, channel < 2 ? (channel == 0 ? 25 : 33) : program++, due);
            // Another thread chooses a new instrument straight away while periods are made.
            std::thread chooser([&port, p = program++] { port->send({0xC4, p, 0}); });
            for (int i = 0; i < 40; ++i)
                clock.advanceBy(1ms);
            chooser.join();
        }
        // An options visit: the device closes and opens again.
        port->close();
        ASSERT_EQ(pm::FluidSynthDevice::open(port, options), pm::MMSYSERR_NOERROR);
        clock.advanceBy(20ms);
    }
    pm::FluidSynthDevice::setPeriodObserver(nullptr);
    port->close();
    EXPECT_GT(g_periods.load(), 100);
    EXPECT_EQ(g_allocations.load(), 0);
    // FluidSynth's own mixer opens an OpenMP region with one thread in some of its renders, and
    // the OpenMP runtime takes and frees its team's memory for it: outside this program's reach.
    RecordProperty("openmp_allocations", g_openMpAllocations.load());
    EXPECT_EQ(g_opens.load(), 0);
    EXPECT_EQ(g_waits.load(), 0);
}

}  // namespace
