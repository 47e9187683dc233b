#include "platform/midi/fluidsynth/OutputPriority.h"

#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace pm = platform::midi;

namespace {

// Stands for an output's thread: runs a period every millisecond until told to stop.
class FakeOutput {
public:
    FakeOutput(pm::OutputPriorityWatcher& watcher, bool fifo) {
        m_thread = std::thread([this, &watcher, fifo] {
            if (fifo) {
                sched_param param{};
                param.sched_priority = 1;
                m_fifo = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
            }
            m_tid = pid_t(syscall(SYS_gettid));
            m_started = true;
            while (!m_stop) {
                watcher.periodRuns();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        while (!m_started)
            std::this_thread::yield();
    }
    ~FakeOutput() {
        m_stop = true;
        m_thread.join();
    }
    pid_t tid() const { return m_tid; }
    bool fifo() const { return m_fifo; }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_started{false};
    std::atomic<pid_t> m_tid{0};
    std::atomic<bool> m_fifo{false};
    std::thread m_thread;
};

struct Asked {
    std::mutex mutex;
    std::vector<std::pair<pid_t, int>> calls;
};

QString waitForScheduling(const pm::OutputPriorityWatcher& watcher) {
    QDeadlineTimer deadline(10000);
    while (watcher.scheduling().isEmpty() && !deadline.hasExpired())
        QThread::msleep(2);
    return watcher.scheduling();
}

// The output's thread is raised once, from outside, however many periods it runs; one its driver
// raised already keeps what it has; one that never runs a period is never asked about, and the
// watcher still ends at once.
TEST(OutputPriorityWatcher, RaisesTheOutputThreadOnceUnlessItsDriverDidAndEndsWithoutAPeriod) {
    Asked asked;
    const auto raise = [&asked](pid_t thread, int priority) {
        std::lock_guard lock(asked.mutex);
        asked.calls.emplace_back(thread, priority);
        return QStringLiteral("SCHED_FIFO %1").arg(priority);
    };
    {
        pm::OutputPriorityWatcher watcher(60, raise);
        FakeOutput output(watcher, false);
        EXPECT_EQ(waitForScheduling(watcher), QStringLiteral("SCHED_FIFO 60"));
        QThread::msleep(20);
        std::lock_guard lock(asked.mutex);
        ASSERT_EQ(asked.calls.size(), 1U);
        EXPECT_EQ(asked.calls[0].first, output.tid());
        EXPECT_EQ(asked.calls[0].second, 60);
    }
    {
        pm::OutputPriorityWatcher watcher(60, raise);
        EXPECT_EQ(pm::lastOutputScheduling(), QString()) << "a new output is not known yet";
        FakeOutput output(watcher, true);
        if (output.fifo()) {
            EXPECT_EQ(waitForScheduling(watcher), QStringLiteral("SCHED_FIFO 1 (driver)"));
            EXPECT_EQ(pm::lastOutputScheduling(), QStringLiteral("SCHED_FIFO 1 (driver)"));
            std::lock_guard lock(asked.mutex);
            EXPECT_EQ(asked.calls.size(), 1U);
        }
    }
    const auto begin = std::chrono::steady_clock::now();
    { pm::OutputPriorityWatcher watcher(60, raise); }
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
}

// An output that closes takes its watcher down before its thread ends: a thread id that has
// ended (and may be given to another thread) is never raised, neither by the stopped watcher when
// a period comes late nor by the watcher of the output opened after. Each call is checked against
// the thread it names while the call runs.
TEST(OutputPriorityWatcher, NeverRaisesTheThreadOfAnOutputThatClosed) {
    struct Call {
        pid_t thread;
        bool alive;
    };
    std::mutex mutex;
    std::vector<Call> calls;
    const auto raise = [&](pid_t thread, int) {
        std::lock_guard lock(mutex);
        calls.push_back({thread, ::syscall(SYS_tgkill, ::getpid(), thread, 0) == 0});
        return QStringLiteral("SCHED_FIFO 60");
    };
    pid_t closed = 0;
    pm::OutputPriorityWatcher first(60, raise);
    {
        FakeOutput output(first, false);
        EXPECT_EQ(waitForScheduling(first), QStringLiteral("SCHED_FIFO 60"));
        closed = output.tid();
        first.stop();
    }
    // A period of the closed output's driver that comes after: nobody is raised.
    std::thread([&first] { first.periodRuns(); }).join();
    pm::OutputPriorityWatcher second(60, raise);
    pid_t reopened = 0;
    {
        FakeOutput output(second, false);
        EXPECT_EQ(waitForScheduling(second), QStringLiteral("SCHED_FIFO 60"));
        reopened = output.tid();
    }
    std::lock_guard lock(mutex);
    ASSERT_EQ(calls.size(), 2U);
    EXPECT_EQ(calls[0].thread, closed);
    EXPECT_EQ(calls[1].thread, reopened);
    for (const Call& c : calls)
        EXPECT_TRUE(c.alive) << "raised thread " << c.thread << " after it ended";
}

// The real raising, on a thread of this process: it ends at a real-time priority where the
// process may have one, and says what it got in the words schedulingOf uses.
TEST(OutputPriority, RaisesAThreadAsFarAsTheSystemLetsAndSaysWhatItGot) {
    std::atomic<pid_t> tid{0};
    std::atomic<bool> stop{false};
    std::thread t([&] {
        tid = pid_t(syscall(SYS_gettid));
        while (!stop)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    while (tid == 0)
        std::this_thread::yield();
    EXPECT_EQ(pm::schedulingOf(tid), QStringLiteral("default"));
    const QString got = pm::raiseOutputThread(tid, 60);
    EXPECT_TRUE(got.startsWith(pm::schedulingOf(tid))) << got.toStdString();
    sched_param param{};
    param.sched_priority = 60;
    std::atomic<bool> mayRaise{false};
    std::thread probe([&] { mayRaise = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0; });
    probe.join();
    if (mayRaise) {
        EXPECT_EQ(got, QStringLiteral("SCHED_FIFO 60"));
    }
    stop = true;
    t.join();
}

}  // namespace
