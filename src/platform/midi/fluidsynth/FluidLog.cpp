#include "platform/midi/fluidsynth/FluidLog.h"

#include <QSet>

#include <fluidsynth.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

namespace platform::midi {

namespace {

// FluidSynth logs from whichever thread it is on, the output's among them ("Exceeded finished
// voices array" on a slowed-down machine): a message is copied into a ring of fixed slots without
// a lock or an allocation, and a thread of its own prints it.
class LogRing {
public:
    static constexpr size_t kSlots = 64;
    static constexpr size_t kText = 240;

    LogRing() {
        for (size_t i = 0; i < kSlots; ++i)
            m_slots[i].seq.store(i, std::memory_order_relaxed);
    }

    // Any thread. A full ring drops the message and counts it.
    void push(const char* text) {
        uint64_t pos = m_head.load(std::memory_order_relaxed);
        for (;;) {
            Slot& slot = m_slots[pos % kSlots];
            const uint64_t seq = slot.seq.load(std::memory_order_acquire);
            const auto diff = int64_t(seq) - int64_t(pos);
            if (diff == 0) {
                if (m_head.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
                    std::strncpy(slot.text, text, kText - 1);
                    slot.text[kText - 1] = '\0';
                    slot.seq.store(pos + 1, std::memory_order_release);
                    return;
                }
            } else if (diff < 0) {
                m_dropped.fetch_add(1, std::memory_order_relaxed);
                return;
            } else {
                pos = m_head.load(std::memory_order_relaxed);
            }
        }
    }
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
    int takeDropped() { return m_dropped.exchange(0, std::memory_order_relaxed); }
    std::mutex& mutex() { return m_mutex; }
    QStringList* capture = nullptr;  // under mutex()

private:
    struct Slot {
        std::atomic<uint64_t> seq{0};
        char text[kText] = {};
    };
    std::array<Slot, kSlots> m_slots;
    std::atomic<uint64_t> m_head{0};
    uint64_t m_tail = 0;  // under m_mutex
    std::atomic<int> m_dropped{0};
    std::mutex m_mutex;
};

// Never freed: the printing thread runs to the process's end.
LogRing& ring() {
    static LogRing* r = new LogRing;
    return *r;
}

void fluidLog(int level, const char* message, void*) {
    if (level <= FLUID_WARN && message)
        ring().push(message);
}

// While drivers are tried the messages are the capture's, not stderr's.
void printWaiting() {
    LogRing& r = ring();
    std::lock_guard lock(r.mutex());
    if (r.capture)
        return;
    r.drain([](const char* text) { std::fprintf(stderr, "fluidsynth: %s\n", text); });
    if (const int dropped = r.takeDropped(); dropped > 0)
        std::fprintf(stderr, "fluidsynth: %d more messages were not kept\n", dropped);
}

}  // namespace

void installFluidLog() {
    static std::once_flag once;
    std::call_once(once, [] {
        ring();
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, level <= FLUID_WARN ? &fluidLog : nullptr, nullptr);
        std::thread([] {
            for (;;) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                printWaiting();
            }
        }).detach();
    });
}

FluidLogCapture::FluidLogCapture() {
    LogRing& r = ring();
    std::lock_guard lock(r.mutex());
    // What came before is stderr's.
    r.drain([](const char* text) { std::fprintf(stderr, "fluidsynth: %s\n", text); });
    r.capture = &m_lines;
}

FluidLogCapture::~FluidLogCapture() {
    LogRing& r = ring();
    std::lock_guard lock(r.mutex());
    r.drain([this](const char* text) { m_lines << QString::fromLocal8Bit(text); });
    r.capture = nullptr;
}

bool FluidLogCapture::empty() {
    LogRing& r = ring();
    std::lock_guard lock(r.mutex());
    r.drain([this](const char* text) { m_lines << QString::fromLocal8Bit(text); });
    return m_lines.isEmpty();
}

QString FluidLogCapture::text() {
    LogRing& r = ring();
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
