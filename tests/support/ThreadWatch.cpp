/*
 * Puts wrappers in front of the C library's allocation, file-open and mutex functions; each
 * wrapper adds to a process-wide atomic counter and then passes the call on. Counting happens only
 * on a thread that has turned its thread-local flag on through watch(). The allocation wrappers
 * call glibc's __libc_ functions directly. The open, fopen and lock wrappers look up the next
 * definition once, on their first call. GOMP_parallel marks the thread as inside OpenMP while it
 * runs, so those allocations go to a separate counter. counts() loads each counter on its own, so
 * a snapshot taken while other threads are counting is not atomic as a whole.
 */
#include "ThreadWatch.h"

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// With a sanitizer built in, none of the wrappers below are compiled, and available() reports
// false.
#define PLECTRONA_NO_INTERPOSE 1
#elif defined(__has_feature)
// clang says so through __has_feature, not the macros gcc defines.
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define PLECTRONA_NO_INTERPOSE 1
#endif
#endif

namespace {

// Thread-local, so watching one thread never counts what other threads do; it starts false on
// every new thread.
thread_local bool t_watched = false;
// True only while GOMP_parallel is running on this thread; count() uses it to pick the counter.
thread_local bool t_inOpenMp = false;
std::atomic<int> g_allocations{0};
std::atomic<int> g_openMpAllocations{0};
std::atomic<int> g_opens{0};
std::atomic<int> g_waits{0};
// Always a subset of g_locks, since each busy try is counted in both.
std::atomic<int> g_busyTries{0};
std::atomic<int> g_locks{0};

}  // namespace

namespace threadwatch {

bool available() {
#ifdef PLECTRONA_NO_INTERPOSE
    return false;
#else
    return true;
#endif
}

void watch(bool on) { t_watched = on; }
bool watching() { return t_watched; }

Counts counts() {
    return {g_allocations.load(), g_openMpAllocations.load(), g_opens.load(),
            g_waits.load(),       g_busyTries.load(),         g_locks.load()};
}

void reset() {
    g_allocations = 0;
    g_openMpAllocations = 0;
    g_opens = 0;
    g_waits = 0;
    g_busyTries = 0;
    g_locks = 0;
}

}  // namespace threadwatch

#ifndef PLECTRONA_NO_INTERPOSE
namespace {
template <typename F>
F real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}
// Relaxed order is enough because the counters are only tallies, and no other memory is published
// through them.
void count() { (t_inOpenMp ? g_openMpAllocations : g_allocations).fetch_add(1, std::memory_order_relaxed); }
}  // namespace

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
void* __libc_memalign(size_t, size_t);

void* malloc(size_t n) {
    if (t_watched)
        count();
    return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) {
    if (t_watched)
        count();
    return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) {
    if (t_watched)
        count();
    return __libc_realloc(p, n);
}
void free(void* p) {
    // free(nullptr) does nothing, so it is not counted as an allocation event.
    if (t_watched && p)
        count();
    __libc_free(p);
}
int posix_memalign(void** out, size_t alignment, size_t n) {
    if (t_watched)
        count();
    *out = __libc_memalign(alignment, n);
    // Returns 0 on success, and a nonzero error code when memalign returns null.
    return *out ? 0 : 12;
}
void* aligned_alloc(size_t alignment, size_t n) {
    if (t_watched)
        count();
    return __libc_memalign(alignment, n);
}

// The mode argument exists only when the flags hold O_CREAT or O_TMPFILE; otherwise it is never
// read, and 0 is passed on in its place.
#define PLECTRONA_OPEN(NAME)                                                          \
    int NAME(const char* path, int flags, ...) {                                      \
        static const auto next = real<int (*)(const char*, int, ...)>(#NAME);         \
        if (t_watched)                                                                \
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
        if (t_watched)                                                                     \
            g_opens.fetch_add(1, std::memory_order_relaxed);                               \
        return next(path, mode);                                                           \
    }
PLECTRONA_FOPEN(fopen)
PLECTRONA_FOPEN(fopen64)

void GOMP_parallel(void (*fn)(void*), void* data, unsigned threads, unsigned flags) {
    static const auto next = real<void (*)(void (*)(void*), void*, unsigned, unsigned)>("GOMP_parallel");
    // The previous value is saved and restored, so a nested parallel region leaves the flag as it
    // was.
    const bool was = t_inOpenMp;
    t_inOpenMp = true;
    next(fn, data, threads, flags);
    t_inOpenMp = was;
}

int pthread_mutex_trylock(pthread_mutex_t* m) {
    static const auto next = real<int (*)(pthread_mutex_t*)>("pthread_mutex_trylock");
    // The real trylock runs first; a failed try is then counted both as a lock and as a busy try,
    // without any wait.
    const int r = next(m);
    if (t_watched) {
        g_locks.fetch_add(1, std::memory_order_relaxed);
        if (r != 0)
            g_busyTries.fetch_add(1, std::memory_order_relaxed);
    }
    return r;
}

// Counted before it blocks, so a test can let go of a lock once the wait for it is seen.
int pthread_mutex_lock(pthread_mutex_t* m) {
    static const auto next = real<int (*)(pthread_mutex_t*)>("pthread_mutex_lock");
    // This pointer reaches the library's trylock, not the wrapper above, so a watched lock is
    // counted once in g_locks. A free lock taken this way returns without counting a wait.
    static const auto tryLock = real<int (*)(pthread_mutex_t*)>("pthread_mutex_trylock");
    if (t_watched) {
        g_locks.fetch_add(1, std::memory_order_relaxed);
        if (tryLock(m) == 0)
            return 0;
        g_waits.fetch_add(1, std::memory_order_relaxed);
    }
    return next(m);
}
}
#endif
