#include "platform/timer/HiResTimer.h"

#include <QCoreApplication>

#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace platform::timer {

namespace {

constexpr TIMECAPS kCaps{1, 1000000};

class ThreadTimer {
public:
    ThreadTimer(uint32_t id, uint32_t delay, QObject *target, bool periodic) {
        const auto start = std::chrono::steady_clock::now();
        m_thread = std::thread(
            [this, id, delay, target, periodic, start] { run(id, delay, target, periodic, start); });
    }
    ~ThreadTimer() { stop(); }

    void stop() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_cv.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    void run(uint32_t id, uint32_t delay, QObject *target, bool periodic,
             std::chrono::steady_clock::time_point start) {
        // The default slack of 50 us would be most of the error we allow.
        prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
        // A low real-time priority where the system grants it, so a busy machine does not delay the
        // wake-ups; the thread only sleeps and posts, so it cannot starve anything.
        sched_param param{};
        param.sched_priority = 1;
        pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
        const std::chrono::microseconds period{std::chrono::milliseconds{delay}};
        for (uint64_t n = 1;; ++n) {
            // Deadlines count from the start, so a late wake-up never delays the ticks after it.
            const auto due = start + period * static_cast<int64_t>(n);
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                if (m_cv.wait_until(lock, due, [this] { return m_stop; }))
                    return;
            }
            QCoreApplication::postEvent(target, new TickEvent(id));
            if (!periodic)
                return;
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_stop = false;
    std::thread m_thread;
};

class ThreadTimerService : public TimerService {
public:
    ~ThreadTimerService() override {
        std::map<uint32_t, std::unique_ptr<ThreadTimer>> timers;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            timers.swap(m_timers);
        }
    }

    TIMECAPS caps() const override { return kCaps; }

    uint32_t setEvent(uint32_t delay, uint32_t, QObject *target, int kind) override {
        if (delay < kCaps.wPeriodMin || delay > kCaps.wPeriodMax || !target)
            return 0;
        std::lock_guard<std::mutex> lock(m_mutex);
        uint32_t id = m_next++;
        if (id == 0)
            id = m_next++;
        try {
            m_timers[id] = std::make_unique<ThreadTimer>(id, delay, target, kind == TIME_PERIODIC);
        } catch (const std::exception &) {
            m_timers.erase(id);
            return 0;
        }
        return id;
    }

    void killEvent(uint32_t id) override {
        std::unique_ptr<ThreadTimer> t;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            auto it = m_timers.find(id);
            if (it == m_timers.end())
                return;
            t = std::move(it->second);
            m_timers.erase(it);
        }
        t->stop();
    }

private:
    std::mutex m_mutex;
    std::map<uint32_t, std::unique_ptr<ThreadTimer>> m_timers;
    uint32_t m_next = 1;
};

TimerService *g_override = nullptr;

} // namespace

QEvent::Type TickEvent::eventType() {
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

TimerService &timerService() {
    static ThreadTimerService threads;
    return g_override ? *g_override : threads;
}

TimerService *setTimerService(TimerService *service) {
    TimerService *previous = g_override;
    g_override = service;
    return previous;
}

int timeGetDevCaps(TIMECAPS &caps) {
    caps = timerService().caps();
    return 0;
}

uint32_t timeSetEvent(uint32_t delay, uint32_t resolution, QObject *target, int kind) {
    return timerService().setEvent(delay, resolution, target, kind);
}

void timeKillEvent(uint32_t id) {
    if (id != 0)
        timerService().killEvent(id);
}

} // namespace platform::timer
