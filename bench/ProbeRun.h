#pragma once
// Starts a probe program as a fresh process on one file and reads back what it printed: its
// in-process milliseconds and its resident peak in kB, then optionally its resident size in kB
// before the file was touched, the CPU milliseconds of its in-process part and its minor page
// faults there.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

extern char** environ;

namespace benchprobe {

struct ProbeRun {
    bool ok = false;
    double wallSeconds = 0;
    double inProcessMs = 0;
    double peakBytes = 0;
    double baseBytes = 0;  // 0 when the probe did not say
    double cpuMs = -1;     // -1 when the probe did not say
    double faults = -1;    // -1 when the probe did not say
};

inline ProbeRun runProbe(const std::string& probe, const std::string& file) {
    ProbeRun run;
    int out[2];
    if (pipe(out) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char* argv[] = {const_cast<char*>(probe.c_str()), const_cast<char*>(file.c_str()), nullptr};
    pid_t pid = 0;
    const auto start = std::chrono::steady_clock::now();
    const int spawned = posix_spawn(&pid, probe.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return run;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    char text[96] = {};
    const ssize_t n = read(out[0], text, sizeof text - 1);
    close(out[0]);
    long peakKb = -1;
    long baseKb = 0;
    const int fields = n > 0 ? std::sscanf(text, "%lf %ld %ld %lf %lf", &run.inProcessMs, &peakKb, &baseKb,
                                           &run.cpuMs, &run.faults)
                             : 0;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && fields >= 2 && peakKb > 0;
    run.peakBytes = double(peakKb) * 1024.0;
    run.baseBytes = fields >= 3 ? double(baseKb) * 1024.0 : 0.0;
    if (fields < 4)
        run.cpuMs = -1;
    if (fields < 5)
        run.faults = -1;
    return run;
}

// The process's own memory figures (a spawned child's rusage can carry its parent's peak).
inline long statusKb(const char* field) {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    long kb = -1;
    const size_t len = std::char_traits<char>::length(field);
    while (std::fgets(line, sizeof line, f))
        if (std::char_traits<char>::compare(line, field, len) == 0) {
            kb = std::atol(line + len);
            break;
        }
    std::fclose(f);
    return kb;
}

}  // namespace benchprobe
