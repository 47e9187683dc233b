// Opens one kz4 file the way File, Open does (read, then the result becomes the Document) and
// exits at once. kz4_disk_bench starts it as a fresh process for every measured open.
// Prints the in-process milliseconds and the process's resident peak in kB (its own VmHWM: a
// spawned child's rusage can carry its parent's peak); exit code 0 when the file was read.
#include "ProbeRun.h"
#include "document/FileStructure.h"
#include "document/Kz4File.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    const auto start = std::chrono::steady_clock::now();
    document::ReadResult read = document::readTabFileFromPath(QString::fromLocal8Bit(argv[1]));
    if (!read.ok())
        return 1;
    Document = std::move(read.file);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.3f %ld\n", ms, benchprobe::statusKb("VmHWM:"));
    std::fflush(stdout);
    // The program keeps the song open: freeing it is no part of opening it.
    std::_Exit(0);
}
