#pragma once
// Hands work from any thread (a timer thread's tick) to the thread that made the mailbox, in the
// order it was posted, without ever waiting for that thread: the work goes on a lock-free list
// and an eventfd wakes the receiving thread's event loop. Qt's own posting takes
// the receiving thread's event-list lock, which that thread may hold while it is descheduled;
// a tick that waits there is late however high its priority.

#include <QObject>

#include <atomic>
#include <functional>

class QSocketNotifier;

namespace platform::timer {

class Mailbox : public QObject {
public:
    explicit Mailbox(QObject* parent = nullptr);
    // Work still waiting is dropped, as events posted to a deleted object are.
    ~Mailbox() override;
    Mailbox(const Mailbox&) = delete;
    Mailbox& operator=(const Mailbox&) = delete;

    // From any thread; never blocks. The work runs on the mailbox's thread from its event loop.
    void post(std::function<void()> work);
    // Runs what waits, in order; on the mailbox's thread.
    void runWaiting();

private:
    struct Node {
        std::function<void()> work;
        Node* next = nullptr;
    };
    std::atomic<Node*> m_head{nullptr};
    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
};

}  // namespace platform::timer
