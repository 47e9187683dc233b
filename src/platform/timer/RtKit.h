#pragma once
// The desktop's RealtimeKit (rtkit) over the system bus: how a user without RLIMIT_RTPRIO still
// gets a real-time or raised priority for one thread.

#include <sys/types.h>

namespace platform::timer {

// SCHED_FIFO at up to the priority asked (rtkit's own maximum caps it); the process's
// RLIMIT_RTTIME is set to rtkit's limit first, as rtkit demands. False when rtkit is not there
// or refuses.
bool rtkitMakeRealtime(pid_t thread, int priority, int* granted);
// A negative nice value for the thread, no lower than rtkit's minimum; false when refused.
bool rtkitMakeHighPriority(pid_t thread, int nice, int* granted);

}  // namespace platform::timer
