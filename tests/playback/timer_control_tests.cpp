/*
 * Tests a high-precision timer control against a ManualTimerService that records each start, kill
 * and retime the control asks of the timer device and lets a test fire a timer by id. Most tests
 * use a control made by ctlHiPreTimer::create and count its Timer signal; fired ticks reach that
 * count only when drain() runs the Qt event loop. Later tests cover thread handlers that run in
 * place of Timer, a MIDI output that must be waited for before a thread timer starts, and real
 * timer threads. The device member is declared before the control, so the control is destroyed
 * first and its last kill still reaches the device.
 */
#include "playback/ctlHiPreTimer.h"

#include "platform/midi/DeviceProvider.h"
#include "platform/timer/ManualTimerService.h"
#include "playback/MIDI_OUT.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <atomic>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

namespace pm = platform::midi;
namespace pt = platform::timer;

namespace {

class TimerControl : public ::testing::Test {
protected:
    void SetUp() override {
        // The created control starts with Interval 0, Resolution 0 and Periodic true, as the
        // settings test checks, unlike a default-constructed one.
        timer.reset(ctlHiPreTimer::create(nullptr, 0, true, 0));
        // Counts each Timer signal, whether it comes from a drained tick or from a direct key
        // press.
        QObject::connect(timer.get(), &ctlHiPreTimer::Timer, [this] { ++ticks; });
    }
    void TearDown() override { timer.reset(); }
    // Fired ticks are queued rather than run at once, so a test must call this before the count
    // can show them; it returns the running total, not only the new ticks.
    int drain() {
        QCoreApplication::processEvents();
        return ticks;
    }

    pt::ManualTimerService device;
    std::unique_ptr<ctlHiPreTimer> timer;
    int ticks = 0;
};

// Values below 1 read back as 1, so 0 and -5 both give 1. Setting the interval of a disabled
// control starts no timer.
TEST_F(TimerControl, IntervalBelowOneReadsOne) {
    for (int32_t v : {0, -5, 1, 16}) {
        timer->setInterval(v);
        EXPECT_EQ(timer->Interval(), v < 1 ? 1 : v) << v;
    }
    EXPECT_FALSE(timer->Enabled());
    EXPECT_TRUE(device.started.empty());
}

TEST_F(TimerControl, ALoadedIntervalOfZeroIsRefusedQuietly) {
    // The fixture's interval is 0, so the enable is refused: Enabled stays false and no timer id
    // is held.
    timer->setEnabled(true);
    EXPECT_FALSE(timer->Enabled());
    EXPECT_EQ(timer->TimerID(), 0u);
    timer->setInterval(1000001);  // above the device's maximum
    timer->setEnabled(true);
    EXPECT_FALSE(timer->Enabled());
}

// Changing the interval of a running timer kills the old id and starts one periodic timer with the
// new delay, leaving exactly one live.
TEST_F(TimerControl, SettingIntervalRestartsARunningTimerWithTheNewInterval) {
    timer->setInterval(62);
    timer->setEnabled(true);
    ASSERT_TRUE(timer->Enabled());
    const uint32_t first = timer->TimerID();
    timer->setInterval(5);
    EXPECT_TRUE(timer->Enabled());
    EXPECT_EQ(device.killed, std::vector<uint32_t>{first});
    ASSERT_EQ(device.started.size(), 2u);
    EXPECT_EQ(device.started[1].delay, 5u);
    EXPECT_EQ(device.started[1].kind, pt::TIME_PERIODIC);
    EXPECT_EQ(device.liveCount(), 1u);
}

// A second enable on a running timer kills and restarts it, giving two starts but one live timer.
// The second disable finds nothing to kill, so the kill count stays at 2.
TEST_F(TimerControl, EnablingTwiceLeavesOneTimerAndDisablingTwiceIsHarmless) {
    timer->setInterval(10);
    timer->setEnabled(true);
    timer->setEnabled(true);
    EXPECT_EQ(device.started.size(), 2u);
    EXPECT_EQ(device.liveCount(), 1u);
    timer->setEnabled(false);
    timer->setEnabled(false);
    EXPECT_FALSE(timer->Enabled());
    EXPECT_EQ(device.killed.size(), 2u);
    EXPECT_EQ(device.liveCount(), 0u);
}

// Periodic and Resolution are only stored; the running timer is not restarted, and the values are
// used by the next start.
TEST_F(TimerControl, PeriodicAndResolutionWaitForTheNextStart) {
    timer->setInterval(10);
    timer->setEnabled(true);
    timer->setPeriodic(false);
    timer->setResolution(5);
    EXPECT_EQ(device.started.size(), 1u);
    timer->setEnabled(true);
    ASSERT_EQ(device.started.size(), 2u);
    EXPECT_EQ(device.started[1].kind, pt::TIME_ONESHOT);
    EXPECT_EQ(device.started[1].resolution, 5u);
}

// Resolution is clamped to 1..1000000, so 0 and -3 read 1 and 2000000 reads 1000000.
TEST_F(TimerControl, ResolutionIsClampedToTheDeviceRange) {
    struct Case {
        int32_t set, read;
    };
    for (const Case c : {Case{0, 1}, Case{-3, 1}, Case{7, 7}, Case{2000000, 1000000}}) {
        timer->setResolution(c.set);
        EXPECT_EQ(timer->Resolution(), c.read) << c.set;
    }
}

// The device retires a one-shot timer after it fires, so the second fire fails; the control still
// reports itself enabled after that single tick.
TEST_F(TimerControl, OneShotTicksOnceAndStillReadsEnabled) {
    timer->setPeriodic(false);
    timer->setInterval(3);
    timer->setEnabled(true);
    const uint32_t id = timer->TimerID();
    EXPECT_TRUE(device.fire(id));
    EXPECT_FALSE(device.fire(id));
    EXPECT_EQ(drain(), 1);
    EXPECT_TRUE(timer->Enabled());
}

// Each fire posts its own tick, none merged, so three fires give three Timer signals once the loop
// runs.
TEST_F(TimerControl, MissedTicksAllRunOnceTheThreadIsFree) {
    timer->setInterval(2);
    timer->setEnabled(true);
    for (int i = 0; i < 3; ++i)
        device.fire(timer->TimerID());
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(drain(), 3);
}

TEST_F(TimerControl, TicksPostedBeforeAStopOrARestartNeverRunTheHandler) {
    timer->setInterval(2);
    timer->setEnabled(true);
    // This tick is posted but not yet run when the stop follows, so it must be discarded at
    // delivery.
    device.fire(timer->TimerID());
    timer->setEnabled(false);
    EXPECT_EQ(drain(), 0);

    timer->setEnabled(true);
    device.fire(timer->TimerID());
    timer->setInterval(4);  // restart: the tick of the old timer is dropped
    device.fire(timer->TimerID());
    EXPECT_EQ(drain(), 1);
}

// A key code of 10 raises Timer at once, with no drain needed; 13 and 0 raise nothing.
TEST_F(TimerControl, OnlyCode10RaisesTimer) {
    timer->UserControl_KeyPress(13);
    timer->UserControl_KeyPress(0);
    EXPECT_EQ(ticks, 0);
    timer->UserControl_KeyPress(10);
    EXPECT_EQ(ticks, 1);
}

TEST_F(TimerControl, InADesignerEnabledIsKeptWithoutATimer) {
    // With user mode off, Enabled is stored as true but no timer is started, even when the
    // interval changes.
    timer->setUserMode(false);
    timer->setEnabled(true);
    EXPECT_TRUE(timer->Enabled());
    timer->setInterval(20);
    EXPECT_TRUE(timer->Enabled());
    EXPECT_TRUE(device.started.empty());
}

TEST_F(TimerControl, SettingsLoadUncheckedAndSaveOnlyWhatDiffersFromTheDefaults) {
    // A default-constructed control reads these defaults from an empty bag, and writes nothing
    // back because each value equals its default.
    ctlHiPreTimer fresh;
    PropertyBag empty;
    fresh.UserControl_ReadProperties(empty);
    EXPECT_EQ(fresh.Interval(), 1000);
    EXPECT_FALSE(fresh.Periodic());
    EXPECT_EQ(fresh.Resolution(), 10000);
    EXPECT_EQ(fresh.Tag, QString());
    EXPECT_FALSE(fresh.Enabled());
    PropertyBag saved;
    fresh.UserControl_WriteProperties(saved);
    EXPECT_TRUE(saved.values().empty());

    // The fixture's control, made by create, differs from the defaults above.
    EXPECT_EQ(timer->Interval(), 0);
    EXPECT_EQ(timer->Resolution(), 0);
    EXPECT_TRUE(timer->Periodic());

    PropertyBag running;
    // Each write names the value and its default. Resolution 0 is read as stored, not clamped to
    // 1, and is saved back because it differs from 10000.
    running.WriteProperty("Interval", 40, 1000);
    running.WriteProperty("Periodic", true, false);
    running.WriteProperty("Resolution", 0, 10000);
    running.WriteProperty("Enabled", true, false);
    ctlHiPreTimer waiter;
    waiter.UserControl_ReadProperties(running);
    EXPECT_TRUE(waiter.Enabled());  // a saved true starts the timer
    PropertyBag back;
    waiter.UserControl_WriteProperties(back);
    EXPECT_EQ(back.ReadProperty("Interval", 1000).toInt(), 40);
    EXPECT_EQ(back.ReadProperty("Resolution", 10000).toInt(), 0);
    EXPECT_TRUE(back.ReadProperty("Enabled", false).toBool());
}

// Destruction kills the running timer's id exactly once.
TEST_F(TimerControl, DestroyingTheControlStopsItsTimer) {
    timer->setInterval(5);
    timer->setEnabled(true);
    const uint32_t id = timer->TimerID();
    timer.reset();
    EXPECT_EQ(device.killed, std::vector<uint32_t>{id});
}

// The control keeps a fixed size of 155 by 30 whatever size it is given.
TEST_F(TimerControl, ResizedToAnySizeItReturnsTo155By30) {
    timer->resize(400, 7);
    EXPECT_EQ(timer->size(), QSize(155, 30));
}

// With a thread handler the tick runs the handler in place of Timer; from inside it a new interval
// retimes the running timer and a stop ends it without a join, which the next stop outside makes.
TEST_F(TimerControl, AThreadHandlerRetimesAndStopsFromItsTick) {
    int handled = 0;
    std::function<void()> inTick;
    timer->setThreadHandler([&] {
        ++handled;
        EXPECT_TRUE(timer->inThreadHandler());
        if (inTick)
            inTick();
        // The exception must not escape the device's fire call, which still returns true and
        // counts the tick.
        throw std::runtime_error("a failing tick stays inside");
    });
    timer->setInterval(16);
    timer->setEnabled(true);
    // The live id is read from the device, which records which timer is running.
    const uint32_t id = device.liveId();
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(device.fire(id));
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(drain(), 0) << "Timer is not raised";
    EXPECT_FALSE(timer->inThreadHandler());

    // A new interval set inside the tick retimes the running timer in place: one retime with delay
    // 5 is recorded and no second start is made.
    inTick = [&] { timer->setInterval(5); };
    device.fire(id);
    ASSERT_EQ(device.retimed.size(), 1u);
    EXPECT_EQ(device.retimed[0].id, id);
    EXPECT_EQ(device.retimed[0].delay, 5u);
    EXPECT_EQ(device.started.size(), 1u) << "no restart";
    EXPECT_EQ(timer->Interval(), 5);

    inTick = [&] { timer->setEnabled(false); };
    device.fire(id);
    EXPECT_FALSE(timer->Enabled());
    EXPECT_EQ(device.killed, std::vector<uint32_t>{id});
    EXPECT_EQ(timer->TimerID(), id) << "kept for the join";
    timer->setEnabled(false);
    EXPECT_EQ(device.killed, (std::vector<uint32_t>{id, id}));
    EXPECT_EQ(timer->TimerID(), 0u);
}

// On a busy machine a first tick can run before the start has returned; a retime or a stop from
// it still reaches the timer that runs it.
TEST_F(TimerControl, AFirstTickBeforeTheStartReturnsRetimesOrStopsItsOwnTimer) {
    // With tickWithinStart set, the device runs the first tick before the start call returns, so
    // the retime must already address the new id.
    std::function<void()> inTick = [&] { timer->setInterval(5); };
    timer->setThreadHandler([&] { inTick(); });
    device.tickWithinStart = true;
    timer->setInterval(16);
    timer->setEnabled(true);
    const uint32_t first = device.liveId();
    ASSERT_NE(first, 0u);
    EXPECT_TRUE(timer->Enabled());
    ASSERT_EQ(device.retimed.size(), 1u);
    EXPECT_EQ(device.retimed[0].id, first);
    EXPECT_EQ(device.retimed[0].delay, 5u);
    EXPECT_TRUE(device.killed.empty());

    inTick = [&] { timer->setEnabled(false); };
    // This enable restarts the running timer, killing the first id; the first tick of the second
    // timer then stops it, so both ids end up killed and the control reads disabled.
    timer->setEnabled(true);
    ASSERT_EQ(device.started.size(), 2u);
    const uint32_t second = device.started.back().id;
    EXPECT_FALSE(timer->Enabled());
    EXPECT_FALSE(device.isLive(second));
    EXPECT_EQ(device.killed, (std::vector<uint32_t>{first, second}));
}

// An output that cannot sound yet, as the built-in synthesizer while it reads its SoundFont.
class NotYetReady : public pm::DeviceProvider {
public:
    // Called from inside the port's waiter, so a test can inspect state at the moment of the wait.
    std::function<void()> whenWaited;
    // Counts each call of the waiter.
    int waits = 0;
    // Reports no devices, yet open still hands out a port.
    int count() override { return 0; }
    int caps(int32_t, pm::MIDIOUTCAPS& caps) override {
        caps.szPname = QStringLiteral("Loading");
        return pm::MMSYSERR_NOERROR;
    }
    int open(int32_t, std::unique_ptr<pm::OutputPort>& port) override {
        // The port keeps a reference to this provider, so the provider must outlive it.
        port = std::make_unique<Port>(*this);
        return pm::MMSYSERR_NOERROR;
    }

private:
    struct Port : pm::OutputPort {
        explicit Port(NotYetReady& d) : device(d) {}
        int send(const pm::ShortMessage&) override { return pm::MMSYSERR_NOERROR; }
        // The returned callback is run by a control with a thread handler before its timer starts,
        // as the test below checks.
        std::function<void()> waiter() const override {
            return [d = &device] {
                ++d->waits;
                if (d->whenWaited)
                    d->whenWaited();
            };
        }
        NotYetReady& device;
    };
};

// Play pressed while the SoundFont loads: a loop that keeps time for the sound starts its timer
// once the output can sound, so its first ticks do not come out together. A plain timer waits
// for nothing.
TEST_F(TimerControl, ALoopThatKeepsTimeForTheSoundStartsOnceTheOutputCanSound) {
    NotYetReady output;
    pm::setProvider(&output);
    OpenMIDIOut(-1);
    // 99 stays if the waiter never runs.
    size_t startedWhenWaited = 99;
    output.whenWaited = [&] { startedWhenWaited = device.started.size(); };
    timer->setInterval(16);
    timer->setEnabled(true);
    // A control without a thread handler never calls the waiter.
    EXPECT_EQ(output.waits, 0);
    timer->setEnabled(false);

    timer->setThreadHandler([] {});
    timer->setEnabled(true);
    EXPECT_EQ(output.waits, 1);
    // The started count was 1 when the wait ran, from the earlier plain run, so the second start
    // came after the wait.
    EXPECT_EQ(startedWhenWaited, 1u) << "waited before the timer started";
    EXPECT_EQ(device.started.size(), 2u);
    timer->setEnabled(false);
    // Closes the output and clears the provider so later tests do not use this stack object.
    CloseMIDIOut();
    pm::setProvider(nullptr);
}

// Uses the real timer service with a 1 ms periodic timer, so ticks arrive on their own.
TEST(TimerControlOnThreads, RaisesTimerOnTheOwnThreadAndNothingAfterTheStop) {
    ctlHiPreTimer timer;
    int ticks = 0;
    Qt::HANDLE thread = nullptr;
    QObject::connect(&timer, &ctlHiPreTimer::Timer, [&] {
        ++ticks;
        thread = QThread::currentThreadId();
    });
    timer.setPeriodic(true);
    timer.setInterval(1);
    timer.setEnabled(true);
    ASSERT_TRUE(timer.Enabled());
    // Bounds the wait at 10 seconds so a stalled timer fails the assertion instead of hanging.
    QDeadlineTimer deadline(10000);
    while (ticks < 3 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_GE(ticks, 3);
    // The Timer signal runs on the test's thread, not on the timer's thread.
    EXPECT_EQ(thread, QThread::currentThreadId());
    timer.setEnabled(false);
    const int atStop = ticks;
    // After the stop, ticks already posted or still coming are given 10 ms to arrive, and none may
    // run the handler.
    QThread::msleep(10);
    QCoreApplication::processEvents();
    EXPECT_EQ(ticks, atStop);
}

// The timer device switched while a thread timer runs (tests do it): the stop still reaches the
// device that started the timer and joins its thread, so no tick runs after it.
TEST(TimerControlOnThreads, AStopAfterTheDeviceWasSwitchedJoinsTheTimersThread) {
    pt::ManualTimerService manual;
    ctlHiPreTimer timer;
    // Atomic because the handler increments it on the timer's own thread while the test reads it.
    std::atomic<int> ticks{0};
    timer.setThreadHandler([&ticks] { ++ticks; });
    timer.setPeriodic(true);
    timer.setInterval(1);
    // The start happens with the service cleared, and ticks then rise with no fire call, so the
    // timer runs on a real thread before the manual device is installed.
    pt::setTimerService(nullptr);
    timer.setEnabled(true);
    pt::setTimerService(&manual);
    QDeadlineTimer deadline(10000);
    while (ticks < 3 && !deadline.hasExpired())
        QThread::msleep(1);
    ASSERT_GE(ticks, 3);
    timer.setEnabled(false);
    const int atStop = ticks;
    QThread::msleep(20);
    // An unchanged count after 20 ms shows the stop joined the timer thread.
    EXPECT_EQ(ticks, atStop);
    EXPECT_TRUE(manual.killed.empty()) << "the stop went to a device that never started the timer";
}

}  // namespace
