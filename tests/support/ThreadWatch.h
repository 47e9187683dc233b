#pragma once
// Counts what a watched thread does that a time-keeping thread must not: allocate or free memory,
// open a file, or wait for a lock another thread holds. A test binary that links this library
// puts its own malloc, open and pthread_mutex_lock in front of the C library's (exported with
// ENABLE_EXPORTS, so Qt, FluidSynth and glib call them too); they count only on a watched thread.
// Under a sanitizer, which owns malloc and the locks, nothing is put in front and available() is
// false.

namespace threadwatch {

bool available();

// Turns counting on or off for the calling thread.
void watch(bool on);
bool watching();

struct Counts {
    int allocations = 0;
    // Inside the OpenMP runtime (FluidSynth's mixer enters it as it renders): not the program's.
    int openMpAllocations = 0;
    int opens = 0;
    int waits = 0;
    // Tries for a lock another thread held (std::try_to_lock): the caller goes on, no wait.
    int busyTries = 0;
    // Every lock taken or tried, free or not.
    int locks = 0;
};
Counts counts();
void reset();

}  // namespace threadwatch
