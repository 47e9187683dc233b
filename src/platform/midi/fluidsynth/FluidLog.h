#pragma once
// FluidSynth's messages: errors and warnings go to stderr, except while drivers are being tried,
// when they are kept to say why a driver failed.

#include <QString>
#include <QStringList>

namespace platform::midi {

// Once per process, before the first call into FluidSynth.
void installFluidLog();

// For its life, FluidSynth's errors and warnings are kept here instead of printed.
class FluidLogCapture {
public:
    FluidLogCapture();
    ~FluidLogCapture();
    FluidLogCapture(const FluidLogCapture&) = delete;
    FluidLogCapture& operator=(const FluidLogCapture&) = delete;
    bool empty();
    // The kept lines joined, or "no reason given".
    QString text();

private:
    QStringList m_lines;
};

// A line said on stderr once per process, however often it comes up (each driver's failure is
// met again at every open).
void reportOnce(const QString& line);

}  // namespace platform::midi
