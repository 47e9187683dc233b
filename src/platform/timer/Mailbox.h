#pragma once
// Hands work from any thread (a timer thread's tick) to the thread that made the mailbox, in the
// order it was posted, without ever waiting for that thread: the work is copied into a ring of
// slots made with the mailbox, and an eventfd wakes the receiving thread's event loop. Qt's own
// posting takes the receiving thread's event-list lock, which that thread may hold while it is
// descheduled, and allocates the event; a tick that waits there is late however high its priority.
//
// A full mailbox (the receiving thread stalled for a thousand hand-overs) drops new work and
// counts it rather than wait; the last few slots are kept for work that must arrive.

#include "platform/timer/Work.h"

#include <QObject>

#include <atomic>
#include <cstdint>
#include <memory>

class QSocketNotifier;

namespace platform::timer {

class Mailbox : public QObject {
public:
    static constexpr uint64_t kSlots = 1024;
    // Slots only work that must arrive may take.
    static constexpr uint64_t kReserved = 16;

    explicit Mailbox(QObject* parent = nullptr);
    // Work still waiting is dropped, as events posted to a deleted object are.
    ~Mailbox() override;
    Mailbox(const Mailbox&) = delete;
    Mailbox& operator=(const Mailbox&) = delete;

    // From any thread; never blocks, never allocates. The work runs on the mailbox's thread from
    // its event loop. False when it was dropped, the mailbox being full.
    bool post(Work work, bool mustArrive = false);
    // Runs what waits, in order; on the mailbox's thread. Work that runs an event loop of its own
    // (a modal box) may see later work run inside it.
    void runWaiting();
    // Work dropped for want of room since the mailbox was made.
    uint64_t dropped() const { return m_dropped.load(std::memory_order_relaxed); }

private:
    struct Slot {
        // pos: free for the post numbered pos; pos + 1: holds that post's work.
        std::atomic<uint64_t> turn{0};
        Work work;
    };
    bool takeOne(Work& work);
    void wake();

    std::unique_ptr<Slot[]> m_slots;
    alignas(64) std::atomic<uint64_t> m_tail{0};  // the next post's number
    alignas(64) std::atomic<uint64_t> m_head{0};  // the next to run; moved by the mailbox's thread
    std::atomic<bool> m_woken{false};             // a wake-up is on its way
    std::atomic<uint64_t> m_dropped{0};
    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
};

}  // namespace platform::timer
