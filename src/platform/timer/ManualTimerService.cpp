/*
 * Implements the test double of the timer service: the constructor installs it as the current
 * service and the destructor puts back the one it replaced, so doubles must be destroyed in the
 * reverse order of their making. Every start goes into `started`, every retiming into `retimed`
 * and every kill into `killed`, while live timers sit in a map keyed by id. Ids count from 1, so 0
 * can mean a refusal. An event timer posts a TickEvent to its target only when fire is called. A
 * callback timer runs its function from fire, or on its own timeline from runDue.
 */
#include "platform/timer/ManualTimerService.h"

#include <QCoreApplication>

namespace platform::timer {

ManualTimerService::ManualTimerService() { m_previous = setTimerService(this); }

ManualTimerService::~ManualTimerService() { setTimerService(m_previous); }

uint32_t ManualTimerService::setEvent(uint32_t delay, uint32_t resolution, QObject* target, int kind) {
    // Refused starts return 0, never a live id. A delay outside limits (1 to 1000000 by default)
    // or a null target is refused.
    if (refuseAll || delay < limits.wPeriodMin || delay > limits.wPeriodMax || !target)
        return 0;
    const uint32_t id = m_next++;
    m_live[id] = Live{target, kind, {}};
    started.push_back({id, delay, resolution, kind});
    return id;
}

uint32_t ManualTimerService::setCallback(uint32_t delay, uint32_t resolution, std::function<void()> fn,
                                         int kind) {
    if (refuseAll || delay < limits.wPeriodMin || delay > limits.wPeriodMax || !fn)
        return 0;
    const uint32_t id = m_next++;
    // The timeline's period is the delay, and it starts at now(): delay 10 started at t gives a
    // first tick due at t + 10 ms.
    Live live{nullptr, kind, std::move(fn), TickTimeline(std::chrono::milliseconds(delay), kLateSlide)};
    live.line.start(now());
    m_live[id] = std::move(live);
    started.push_back({id, delay, resolution, kind});
    // A one-shot fired here is erased by fire, so the id returned is already not live.
    if (tickWithinStart)
        fire(id);
    return id;
}

bool ManualTimerService::setPeriod(uint32_t id, uint32_t delay) {
    if (!isLive(id) || delay < limits.wPeriodMin || delay > limits.wPeriodMax)
        return false;
    retimed.push_back({id, delay});
    // The next tick comes one new period after the deadline that ran last, or after the start when
    // no tick has run yet.
    m_live[id].line.retime(std::chrono::milliseconds(delay));
    return true;
}

std::chrono::steady_clock::time_point ManualTimerService::now() const {
    return clock ? clock() : std::chrono::steady_clock::now();
}

int ManualTimerService::runDue(uint32_t id, std::chrono::steady_clock::time_point now) {
    int ran = 0;
    for (;;) {
        auto it = m_live.find(id);
        // The map is searched again on each round because the tick just run may have killed its
        // own timer. Event timers, whose fn is empty, never run here.
        if (it == m_live.end() || !it->second.fn || it->second.line.next() > now)
            return ran;
        const std::chrono::steady_clock::time_point deadline = it->second.line.take(now);
        // A copy: the tick may stop its own timer.
        const std::function<void()> fn = it->second.fn;
        // A one-shot is erased before its tick, so a killEvent inside the tick is recorded but
        // erases nothing.
        if (it->second.kind != TIME_PERIODIC)
            m_live.erase(it);
        const CurrentTimerScope current(id, deadline);
        fn();
        ++ran;
    }
}

std::chrono::steady_clock::time_point ManualTimerService::nextDue(uint32_t id) const {
    const auto it = m_live.find(id);
    // A default time point for unknown ids and for event timers alike.
    return it == m_live.end() || !it->second.fn ? std::chrono::steady_clock::time_point{}
                                                : it->second.line.next();
}

void ManualTimerService::killEvent(uint32_t id) {
    // Every id is recorded, even one that is unknown or already killed.
    killed.push_back(id);
    m_live.erase(id);
}

bool ManualTimerService::fire(uint32_t id) {
    auto it = m_live.find(id);
    if (it == m_live.end())
        return false;
    if (it->second.fn) {
        const std::function<void()> fn = it->second.fn;
        const bool periodic = it->second.kind == TIME_PERIODIC;
        if (!periodic)
            m_live.erase(it);
        const CurrentTimerScope current(id);
        fn();
        return true;
    }
    if (!it->second.target)
        return false;
    // A deleted target leaves the QPointer null and ends at the check above, with the timer still
    // live. Qt's queue owns the posted event.
    QCoreApplication::postEvent(it->second.target.data(), new TickEvent(id));
    if (it->second.kind != TIME_PERIODIC)
        m_live.erase(it);
    return true;
}

uint32_t ManualTimerService::liveId() const {
    if (started.empty())
        return 0;
    const uint32_t id = started.back().id;
    return isLive(id) ? id : 0;
}

}  // namespace platform::timer
