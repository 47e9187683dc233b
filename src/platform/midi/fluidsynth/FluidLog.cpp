/*
 * FluidSynth's errors and warnings are copied from any thread into a lock-free ring of fixed
 * slots. A detached thread sleeps on a push counter and prints them to stderr, unless a
 * FluidLogCapture is alive, in which case its methods drain them into its own line list.
 * installFluidLog must run first: it creates the ring, sends warning-and-worse levels to it,
 * silences the rest and starts the printer. The printer and the capture both drain under the
 * ring's mutex, so each message goes to only one of them.
 */
#include "platform/midi/fluidsynth/FluidLog.h"

#include <QSet>

#include <fluidsynth.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

namespace platform::midi {

FluidLogRing::FluidLogRing() {
    // Slot i starts with seq i, free for the push at position i; drain later stores tail+kSlots,
    // freeing the slot for the next lap.
    for (size_t i = 0; i < kSlots; ++i)
        m_slots[i].seq.store(i, std::memory_order_relaxed);
}

void FluidLogRing::push(const char* text) {
    uint64_t pos = m_head.load(std::memory_order_relaxed);
    for (;;) {
        Slot& slot = m_slots[pos % kSlots];
        const uint64_t seq = slot.seq.load(std::memory_order_acquire);
        // Equal means the slot is free for this position; negative means it still holds an
        // undrained message from the last lap, so the ring is full (pos 70, slot 6 still at seq 7:
        // diff -63, dropped); positive means another pusher claimed pos, so head is read again.
        const auto diff = int64_t(seq) - int64_t(pos);
        if (diff == 0) {
            if (m_head.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
                std::strncpy(slot.text, text, kText - 1);
                slot.text[kText - 1] = '\0';
                // Stored only after the text is written: drain takes the slot once seq is pos+1.
                slot.seq.store(pos + 1, std::memory_order_release);
                pushed();
                return;
            }
        } else if (diff < 0) {
            m_dropped.fetch_add(1, std::memory_order_relaxed);
            // A dropped push still wakes the printer so that it reports the count.
            pushed();
            return;
        } else {
            pos = m_head.load(std::memory_order_relaxed);
        }
    }
}

// A futex wake when the printer sleeps, nothing more: no lock, no allocation.
void FluidLogRing::pushed() {
    m_pushes.fetch_add(1, std::memory_order_release);
    m_pushes.notify_one();
}

void FluidLogRing::waitForPush(uint32_t seen) const { m_pushes.wait(seen, std::memory_order_acquire); }

void FluidLogRing::printTo(std::FILE* out) {
    drain([out](const char* text) { std::fprintf(out, "fluidsynth: %s\n", text); });
    if (const int dropped = takeDropped(); dropped > 0)
        std::fprintf(out, "fluidsynth: %d more messages were not kept\n", dropped);
}

namespace {

// Never freed: the printing thread runs to the process's end.
FluidLogRing& ring() {
    static FluidLogRing* r = new FluidLogRing;
    return *r;
}

void fluidLog(int level, const char* message, void*) {
    if (level <= FLUID_WARN && message)
        ring().push(message);
}

// While drivers are tried the messages are the capture's, not stderr's.
void printWaiting() {
    FluidLogRing& r = ring();
    std::lock_guard lock(r.mutex());
    // Left in the ring for the capture to drain.
    if (r.capture)
        return;
    r.printTo(stderr);
}

}  // namespace

void installFluidLog() {
    static std::once_flag once;
    std::call_once(once, [] {
        ring();
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, level <= FLUID_WARN ? &fluidLog : nullptr, nullptr);
        // Asleep until something is logged: a program at rest wakes no thread for it.
        std::thread([] {
            FluidLogRing& r = ring();
            for (;;) {
                // Read before printing: a push made while printing changes the count, so the wait
                // returns at once instead of sleeping past it.
                const uint32_t seen = r.pushes();
                printWaiting();
                r.waitForPush(seen);
            }
        }).detach();
    });
}

FluidLogCapture::FluidLogCapture() {
    FluidLogRing& r = ring();
    std::lock_guard lock(r.mutex());
    // What came before is stderr's.
    r.drain([](const char* text) { std::fprintf(stderr, "fluidsynth: %s\n", text); });
    r.capture = &m_lines;
}

FluidLogCapture::~FluidLogCapture() {
    FluidLogRing& r = ring();
    std::lock_guard lock(r.mutex());
    r.drain([this](const char* text) { m_lines << QString::fromLocal8Bit(text); });
    r.capture = nullptr;
}

bool FluidLogCapture::empty() {
    FluidLogRing& r = ring();
    std::lock_guard lock(r.mutex());
    r.drain([this](const char* text) { m_lines << QString::fromLocal8Bit(text); });
    return m_lines.isEmpty();
}

QString FluidLogCapture::text() {
    FluidLogRing& r = ring();
    std::lock_guard lock(r.mutex());
    r.drain([this](const char* text) { m_lines << QString::fromLocal8Bit(text); });
    return m_lines.isEmpty() ? QStringLiteral("no reason given") : m_lines.join(QStringLiteral("; "));
}

void reportOnce(const QString& line) {
    static std::mutex mutex;
    static QSet<QString> said;
    std::lock_guard lock(mutex);
    if (said.contains(line))
        return;
    said.insert(line);
    std::fprintf(stderr, "%s\n", qPrintable(line));
}

}  // namespace platform::midi
