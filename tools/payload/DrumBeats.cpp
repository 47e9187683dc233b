// The sample drum beats: 16 steps of sixteenth notes, written as the drum machine saves them.
#include "Payload.h"

#include "platform/vb/Vb.h"

#include <QDir>

#include <array>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The machine's tracks as it starts, top to bottom, with their note numbers in its own table.
struct Instrument {
    // Display name; beats name their tracks with exactly this string, and beatBytes matches on it
    // both when looking tracks up and when checking a beat's names.
    const char* name;
    // beatBytes writes this as an offset from 35, the lowest value in kTracks, so the written
    // offsets run from 0 (bass drum) to 22 (splash, 57).
    int note;
};
// The array order is the order of every per-track section beatBytes writes: note offsets, volumes
// and step flags all follow it.
const std::array<Instrument, 16> kTracks = {{{"Crash Cymbal 1", 55},
                                             {"Crash Cymbal 2", 49},
                                             {"Splash Cymbal", 57},
                                             {"Chinese Cymbal", 52},
                                             {"Cowbell", 56},
                                             {"Ride Bell", 53},
                                             {"Ride Cymbal 2", 51},
                                             {"Open High-Hat", 46},
                                             {"Closed High-Hat", 42},
                                             {"Pedal High-Hat", 44},
                                             {"Side Stick", 37},
                                             {"Acoustic Snare", 38},
                                             {"Low-Mid Tom", 47},
                                             {"Low Tom", 45},
                                             {"High Floor Tom", 43},
                                             {"Acoustic Bass Drum", 35}}};

// Hi-hats and ride a little under the drums.
int volumeOf(const std::string& name) {
    // beatBytes multiplies the result by 12, so these cases come out as 96, 108 and 120; any other
    // name, including one not in kTracks, gets 10.
    if (name == "Closed High-Hat" || name == "Pedal High-Hat" || name == "Ride Bell")
        return 8;
    if (name == "Ride Cymbal 2" || name == "Open High-Hat")
        return 9;
    return 10;
}

// A pattern line per instrument: 'x' is a hit on that sixteenth.
struct Beat {
    // Output file name, joined to the target folder by writeDrumBeats and quoted in error
    // messages.
    const char* file;
    int speed;  // sixteenth steps per minute
    // Keyed by track name; each value must be 16 characters. Tracks not listed play nothing, and
    // since std::map keeps one value per key, a name given twice in an initializer keeps its first
    // line.
    std::map<std::string, std::string> lines;
};

// Each pattern is exactly 16 characters, one per sixteenth step from the first beat of the bar;
// beatBytes rejects any other length.
const char* const Q = "x...x...x...x...";     // quarters
const char* const E = "x.x.x.x.x.x.x.x.";     // eighths
const char* const S = "xxxxxxxxxxxxxxxx";     // sixteenths
const char* const OE = "..x...x...x...x.";    // eighths between the beats
const char* const OS = ".x.x.x.x.x.x.x.x";    // sixteenths between the eighths
const char* const K = "x.......x.......";     // bass drum on 1 and 3
const char* const K2 = "x.......x.x.....";    // and the & of 3
const char* const K3 = "x.......x.xx....";    // and the & and a of 3
const char* const SN = "....x.......x...";    // snare on 2 and 4
const char* const SN2 = "....x.......x.x.";   // and the & of 4

// Short names for kTracks entries used in beats(); they must match the table's spelling exactly or
// beatBytes throws.
const char* const HH = "Closed High-Hat";
const char* const OH = "Open High-Hat";
const char* const PH = "Pedal High-Hat";
const char* const BD = "Acoustic Bass Drum";
const char* const SD = "Acoustic Snare";
const char* const CR = "Crash Cymbal 1";
const char* const RC = "Ride Cymbal 2";

// Splits a hat line between two instruments, hit by hit.
std::pair<std::string, std::string> alternate(const std::string& line) {
    // Reads the first 16 characters of line and sends its hits alternately to a and b, starting
    // with a; rests stay rests in both. For E, a gets steps 0, 4, 8, 12 and b gets 2, 6, 10, 14;
    // for S, a becomes E and b becomes OS.
    std::string a(16, '.'), b(16, '.');
    bool first = true;
    for (size_t k = 0; k < 16; ++k)
        if (line[k] == 'x') {
            (first ? a : b)[k] = 'x';
            first = !first;
        }
    return {a, b};
}

// Three-track beat: the hat line on the closed hi-hat, plus bass and snare lines.
Beat basic(const char* file, int speed, const char* hats, const char* bass, const char* snare) {
    return {file, speed, {{HH, hats}, {BD, bass}, {SD, snare}}};
}

// The closed hi-hat takes the first hit of the hat line and second the next, alternating, over a
// fixed bass on 1 and 3 and snare on 2 and 4.
Beat alternating(const char* file, int speed, const char* hats, const char* second) {
    const auto [a, b] = alternate(hats);
    return {file, speed, {{HH, a}, {second, b}, {BD, K}, {SD, SN}}};
}

// Built fresh on each call; every entry becomes one file named by its file field, written in this
// order.
std::vector<Beat> beats() {
    return {
        {"Halfs - Punk (1 & 3).kzd", 600, {{CR, "x.......x......."}, {HH, E}, {BD, K}, {SD, SN}}},
        {"Off-Beat Ride Bell.kzd", 440, {{"Ride Bell", OE}, {BD, K}, {SD, SN}}},
        {"Off-Beat Hi-Hat.kzd", 440, {{OH, OE}, {PH, Q}, {BD, K}, {SD, SN}}},
        {"Off-Beat Hi-Hat - 2 Bass.kzd", 440, {{OH, OE}, {PH, Q}, {BD, K2}, {SD, SN}}},
        {"Jazz - Ride.kzd", 480, {{RC, "x...x..xx...x..x"}, {PH, "....x.......x..."}, {BD, Q}}},
        {"Jazz - Hi-Hat.kzd", 480, {{HH, "x...x..xx...x..x"}, {"Side Stick", "....x.......x..."}, {BD, Q}}},
        {"Halfs - Punk (2 & 4).kzd", 600, {{CR, "....x.......x..."}, {HH, E}, {BD, K}, {SD, SN}}},
        basic("4ths Basic - 2 Bass.kzd", 400, Q, K2, SN),
        {"Blues Rock.kzd", 400, {{HH, "x..xx..xx..xx..x"}, {BD, "x......xx......."}, {SD, SN}}},
        {"16ths Off-Beat Snare.kzd", 360, {{HH, S}, {BD, K}, {SD, "....x..x....x..x"}}},
        {"16ths Double Bass.kzd", 360, {{RC, Q}, {CR, "x..............."}, {BD, S}, {SD, SN}}},
        basic("16ths Basic.kzd", 360, S, K, SN),
        basic("16ths Basic - Off-Beat.kzd", 360, OS, K, SN),
        alternating("16ths Basic - Alternating.kzd", 360, S, PH),
        basic("16ths Basic - 3 Bass.kzd", 360, S, K3, SN),
        basic("16ths Basic - 2 Snare.kzd", 360, S, K, SN2),
        basic("16ths Basic - 2 Bass.kzd", 360, S, K2, SN),
        {"8ths Punk.kzd", 640, {{HH, E}, {BD, Q}, {SD, OE}}},
        basic("8ths Off-Beat Snare.kzd", 440, E, K, "......x.......x."),
        {"8ths Double Bass.kzd", 440, {{HH, E}, {BD, E}, {SD, SN}}},
        basic("8ths Basic.kzd", 440, E, K, SN),
        basic("8ths Basic - Off-Beat.kzd", 440, OE, K, SN),
        alternating("8ths Basic - Alternating.kzd", 440, E, OH),
        basic("8ths Basic - 3 Bass.kzd", 440, E, K3, SN),
        basic("8ths Basic - 2 Snare.kzd", 440, E, K, SN2),
        basic("8ths Basic - 2 Bass.kzd", 440, E, K2, SN),
        {"4ths Punk.kzd", 560, {{CR, Q}, {BD, K}, {SD, SN}}},
        {"4ths Fast Punk.kzd", 720, {{RC, Q}, {BD, Q}, {SD, OE}}},
        {"4ths Fast Punk Alternating.kzd", 720, {{CR, "x.......x......."}, {RC, "....x.......x..."}, {BD, Q}, {SD, OE}}},
        basic("4ths Basic.kzd", 400, Q, K, SN),
        alternating("4ths Basic - Alternating.kzd", 400, Q, OH),
        basic("4ths Basic - 3 Bass.kzd", 400, Q, K3, SN),
        basic("4ths Basic - 2 Snare.kzd", 400, Q, K, SN2),
    };
}

// Writes, through out.line, 16 note offsets, then 16 volumes, then the speed, then 1600 step flags
// for each track, 16 × 1600 = 25,600 flags, every section in kTracks order.
QByteArray beatBytes(const Beat& beat) {
    vb::LineWriter out;
    for (const Instrument& i : kTracks)
        out.line(QString::number(i.note - 35));
    for (const Instrument& i : kTracks)
        out.line(QString::number(volumeOf(i.name) * 12));
    // Written once, between the volume section and the step flags.
    out.line(QString::number(beat.speed));
    for (const Instrument& i : kTracks) {
        const auto it = beat.lines.find(i.name);
        // A track the beat does not name gets sixteen rests, so every file holds all 16 tracks.
        const std::string line = it == beat.lines.end() ? std::string(16, '.') : it->second;
        if (line.size() != 16)
            throw std::runtime_error(std::string("pattern line is not 16 steps in ") + beat.file);
        // Only the first 16 steps of a track's 1600 carry hits.
        for (int k = 0; k < 1600; ++k)
            out.line(std::string_view(k < 16 && line[size_t(k)] == 'x' ? "True" : "False"));
    }
    // The first loop only looks up names taken from kTracks, so a misspelled name in a beat would
    // otherwise be dropped without notice; this pass turns it into an error, thrown before any
    // bytes are returned.
    for (const auto& [name, line] : beat.lines) {
        bool known = false;
        for (const Instrument& i : kTracks)
            known = known || name == i.name;
        if (!known)
            throw std::runtime_error("no track for " + name + " in " + beat.file);
    }
    return out.take();
}

}  // namespace

// Writes the beats in list order and stops at the first write that fails, returning false with
// earlier files left in place; the count is printed only when every write succeeds. An exception
// from beatBytes is not caught here.
bool payload::writeDrumBeats(const QString& folder) {
    const std::vector<Beat> all = beats();
    for (const Beat& b : all)
        if (!writeFile(QDir(folder).filePath(QString::fromUtf8(b.file)), beatBytes(b)))
            return false;
    std::printf("%zu drum beats\n", all.size());
    return true;
}
