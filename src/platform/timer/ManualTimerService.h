#pragma once
// Test double of the timer device: records starts and kills, and posts ticks only when told.

#include "platform/timer/HiResTimer.h"
#include "platform/timer/TickTimeline.h"

#include <QPointer>

#include <functional>

#include <map>
#include <vector>

namespace platform::timer {

class ManualTimerService : public TimerService {
public:
    struct Started {
        uint32_t id;
        uint32_t delay;
        uint32_t resolution;
        int kind;
    };

    // Installs itself; the destructor puts the previous service back.
    ManualTimerService();
    ~ManualTimerService() override;

    TIMECAPS limits{1, 1000000};
    bool refuseAll = false;
    // Runs a callback timer's first tick before setCallback returns, as a busy machine can.
    bool tickWithinStart = false;
    // The time callback timers' deadlines count on (runDue); the steady clock unless a test
    // keeps a clock of its own.
    std::function<std::chrono::steady_clock::time_point()> clock;

    TIMECAPS caps() const override { return limits; }
    uint32_t setEvent(uint32_t delay, uint32_t resolution, QObject* target, int kind) override;
    uint32_t setCallback(uint32_t delay, uint32_t resolution, std::function<void()> fn, int kind) override;
    bool setPeriod(uint32_t id, uint32_t delay) override;
    void killEvent(uint32_t id) override;

    // Posts one tick of a live timer, as its thread would, or runs a callback timer's function
    // right here; false when the timer is not live. A one-shot timer is spent after its tick.
    bool fire(uint32_t id);
    // Runs every tick of callback timer id due by `now`, as its thread waking then would: one
    // after another, each knowing its deadline (currentDeadline), on the timeline the thread
    // keeps (a late tick slides it). The number of ticks run.
    int runDue(uint32_t id, std::chrono::steady_clock::time_point now);
    // When callback timer id's next tick is due; the clock's epoch when it is not live.
    std::chrono::steady_clock::time_point nextDue(uint32_t id) const;
    // The timer started last, if it is still live; 0 otherwise.
    uint32_t liveId() const;
    bool isLive(uint32_t id) const { return m_live.count(id) != 0; }
    size_t liveCount() const { return m_live.size(); }

    std::vector<Started> started;
    std::vector<uint32_t> killed;
    struct Retimed {
        uint32_t id;
        uint32_t delay;
    };
    std::vector<Retimed> retimed;

private:
    TimerService* m_previous = nullptr;
    uint32_t m_next = 1;
    struct Live {
        QPointer<QObject> target;
        int kind;
        std::function<void()> fn;
        TickTimeline line{std::chrono::milliseconds(1), kLateSlide};
    };
    std::chrono::steady_clock::time_point now() const;
    std::map<uint32_t, Live> m_live;
};

}  // namespace platform::timer
