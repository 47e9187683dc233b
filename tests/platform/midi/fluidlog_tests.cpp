// FluidSynth's messages logged on the output's thread: kept without a lock or an allocation while
// the printer is held up, the overflow counted, the sleeping printer woken, and printed in order
// once it runs again. In this binary, whose malloc and locks count on a watched thread
// (tests/support/ThreadWatch).

#include "ThreadWatch.h"

#include "platform/midi/fluidsynth/FluidLog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace pm = platform::midi;

namespace {

std::string printed(pm::FluidLogRing& ring) {
    char* text = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    {
        std::lock_guard lock(ring.mutex());
        ring.printTo(out);
    }
    std::fclose(out);
    std::string s(text, size);
    std::free(text);
    return s;
}

TEST(FluidLogRing, KeepsWhatIsLoggedWhileThePrinterIsHeldAndPrintsItInOrderLater) {
    if (!threadwatch::available())
        GTEST_SKIP() << "the sanitizer owns malloc and the locks here";
    constexpr int kOver = 10;
    std::vector<std::string> messages;
    for (int i = 0; i < int(pm::FluidLogRing::kSlots) + kOver; ++i)
        messages.push_back("voice " + std::to_string(i));
    // Left to a printer that never woke, so its thread never outlives the ring.
    auto* owned = new pm::FluidLogRing;
    pm::FluidLogRing& ring = *owned;
    // The printer sleeps until something is logged.
    std::promise<void> woke;
    std::thread sleeper([&ring, &woke, seen = ring.pushes()] {
        ring.waitForPush(seen);
        woke.set_value();
    });
    threadwatch::reset();
    std::promise<void> logged;
    std::unique_lock printer(ring.mutex());
    std::thread output([&] {
        threadwatch::watch(true);
        for (const std::string& m : messages)
            ring.push(m.c_str());
        threadwatch::watch(false);
        logged.set_value();
    });
    // A logger that waited for the printer would never get here; the bound only ends the test.
    const bool done = logged.get_future().wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    printer.unlock();
    output.join();
    const bool wakes = woke.get_future().wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    if (!wakes) {
        sleeper.detach();
        FAIL() << "the printer slept through " << messages.size() << " messages";
    }
    sleeper.join();
    ASSERT_TRUE(done) << "logging waited for the printer";
    EXPECT_EQ(ring.pushes(), uint32_t(messages.size())) << "every message counts, kept or not";
    const threadwatch::Counts counts = threadwatch::counts();
    EXPECT_EQ(counts.allocations, 0);
    EXPECT_EQ(counts.waits, 0);

    std::string expected;
    for (size_t i = 0; i < pm::FluidLogRing::kSlots; ++i)
        expected += "fluidsynth: " + messages[i] + "\n";
    expected += "fluidsynth: " + std::to_string(kOver) + " more messages were not kept\n";
    EXPECT_EQ(printed(ring), expected);
    // The slots go round: what comes after is kept again, and a line longer than a slot is cut.
    const std::string longLine(pm::FluidLogRing::kText + 20, 'x');
    ring.push("after");
    ring.push(longLine.c_str());
    EXPECT_EQ(printed(ring),
              "fluidsynth: after\nfluidsynth: " + longLine.substr(0, pm::FluidLogRing::kText - 1) + "\n");
    delete owned;
}

}  // namespace
