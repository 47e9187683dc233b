#pragma once
// With PLECTRONA_STARTUP_TRACE naming a file, the program writes there, on CLOCK_MONOTONIC in
// milliseconds, when each window first painted ("window <class> <ms>") and when a key posted to it
// right after that paint reached it ("key <class> <ms>"): the start-up benchmark reads them. Read
// once at start-up; without the variable nothing is installed.

namespace startuptrace {

void installFromEnvironment();

}  // namespace startuptrace
