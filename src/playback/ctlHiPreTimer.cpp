#include "playback/ctlHiPreTimer.h"

#include "platform/midi/MidiOut.h"
#include "platform/timer/HiResTimer.h"
#include "platform/timer/Mailbox.h"
#include "playback/MIDI_OUT.h"

#include <QThread>

#include <atomic>

namespace pt = platform::timer;

// A tick's timeline slides once its sends would be played in the past.
static_assert(pt::kLateSlide == platform::midi::kScheduleLead);

QVariant PropertyBag::ReadProperty(const QString& name, const QVariant& defaultValue) const {
    auto it = m_values.find(name);
    return it == m_values.end() ? defaultValue : it->second;
}

void PropertyBag::WriteProperty(const QString& name, const QVariant& value, const QVariant& defaultValue) {
    if (value == defaultValue)
        m_values.erase(name);
    else
        m_values[name] = value;
}

namespace {

thread_local const ctlHiPreTimer* t_handlerOf = nullptr;

int32_t nextHandle() {
    static std::atomic<int32_t> next{1};
    return next++;
}

}  // namespace

ctlHiPreTimer::ctlHiPreTimer(QObject* parent)
    : QObject(parent), m_hwnd(nextHandle()), m_ownerThread(QThread::currentThreadId()) {
    UserControl_Initialize();
}

ctlHiPreTimer::~ctlHiPreTimer() { UserControl_Terminate(); }

ctlHiPreTimer* ctlHiPreTimer::create(QObject* parent, int32_t interval, bool periodic, int32_t resolution) {
    auto* t = new ctlHiPreTimer(parent);
    PropertyBag bag;
    bag.WriteProperty(QStringLiteral("Interval"), interval, 1000);
    bag.WriteProperty(QStringLiteral("Periodic"), periodic, false);
    bag.WriteProperty(QStringLiteral("Resolution"), resolution, 10000);
    t->UserControl_ReadProperties(bag);
    return t;
}

void ctlHiPreTimer::setEnabled(bool EEnabled) {
    if (!EEnabled)
        m_Enabled = !StopTimer();
    else if (m_userMode) {
        // The first tick can run before StartTimer returns; it must find the timer enabled.
        m_Enabled = true;
        if (!StartTimer())
            m_Enabled = false;
    }
    else
        m_Enabled = true;
}

void ctlHiPreTimer::setInterval(int32_t Milliseconds) {
    const int32_t before = m_Interval.exchange(Milliseconds < 1 ? 1 : Milliseconds);
    // From the tick itself the thread keeps running on the new period, counted from this tick;
    // the same period counted from this tick changes nothing, and costs the tick nothing.
    if (inThreadHandler() && m_Enabled) {
        if (before == m_Interval.load())
            return;
        if (pt::TimerService* service = m_service.load(); service && pt::currentTimerId() != 0)
            service->setPeriod(pt::currentTimerId(), static_cast<uint32_t>(m_Interval.load()));
        return;
    }
    setEnabled(m_Enabled);
}

bool ctlHiPreTimer::inThreadHandler() const { return t_handlerOf == this; }

void ctlHiPreTimer::setThreadHandler(std::function<void()> handler) {
    m_threadHandler = std::move(handler);
    // Made here, on the owner's thread, before any tick can post into it.
    if (m_threadHandler && !m_mailbox)
        m_mailbox = new pt::Mailbox(this);
}

bool ctlHiPreTimer::post(pt::Work work, bool mustArrive) {
    if (QThread::currentThreadId() == m_ownerThread) {
        work();
        return true;
    }
    // Qt's own queue would allocate the event and take the window thread's event-list lock,
    // which that thread may hold while it is descheduled: the tick would wait for it.
    return m_mailbox && m_mailbox->post(work, mustArrive);
}

uint64_t ctlHiPreTimer::droppedWork() const { return m_mailbox ? m_mailbox->dropped() : 0; }

void ctlHiPreTimer::runThreadHandler() {
    // What the tick sends is due at its deadline, however late this thread woke.
    const platform::midi::DueScope due(pt::currentDeadline());
    t_handlerOf = this;
    try {
        m_threadHandler();
    } catch (...) {
    }
    t_handlerOf = nullptr;
}

void ctlHiPreTimer::setResolution(int32_t Milliseconds) {
    if (Milliseconds < m_MinPeriod)
        m_Resolution = m_MinPeriod;
    else if (Milliseconds > m_MaxPeriod)
        m_Resolution = m_MaxPeriod;
    else
        m_Resolution = Milliseconds;
}

void ctlHiPreTimer::resize(int, int) { UserControl_Resize(); }

bool ctlHiPreTimer::StartTimer() {
    try {
        StopTimer();
        // A negative interval or resolution reads as a huge unsigned one, which the device refuses.
        const auto interval = static_cast<uint32_t>(m_Interval.load());
        const auto resolution = static_cast<uint32_t>(m_Resolution);
        const int kind = m_Periodic ? pt::TIME_PERIODIC : pt::TIME_ONESHOT;
        // A loop that keeps time for the sound (playback, metronome, drums, scales) counts from
        // when the device can sound, not from a Play pressed while the SoundFont still loads.
        if (m_threadHandler)
            WaitForMIDIOut();
        // The id belongs to the service that made it: tests may switch services meanwhile, and
        // the stop must still join this timer's thread.
        pt::TimerService& service = pt::timerService();
        m_service = &service;
        m_TimerID = m_threadHandler ? service.setCallback(
                                          interval, resolution, [this] { runThreadHandler(); }, kind)
                                    : service.setEvent(interval, resolution, this, kind);
        return m_TimerID != 0;
    } catch (const std::exception&) {
        return false;
    }
}

bool ctlHiPreTimer::StopTimer() {
    try {
        // From the tick itself the thread cannot be joined: the id stays for the next stop to join.
        if (inThreadHandler()) {
            if (pt::TimerService* service = m_service.load(); service && pt::currentTimerId() != 0)
                service->killEvent(pt::currentTimerId());
            return true;
        }
        // Joins the timer's thread: nothing more is posted or run once this returns.
        if (const uint32_t id = m_TimerID.exchange(0); id != 0)
            if (pt::TimerService* service = m_service.load())
                service->killEvent(id);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void ctlHiPreTimer::UserControl_Initialize() {
    pt::TIMECAPS caps;
    pt::timeGetDevCaps(caps);
    m_MinPeriod = static_cast<int32_t>(caps.wPeriodMin);
    m_MaxPeriod = static_cast<int32_t>(caps.wPeriodMax);
}

void ctlHiPreTimer::UserControl_Terminate() { StopTimer(); }

void ctlHiPreTimer::UserControl_Resize() { m_size = QSize(155, 30); }

void ctlHiPreTimer::UserControl_KeyPress(int KeyAscii) {
    if (KeyAscii == 10)
        emit Timer();
}

void ctlHiPreTimer::UserControl_ReadProperties(const PropertyBag& PropBag) {
    m_Interval = PropBag.ReadProperty(QStringLiteral("Interval"), 1000).toInt();
    m_Periodic = PropBag.ReadProperty(QStringLiteral("Periodic"), false).toBool();
    m_Resolution = PropBag.ReadProperty(QStringLiteral("Resolution"), 10000).toInt();
    Tag = PropBag.ReadProperty(QStringLiteral("Tag"), QString()).toString();
    setEnabled(PropBag.ReadProperty(QStringLiteral("Enabled"), false).toBool());
}

void ctlHiPreTimer::UserControl_WriteProperties(PropertyBag& PropBag) const {
    PropBag.WriteProperty(QStringLiteral("Interval"), m_Interval.load(), 1000);
    PropBag.WriteProperty(QStringLiteral("Periodic"), m_Periodic, false);
    PropBag.WriteProperty(QStringLiteral("Resolution"), m_Resolution, 10000);
    PropBag.WriteProperty(QStringLiteral("Tag"), Tag, QString());
    PropBag.WriteProperty(QStringLiteral("Enabled"), m_Enabled.load(), false);
}

bool ctlHiPreTimer::event(QEvent* e) {
    if (e->type() == pt::TickEvent::eventType()) {
        // A tick posted before a stop or a restart belongs to a timer that is gone: dropped.
        const auto* tick = static_cast<pt::TickEvent*>(e);
        if (m_TimerID != 0 && tick->timerId() == m_TimerID)
            UserControl_KeyPress(10);
        return true;
    }
    return QObject::event(e);
}
