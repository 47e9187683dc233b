#pragma once
// Millisecond timers in the shape the program was written against. Each running timer has a
// thread to itself that sleeps to absolute steady_clock deadlines (tick n of a periodic timer is
// due at start + n x delay, so nothing drifts) and posts a TickEvent to its target object, which
// the target's thread handles in order behind the events already waiting. Killing a timer waits
// until its thread has let go of it: no tick runs or is posted after timeKillEvent returns.
//
// A timer made with timeSetCallback runs its function on the timer thread itself, at the
// deadline: work that must keep time (MIDI) then never waits behind the user-interface thread.
// Its timeline slides (TickTimeline.h): a tick that runs more than kLateSlide late takes the time
// it runs as its deadline, and the ticks after it keep their spacing from it instead of running
// at once to catch up.
// Timer threads outlive their timers: a killed timer's thread sleeps in a small pool until the
// next timer takes it, and a thread is made only when every pooled one is busy. Each thread takes
// the best scheduling the user may have once, when it is made: SCHED_FIFO where RLIMIT_RTPRIO
// (or the capability) allows, else a raised nice value, at once; where that is not SCHED_FIFO, a
// helper thread asks the desktop's rtkit for it meanwhile, so no deadline waits on the system
// bus and a process that plays many times asks once per thread it ever needed. A process that
// finds rtkit missing or refusing does not ask it again. Deadlines count from when a thread takes
// the timer up, not from the thread's creation.

#include <QEvent>
#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>

#include <sys/types.h>

namespace platform::timer {

struct TIMECAPS {
    uint32_t wPeriodMin = 0;
    uint32_t wPeriodMax = 0;
};

enum TimerKind : int { TIME_ONESHOT = 0, TIME_PERIODIC = 1 };

// A callback's sends are played this long after its deadline (the MIDI devices' schedule lead):
// a tick later than that would be played in the past, so its timeline slides instead.
inline constexpr std::chrono::milliseconds kLateSlide{20};

// Carries the id of the timer that posted it, so a tick of a stopped timer can be told apart.
class TickEvent : public QEvent {
public:
    explicit TickEvent(uint32_t timerId)
        : QEvent(eventType()), m_timerId(timerId), m_postedAt(std::chrono::steady_clock::now()) {}
    uint32_t timerId() const { return m_timerId; }
    // When the timer thread posted it: tells the timer's lateness from the receiver's.
    std::chrono::steady_clock::time_point postedAt() const { return m_postedAt; }
    static QEvent::Type eventType();

private:
    uint32_t m_timerId;
    std::chrono::steady_clock::time_point m_postedAt;
};

// The timer device behind the functions below; tests swap in ManualTimerService.
class TimerService {
public:
    virtual ~TimerService() = default;
    virtual TIMECAPS caps() const = 0;
    // A non-zero id, or 0 when the delay is outside wPeriodMin..wPeriodMax or no timer can start.
    virtual uint32_t setEvent(uint32_t delay, uint32_t resolution, QObject* target, int kind) = 0;
    // Runs fn on the timer's own thread at each deadline instead of posting.
    virtual uint32_t setCallback(uint32_t delay, uint32_t resolution, std::function<void()> fn, int kind) = 0;
    // Changes the period of a running timer: the next tick comes delay after the one due last
    // (from inside a callback: after the tick being run). False for an unknown id.
    virtual bool setPeriod(uint32_t id, uint32_t delay) = 0;
    // Stops the timer. From its own callback the thread is left to let go of it after the
    // callback returns; from anywhere else this waits until the thread has let go.
    virtual void killEvent(uint32_t id) = 0;
};

TimerService& timerService();
// Not owned; nullptr goes back to the thread timers. Gives the service set before. Safe while
// timers run; an id belongs to the service that made it, so a caller that may see a switch keeps
// that service for the stop (ctlHiPreTimer does).
TimerService* setTimerService(TimerService* service);

// The deadline of the tick whose callback runs on this thread, else the clock's epoch: what the
// callback sends is due then, however late the thread woke.
std::chrono::steady_clock::time_point currentDeadline();

// The id of the timer whose callback runs on this thread, else 0. A callback acts on its own
// timer through this: its first tick can run before timeSetCallback has returned the id.
uint32_t currentTimerId();

// Marks this thread as running timer id's callback for the scope's life, with the tick's
// deadline when one is given.
class CurrentTimerScope {
public:
    explicit CurrentTimerScope(uint32_t id, std::chrono::steady_clock::time_point deadline = {});
    ~CurrentTimerScope();
    CurrentTimerScope(const CurrentTimerScope&) = delete;
    CurrentTimerScope& operator=(const CurrentTimerScope&) = delete;

private:
    uint32_t m_previous;
    std::chrono::steady_clock::time_point m_previousDeadline;
};

int timeGetDevCaps(TIMECAPS& caps);
uint32_t timeSetEvent(uint32_t delay, uint32_t resolution, QObject* target, int kind);
uint32_t timeSetCallback(uint32_t delay, uint32_t resolution, std::function<void()> fn, int kind);
bool timeSetPeriod(uint32_t id, uint32_t delay);
void timeKillEvent(uint32_t id);
// Asks rtkit to raise a thread (false: rtkit is missing or refused, and is not asked again);
// tests put a double here, empty goes back to the desktop's rtkit.
using RtkitAsk = std::function<bool(pid_t thread, bool haveNice, QString* granted)>;
void setRtkitAsk(RtkitAsk ask);
// How many times rtkit was asked since the last setRtkitAsk.
int rtkitAsked();

// What the last timer thread made was granted: "SCHED_FIFO 10", "SCHED_FIFO 20 (rtkit)", "nice -5",
// "nice -10 (rtkit)" or "default".
QString timerScheduling();

}  // namespace platform::timer
