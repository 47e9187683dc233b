#include "platform/midi/fluidsynth/OutputPriority.h"

#include "platform/timer/RtKit.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace platform::midi {

namespace {

constexpr int kBestNice = -10;

std::mutex g_lastMutex;
QString g_last;

}  // namespace

QString schedulingOf(pid_t thread) {
    const int policy = sched_getscheduler(thread);
    if (policy == SCHED_FIFO || policy == SCHED_RR) {
        sched_param param{};
        sched_getparam(thread, &param);
        return QStringLiteral("%1 %2")
            .arg(policy == SCHED_FIFO ? QStringLiteral("SCHED_FIFO") : QStringLiteral("SCHED_RR"))
            .arg(param.sched_priority);
    }
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, id_t(thread));
    if (errno == 0 && nice < 0)
        return QStringLiteral("nice %1").arg(nice);
    return QStringLiteral("default");
}

QString raiseOutputThread(pid_t thread, int priority) {
    priority = std::max(priority, 1);
    sched_param param{};
    param.sched_priority = priority;
    // With the capability any priority; else up to RLIMIT_RTPRIO.
    if (sched_setscheduler(thread, SCHED_FIFO, &param) == 0)
        return schedulingOf(thread);
    rlimit rt{};
    if (getrlimit(RLIMIT_RTPRIO, &rt) == 0 && rt.rlim_cur >= 1 && rt.rlim_cur < rlim_t(priority)) {
        param.sched_priority = int(rt.rlim_cur);
        if (sched_setscheduler(thread, SCHED_FIFO, &param) == 0)
            return schedulingOf(thread);
    }
    int granted = 0;
    if (platform::timer::rtkitMakeRealtime(thread, priority, &granted))
        return schedulingOf(thread) + QStringLiteral(" (rtkit)");
    for (int n = kBestNice; n < 0; ++n)
        if (setpriority(PRIO_PROCESS, id_t(thread), n) == 0)
            return schedulingOf(thread);
    if (platform::timer::rtkitMakeHighPriority(thread, kBestNice, &granted))
        return schedulingOf(thread) + QStringLiteral(" (rtkit)");
    return schedulingOf(thread);
}

OutputPriorityWatcher::OutputPriorityWatcher(int priority, Raise raise)
    : m_priority(priority), m_raise(std::move(raise)) {
    {
        std::lock_guard last(g_lastMutex);
        g_last.clear();
    }
    m_worker = std::thread([this] { run(); });
}

OutputPriorityWatcher::~OutputPriorityWatcher() { stop(); }

void OutputPriorityWatcher::stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_worker.joinable())
        m_worker.join();
}

// A store and a system call: the output's thread neither waits nor allocates here. The watcher
// looks for it on its own time.
void OutputPriorityWatcher::tell() {
    m_thread.store(pid_t(syscall(SYS_gettid)), std::memory_order_release);
    m_told.store(true, std::memory_order_relaxed);
}

QString OutputPriorityWatcher::scheduling() const {
    std::lock_guard lock(m_mutex);
    return m_scheduling;
}

void OutputPriorityWatcher::run() {
    std::unique_lock lock(m_mutex);
    // The first period comes within milliseconds of the start; an output that never runs one is
    // looked at ever less often.
    auto pause = std::chrono::milliseconds(1);
    while (!m_stop && m_thread.load(std::memory_order_acquire) == 0) {
        m_wake.wait_for(lock, pause, [this] { return m_stop; });
        pause = std::min(pause * 2, std::chrono::milliseconds(100));
    }
    if (m_stop)
        return;
    const pid_t thread = m_thread.load(std::memory_order_acquire);
    // The output stops only after this watcher has: a thread gone by now ended on its own, and
    // its id may be another's.
    if (::syscall(SYS_tgkill, ::getpid(), thread, 0) != 0)
        return;
    lock.unlock();
    QString now = schedulingOf(thread);
    // A driver that raised its thread itself keeps what it chose.
    if (!now.startsWith(QLatin1String("SCHED_")))
        now = m_raise(thread, m_priority);
    else
        now += QStringLiteral(" (driver)");
    lock.lock();
    m_scheduling = now;
    std::lock_guard last(g_lastMutex);
    g_last = now;
}

QString lastOutputScheduling() {
    std::lock_guard lock(g_lastMutex);
    return g_last;
}

}  // namespace platform::midi
