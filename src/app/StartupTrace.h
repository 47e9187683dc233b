#pragma once
// With PLECTRONA_STARTUP_TRACE naming a file, the program writes there, on CLOCK_MONOTONIC in
// milliseconds, when each window first painted ("window <class> <ms>") and when a key posted to it
// right after that paint reached it ("key <class> <ms>"): the start-up benchmark reads them. Read
// once at start-up; without the variable nothing is installed.

#include <QByteArray>
#include <QString>

namespace startuptrace {

void installFromEnvironment();

// Appends line and a line end to the trace file at path, as every file of the program is written:
// only a regular file or a new name, never waiting on a pipe, and refused where a save of the same
// file is refused (a read-only file, also for root), in the same words. "" or why nothing was
// written.
QString appendLine(const QByteArray& path, const QByteArray& line);

}  // namespace startuptrace
