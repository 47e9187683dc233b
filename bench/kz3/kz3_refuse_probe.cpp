// Imports one kz3 file the way File, Import does and expects it refused before it is read as a
// song. kz3_bench starts it as a fresh process for every measured refusal.
// Prints the in-process milliseconds, the resident peak and the resident size before the read,
// both in kB; exit code 0 when the file was refused with a reason.
#include "ProbeRun.h"
#include "import/kz3/Kz3Reader.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    const long baseKb = benchprobe::statusKb("VmRSS:");
    const auto start = std::chrono::steady_clock::now();
    const kz3::ReadResult read = kz3::ReadKz3File(QString::fromLocal8Bit(argv[1]), {});
    if (read.ok() || read.refusal.isEmpty())
        return 1;
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.3f %ld %ld\n", ms, benchprobe::statusKb("VmHWM:"), baseKb);
    std::fflush(stdout);
    std::_Exit(0);
}
