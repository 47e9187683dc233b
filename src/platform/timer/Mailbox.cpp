#include "platform/timer/Mailbox.h"

#include <QSocketNotifier>

#include <sys/eventfd.h>
#include <unistd.h>

namespace platform::timer {

Mailbox::Mailbox(QObject* parent) : QObject(parent), m_slots(new Slot[kSlots]) {
    for (uint64_t i = 0; i < kSlots; ++i)
        m_slots[i].turn.store(i, std::memory_order_relaxed);
    m_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_fd >= 0) {
        m_notifier = new QSocketNotifier(qintptr(m_fd), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] { runWaiting(); });
    }
}

Mailbox::~Mailbox() {
    delete m_notifier;
    if (m_fd >= 0)
        ::close(m_fd);
}

bool Mailbox::post(Work work, bool mustArrive) {
    uint64_t pos = m_tail.load(std::memory_order_relaxed);
    for (;;) {
        const uint64_t head = m_head.load(std::memory_order_acquire);
        // Another poster took pos and the receiver ran it since pos was read: pos is stale, and
        // pos - head would wrap round to a huge count of waiting work.
        if (head > pos) {
            pos = m_tail.load(std::memory_order_relaxed);
            continue;
        }
        if (!mustArrive && pos - head >= kSlots - kReserved) {
            m_dropped.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        Slot& slot = m_slots[pos % kSlots];
        const uint64_t turn = slot.turn.load(std::memory_order_acquire);
        if (turn == pos) {
            if (m_tail.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed))
                break;
        } else if (turn < pos) {
            // Still holds the work posted a round before: full.
            m_dropped.fetch_add(1, std::memory_order_relaxed);
            return false;
        } else {
            pos = m_tail.load(std::memory_order_relaxed);
        }
    }
    Slot& slot = m_slots[pos % kSlots];
    slot.work = work;
    slot.turn.store(pos + 1, std::memory_order_release);
    // One wake-up for all that is posted until the receiver looks.
    if (!m_woken.exchange(true, std::memory_order_acq_rel))
        wake();
    return true;
}

void Mailbox::wake() {
    if (m_fd >= 0) {
        // A full counter (never in practice) still leaves the mailbox readable.
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_fd, &one, sizeof one);
    } else {
        // Without an eventfd the work still arrives, through Qt's queue.
        QMetaObject::invokeMethod(this, [this] { runWaiting(); }, Qt::QueuedConnection);
    }
}

bool Mailbox::takeOne(Work& work) {
    const uint64_t pos = m_head.load(std::memory_order_relaxed);
    Slot& slot = m_slots[pos % kSlots];
    // A slot still being written stops the run here; its poster wakes this thread once it is in.
    if (slot.turn.load(std::memory_order_acquire) != pos + 1)
        return false;
    work = slot.work;
    slot.turn.store(pos + kSlots, std::memory_order_release);
    m_head.store(pos + 1, std::memory_order_release);
    return true;
}

void Mailbox::runWaiting() {
    if (m_fd >= 0) {
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t n = ::read(m_fd, &count, sizeof count);
    }
    // Cleared before looking: work posted from here on wakes this thread again.
    m_woken.exchange(false, std::memory_order_acq_rel);
    Work work;
    while (takeOne(work)) {
        try {
            work();
        } catch (...) {
        }
    }
}

}  // namespace platform::timer
