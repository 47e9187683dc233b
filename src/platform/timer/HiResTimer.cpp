#include "platform/timer/HiResTimer.h"

#include "platform/timer/RtKit.h"
#include "platform/timer/TickTimeline.h"

#include <QCoreApplication>

#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::timer {

namespace {

constexpr TIMECAPS kCaps{1, 1000000};

thread_local uint32_t t_currentTimer = 0;
thread_local std::chrono::steady_clock::time_point t_deadline{};
class TimerJob;
// The job whose tick this thread runs.
thread_local TimerJob* t_currentJob = nullptr;

std::mutex g_schedulingMutex;
QString g_scheduling = QStringLiteral("default");

void setScheduling(const QString& granted) {
    std::lock_guard<std::mutex> lock(g_schedulingMutex);
    g_scheduling = granted;
}

constexpr int kFifoCap = 20;
constexpr int kBestNice = -10;

// What the system lets the thread have by itself, at once: SCHED_FIFO under RLIMIT_RTPRIO (or the
// capability), else the best nice value RLIMIT_NICE allows. The thread only sleeps and runs a
// short tick, so a real-time class cannot starve anything; the cap leaves room above it for the
// sound server and the synth's audio thread.
QString raiseThisThread(bool* nice) {
    *nice = false;
    rlimit rt{};
    int priority = 1;
    if (getrlimit(RLIMIT_RTPRIO, &rt) == 0 && rt.rlim_cur > 1)
        priority = rt.rlim_cur == RLIM_INFINITY ? kFifoCap : int(std::min<rlim_t>(rt.rlim_cur, kFifoCap));
    sched_param param{};
    param.sched_priority = priority;
    // Without RLIMIT_RTPRIO this still succeeds for a process that holds CAP_SYS_NICE.
    if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0)
        return QStringLiteral("SCHED_FIFO %1").arg(priority);
    const auto tid = static_cast<id_t>(syscall(SYS_gettid));
    for (int n = kBestNice; n < 0; ++n)
        if (setpriority(PRIO_PROCESS, tid, n) == 0) {
            *nice = true;
            return QStringLiteral("nice %1").arg(n);
        }
    return QStringLiteral("default");
}

// The desktop's rtkit, asked by a thread of its own: a timer thread never waits on the system bus
// (500 ms a call when it is slow) before its deadlines. Once rtkit is found missing or refusing,
// it is not asked again in this process.
bool askRtkit(pid_t thread, bool haveNice, QString* granted) {
    int level = 0;
    if (rtkitMakeRealtime(thread, kFifoCap, &level)) {
        *granted = QStringLiteral("SCHED_FIFO %1 (rtkit)").arg(level);
        return true;
    }
    if (!haveNice && rtkitMakeHighPriority(thread, kBestNice, &level)) {
        *granted = QStringLiteral("nice %1 (rtkit)").arg(level);
        return true;
    }
    return false;
}

class RtkitHelper {
public:
    ~RtkitHelper() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }
    // Queued; the thread runs on meanwhile at whatever it has.
    void raise(pid_t thread, bool haveNice) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_refused || m_stop)
            return;
        m_queue.push_back({thread, haveNice});
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
        m_wake.notify_all();
    }
    void setAsk(RtkitAsk ask) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ask = ask ? std::move(ask) : RtkitAsk(&askRtkit);
        m_refused = false;
        m_asked = 0;
    }
    int asked() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_asked;
    }

private:
    struct Request {
        pid_t thread;
        bool haveNice;
    };
    void run() {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            if (m_stop)
                return;
            const Request r = m_queue.front();
            m_queue.erase(m_queue.begin());
            if (m_refused)
                continue;
            RtkitAsk ask = m_ask;
            ++m_asked;
            lock.unlock();
            QString granted;
            const bool ok = ask(r.thread, r.haveNice, &granted);
            if (ok)
                setScheduling(granted);
            lock.lock();
            if (!ok)
                m_refused = true;
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<Request> m_queue;
    RtkitAsk m_ask = &askRtkit;
    bool m_refused = false;
    bool m_stop = false;
    int m_asked = 0;
    std::thread m_thread;
};

// One timer's ticks, run by whichever pooled thread takes it up.
class TimerJob {
public:
    using Fire = std::function<void()>;

    TimerJob(uint32_t id, uint32_t delay, bool periodic, bool slides, Fire fire)
        : m_line(std::chrono::milliseconds{delay}, slides ? kLateSlide : TickTimeline::kNeverSlides),
          m_id(id), m_periodic(periodic), m_fire(std::move(fire)) {
        m_line.start(std::chrono::steady_clock::now());
    }

    // True while this thread is running the job's ticks.
    bool onOwnThread() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_running && m_runner == std::this_thread::get_id();
    }

    void stop() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_cv.notify_all();
    }

    void setPeriod(uint32_t delay) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_line.retime(std::chrono::milliseconds{delay});
            m_retimed = true;
        }
        m_cv.notify_all();
    }

    // Runs the ticks on the calling thread until the job is stopped or, for a one-shot, has fired.
    void run() {
        const CurrentTimerScope current(m_id);
        t_currentJob = this;
        {
            // Deadlines count from when a thread takes the timer up: a thread made for it and
            // raised first, or an idle one slow to wake, must not make the first ticks come out
            // together.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_runner = std::this_thread::get_id();
            m_running = true;
            m_line.start(std::chrono::steady_clock::now());
        }
        ticks();
        t_deadline = {};
        t_currentJob = nullptr;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_running = false;
    }

    // Set by the pool once the thread has let go of the job.
    bool done = false;

private:
    void ticks() {
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                const auto due = m_line.next();
                m_retimed = false;
                if (m_stop)
                    return;
                if (m_cv.wait_until(lock, due, [this] { return m_stop || m_retimed; })) {
                    if (m_stop)
                        return;
                    continue;
                }
                t_deadline = m_line.take(std::chrono::steady_clock::now());
            }
            m_fire();
            if (!m_periodic)
                return;
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_cv;
    TickTimeline m_line;
    bool m_stop = false;
    bool m_retimed = false;
    bool m_running = false;
    std::thread::id m_runner;
    const uint32_t m_id;
    const bool m_periodic;
    Fire m_fire;
};

// Timer threads outlive their timers: an idle one sleeps until the next timer takes it, so a
// process raises (and asks rtkit for) each thread once, not at every Play. A thread is made only
// when none is idle.
class TimerPool {
public:
    explicit TimerPool(RtkitHelper& rtkit) : m_rtkit(rtkit) {}

    ~TimerPool() {
        std::vector<std::unique_ptr<Worker>> workers;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_quit = true;
            for (auto& w : m_workers)
                if (w->job)
                    w->job->stop();
            workers.swap(m_workers);
            for (auto& w : m_retired)
                workers.push_back(std::move(w));
            m_retired.clear();
        }
        for (auto& w : workers)
            w->wake.notify_all();
        for (auto& w : workers) {
            if (!w->thread.joinable())
                continue;
            // At exit from a tick: that thread cannot wait for itself.
            if (w->thread.get_id() == std::this_thread::get_id())
                w->thread.detach();
            else
                w->thread.join();
        }
    }

    // Hands the job to an idle thread, else to a new one; throws when no thread can be made.
    void run(const std::shared_ptr<TimerJob>& job) {
        std::vector<std::unique_ptr<Worker>> retired;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            retired.swap(m_retired);
            Worker* idle = nullptr;
            for (auto& w : m_workers)
                if (!w->job) {
                    idle = w.get();
                    break;
                }
            if (idle) {
                idle->job = job;
                idle->wake.notify_all();
            } else {
                auto w = std::make_unique<Worker>();
                w->job = job;
                Worker* raw = w.get();
                m_workers.push_back(std::move(w));
                try {
                    raw->thread = std::thread([this, raw] { work(*raw); });
                } catch (...) {
                    m_workers.pop_back();
                    throw;
                }
            }
        }
        // Threads beyond the idle ones kept have ended or are ending on their own.
        for (auto& w : retired)
            w->thread.join();
    }

    // Until the thread running the job has let go of it.
    void wait(const std::shared_ptr<TimerJob>& job) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_done.wait(lock, [&job] { return job->done; });
    }

private:
    // Enough for Play, the metronome and a preview at once; more threads end when idle.
    static constexpr size_t kMaxIdle = 4;

    struct Worker {
        std::thread thread;
        std::condition_variable wake;
        std::shared_ptr<TimerJob> job;
    };

    void work(Worker& self) {
        // The default slack of 50 us would be most of the error we allow.
        prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
        bool nice = false;
        const QString granted = raiseThisThread(&nice);
        setScheduling(granted);
        if (!granted.startsWith(QLatin1String("SCHED_FIFO")))
            m_rtkit.raise(static_cast<pid_t>(syscall(SYS_gettid)), nice);
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            self.wake.wait(lock, [&] { return self.job || m_quit; });
            if (!self.job)
                return;
            const std::shared_ptr<TimerJob> job = self.job;
            lock.unlock();
            job->run();
            lock.lock();
            self.job.reset();
            job->done = true;
            size_t idle = 0;
            for (const auto& w : m_workers)
                idle += !w->job;
            if (idle > kMaxIdle && !m_quit) {
                for (auto it = m_workers.begin(); it != m_workers.end(); ++it)
                    if (it->get() == &self) {
                        m_retired.push_back(std::move(*it));
                        m_workers.erase(it);
                        break;
                    }
                m_done.notify_all();
                return;
            }
            m_done.notify_all();
        }
    }

    RtkitHelper& m_rtkit;
    std::mutex m_mutex;
    std::condition_variable m_done;
    std::vector<std::unique_ptr<Worker>> m_workers;
    std::vector<std::unique_ptr<Worker>> m_retired;
    bool m_quit = false;
};

class ThreadTimerService : public TimerService {
public:
    ~ThreadTimerService() override {
        std::map<uint32_t, std::shared_ptr<TimerJob>> timers;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            timers.swap(m_timers);
        }
        for (auto& [id, job] : timers)
            job->stop();
        // m_pool's destructor then ends every thread, before the rtkit helper goes.
    }

    TIMECAPS caps() const override { return kCaps; }

    uint32_t setEvent(uint32_t delay, uint32_t, QObject* target, int kind) override {
        if (!target)
            return 0;
        // The target's owner kills the timer (waiting for it) before the target goes.
        // Posted ticks keep the grid: nothing they do is played a lead after their deadline.
        return start(delay, kind, false,
                     [target](uint32_t id) { QCoreApplication::postEvent(target, new TickEvent(id)); });
    }

    uint32_t setCallback(uint32_t delay, uint32_t, std::function<void()> fn, int kind) override {
        if (!fn)
            return 0;
        return start(delay, kind, true, [fn = std::move(fn)](uint32_t) { fn(); });
    }

    bool setPeriod(uint32_t id, uint32_t delay) override {
        if (delay < kCaps.wPeriodMin || delay > kCaps.wPeriodMax)
            return false;
        // From the timer's own tick: its job is at hand, and the tick takes no lock of the service.
        if (TimerJob* own = t_currentJob; own && t_currentTimer == id) {
            own->setPeriod(delay);
            return true;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_timers.find(id);
        if (it == m_timers.end())
            return false;
        it->second->setPeriod(delay);
        return true;
    }

    void killEvent(uint32_t id) override {
        std::shared_ptr<TimerJob> t;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            auto it = m_timers.find(id);
            if (it == m_timers.end())
                return;
            // A timer stopped from its own tick: its thread lets go of it once the tick returns,
            // and the next kill of the same id from elsewhere waits for that. It stays listed
            // till then, so the tick neither frees nor allocates.
            if (it->second->onOwnThread()) {
                it->second->stop();
                return;
            }
            t = std::move(it->second);
            m_timers.erase(it);
        }
        t->stop();
        m_pool.wait(t);
    }

    RtkitHelper& rtkit() { return m_rtkit; }

private:
    uint32_t start(uint32_t delay, int kind, bool slides, std::function<void(uint32_t)> fire) {
        if (delay < kCaps.wPeriodMin || delay > kCaps.wPeriodMax)
            return 0;
        std::lock_guard<std::mutex> lock(m_mutex);
        uint32_t id = m_next++;
        if (id == 0)
            id = m_next++;
        try {
            auto job = std::make_shared<TimerJob>(id, delay, kind == TIME_PERIODIC, slides,
                                                  [id, fire = std::move(fire)] { fire(id); });
            m_timers[id] = job;
            m_pool.run(job);
        } catch (const std::exception&) {
            m_timers.erase(id);
            return 0;
        }
        return id;
    }

    // Declared first so it goes last: a thread made at exit may still queue its ask.
    RtkitHelper m_rtkit;
    TimerPool m_pool{m_rtkit};
    std::mutex m_mutex;
    // Running timers, and those stopped from their own tick until a kill from elsewhere joins them.
    std::map<uint32_t, std::shared_ptr<TimerJob>> m_timers;
    uint32_t m_next = 1;
};

ThreadTimerService& threadTimers() {
    static ThreadTimerService threads;
    return threads;
}

// Read by timer threads as well as the thread that switches it.
std::atomic<TimerService*> g_override{nullptr};

}  // namespace

QEvent::Type TickEvent::eventType() {
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

TimerService& timerService() {
    TimerService* service = g_override.load(std::memory_order_acquire);
    return service ? *service : threadTimers();
}

TimerService* setTimerService(TimerService* service) {
    return g_override.exchange(service, std::memory_order_acq_rel);
}

uint32_t currentTimerId() { return t_currentTimer; }

std::chrono::steady_clock::time_point currentDeadline() { return t_deadline; }
void setRtkitAsk(RtkitAsk ask) { threadTimers().rtkit().setAsk(std::move(ask)); }

int rtkitAsked() { return threadTimers().rtkit().asked(); }

CurrentTimerScope::CurrentTimerScope(uint32_t id, std::chrono::steady_clock::time_point deadline)
    : m_previous(t_currentTimer), m_previousDeadline(t_deadline) {
    t_currentTimer = id;
    if (deadline != std::chrono::steady_clock::time_point{})
        t_deadline = deadline;
}

CurrentTimerScope::~CurrentTimerScope() {
    t_currentTimer = m_previous;
    t_deadline = m_previousDeadline;
}

int timeGetDevCaps(TIMECAPS& caps) {
    caps = timerService().caps();
    return 0;
}

uint32_t timeSetEvent(uint32_t delay, uint32_t resolution, QObject* target, int kind) {
    return timerService().setEvent(delay, resolution, target, kind);
}

uint32_t timeSetCallback(uint32_t delay, uint32_t resolution, std::function<void()> fn, int kind) {
    return timerService().setCallback(delay, resolution, std::move(fn), kind);
}

bool timeSetPeriod(uint32_t id, uint32_t delay) { return id != 0 && timerService().setPeriod(id, delay); }

QString timerScheduling() {
    std::lock_guard<std::mutex> lock(g_schedulingMutex);
    return g_scheduling;
}

void timeKillEvent(uint32_t id) {
    if (id != 0)
        timerService().killEvent(id);
}

}  // namespace platform::timer
