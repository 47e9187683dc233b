#include "platform/timer/HiResTimer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <vector>

namespace pt = platform::timer;

namespace {

class TickSink : public QObject {
public:
    std::vector<uint32_t> ids;
    bool event(QEvent *e) override {
        if (e->type() == pt::TickEvent::eventType()) {
            ids.push_back(static_cast<pt::TickEvent *>(e)->timerId());
            return true;
        }
        return QObject::event(e);
    }
};

// Processes events until the sink holds n ticks; no assertion on how long it took.
bool waitForTicks(const TickSink &sink, size_t n) {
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

TEST(ThreadTimers, KillingAnUnknownOrZeroIdDoesNothing) {
    pt::timeKillEvent(0);
    pt::timeKillEvent(987654);
    SUCCEED();
}

} // namespace
