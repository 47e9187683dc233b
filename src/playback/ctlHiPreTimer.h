#pragma once
// The program's own timer control (a QObject: it draws nothing at run time): raises Timer on the
// user-interface thread once per Interval milliseconds (once after it, when not Periodic), driven by the
// platform's thread timers. A caller starts it by setting Interval, then Enabled; setting Interval restarts a
// running timer.
//
// With a thread handler set, each tick runs that handler on the timer's own thread at its
// deadline instead of raising Timer: the work that must keep time never waits for the
// user-interface thread. Inside the handler, setting Interval retimes the running timer (the next
// tick comes one new interval after this one) and setting Enabled to false ends it without
// waiting; the next stop from another thread, a start or the destructor then joins the thread.

#include "platform/timer/Work.h"

#include <QObject>
#include <QSize>
#include <QString>
#include <QVariant>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>

namespace platform::timer {
class Mailbox;
class TimerService;
}  // namespace platform::timer

// A window's saved settings of one control, by name.
class PropertyBag {
public:
    QVariant ReadProperty(const QString& name, const QVariant& defaultValue) const;
    // A value equal to its default is not written.
    void WriteProperty(const QString& name, const QVariant& value, const QVariant& defaultValue);
    bool contains(const QString& name) const { return m_values.count(name) != 0; }
    std::map<QString, QVariant>& values() { return m_values; }

private:
    std::map<QString, QVariant> m_values;
};

class ctlHiPreTimer : public QObject {
    Q_OBJECT
public:
    explicit ctlHiPreTimer(QObject* parent = nullptr);
    ~ctlHiPreTimer() override;

    // Runs Initialize and then loads the settings, as the window that holds the control does.
    // The program's instances: PlayTimer and the toolbox timers (0, true, 0), Waiter (40, true, 0).
    static ctlHiPreTimer* create(QObject* parent, int32_t interval, bool periodic, int32_t resolution);

    int32_t hwnd() const { return m_hwnd; }
    bool Enabled() const { return m_Enabled; }
    void setEnabled(bool EEnabled);
    bool Periodic() const { return m_Periodic; }
    void setPeriodic(bool PPeriodic) { m_Periodic = PPeriodic; }
    int32_t Interval() const { return m_Interval; }
    void setInterval(int32_t Milliseconds);
    int32_t Resolution() const { return m_Resolution; }
    void setResolution(int32_t Milliseconds);
    int32_t MinPeriod() const { return m_MinPeriod; }
    int32_t MaxPeriod() const { return m_MaxPeriod; }
    uint32_t TimerID() const { return m_TimerID; }
    QString Tag;

    // Takes effect at the next start; an empty handler goes back to raising Timer.
    void setThreadHandler(std::function<void()> handler);
    // True on the timer's thread while its handler runs.
    bool inThreadHandler() const;
    // Runs work on the thread that made the timer: at once when called there, else handed over
    // through a mailbox that never waits for that thread, the one way a thread handler gives the
    // window its work. Work that need not arrive is dropped when the mailbox is full (a window
    // stalled for a thousand ticks); false then, or when no thread handler was ever set. Work
    // still waiting when the timer goes is dropped with it.
    bool post(platform::timer::Work work, bool mustArrive = false);
    // Work dropped for want of room.
    uint64_t droppedWork() const;

    // False when the host only lays the window out (a designer): then no timer ever starts.
    void setUserMode(bool userMode) { m_userMode = userMode; }

    // The control's size in its window, in pixels; any resize returns it to 155 x 30.
    QSize size() const { return m_size; }
    void resize(int width, int height);

    void UserControl_Initialize();
    void UserControl_Terminate();
    void UserControl_Resize();
    void UserControl_KeyPress(int KeyAscii);
    void UserControl_ReadProperties(const PropertyBag& PropBag);
    void UserControl_WriteProperties(PropertyBag& PropBag) const;

signals:
    void Timer();

protected:
    bool event(QEvent* e) override;

private:
    bool StartTimer();
    bool StopTimer();

    void runThreadHandler();

    int32_t m_hwnd = 0;
    std::atomic<uint32_t> m_TimerID{0};
    // The timer device m_TimerID came from; a stop, kill or retime goes there.
    std::atomic<platform::timer::TimerService*> m_service{nullptr};
    std::atomic<int32_t> m_Interval{0};
    int32_t m_Resolution = 0;
    int32_t m_MinPeriod = 0;
    int32_t m_MaxPeriod = 0;
    bool m_Periodic = false;
    std::atomic<bool> m_Enabled{false};
    bool m_userMode = true;
    QSize m_size{155, 30};
    std::function<void()> m_threadHandler;
    // Told by the thread's handle: asking a timer thread for its QThread would make one for it.
    const Qt::HANDLE m_ownerThread;
    platform::timer::Mailbox* m_mailbox = nullptr;  // made with the first thread handler
};
