#pragma once
// What the timing probes share: CPU-bound processes for the length of a run, the strums of a
// MIDI log and their onsets in a WAV, and a percentile.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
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

// A WAV of 16-bit stereo frames as written by the built-in synth (a 44-byte header): each
// frame's two channels summed, and its louder channel's magnitude.
struct WavFrames {
    std::vector<int> sum;
    std::vector<int> level;
};

inline WavFrames readWavFrames(const QString& path) {
    QFile f(path);
    WavFrames out;
    if (!f.open(QIODevice::ReadOnly))
        return out;
    const QByteArray wav = f.readAll();
    out.sum.reserve(size_t(wav.size() / 4));
    out.level.reserve(size_t(wav.size() / 4));
    for (qsizetype i = 44; i + 3 < wav.size(); i += 4) {
        const int l = static_cast<int16_t>(uint8_t(wav[i]) | (uint8_t(wav[i + 1]) << 8));
        const int r = static_cast<int16_t>(uint8_t(wav[i + 2]) | (uint8_t(wav[i + 3]) << 8));
        out.sum.push_back(l + r);
        out.level.push_back(std::max(std::abs(l), std::abs(r)));
    }
    return out;
}

// What strumOnsets found for one strum.
constexpr long long kNotInWav = -1;   // nothing loud within its window
constexpr long long kNotSilent = -2;  // its window begins with sound already there

// Where each of the same strum, played again and again, begins in a WAV, given the frame each is
// expected on; each is looked for from 30 ms before it to `reachMs` after. The first strum found
// begins in silence: its onset is its first frame at a quarter of its peak, and its opening
// (its silent lead-in and first 23 ms) is the pattern every strum is laid onto, by normalised
// cross-correlation, to read its onset. A quarter of the peak alone is no onset for the strums
// after: it falls on one of the attack's waveform peaks, and the release of the strum before
// (5 % of the peak) lifts an earlier one over it for most (about 90 frames early in a nylon strum).
inline std::vector<long long> strumOnsets(const WavFrames& wav, const std::vector<long long>& expected,
                                          int rate, int reachMs = 250) {
    const std::vector<int>& level = wav.level;
    const long long size = static_cast<long long>(level.size());
    constexpr int kLoud = 1000;
    const long long before = rate * 30 / 1000;
    const long long after = rate * reachMs / 1000;
    const long long lead = rate * 9 / 1000;     // the pattern's frames before the onset
    const long long length = rate * 32 / 1000;  // and in all
    const long long search = rate * 12 / 1000;  // how far an onset may lie from the first loud frame
    std::vector<long long> out(expected.size(), kNotInWav);
    // The first loud frame of each: where it is, roughly.
    std::vector<long long> loud(expected.size(), -1);
    for (size_t n = 0; n < expected.size(); ++n) {
        const long long from = expected[n] - before;
        const long long to = std::min(expected[n] + after, size);
        if (from < 0 || from >= to)
            continue;
        long long at = from;
        while (at < to && level[size_t(at)] < kLoud)
            ++at;
        if (at == from)
            out[n] = kNotSilent;
        else if (at < to)
            loud[n] = at;
    }
    const auto first = std::find_if(loud.begin(), loud.end(), [](long long at) { return at >= 0; });
    if (first == loud.end())
        return out;
    const size_t p = size_t(first - loud.begin());
    // The pattern's onset: the quarter of its peak within the first 50 ms, reached in silence.
    const long long from = expected[p] - before;
    const long long peakEnd = std::min(loud[p] + rate * 50 / 1000, size);
    const int peak = *std::max_element(level.begin() + loud[p], level.begin() + peakEnd);
    long long onset = loud[p];
    while (onset > from && level[size_t(onset - 1)] >= peak / 4)
        --onset;
    while (level[size_t(onset)] < peak / 4)
        ++onset;
    if (onset - lead < 0 || onset - lead + length > size)
        return out;
    const int* pattern = wav.sum.data() + (onset - lead);
    double patternEnergy = 0;
    for (long long i = 0; i < length; ++i)
        patternEnergy += double(pattern[i]) * pattern[i];
    for (size_t n = 0; n < expected.size(); ++n) {
        if (loud[n] < 0)
            continue;
        double best = -2;
        for (long long at = loud[n] - search; at <= loud[n] + search; ++at) {
            if (at - lead < 0 || at - lead + length > size)
                continue;
            const int* x = wav.sum.data() + (at - lead);
            double dot = 0, energy = 0;
            for (long long i = 0; i < length; ++i) {
                dot += double(pattern[i]) * x[i];
                energy += double(x[i]) * x[i];
            }
            const double c = energy > 0 ? dot / std::sqrt(energy * patternEnergy) : -1;
            if (c > best) {
                best = c;
                out[n] = at;
            }
        }
    }
    return out;
}

}  // namespace benchlog
