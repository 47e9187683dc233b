#include "platform/timer/Mailbox.h"

#include <QSocketNotifier>

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace platform::timer {

Mailbox::Mailbox(QObject* parent) : QObject(parent) {
    m_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_fd >= 0) {
        m_notifier = new QSocketNotifier(qintptr(m_fd), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] { runWaiting(); });
    }
}

Mailbox::~Mailbox() {
    Node* n = m_head.exchange(nullptr, std::memory_order_acquire);
    while (n) {
        Node* next = n->next;
        delete n;
        n = next;
    }
    delete m_notifier;
    if (m_fd >= 0)
        ::close(m_fd);
}

void Mailbox::post(std::function<void()> work) {
    auto* node = new Node{std::move(work), m_head.load(std::memory_order_relaxed)};
    while (!m_head.compare_exchange_weak(node->next, node, std::memory_order_release, std::memory_order_relaxed)) {
    }
    if (m_fd >= 0) {
        // A full counter (never in practice) still leaves the mailbox readable.
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_fd, &one, sizeof one);
    } else {
        // Without an eventfd the work still arrives, through Qt's queue.
        QMetaObject::invokeMethod(this, [this] { runWaiting(); }, Qt::QueuedConnection);
    }
}

void Mailbox::runWaiting() {
    if (m_fd >= 0) {
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t n = ::read(m_fd, &count, sizeof count);
    }
    Node* taken = m_head.exchange(nullptr, std::memory_order_acquire);
    // Pushed newest first: turned round to run in the order posted.
    Node* ordered = nullptr;
    while (taken) {
        Node* next = taken->next;
        taken->next = ordered;
        ordered = taken;
        taken = next;
    }
    while (ordered) {
        Node* next = ordered->next;
        try {
            ordered->work();
        } catch (...) {
        }
        delete ordered;
        ordered = next;
    }
}

}  // namespace platform::timer
