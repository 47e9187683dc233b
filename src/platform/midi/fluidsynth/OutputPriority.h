#pragma once
// The audio output's thread runs at a real-time priority, whichever driver made it: a thread that
// is runnable but waits behind busy processes misses its period although its own work is short.
// FluidSynth's sound-card and sound-server drivers raise their threads themselves where the
// system lets them; our own "live-file" driver's thread, and one a driver left as it was, are
// raised from outside once their first period tells which thread they are.

#include <QString>

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace platform::midi {

// How a thread may be raised, in the order tried: SCHED_FIFO by itself (RLIMIT_RTPRIO or the
// capability), else the desktop's rtkit; else a raised nice value, by itself or through rtkit.
// Returns what the thread has afterwards ("SCHED_FIFO 60", "nice -10 (rtkit)", "default").
// Blocks up to a second on a slow system bus: never called on the output's thread.
QString raiseOutputThread(pid_t thread, int priority);
// What the thread runs at now, in the same words ("default" for SCHED_OTHER at nice 0).
QString schedulingOf(pid_t thread);

// One output's raising: the output's thread tells, on its first period, which thread it is
// (without waiting or allocating); a thread of the watcher's own then raises it unless a driver
// already did. Ends, and waits for that thread, with the watcher.
class OutputPriorityWatcher {
public:
    using Raise = std::function<QString(pid_t thread, int priority)>;
    explicit OutputPriorityWatcher(int priority, Raise raise = &raiseOutputThread);
    ~OutputPriorityWatcher();
    // Ends the watcher's thread; periodRuns() stays safe to call until the watcher is gone.
    void stop();
    OutputPriorityWatcher(const OutputPriorityWatcher&) = delete;
    OutputPriorityWatcher& operator=(const OutputPriorityWatcher&) = delete;

    // On the output's thread, each period: after the first, one load.
    void periodRuns() {
        if (!m_told.load(std::memory_order_relaxed))
            tell();
    }
    // What the output's thread was given (empty until known).
    QString scheduling() const;

private:
    void tell();
    void run();

    const int m_priority;
    const Raise m_raise;
    std::atomic<bool> m_told{false};
    std::atomic<pid_t> m_thread{0};
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    QString m_scheduling;
    std::thread m_worker;
};

// The scheduling the newest watcher's thread was given; empty until it is known.
QString lastOutputScheduling();

}  // namespace platform::midi
