#include "platform/timer/ManualTimerService.h"

#include <QCoreApplication>

namespace platform::timer {

ManualTimerService::ManualTimerService() { m_previous = setTimerService(this); }

ManualTimerService::~ManualTimerService() { setTimerService(m_previous); }

uint32_t ManualTimerService::setEvent(uint32_t delay, uint32_t resolution, QObject* target, int kind) {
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
    m_live[id] = Live{nullptr, kind, std::move(fn)};
    started.push_back({id, delay, resolution, kind});
    if (tickWithinStart)
        fire(id);
    return id;
}

bool ManualTimerService::setPeriod(uint32_t id, uint32_t delay) {
    if (!isLive(id) || delay < limits.wPeriodMin || delay > limits.wPeriodMax)
        return false;
    retimed.push_back({id, delay});
    return true;
}

void ManualTimerService::killEvent(uint32_t id) {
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
