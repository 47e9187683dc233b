#include "platform/timer/ManualTimerService.h"

#include <QCoreApplication>

namespace platform::timer {

ManualTimerService::ManualTimerService() {
    m_previous = setTimerService(this);
}

ManualTimerService::~ManualTimerService() {
    setTimerService(m_previous);
}

uint32_t ManualTimerService::setEvent(uint32_t delay, uint32_t resolution, QObject *target, int kind) {
    if (refuseAll || delay < limits.wPeriodMin || delay > limits.wPeriodMax || !target)
        return 0;
    const uint32_t id = m_next++;
    m_live[id] = Live{target, kind};
    started.push_back({id, delay, resolution, kind});
    return id;
}

void ManualTimerService::killEvent(uint32_t id) {
    killed.push_back(id);
    m_live.erase(id);
}

bool ManualTimerService::fire(uint32_t id) {
    auto it = m_live.find(id);
    if (it == m_live.end() || !it->second.target)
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

} // namespace platform::timer
