#pragma once
// The desktop's RealtimeKit (rtkit) over the system bus: how a user without RLIMIT_RTPRIO still
// gets a real-time or raised priority for one thread.

#include <sys/types.h>

namespace platform::timer {

// What rtkit allows is asked over the bus once per process; each call below then makes one call
// for its thread. Both block up to 500 ms a call on a slow bus: never call them from a thread that
// keeps time.

// SCHED_FIFO at up to the priority asked (rtkit's own maximum caps it); the process's
// RLIMIT_RTTIME is set to rtkit's limit first, as rtkit demands. False when rtkit is not there
// or refuses.
bool rtkitMakeRealtime(pid_t thread, int priority, int* granted);
// A negative nice value for the thread, no lower than rtkit's minimum; false when refused.
bool rtkitMakeHighPriority(pid_t thread, int nice, int* granted);

}  // namespace platform::timer
