#include "platform/timer/HiResTimer.h"
#include "platform/timer/Mailbox.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QThread>

#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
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
        if (i > 0) {
            // On the grid, unless a busy machine woke the thread more than the slide late.
            const auto gap = seen[i].first - seen[i - 1].first;
            EXPECT_TRUE(gap == std::chrono::milliseconds(3) ||
                        gap > std::chrono::milliseconds(3) + pt::kLateSlide)
                << i << ": " << std::chrono::duration_cast<std::chrono::microseconds>(gap).count() << " us";
        }
    }
    EXPECT_EQ(pt::currentDeadline(), Clock::time_point{}) << "outside a tick there is none";
}

// A tick that overran by far makes the next ones overdue: they do not run at once, each with a
// deadline already past, but from the time the next one runs, one period apart.
TEST(ThreadTimers, AnOverrunSlidesTheTimelineInsteadOfRunningTheOverdueTicksAtOnce) {
    using Clock = std::chrono::steady_clock;
    constexpr auto kPeriod = std::chrono::milliseconds(4);
    std::mutex mutex;
    std::vector<Clock::time_point> deadlines;
    const uint32_t id = pt::timeSetCallback(
        4, 0,
        [&] {
            size_t n = 0;
            {
                std::lock_guard lock(mutex);
                deadlines.push_back(pt::currentDeadline());
                n = deadlines.size();
            }
            if (n == 3)
                std::this_thread::sleep_for(std::chrono::milliseconds(60));
        },
        pt::TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    QDeadlineTimer deadline(10000);
    for (;;) {
        {
            std::lock_guard lock(mutex);
            if (deadlines.size() >= 8 || deadline.hasExpired())
                break;
        }
        QThread::usleep(500);
    }
    pt::timeKillEvent(id);
    ASSERT_GE(deadlines.size(), 8u);
    for (size_t i = 1; i < deadlines.size(); ++i)
        EXPECT_GE(deadlines[i] - deadlines[i - 1], kPeriod) << i;
    // The tick after the overrun slid by at least the overrun less the periods it spanned.
    EXPECT_GE(deadlines[3] - deadlines[2], std::chrono::milliseconds(60)) << "the overdue ticks ran at once";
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

// Takes CAP_SYS_NICE out of this thread's effective set (threads made from here inherit that) and
// zeroes RLIMIT_RTPRIO and RLIMIT_NICE: a timer thread then gets no raise by itself, as a user's
// own would not, and turns to rtkit.
bool withoutRaiseRights() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) != 0)
        return false;
    data[0].effective &= ~(1U << CAP_SYS_NICE);
    if (syscall(SYS_capset, &header, data) != 0)
        return false;
    const rlimit none{0, 0};
    return setrlimit(RLIMIT_RTPRIO, &none) == 0 && setrlimit(RLIMIT_NICE, &none) == 0;
}

// Ticks of one periodic 2 ms timer until n have run; false when they never come.
bool ticksCome(int n) {
    std::atomic<int> ticks{0};
    const uint32_t id = pt::timeSetCallback(
        2, 0, [&ticks] { ++ticks; }, pt::TIME_PERIODIC);
    QDeadlineTimer deadline(10000);
    while (id != 0 && ticks < n && !deadline.hasExpired())
        QThread::usleep(200);
    pt::timeKillEvent(id);
    return ticks >= n;
}

// rtkit is asked beside the timer thread: a system bus that does not answer delays no tick. A
// process whose rtkit refused does not ask it again at the next Play.
TEST(ThreadTimersDeathTest, RtkitIsAskedBesideTheTimerAndOnceWhenItRefuses) {
    EXPECT_EXIT(
        {
            if (!withoutRaiseRights())
                std::_Exit(3);
            std::mutex mutex;
            std::condition_variable answer;
            bool answered = false;
            // As a bus that does not answer until told.
            pt::setRtkitAsk([&](pid_t, bool, QString*) {
                std::unique_lock lock(mutex);
                answer.wait(lock, [&] { return answered; });
                return false;
            });
            if (!ticksCome(5))
                std::_Exit(1);
            if (pt::timerScheduling() != QLatin1String("default"))
                std::_Exit(4);
            {
                std::lock_guard lock(mutex);
                answered = true;
            }
            answer.notify_all();
            QDeadlineTimer deadline(10000);
            while (pt::rtkitAsked() < 1 && !deadline.hasExpired())
                QThread::msleep(1);
            QThread::msleep(20);
            for (int play = 0; play < 3; ++play)
                if (!ticksCome(3))
                    std::_Exit(1);
            QThread::msleep(20);
            std::_Exit(pt::rtkitAsked() == 1 ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
}

// A periodic 1 ms callback timer that notes the thread its ticks run on.
struct RunningTimer {
    std::atomic<int> ticks{0};
    std::atomic<pid_t> thread{0};
    uint32_t id = 0;
    void start() {
        id = pt::timeSetCallback(
            1, 0,
            [this] {
                thread = static_cast<pid_t>(syscall(SYS_gettid));
                ++ticks;
            },
            pt::TIME_PERIODIC);
    }
    bool ticked(int n = 2) {
        QDeadlineTimer deadline(10000);
        while (id != 0 && ticks < n && !deadline.hasExpired())
            QThread::usleep(200);
        return ticks >= n;
    }
};

// Starts a timer, lets it tick and kills it: the thread it ran on, or 0 when it never ticked.
pid_t playOnce() {
    RunningTimer t;
    t.start();
    const bool ticked = t.ticked();
    pt::timeKillEvent(t.id);
    return ticked ? t.thread.load() : 0;
}

int threadsInProcess() {
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// A periodic timer that kills itself from its first tick; true once it has (0 when none started).
uint32_t selfStoppingTimer(std::atomic<bool>& stopped) {
    const uint32_t id = pt::timeSetCallback(
        1, 0,
        [&stopped] {
            pt::timeKillEvent(pt::currentTimerId());
            stopped = true;
        },
        pt::TIME_PERIODIC);
    QDeadlineTimer deadline(10000);
    while (id != 0 && !stopped && !deadline.hasExpired())
        QThread::usleep(200);
    return id;
}

bool rtkitAskedSettlesAt(int n) {
    QDeadlineTimer deadline(10000);
    while (pt::rtkitAsked() < n && !deadline.hasExpired())
        QThread::msleep(1);
    QThread::msleep(20);
    return pt::rtkitAsked() == n;
}

// Play after Play takes the same timer thread, raised once: rtkit is asked once per thread the
// process ever needed, not at every start. Two timers at once (Play and the metronome) need two.
TEST(ThreadTimersDeathTest, TimerThreadsAreReusedAndRtkitIsAskedOncePerThread) {
    EXPECT_EXIT(
        {
            if (!withoutRaiseRights())
                std::_Exit(3);
            pt::setRtkitAsk([](pid_t, bool, QString* granted) {
                *granted = QStringLiteral("nice -10 (rtkit)");
                return true;
            });
            const pid_t first = playOnce();
            if (first == 0)
                std::_Exit(1);
            const int threads = threadsInProcess();
            for (int play = 0; play < 20; ++play)
                if (playOnce() != first)
                    std::_Exit(4);
            // A timer stopped from its own tick lets go of its thread as well.
            std::atomic<bool> stopped{false};
            pt::timeKillEvent(selfStoppingTimer(stopped));
            if (!stopped || playOnce() != first)
                std::_Exit(5);
            if (!rtkitAskedSettlesAt(1) || threadsInProcess() != threads)
                std::_Exit(6);
            if (pt::timerScheduling() != QLatin1String("nice -10 (rtkit)"))
                std::_Exit(7);

            RunningTimer play;
            RunningTimer metronome;
            play.start();
            metronome.start();
            const bool both = play.ticked() && metronome.ticked();
            pt::timeKillEvent(play.id);
            pt::timeKillEvent(metronome.id);
            if (!both || play.thread == metronome.thread)
                std::_Exit(8);
            if (!rtkitAskedSettlesAt(2))
                std::_Exit(9);
            for (int again = 0; again < 10; ++again) {
                const pid_t t = playOnce();
                if (t != play.thread && t != metronome.thread)
                    std::_Exit(10);
            }
            std::_Exit(rtkitAskedSettlesAt(2) ? 0 : 11);
        },
        ::testing::ExitedWithCode(0), "");
}

// Many timers at once need as many threads; once they are killed only a few stay asleep.
TEST(ThreadTimersDeathTest, OnlyAFewIdleThreadsStay) {
    EXPECT_EXIT(
        {
            std::vector<std::unique_ptr<RunningTimer>> timers;
            for (int i = 0; i < 7; ++i) {
                timers.push_back(std::make_unique<RunningTimer>());
                timers.back()->start();
            }
            for (auto& t : timers)
                if (!t->ticked())
                    std::_Exit(1);
            std::vector<pid_t> distinct;
            for (auto& t : timers)
                distinct.push_back(t->thread);
            std::sort(distinct.begin(), distinct.end());
            if (std::unique(distinct.begin(), distinct.end()) != distinct.end())
                std::_Exit(2);
            const int busy = threadsInProcess();
            for (auto& t : timers)
                pt::timeKillEvent(t->id);
            if (playOnce() == 0)
                std::_Exit(3);
            std::_Exit(busy - threadsInProcess() == 3 ? 0 : 4);
        },
        ::testing::ExitedWithCode(0), "");
}

// A reused thread's first tick is one period after the timer's own start, not at once from a
// base left by the timer it ran before.
TEST(ThreadTimers, AReusedThreadCountsDeadlinesFromTheTimersOwnStart) {
    using Clock = std::chrono::steady_clock;
    ASSERT_NE(playOnce(), 0);
    QThread::msleep(30);
    std::atomic<bool> ticked{false};
    Clock::time_point firstDue{};
    const Clock::time_point before = Clock::now();
    const uint32_t id = pt::timeSetCallback(
        10, 0,
        [&] {
            if (!ticked) {
                firstDue = pt::currentDeadline();
                ticked = true;
            }
        },
        pt::TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    QDeadlineTimer deadline(10000);
    while (!ticked && !deadline.hasExpired())
        QThread::usleep(200);
    pt::timeKillEvent(id);
    ASSERT_TRUE(ticked);
    EXPECT_GE(firstDue - before, std::chrono::milliseconds(10));
}

// Timers started and killed in quick turns, some before their first tick, some from their own
// tick, beside one that keeps running: once a kill has returned that timer's function neither runs
// nor is still running, whichever pooled thread ran it and takes the next one.
TEST(ThreadTimers, NoTickRunsAfterTheKillWhileThreadsAreReused) {
    struct Round {
        std::atomic<bool> killed{false};
        std::atomic<int> late{0};
        std::atomic<int> ticks{0};
    };
    RunningTimer beside;
    beside.start();
    ASSERT_TRUE(beside.ticked(1));
    std::vector<std::shared_ptr<Round>> rounds;
    for (int i = 0; i < 150; ++i) {
        auto round = rounds.emplace_back(std::make_shared<Round>());
        const bool selfKill = i % 3 == 2;
        const uint32_t id = pt::timeSetCallback(
            1, 0,
            [round, selfKill] {
                // Longer than the period, so most kills come mid-tick; a tick still running when
                // the kill returns sees the flag at its end.
                const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(1500);
                while (std::chrono::steady_clock::now() < end) {
                }
                if (round->killed)
                    ++round->late;
                if (++round->ticks == 2 && selfKill)
                    pt::timeKillEvent(pt::currentTimerId());
            },
            pt::TIME_PERIODIC);
        ASSERT_NE(id, 0u);
        if (i % 3 != 0) {
            QDeadlineTimer deadline(10000);
            while (round->ticks < 2 && !deadline.hasExpired())
                QThread::usleep(100);
        }
        pt::timeKillEvent(id);
        round->killed = true;
    }
    pt::timeKillEvent(beside.id);
    QThread::msleep(20);
    int late = 0;
    for (const auto& r : rounds)
        late += r->late;
    EXPECT_EQ(late, 0);
}

// At exit the timer threads end with the process's statics: a running timer, an idle thread and
// a timer that stopped itself hold nothing up, nor does an exit made from inside a tick.
TEST(ThreadTimersDeathTest, TimerThreadsEndCleanlyAtExit) {
    EXPECT_EXIT(
        {
            RunningTimer idle;
            idle.start();
            RunningTimer running;
            running.start();
            if (!idle.ticked() || !running.ticked())
                std::_Exit(1);
            pt::timeKillEvent(idle.id);
            std::atomic<bool> stopped{false};
            selfStoppingTimer(stopped);
            std::exit(stopped ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            RunningTimer beside;
            beside.start();
            if (!beside.ticked())
                std::_Exit(1);
            pt::timeSetCallback(
                1, 0, [] { std::exit(0); }, pt::TIME_PERIODIC);
            QThread::sleep(10);
            std::_Exit(2);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ThreadTimers, KillingAnUnknownOrZeroIdDoesNothing) {
    pt::timeKillEvent(0);
    pt::timeKillEvent(987654);
    SUCCEED();
}

// Window work from timer threads: it runs on the mailbox's thread, each poster's in the order
// posted, and none is lost when several threads post at once.
TEST(Mailbox, WorkFromOtherThreadsRunsHereInOrderAndNoneIsLost) {
    pt::Mailbox box;
    constexpr int kThreads = 4;
    constexpr int kEach = 200;  // all of it waits at once: within the mailbox's room
    std::vector<std::vector<int>> seen(kThreads);
    bool elsewhere = false;
    const Qt::HANDLE here = QThread::currentThreadId();
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t)
        posters.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i)
                box.post([&, t, i] {
                    elsewhere = elsewhere || QThread::currentThreadId() != here;
                    seen[size_t(t)].push_back(i);
                });
        });
    for (auto& p : posters)
        p.join();
    QDeadlineTimer deadline(10000);
    auto total = [&seen] {
        size_t n = 0;
        for (const auto& s : seen)
            n += s.size();
        return n;
    };
    while (total() < size_t(kThreads * kEach) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_FALSE(elsewhere);
    for (const auto& s : seen) {
        ASSERT_EQ(s.size(), size_t(kEach));
        EXPECT_TRUE(std::is_sorted(s.begin(), s.end()));
    }
}

// A receiver that does not look for a long time: posting never waits; what finds no room is
// dropped and counted, except work that must arrive, which has room of its own; once the
// receiver has run what waits, there is room again.
TEST(Mailbox, AFullMailboxDropsAndCountsButKeepsRoomForWorkThatMustArrive) {
    pt::Mailbox box;
    std::vector<int> ran;
    const uint64_t open = pt::Mailbox::kSlots - pt::Mailbox::kReserved;
    std::thread([&] {
        for (uint64_t i = 0; i < open + 5; ++i)
            box.post([&ran, i] { ran.push_back(int(i)); });
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(box.post([&ran, i] { ran.push_back(-1 - i); }, true));
    }).join();
    EXPECT_EQ(box.dropped(), 5u);
    // Work that must arrive fills the kept room too, and then it is dropped as well.
    std::thread([&] {
        for (uint64_t i = 3; i < pt::Mailbox::kReserved + 2; ++i)
            box.post([&ran] { ran.push_back(-100); }, true);
    }).join();
    EXPECT_EQ(box.dropped(), 7u);
    box.runWaiting();
    ASSERT_EQ(ran.size(), size_t(pt::Mailbox::kSlots));
    for (uint64_t i = 0; i < open; ++i)
        ASSERT_EQ(ran[size_t(i)], int(i));
    EXPECT_EQ(ran[size_t(open)], -1);
    EXPECT_EQ(ran[size_t(open) + 2], -3);
    ran.clear();
    std::thread([&] { EXPECT_TRUE(box.post([&ran] { ran.push_back(7); })); }).join();
    QDeadlineTimer deadline(10000);
    while (ran.empty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(ran, std::vector<int>{7});
}

// Posters that never let more work wait than the mailbox has room for, while the receiver runs
// what waits as fast as it comes: a poster that read the next number before another poster took
// it and the receiver ran it must still find room, whatever the number of posters.
TEST(Mailbox, NothingIsDroppedWhileThereIsRoomWhateverThePostersAndTheReceiverDo) {
    constexpr int kTotal = 500'000;
    constexpr uint64_t kMostWaiting = pt::Mailbox::kSlots / 2;
    for (const int posters : {1, 2, 4}) {
        SCOPED_TRACE(posters);
        pt::Mailbox box;
        std::atomic<uint64_t> posted{0};
        std::atomic<uint64_t> ran{0};
        std::atomic<uint64_t> refused{0};
        std::vector<int> last(size_t(posters), -1);
        std::atomic<int> outOfOrder{0};
        std::atomic<bool> giveUp{false};  // work went missing: the posters end rather than wait for it
        std::vector<std::thread> threads;
        const int each = kTotal / posters;
        for (int t = 0; t < posters; ++t)
            threads.emplace_back([&, t] {
                for (int i = 0; i < each; ++i) {
                    // Room left for every poster at once: the check and the post are not one step.
                    while (posted.load() - ran.load() >= kMostWaiting && !giveUp.load())
                        std::this_thread::yield();
                    if (giveUp.load())
                        return;
                    posted.fetch_add(1);
                    int* seen = &last[size_t(t)];
                    std::atomic<uint64_t>* count = &ran;
                    std::atomic<int>* wrong = &outOfOrder;
                    const bool in = box.post([seen, count, wrong, i] {
                        if (*seen >= i)
                            wrong->fetch_add(1);
                        *seen = i;
                        count->fetch_add(1);
                    });
                    if (!in) {
                        refused.fetch_add(1);
                        posted.fetch_sub(1);
                    }
                }
            });
        QDeadlineTimer deadline(120000);
        while (ran.load() + refused.load() < uint64_t(each * posters) && !deadline.hasExpired())
            box.runWaiting();
        giveUp = true;
        for (auto& t : threads)
            t.join();
        box.runWaiting();
        EXPECT_EQ(box.dropped(), 0u);
        EXPECT_EQ(refused.load(), 0u);
        EXPECT_EQ(ran.load(), uint64_t(each * posters));
        EXPECT_EQ(outOfOrder.load(), 0);
    }
}

TEST(Mailbox, WorkStillWaitingWhenTheMailboxGoesNeverRuns) {
    bool ran = false;
    {
        pt::Mailbox box;
        std::thread([&] { box.post([&ran] { ran = true; }); }).join();
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}

}  // namespace
