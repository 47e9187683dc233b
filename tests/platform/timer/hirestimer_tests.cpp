#include "platform/timer/HiResTimer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace pt = platform::timer;

namespace {

class TickSink : public QObject {
public:
    std::vector<uint32_t> ids;
    bool event(QEvent* e) override {
        if (e->type() == pt::TickEvent::eventType()) {
            ids.push_back(static_cast<pt::TickEvent*>(e)->timerId());
            return true;
        }
        return QObject::event(e);
    }
};

// Processes events until the sink holds n ticks; no assertion on how long it took.
bool waitForTicks(const TickSink& sink, size_t n) {
    QDeadlineTimer deadline(10000);
    while (sink.ids.size() < n && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
    return sink.ids.size() >= n;
}

void drain() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

TEST(ThreadTimers, DelaysOutsideTheDeviceRangeAreRefused) {
    TickSink sink;
    pt::TIMECAPS caps;
    pt::timeGetDevCaps(caps);
    EXPECT_EQ(caps.wPeriodMin, 1u);
    EXPECT_EQ(caps.wPeriodMax, 1000000u);
    for (uint32_t delay : {0u, 1000001u})
        EXPECT_EQ(pt::timeSetEvent(delay, 0, &sink, pt::TIME_PERIODIC), 0u) << delay;
    EXPECT_EQ(pt::timeSetEvent(10, 0, nullptr, pt::TIME_PERIODIC), 0u);
}

TEST(ThreadTimers, PeriodicTicksCarryTheirIdAndNoneArrivesAfterTheKill) {
    TickSink sink;
    const uint32_t id = pt::timeSetEvent(1, 0, &sink, pt::TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(waitForTicks(sink, 5));
    pt::timeKillEvent(id);
    drain();
    const size_t afterKill = sink.ids.size();
    QThread::msleep(20);
    drain();
    EXPECT_EQ(sink.ids.size(), afterKill);
    for (uint32_t got : sink.ids)
        EXPECT_EQ(got, id);
}

TEST(ThreadTimers, OneShotTicksOnce) {
    TickSink sink;
    const uint32_t id = pt::timeSetEvent(2, 0, &sink, pt::TIME_ONESHOT);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(waitForTicks(sink, 1));
    QThread::msleep(20);
    drain();
    EXPECT_EQ(sink.ids.size(), 1u);
    pt::timeKillEvent(id);
}

TEST(ThreadTimers, CallbacksRunOnTheTimersOwnThread) {
    std::atomic<int> ticks{0};
    std::atomic<bool> elsewhere{true};
    const auto main = std::this_thread::get_id();
    const uint32_t id = pt::timeSetCallback(
        1, 0,
        [&] {
            elsewhere = elsewhere && std::this_thread::get_id() != main;
            ++ticks;
        },
        pt::TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    QDeadlineTimer deadline(10000);
    while (ticks < 3 && !deadline.hasExpired())
        QThread::usleep(200);
    pt::timeKillEvent(id);
    const int atKill = ticks;
    QThread::msleep(10);
    EXPECT_GE(atKill, 3);
    EXPECT_EQ(ticks, atKill);
    EXPECT_TRUE(elsewhere);
    const QString granted = pt::timerScheduling();
    EXPECT_TRUE(granted == "default" || granted.startsWith("SCHED_FIFO ") || granted.startsWith("nice -"))
        << granted.toStdString();
    EXPECT_EQ(pt::timeSetCallback(
                  0, 0, [] {}, pt::TIME_PERIODIC),
              0u);
    EXPECT_EQ(pt::timeSetCallback(5, 0, {}, pt::TIME_PERIODIC), 0u);
}

// What a tick sends is due at its deadline, however late the thread woke: each callback knows it.
TEST(ThreadTimers, EachCallbackKnowsTheDeadlineOfItsTick) {
    using Clock = std::chrono::steady_clock;
    std::mutex mutex;
    std::vector<std::pair<Clock::time_point, Clock::time_point>> seen;  // deadline, run
    const uint32_t id = pt::timeSetCallback(
        3, 0,
        [&] {
            std::lock_guard lock(mutex);
            seen.emplace_back(pt::currentDeadline(), Clock::now());
        },
        pt::TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    QDeadlineTimer deadline(10000);
    for (;;) {
        {
            std::lock_guard lock(mutex);
            if (seen.size() >= 5 || deadline.hasExpired())
                break;
        }
        QThread::usleep(500);
    }
    pt::timeKillEvent(id);
    ASSERT_GE(seen.size(), 5u);
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_LE(seen[i].first, seen[i].second) << i;
        if (i > 0)
            EXPECT_EQ(seen[i].first - seen[i - 1].first, std::chrono::milliseconds(3)) << i;
    }
    EXPECT_EQ(pt::currentDeadline(), Clock::time_point{}) << "outside a tick there is none";
}

// From inside its tick a timer can be given a new period or stopped; neither waits on itself.
// The tick names its timer through currentTimerId(): on a busy machine the first ticks run
// before timeSetCallback has handed the id back.
TEST(ThreadTimers, ATickRetimesOrStopsItsOwnTimer) {
    std::atomic<uint32_t> id{0};
    std::atomic<uint32_t> seenInTick{0};
    std::atomic<int> ticks{0};
    std::atomic<bool> retimed{false};
    id = pt::timeSetCallback(
        1, 0,
        [&] {
            seenInTick = pt::currentTimerId();
            if (++ticks == 3)
                retimed = pt::timeSetPeriod(pt::currentTimerId(), 1000000);
        },
        pt::TIME_PERIODIC);
    ASSERT_NE(id.load(), 0u);
    QDeadlineTimer deadline(10000);
    while (!retimed && !deadline.hasExpired())
        QThread::usleep(200);
    ASSERT_TRUE(retimed);
    QThread::msleep(30);
    EXPECT_EQ(ticks, 3) << "the next tick is a new period after the third";
    EXPECT_EQ(seenInTick, id.load());
    EXPECT_EQ(pt::currentTimerId(), 0u);
    pt::timeKillEvent(id);
    EXPECT_FALSE(pt::timeSetPeriod(id, 5));

    std::atomic<bool> stopped{false};
    ticks = 0;
    id = pt::timeSetCallback(
        1, 0,
        [&] {
            ++ticks;
            pt::timeKillEvent(pt::currentTimerId());
            stopped = true;
        },
        pt::TIME_PERIODIC);
    ASSERT_NE(id.load(), 0u);
    while (!stopped && !deadline.hasExpired())
        QThread::usleep(200);
    ASSERT_TRUE(stopped);
    pt::timeKillEvent(id);  // joins the thread that ended itself
    QThread::msleep(10);
    EXPECT_EQ(ticks, 1);
}

TEST(ThreadTimers, KillingAnUnknownOrZeroIdDoesNothing) {
    pt::timeKillEvent(0);
    pt::timeKillEvent(987654);
    SUCCEED();
}

}  // namespace
