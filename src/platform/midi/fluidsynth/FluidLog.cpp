#include "platform/midi/fluidsynth/FluidLog.h"

#include <QSet>

#include <fluidsynth.h>

#include <cstdio>
#include <mutex>

namespace platform::midi {

namespace {

std::mutex& logMutex() {
    static std::mutex m;
    return m;
}
QStringList* g_capture = nullptr;

void fluidLog(int level, const char* message, void*) {
    std::lock_guard lock(logMutex());
    if (g_capture) {
        if (level <= FLUID_WARN)
            *g_capture << QString::fromLocal8Bit(message);
        return;
    }
    if (level <= FLUID_WARN)
        std::fprintf(stderr, "fluidsynth: %s\n", message);
}

}  // namespace

void installFluidLog() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, level <= FLUID_WARN ? &fluidLog : nullptr, nullptr);
    });
}

FluidLogCapture::FluidLogCapture() {
    std::lock_guard lock(logMutex());
    g_capture = &m_lines;
}

FluidLogCapture::~FluidLogCapture() {
    std::lock_guard lock(logMutex());
    g_capture = nullptr;
}

bool FluidLogCapture::empty() {
    std::lock_guard lock(logMutex());
    return m_lines.isEmpty();
}

QString FluidLogCapture::text() {
    std::lock_guard lock(logMutex());
    return m_lines.isEmpty() ? QStringLiteral("no reason given") : m_lines.join(QStringLiteral("; "));
}

void reportOnce(const QString& line) {
    static std::mutex mutex;
    static QSet<QString> said;
    std::lock_guard lock(mutex);
    if (said.contains(line))
        return;
    said.insert(line);
    std::fprintf(stderr, "%s\n", qPrintable(line));
}

}  // namespace platform::midi
