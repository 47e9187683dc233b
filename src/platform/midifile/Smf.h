#pragma once
// Standard MIDI File as plain records, with the byte-level reader and writer.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A file that cannot be read or written; the text says why.
struct MidiFileError : std::runtime_error {
    explicit MidiFileError(const std::string& why) : std::runtime_error(why) {}
};

struct MidiEvent {
    int32_t Delta = 0;   // ticks since the previous event of the track
    uint8_t Status = 0;  // running status resolved; 0xFF meta, 0xF0/0xF7 system exclusive
    uint8_t Data1 = 0;   // first data byte; the type of a meta event
    uint8_t Data2 = 0;   // second data byte, 0 when the message has one
    QByteArray Bytes;    // payload of a meta or system-exclusive event
};

struct MidiTrack {
    std::vector<MidiEvent> Events;
};

// What a file that ends before its chunks or its header's track count say held.
struct SmfShortfall {
    uint64_t bytesRead = 0;      // the file's size
    uint64_t bytesDeclared = 0;  // what its header and chunk lengths promise (at least bytesRead)
    int tracksRead = 0;          // MTrk chunks found, whole or cut
    int tracksDeclared = 0;      // the header's track count
    bool endsEarly() const { return bytesDeclared > bytesRead || tracksRead < tracksDeclared; }
};

struct SmfFile {
    int16_t Format = 1;
    int16_t Division = 0;  // header word as a signed number: negative is SMPTE timing
    std::vector<MidiTrack> Tracks;
    SmfShortfall Read;  // filled by parseSmf
};

// Formats 0, 1 and 2; running status, meta, system-exclusive and escape events; chunks other
// than MTrk are skipped. A track cut short by the end of the file keeps its whole events, and
// the file's Read then says how much of it was there.
SmfFile parseSmf(std::string_view data);

// "" for a whole file; else one sentence saying that the file ends early and how much of it
// was read, for the user.
QString endsEarlyText(const SmfShortfall& read);

// Format and division as given, one MTrk per track, each ended by one end-of-track event
// (an end-of-track already present is not repeated). Channel messages keep their status bytes.
QByteArray encodeSmf(const SmfFile& file);

}  // namespace platform
