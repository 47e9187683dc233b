// Imports one kz3 file the way File, Import does (read, then the song becomes the Document) and
// exits at once. kz3_bench starts it as a fresh process for every measured import.
// Prints the in-process milliseconds, the resident peak and the resident size before the read,
// both in kB; exit code 0 when the file was read.
#include "ProbeRun.h"
#include "document/FileStructure.h"
#include "import/kz3/Kz3Reader.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    const long baseKb = benchprobe::statusKb("VmRSS:");
    const auto start = std::chrono::steady_clock::now();
    kz3::ReadResult read = kz3::ReadKz3File(QString::fromLocal8Bit(argv[1]), {});
    if (!read.ok())
        return 1;
    Document = std::move(*read.song);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.3f %ld %ld\n", ms, benchprobe::statusKb("VmHWM:"), baseKb);
    std::fflush(stdout);
    // The program keeps the song open: freeing it is no part of importing it.
    std::_Exit(0);
}
