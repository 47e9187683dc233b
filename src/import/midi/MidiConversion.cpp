#include "import/midi/MidiConversion.h"

#include "document/FileManipulation.h"
#include "import/midi/NotePlacement.h"
#include "import/midi/TrackList.h"
#include "platform/vb/Vb.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <optional>

namespace midiimport {

namespace fm = FileManipulation;

namespace {

// Bars of a track: indexes are 16-bit.
constexpr size_t kMaxBars = 32768;
// A silence shorter than this (in 64ths) between a chord and the next belongs to the chord.
constexpr int64_t kShortestRest = 4;

struct Piece {
    int length;  // 64ths
    int16_t code;
    int16_t mod;  // 0 plain, 2 dotted
};
// Every length a single chord can have, longest first; a dotted 1/64 has no whole length.
constexpr Piece kPieces[] = {{64, 6, 0}, {48, 5, 2}, {32, 5, 0}, {24, 4, 2}, {16, 4, 0}, {12, 3, 2},
                             {8, 3, 0},  {6, 2, 2},  {4, 2, 0},  {3, 1, 2},  {2, 1, 0},  {1, 0, 0}};

const Piece& longestPiece(int64_t atMost) {
    for (const Piece& p : kPieces)
        if (p.length <= atMost)
            return p;
    return kPieces[std::size(kPieces) - 1];
}

// Rests are plain lengths that start on a multiple of themselves, as a reader counts them.
const Piece& restPiece(int64_t atMost, int64_t offset) {
    for (const Piece& p : kPieces)
        if (p.mod == 0 && p.length <= atMost && offset % p.length == 0)
            return p;
    return kPieces[std::size(kPieces) - 1];
}

// Ticks to 64ths from the start, to the nearest.
int64_t to64ths(int64_t ticks, int division) { return (32 * ticks + division) / (2 * int64_t(division)); }

}  // namespace

QString SummaryText(const ImportSummary& s) {
    QStringList lines;
    lines << QStringLiteral("%1 of the track's %2 notes were imported.").arg(s.written).arg(s.read);
    const auto add = [&](int count, const char* one, const char* many) {
        if (count == 1)
            lines << QString::fromLatin1(one);
        else if (count > 1)
            lines << QString::fromLatin1(many).arg(count);
    };
    add(s.movedByOctaves, "1 note was moved by octaves to fit the track.",
        "%1 notes were moved by octaves to fit the track.");
    add(s.tooShort, "1 note shorter than the Minimum Time was left out.",
        "%1 notes shorter than the Minimum Time were left out.");
    add(s.outOfRange, "1 note had no octave within the track's range and the chosen notes, and was left out.",
        "%1 notes had no octave within the track's range and the chosen notes, and were left out.");
    add(s.doubled, "1 note sounding twice at the same time was written once.",
        "%1 notes sounding twice at the same time were written once.");
    add(s.noString, "1 note found no free string and was left out.",
        "%1 notes found no free string and were left out.");
    add(s.tooLong, "1 note came after the last bar a track can hold and was left out.",
        "%1 notes came after the last bar a track can hold and were left out.");
    return lines.join(u'\n');
}

int16_t LengthToCode(int32_t length64ths) {
    switch (length64ths) {
    case 64:
        return 6;
    case 32:
        return 5;
    case 16:
        return 4;
    case 8:
        return 3;
    case 4:
        return 2;
    case 2:
        return 1;
    default:
        return 0;
    }
}

bool IsProgramChange(int status) { return status >= 0xC0 && status <= 0xCF; }
bool IsNoteOn(int status) { return status >= 0x90 && status <= 0x9F; }
bool IsDrumChannel(int status) { return status == 0x99; }

std::vector<MidiNote> ReadTrackNotes(platform::Midifile& mf, int n, int& program) {
    program = -1;
    std::vector<MidiNote> notes;
    mf.setTrackNumber(n);
    const int32_t count = mf.EventCount();
    // Empty vectors allocate nothing; a key rarely has more than one note open.
    std::vector<std::vector<size_t>> open(16 * 128);
    int64_t tick = 0;
    for (int32_t i = 1; i <= count; ++i) {
        mf.setEventNumber(i);
        tick += std::max<int32_t>(0, mf.EventDeltaTime());
        const int status = mf.EventStatus();
        if (IsProgramChange(status)) {
            program = mf.EventData1();
            continue;
        }
        const bool on = IsNoteOn(status);
        if (!on && !(status >= 0x80 && status <= 0x8F))
            continue;
        const int key = mf.EventData1() & 0x7F;
        std::vector<size_t>& waiting = open[size_t((status & 0x0F) * 128 + key)];
        const int velocity = mf.EventData2();
        if (on && velocity > 0) {
            waiting.push_back(notes.size());
            notes.push_back({tick, -1, key, velocity, IsDrumChannel(status)});
        } else if (!waiting.empty()) {
            notes[waiting.front()].end = tick;
            waiting.erase(waiting.begin());
        }
    }
    for (MidiNote& note : notes)
        if (note.end < 0) {
            note.end = tick;
            note.open = true;
        }
    return notes;
}

struct MidiConverter::Group {
    int64_t start = 0;  // 64ths from the start of the track
    int64_t end = 0;
    std::vector<MidiNote> notes;  // pitches already moved into range
    std::vector<bool> moved;
};

MidiConverter::MidiConverter(platform::Midifile& mf, ImportOptions options)
    : m_mf(mf), m_options(std::move(options)) {}

void MidiConverter::readOptions(int n, int targetTrack) {
    m_summary = {};
    vb::guarded([&] { MinTicks = vb::CInt(vb::toDouble(m_options.MinTicks)); });
    vb::guarded([&] { MaxNote = vb::roundHalfEven(vb::toDouble(m_options.MaxNote)); });
    vb::guarded([&] { MinNote = vb::roundHalfEven(vb::toDouble(m_options.MinNote)); });
    m_beats = 4;
    m_beatUnit = 4;
    vb::guarded([&] {
        const int16_t beats = vb::CInt(vb::toDouble(m_options.Beats));
        const int16_t unit = vb::CInt(vb::toDouble(m_options.BeatUnit));
        const double length = double(beats) / unit * 64.0;
        // A bar's fill is counted in 16 bits.
        if (beats >= 1 && unit >= 1 && length >= 1.0 && length <= 32767.0) {
            m_beats = beats;
            m_beatUnit = unit;
        }
    });
    TargetTrack = targetTrack;
    vb::guarded([&] { PrepareTargetTrack(n); });
}

void MidiConverter::ImportTrackOverCurrent(int n, int currentTrack) {
    readOptions(n, currentTrack);
    vb::guarded([&] { writeGroups(groupNotes(n), true); });
}

void MidiConverter::ImportChordsToNewDocument(int n, const std::function<void()>& newTab) {
    vb::guarded(newTab);
    readOptions(n, 0);
    vb::guarded([&] { writeGroups(groupNotes(n), false); });
}

void MidiConverter::PrepareTargetTrack(int n) {
    fm::ResizeBars(TargetTrack, 0);
    fm::ResizeChords(TargetTrack, 0, 0);
    Track& t = fm::trackAt(TargetTrack);
    t.VolumeBoost = 0;
    t.MIDIChannel = static_cast<int16_t>(TargetTrack >= 9 ? TargetTrack + 1 : TargetTrack);
    fm::SetTimeSignature(TargetTrack, 0, m_beatUnit, m_beats);
    fm::ClearChord(TargetTrack, 0, 0);
    // Named after the MIDI track being imported.
    fm::trackAt(TargetTrack).Name = GetTrackName(m_mf, n);
}

std::vector<MidiConverter::Group> MidiConverter::groupNotes(int n) {
    int program = -1;
    std::vector<MidiNote> notes = ReadTrackNotes(m_mf, n, program);
    if (program >= 0)
        fm::trackAt(TargetTrack).Instrument = static_cast<int16_t>(program);
    const int division = m_mf.Division();
    // SMPTE timing (negative) and 0 give no note lengths; the wizard refuses such files.
    if (division <= 0)
        throw vb::DivisionByZeroError();

    const TrackStrings strings = StringsOfTrack(TargetTrack);
    int lowest = 127;
    int highest = 0;
    for (int k = 1; k <= strings.count; ++k) {
        lowest = std::min(lowest, strings.open[size_t(k - 1)]);
        highest = std::max(highest, strings.open[size_t(k - 1)] + 29);
    }
    // Any number may come from the boxes; only 0..127 can matter.
    const int minNote = int(std::ceil(std::clamp(MinNote, -1.0, 128.0)));
    const int maxNote = int(std::floor(std::clamp(MaxNote, -1.0, 128.0)));
    const int low = std::max(lowest, minNote);
    const int high = std::min(highest, maxNote);
    const int drumLow = std::max(35, minNote);
    const int drumHigh = std::min(80, maxNote);

    struct Kept {
        int64_t start;
        int64_t end;
        MidiNote note;
        bool moved;
    };
    std::vector<Kept> kept;
    kept.reserve(notes.size());
    for (MidiNote& note : notes) {
        ++m_summary.read;
        // A note the file never ends is not known to be short.
        if (!note.open && note.end - note.start < MinTicks) {
            ++m_summary.tooShort;
            continue;
        }
        const int original = note.pitch;
        if (note.percussion) {
            if (note.pitch < drumLow || note.pitch > drumHigh) {
                ++m_summary.outOfRange;
                continue;
            }
        } else {
            if (note.pitch < low)
                note.pitch += 12 * ((low - note.pitch + 11) / 12);
            else if (note.pitch > high)
                note.pitch -= 12 * ((note.pitch - high + 11) / 12);
            if (note.pitch < low || note.pitch > high) {
                ++m_summary.outOfRange;
                continue;
            }
        }
        kept.push_back(
            {to64ths(note.start, division), to64ths(note.end, division), note, note.pitch != original});
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const Kept& a, const Kept& b) { return a.start < b.start; });

    std::vector<Group> groups;
    for (const Kept& k : kept) {
        if (groups.empty() || groups.back().start != k.start)
            groups.push_back({k.start, k.end, {}, {}});
        Group& g = groups.back();
        g.end = std::max(g.end, k.end);
        const auto same = std::find_if(g.notes.begin(), g.notes.end(), [&](const MidiNote& o) {
            return o.pitch == k.note.pitch && o.percussion == k.note.percussion;
        });
        if (same != g.notes.end()) {
            ++m_summary.doubled;
            same->velocity = std::max(same->velocity, k.note.velocity);
            continue;
        }
        g.notes.push_back(k.note);
        g.moved.push_back(k.moved);
    }
    return groups;
}

void MidiConverter::writeGroups(const std::vector<Group>& groups, bool keepTiming) {
    Track& track = fm::trackAt(TargetTrack);
    const TrackStrings strings = StringsOfTrack(TargetTrack);
    const int64_t barLength = std::max<int64_t>(1, vb::CInt(double(m_beats) / m_beatUnit * 64.0));

    std::vector<Bar> bars(1, fm::barAt(TargetTrack, 0));
    bars[0].Chords.clear();
    int64_t offset = 0;  // 64ths into the last bar
    bool barFull = false;
    const auto append = [&](Chord chord, const Piece& p) {
        if (barFull) {
            Bar b;
            b.Beats = m_beats;
            b.BeatUnit = m_beatUnit;
            bars.push_back(std::move(b));
            offset = 0;
            barFull = false;
        }
        chord.Length = p.code;
        chord.LengthMod = p.mod;
        bars.back().Chords.push_back(std::move(chord));
        offset += p.length;
        barFull = offset >= barLength;
    };
    // A chord longer than one piece, or crossing a bar line, goes on as tied copies of its pitched
    // notes; a drum is struck once, so what follows it is rest.
    const auto span = [&](int64_t length, const Chord* content) {
        const auto pitched = [](const Note& n) { return !n.Fret.isEmpty() && !n.Fret.startsWith(u'D'); };
        const bool sounds = content && std::any_of(content->Notes.begin(), content->Notes.end(), pitched);
        std::optional<Chord> continued;
        bool first = true;
        while (length > 0) {
            if (!first && sounds && !continued) {
                continued = *content;
                for (Note& n : continued->Notes)
                    if (!pitched(n))
                        n = Note{};
            }
            const int64_t at = barFull ? 0 : offset;
            const Chord* notes = first ? content : (sounds ? &*continued : nullptr);
            const Piece& p = notes ? longestPiece(std::min(length, barLength - at))
                                   : restPiece(std::min(length, barLength - at), at);
            length -= p.length;
            Chord c = notes ? *notes : Chord{};
            if (notes && sounds && length > 0)
                c.Technique = QStringLiteral("22");
            append(std::move(c), p);
            first = false;
        }
    };
    const auto chordOf = [&](const Group& g) {
        Chord c;
        std::vector<int> pitches;
        std::vector<size_t> pitched;
        for (size_t i = 0; i < g.notes.size(); ++i)
            if (!g.notes[i].percussion) {
                pitches.push_back(g.notes[i].pitch);
                pitched.push_back(i);
            }
        const std::vector<int> chosen = ChooseStrings(pitches, strings);
        for (size_t j = 0; j < pitched.size(); ++j) {
            const MidiNote& note = g.notes[pitched[j]];
            const int k = chosen[j];
            if (k == 0) {
                ++m_summary.noString;
                continue;
            }
            Note& out = c.Notes[size_t(k - 1)];
            out.Fret = QString::number(note.pitch - strings.open[size_t(k - 1)]);
            out.Volume = VolumeCodeOfVelocity(note.velocity);
            ++m_summary.written;
            if (g.moved[pitched[j]])
                ++m_summary.movedByOctaves;
        }
        for (const MidiNote& note : g.notes) {
            if (!note.percussion)
                continue;
            int k = 1;
            while (k <= strings.count && !c.Notes[size_t(k - 1)].Fret.isEmpty())
                ++k;
            if (k > strings.count) {
                ++m_summary.noString;
                continue;
            }
            Note& out = c.Notes[size_t(k - 1)];
            out.Fret = QStringLiteral("D") + QString::number(note.pitch - 34);
            out.Volume = VolumeCodeOfVelocity(note.velocity);
            ++m_summary.written;
        }
        return c;
    };

    int64_t position = 0;
    for (size_t i = 0; i < groups.size(); ++i) {
        const Group& g = groups[i];
        int64_t end = std::max(g.end, g.start + 1);
        if (i + 1 < groups.size()) {
            const int64_t next = groups[i + 1].start;
            if (next - end < kShortestRest)
                end = next;
        }
        const int64_t from = keepTiming ? g.start : position;
        const int64_t bar = from / barLength;
        if (size_t(bar) + size_t((end - g.start) / barLength) + 2 > kMaxBars) {
            for (size_t j = i; j < groups.size(); ++j)
                m_summary.tooLong += int(groups[j].notes.size());
            break;
        }
        const Chord c = chordOf(g);
        const bool empty =
            std::all_of(c.Notes.begin(), c.Notes.end(), [](const Note& n) { return n.Fret.isEmpty(); });
        if (keepTiming) {
            span(g.start - position, nullptr);  // the rest before it
            span(end - g.start, empty ? nullptr : &c);
            position = end;
        } else {
            const int64_t room = barFull ? barLength : barLength - offset;
            span(std::min<int64_t>(4, room), &c);
            position += std::min<int64_t>(4, room);
        }
    }
    // The last bar is completed with rests; a track with no note gets one bar of rest.
    if (!barFull)
        span(barLength - offset, nullptr);
    track.Bars = std::move(bars);
}

void ClearMissingStrings(int track) {
    const int32_t code = fm::trackAt(track).StringsCode;
    int first = 8;
    switch (code) {
    case 1:
        first = 5;
        break;
    case 2:
        first = 6;
        break;
    case 0:
        first = 7;
        break;
    default:
        break;
    }
    for (int s = first; s <= 7; ++s)
        fm::ClearStringInTrack(track, s);
}

int16_t SpeedFromText(const QString& text) {
    const double v = vb::roundHalfEven(vb::toDouble(text));
    return static_cast<int16_t>(std::clamp(v, 1.0, 999.0));
}

int SpeedOfTempo(int32_t microsecondsPerQuarter) {
    if (microsecondsPerQuarter <= 0)
        microsecondsPerQuarter = 500000;
    const double speed = std::round(16000000.0 / microsecondsPerQuarter);
    return int(std::clamp(speed, 1.0, 999.0));
}

}  // namespace midiimport
