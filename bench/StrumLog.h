#pragma once
// What the timing probes share: CPU-bound processes for the length of a run, the strums of a
// MIDI log, and a percentile.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace benchlog {

class BusyProcesses {
public:
    explicit BusyProcesses(int n) {
        for (int i = 0; i < n; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                // Never outlive the probe.
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                for (;;)
                    asm volatile("");
            }
            if (pid > 0)
                m_pids.push_back(pid);
        }
    }
    ~BusyProcesses() {
        for (pid_t pid : m_pids)
            kill(pid, SIGKILL);
        for (pid_t pid : m_pids)
            waitpid(pid, nullptr, 0);
    }
    BusyProcesses(const BusyProcesses&) = delete;
    BusyProcesses& operator=(const BusyProcesses&) = delete;

private:
    std::vector<pid_t> m_pids;
};

inline double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * double(v.size() - 1) + 0.5));
    return v[i];
}

// A strum's first note-on in the MIDI log: when it was handed over and when it was due, in
// microseconds from the time base.
struct Strum {
    long long sent = 0;
    long long due = -1;
};

inline std::vector<Strum> strumsInLog(const QString& path) {
    QFile f(path);
    std::vector<Strum> out;
    if (!f.open(QIODevice::ReadOnly))
        return out;
    // The first note-on after each bank select starts a strum; a rest sends the bank select only.
    bool waiting = false;
    while (!f.atEnd()) {
        const QList<QByteArray> parts = f.readLine().trimmed().split(' ');
        if (parts.size() < 4)
            continue;
        if (parts[1] == "B0" && parts[2] == "00") {
            waiting = true;
        } else if (waiting && parts[1] == "90" && parts[3] != "00") {
            Strum s;
            s.sent = parts[0].toLongLong();
            if (parts.size() >= 5 && parts[4].startsWith('@'))
                s.due = parts[4].mid(1).toLongLong();
            out.push_back(s);
            waiting = false;
        }
    }
    return out;
}

}  // namespace benchlog
