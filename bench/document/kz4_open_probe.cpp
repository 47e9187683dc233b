// Opens one kz4 file the way File, Open does (read, then the result becomes the Document) and
// exits at once. kz4_disk_bench starts it as a fresh process for every measured open.
// Prints the in-process milliseconds, the process's resident peak in kB (its own VmHWM: a
// spawned child's rusage can carry its parent's peak), its resident size before the open, and the
// CPU milliseconds of the open (what a busy machine does not stretch) and its minor page faults
// (each fresh page the open touched); exit code 0 when the file was read.
#include "ProbeRun.h"
#include "document/FileStructure.h"
#include "document/Kz4File.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/resource.h>

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    const long baseKb = benchprobe::statusKb("VmRSS:");
    const auto cpu = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    };
    const auto faults = [] {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        return long(u.ru_minflt);
    };
    const long faultsStart = faults();
    const double cpuStart = cpu();
    const auto start = std::chrono::steady_clock::now();
    document::ReadResult read = document::readTabFileFromPath(QString::fromLocal8Bit(argv[1]));
    if (!read.ok())
        return 1;
    Document = std::move(read.file);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const double cpuMs = cpu() - cpuStart;
    const long openFaults = faults() - faultsStart;
    std::printf("%.3f %ld %ld %.3f %ld\n", ms, benchprobe::statusKb("VmHWM:"), baseKb, cpuMs, openFaults);
    std::fflush(stdout);
    // The program keeps the song open: freeing it is no part of opening it.
    std::_Exit(0);
}
