/*
 * Reads and writes Standard MIDI Files as the plain records declared in the header. parseSmf
 * checks the MThd header, then walks the chunks in order and hands each MTrk body to parseTrack.
 * parseTrack reads events through a Cursor bounded to that chunk, resolving running status into
 * each event's Status. When a file or chunk is cut short, parseTrack keeps its whole events, and
 * the declared and actual sizes are recorded in Read for endsEarlyText. encodeSmf writes the
 * records back with every status byte spelled out and one end-of-track per track.
 */
#include "platform/midifile/Smf.h"

#include "platform/inputfile/InputFile.h"

#include <algorithm>

namespace platform {
namespace {

// Reads forward inside [begin, end) of one chunk; running past end throws Truncated, which
// parseTrack catches so that the events already read whole are kept.
class Cursor {
public:
    Cursor(std::string_view d, size_t begin, size_t end) : m_d(d), m_pos(begin), m_end(end) {}
    bool atEnd() const { return m_pos >= m_end; }
    size_t left() const { return m_end - m_pos; }
    uint8_t byte() {
        if (atEnd())
            throw Truncated{};
        return static_cast<uint8_t>(m_d[m_pos++]);
    }
    // Variable-length quantity of at most four bytes, as the file format allows.
    uint32_t vlq() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const uint8_t b = byte();
            // Seven bits per byte, high bit meaning more follow: 0x81 0x00 gives (1 << 7) | 0 =
            // 128.
            v = (v << 7) | (b & 0x7F);
            if (!(b & 0x80))
                return v;
        }
        // Four bytes all had the continuation bit set.
        throw MidiFileError("A variable-length number is longer than four bytes.");
    }
    QByteArray bytes(uint32_t n) {
        if (n > left())
            throw Truncated{};
        QByteArray out(m_d.data() + m_pos, static_cast<qsizetype>(n));
        m_pos += n;
        return out;
    }
    struct Truncated {};

private:
    std::string_view m_d;
    size_t m_pos;
    size_t m_end;
};

uint32_t be32(std::string_view d, size_t at) {
    return (uint32_t(uint8_t(d[at])) << 24) | (uint32_t(uint8_t(d[at + 1])) << 16) |
           (uint32_t(uint8_t(d[at + 2])) << 8) | uint32_t(uint8_t(d[at + 3]));
}
uint16_t be16(std::string_view d, size_t at) {
    return static_cast<uint16_t>((uint16_t(uint8_t(d[at])) << 8) | uint8_t(d[at + 1]));
}

// Data bytes that follow a status byte of the given kind; -1 for variable-length events.
int dataLength(uint8_t status) {
    // Channel messages: program change (0xC0) and channel pressure (0xD0) carry one data byte, the
    // rest two; 0x93 gives kind 0x90, so 2.
    if (status < 0xF0) {
        const uint8_t kind = status & 0xF0;
        return (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
    }
    switch (status) {
    case 0xF0: case 0xF7: case 0xFF: return -1;
    case 0xF2: return 2;
    case 0xF1: case 0xF3: return 1;
    default: return 0;
    }
}

MidiTrack parseTrack(std::string_view data, size_t begin, size_t end) {
    MidiTrack track;
    Cursor c(data, begin, end);
    uint8_t running = 0;
    try {
        while (!c.atEnd()) {
            MidiEvent ev;
            const uint32_t delta = c.vlq();
            ev.Delta = static_cast<int32_t>(delta);
            uint8_t first = c.byte();
            bool haveFirstData = false;
            // A data byte here reuses the last channel status, and this byte is already the
            // message's first data byte, so it is not read again.
            if (first < 0x80) {
                if (running == 0)
                    throw MidiFileError("A data byte stands where a status byte was expected.");
                ev.Status = running;
                haveFirstData = true;
            } else {
                ev.Status = first;
                // Meta and system-exclusive events leave the running status of channel messages
                // alone, as most writers expect.
                if (first < 0xF0)
                    running = first;
            }
            const int len = dataLength(ev.Status);
            if (len < 0) {
                // A meta event has its type byte before the length; system exclusive has only the
                // length.
                if (ev.Status == 0xFF)
                    ev.Data1 = c.byte();
                const uint32_t n = c.vlq();
                ev.Bytes = c.bytes(n);
            } else {
                uint8_t d[2] = {0, 0};
                for (int i = 0; i < len; ++i) {
                    // Under running status the first data byte was consumed as `first`.
                    const uint8_t b = (i == 0 && haveFirstData) ? first : c.byte();
                    if (b >= 0x80)
                        throw MidiFileError("A MIDI message is cut short by a status byte.");
                    d[i] = b;
                }
                ev.Data1 = d[0];
                ev.Data2 = d[1];
            }
            track.Events.push_back(std::move(ev));
        }
    } catch (const Cursor::Truncated&) {
        // The chunk ends inside an event: keep the events read whole.
    }
    return track;
}

}  // namespace

SmfFile parseSmf(std::string_view data) {
    if (data.size() < 14 || data.substr(0, 4) != "MThd")
        throw MidiFileError("The file is not a Standard MIDI File.");
    const uint32_t headerLen = be32(data, 4);
    // data.size() is at least 14 here, so the subtraction cannot wrap.
    if (headerLen < 6 || headerLen > data.size() - 8)
        throw MidiFileError("The file's header is damaged.");
    SmfFile file;
    const uint16_t format = be16(data, 8);
    if (format > 2)
        throw MidiFileError("The file's format is unknown.");
    file.Format = static_cast<int16_t>(format);
    file.Division = static_cast<int16_t>(be16(data, 12));
    file.Read.tracksDeclared = be16(data, 10);
    file.Read.bytesRead = data.size();
    uint64_t declared = 8 + uint64_t(headerLen);
    size_t pos = 8 + size_t(headerLen);
    // A chunk is read only while a full 8-byte header is left.
    while (data.size() - pos >= 8) {
        const std::string_view id = data.substr(pos, 4);
        const uint32_t len = be32(data, pos + 4);
        const size_t begin = pos + 8;
        // A length past the end of the data is cut to what is there, so a cut chunk is still
        // parsed, while declared below counts its full length.
        const size_t end = begin + std::min<size_t>(len, data.size() - begin);
        declared += 8 + uint64_t(len);
        if (id == "MTrk") {
            // The cap keeps the track count inside an int16.
            if (file.Tracks.size() >= 32767)
                throw MidiFileError("The file holds too many tracks.");
            file.Tracks.push_back(parseTrack(data, begin, end));
        }
        pos = end;
    }
    if (pos < data.size())
        declared += 8;  // a chunk header cut short
    // Never below the file's size, as SmfShortfall promises.
    file.Read.bytesDeclared = std::max<uint64_t>(declared, data.size());
    file.Read.tracksRead = int(file.Tracks.size());
    return file;
}

QString endsEarlyText(const SmfShortfall& read) {
    if (!read.endsEarly())
        return {};
    // A short byte count is reported in preference to a short track count.
    if (read.bytesDeclared > read.bytesRead) {
        return QStringLiteral("The MIDI file ends early: %1 of its %2 were there, so only the "
                              "events before the end were read.")
            .arg(platform::groupedNumber(qint64(read.bytesRead)),
                 platform::byteCountText(qint64(read.bytesDeclared)));
    }
    return QStringLiteral("The MIDI file ends early: %1 of its %2 tracks were there.")
        .arg(read.tracksRead)
        .arg(read.tracksDeclared);
}

namespace {

void putVlq(QByteArray& out, int64_t value) {
    // 0x0FFFFFFF is the largest value four seven-bit groups hold.
    if (value < 0 || value > 0x0FFFFFFF)
        throw MidiFileError("A delta time is outside the range a MIDI file can hold.");
    auto v = static_cast<uint32_t>(value);
    char buf[4];
    int n = 0;
    // Groups are gathered low first, then written in reverse: 200 gives buf {0x48, 0x81} and
    // writes 0x81 0x48.
    buf[n++] = char(v & 0x7F);
    while (v >>= 7)
        buf[n++] = char((v & 0x7F) | 0x80);
    while (n)
        out.append(buf[--n]);
}

void put32(QByteArray& out, uint32_t v) {
    out.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
}
void put16(QByteArray& out, uint16_t v) { out.append(char(v >> 8)).append(char(v)); }

}  // namespace

QByteArray encodeSmf(const SmfFile& file) {
    QByteArray out;
    out.append("MThd", 4);
    put32(out, 6);
    put16(out, static_cast<uint16_t>(file.Format));
    // The count is cast to uint16 with no check of its range.
    put16(out, static_cast<uint16_t>(file.Tracks.size()));
    put16(out, static_cast<uint16_t>(file.Division));
    for (const MidiTrack& track : file.Tracks) {
        QByteArray body;
        bool ended = false;
        for (const MidiEvent& ev : track.Events) {
            // Every event writes its own status, so the output never relies on running status.
            if (ev.Status < 0x80)
                throw MidiFileError("An event has no status byte.");
            putVlq(body, ev.Delta);
            body.append(char(ev.Status));
            const int len = dataLength(ev.Status);
            if (len < 0) {
                if (ev.Status == 0xFF)
                    body.append(char(ev.Data1));
                putVlq(body, ev.Bytes.size());
                body.append(ev.Bytes);
            } else {
                const uint8_t d[2] = {ev.Data1, ev.Data2};
                for (int i = 0; i < len; ++i) {
                    if (d[i] >= 0x80)
                        throw MidiFileError("A data byte is above 127.");
                    body.append(char(d[i]));
                }
            }
            // Only the track's last event decides; an end-of-track earlier in the track does not
            // stop the closing one from being added.
            ended = ev.Status == 0xFF && ev.Data1 == 0x2F;
        }
        if (!ended)
            body.append("\x00\xFF\x2F\x00", 4);
        out.append("MTrk", 4);
        // The length is known only once the whole body is built, which is why the body is gathered
        // separately.
        put32(out, static_cast<uint32_t>(body.size()));
        out.append(body);
    }
    return out;
}

}  // namespace platform
