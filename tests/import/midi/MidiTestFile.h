/*
 * Describes MIDI events as plain Ev records, encodes them into a format 1 standard MIDI file in a
 * temporary directory and opens that file in a Midifile, so tests can feed the importer exact
 * ticks. Each inner vector of openFile becomes one track, in order.
 */
#pragma once
// Builds small MIDI files for the import tests.

#include "platform/midifile/Midifile.h"

#include <QFile>
#include <QTemporaryDir>

#include <vector>

namespace miditest {

// delta is ticks since the previous event of the same track; d1 and d2 are the two data bytes;
// bytes carries a meta event's payload and stays empty otherwise.
struct Ev {
    int delta;
    int status;
    int d1 = 0;
    int d2 = 0;
    QByteArray bytes = {};
};

inline Ev noteOn(int delta, int note, int velocity = 100, int channel = 0) {
    return {delta, 0x90 + channel, note, velocity};
}
// Always channel 0 with release velocity 64, so tests end notes on other channels with a raw Ev.
inline Ev noteOff(int delta, int note) { return {delta, 0x80, note, 64}; }
inline Ev meta(int delta, int type, QByteArray bytes) { return {delta, 0xFF, type, 0, std::move(bytes)}; }
inline Ev trackName(const char* name) { return meta(0, 3, QByteArray(name)); }
inline Ev tempo(int usPerQuarter) {
    QByteArray b;
    // Three bytes, high first, each char keeping the low 8 bits of its shift: 500000 is 0x07A120,
    // written 0x07, 0xA1, 0x20.
    b.append(char(usPerQuarter >> 16)).append(char(usPerQuarter >> 8)).append(char(usPerQuarter));
    return meta(0, 81, b);
}
inline Ev timeSig(int numerator, int exponent) {
    // The denominator is given as a power of two, so timeSig(3, 2) is 3/4 and timeSig(6, 0) is
    // 6/1.
    return meta(0, 88, QByteArray().append(char(numerator)).append(char(exponent)).append(24).append(8));
}

// Writes the tracks to a file in dir and opens it in mf.
inline void openFile(platform::Midifile& mf, const QTemporaryDir& dir,
                     const std::vector<std::vector<Ev>>& tracks, int division = 96) {
    platform::SmfFile f;
    f.Format = 1;
    f.Division = static_cast<int16_t>(division);
    for (const auto& t : tracks) {
        platform::MidiTrack mt;
        for (const Ev& e : t) {
            platform::MidiEvent me;
            me.Delta = e.delta;
            me.Status = uint8_t(e.status);
            me.Data1 = uint8_t(e.d1);
            me.Data2 = uint8_t(e.d2);
            me.Bytes = e.bytes;
            mt.Events.push_back(me);
        }
        f.Tracks.push_back(mt);
    }
    const QString path = dir.filePath("test.mid");
    QFile out(path);
    out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    out.write(platform::encodeSmf(f));
    out.close();
    // Every call rewrites the same test.mid, so the Midifile is closed before the name is set and
    // then opened again.
    mf.setAction(platform::Midifile::ActionClose);
    mf.setMidiFileName(path);
    mf.setAction(platform::Midifile::ActionOpen);
}

}  // namespace miditest
