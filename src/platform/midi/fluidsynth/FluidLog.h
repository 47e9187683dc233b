#pragma once
// FluidSynth's messages: errors and warnings go to stderr, except while drivers are being tried,
// when they are kept to say why a driver failed.

#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>

namespace platform::midi {

// FluidSynth logs from whichever thread it is on, the output's among them ("Exceeded finished
// voices array" on a slowed-down machine): a message is copied into a ring of fixed slots without
// a lock or an allocation, and a thread of its own prints it.
class FluidLogRing {
public:
    static constexpr size_t kSlots = 64;
    static constexpr size_t kText = 240;

    FluidLogRing();
    // Any thread. A full ring drops the message and counts it.
    void push(const char* text);
    // With mutex() held: each message waiting, oldest first.
    template <class Take> void drain(Take take) {
        for (;;) {
            Slot& slot = m_slots[m_tail % kSlots];
            if (slot.seq.load(std::memory_order_acquire) != m_tail + 1)
                break;
            take(static_cast<const char*>(slot.text));
            slot.seq.store(m_tail + kSlots, std::memory_order_release);
            ++m_tail;
        }
    }
    // With mutex() held: what waits, one line each, then how many were dropped.
    void printTo(std::FILE* out);
    int takeDropped() { return m_dropped.exchange(0, std::memory_order_relaxed); }
    // Counts every push (kept or dropped), so a printer can sleep until there is something.
    uint32_t pushes() const { return m_pushes.load(std::memory_order_acquire); }
    // Returns once pushes() is no longer `seen`.
    void waitForPush(uint32_t seen) const;
    std::mutex& mutex() { return m_mutex; }
    QStringList* capture = nullptr;  // under mutex()

private:
    void pushed();

    struct Slot {
        std::atomic<uint64_t> seq{0};
        char text[kText] = {};
    };
    std::array<Slot, kSlots> m_slots;
    std::atomic<uint64_t> m_head{0};
    uint64_t m_tail = 0;  // under m_mutex
    std::atomic<int> m_dropped{0};
    std::atomic<uint32_t> m_pushes{0};
    std::mutex m_mutex;
};

// Once per process, before the first call into FluidSynth.
void installFluidLog();

// For its life, FluidSynth's errors and warnings are kept here instead of printed.
class FluidLogCapture {
public:
    FluidLogCapture();
    ~FluidLogCapture();
    FluidLogCapture(const FluidLogCapture&) = delete;
    FluidLogCapture& operator=(const FluidLogCapture&) = delete;
    bool empty();
    // The kept lines joined, or "no reason given".
    QString text();

private:
    QStringList m_lines;
};

// A line said on stderr once per process, however often it comes up (each driver's failure is
// met again at every open).
void reportOnce(const QString& line);

}  // namespace platform::midi
