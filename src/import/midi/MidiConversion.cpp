/*
 * Turns the notes of one MIDI track into chords and bars of a document track, and reports what
 * happened to them. ReadTrackNotes pairs note-on and note-off events into timed notes, and
 * ReadMeters and ReadTempos collect time signature and tempo meta events from the tracks that
 * govern it. Both MidiConverter entry points run readOptions first, which resets the summary,
 * reads the option boxes and empties the target track. groupNotes then filters the notes, moves
 * them by octaves, and gathers them into chords by start; with timing kept, it also lays out bars,
 * triplet groups and tempo markers on a Timeline that writeGroups then follows. Counts gathered in
 * m_summary along the way become the text SummaryText returns.
 */
#include "import/midi/MidiConversion.h"

#include "document/FileManipulation.h"
#include "document/SongLimits.h"
#include "import/midi/NotePlacement.h"
#include "import/midi/TrackList.h"
#include "platform/vb/Vb.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>

namespace midiimport {

namespace fm = FileManipulation;

namespace {

// Both writing paths stop adding bars at this count, and count the notes they could not place as
// tooLong.
constexpr size_t kMaxBars = document::kMaxListLength;
// A silence shorter than this (in 64ths) between a chord and the next belongs to the chord.
constexpr int64_t kShortestRest = 4;

// A length a chord can take, with the code and modifier written into Chord::Length and
// Chord::LengthMod; for example 48 64ths is code 5 (the half) with mod 2, a dotted half.
struct Piece {
    int length;  // 64ths
    int16_t code;
    int16_t mod;  // 0 plain, 2 dotted
};
// Every length a single chord can have, longest first; a dotted 1/64 has no whole length.
constexpr Piece kPieces[] = {{64, 6, 0}, {48, 5, 2}, {32, 5, 0}, {24, 4, 2}, {16, 4, 0}, {12, 3, 2},
                             {8, 3, 0},  {6, 2, 2},  {4, 2, 0},  {3, 1, 2},  {2, 1, 0},  {1, 0, 0}};

// kPieces runs longest first, so the first that fits is the longest; atMost 40 gives the 32 (code
// 5), and repeated calls split a span greedily.
const Piece& longestPiece(int64_t atMost) {
    for (const Piece& p : kPieces)
        if (p.length <= atMost)
            return p;
    // Reached only when atMost is below 1; the 1/64 is returned even then.
    return kPieces[std::size(kPieces) - 1];
}

// Rests are plain lengths that start on a multiple of themselves, as a reader counts them.
const Piece& restPiece(int64_t atMost, int64_t offset) {
    // With atMost 40 at offset 24, the 32 fails 24 % 32 and the 16 fails 24 % 16, so the 8 is
    // returned and the rest lands on a multiple of itself.
    for (const Piece& p : kPieces)
        if (p.mod == 0 && p.length <= atMost && offset % p.length == 0)
            return p;
    // Every offset is a multiple of 1, so this is reached only when atMost is below 1.
    return kPieces[std::size(kPieces) - 1];
}

// An exact time in thirds of a 64th to the nearest 64th, in the same units.
int64_t onGrid(double exact) { return 3 * int64_t(std::floor(exact / 3.0 + 0.5)); }

}  // namespace

namespace {

// One line for each time signature of the file that was changed, however often it comes.
QStringList ChangedMeterLines(const std::vector<ImportSummary::ChangedMeter>& changed) {
    // Lines come out in the order of the first entry for each file signature; later matching
    // entries are marked in told and only counted.
    QStringList lines;
    std::vector<bool> told(changed.size(), false);
    for (size_t i = 0; i < changed.size(); ++i) {
        if (told[i])
            continue;
        const ImportSummary::ChangedMeter& m = changed[i];
        int more = 0;
        // Entries match on the file's beats and unit alone, so the line shows the first
        // occurrence's bar and its written signature.
        for (size_t j = i + 1; j < changed.size(); ++j)
            if (changed[j].fileBeats == m.fileBeats && changed[j].fileUnit == m.fileUnit) {
                told[j] = true;
                ++more;
            }
        const QString file = QStringLiteral("%1/%2").arg(m.fileBeats).arg(m.fileUnit);
        // The bars written against the file's own bars, exactly: a file's bar need not be a whole
        // number of 64ths (3/128 is 1.5), though every bar written is.
        const double fileBar = double(m.fileBeats) * 64.0 / double(m.fileUnit);
        // Positive when the written bar is longer. Printing with 'g' and 12 digits shows a half
        // 64th as 0.5 rather than with trailing zeros.
        const double difference = double(document::barTicksOf(m.beats, m.unit)) - fileBar;
        QString length;
        if (difference == 0)
            length = QStringLiteral("with bars of the same length");
        else
            length = QStringLiteral("with bars %1 64th%2 %3")
                         .arg(QString::number(std::abs(difference), 'g', 12))
                         .arg(std::abs(difference) == 1 ? "" : "s")
                         .arg(difference > 0 ? "longer" : "shorter");
        // m.bar counts from 0; the message counts bars from 1.
        const QString where = more == 0 ? QStringLiteral("Bar %1").arg(m.bar + 1)
                                        : QStringLiteral("Bar %1 and %2 later time signature%3")
                                              .arg(m.bar + 1)
                                              .arg(more)
                                              .arg(more == 1 ? "" : "s");
        lines << QStringLiteral(
                     "%1: a Plectrona file cannot hold the time signature %2, which became %3/%4, %5.")
                     .arg(where, file)
                     .arg(m.beats)
                     .arg(m.unit)
                     .arg(length);
    }
    return lines;
}

}  // namespace

// The first line is always there; each later line appears only for a nonzero count, and the
// changed time signatures come last, one line each.
QString SummaryText(const ImportSummary& s) {
    QStringList lines;
    lines << QStringLiteral("%1 of the track's %2 notes were imported.").arg(s.written).arg(s.read);
    // Count 1 takes the singular sentence, more than 1 the plural with the count put in; 0 adds
    // nothing.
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
    add(s.drumsOutOfRange, "1 drum note outside the chosen notes, or outside 35 to 80, was left out.",
        "%1 drum notes outside the chosen notes, or outside 35 to 80, were left out.");
    add(s.doubled, "1 note sounding twice at the same time was written once.",
        "%1 notes sounding twice at the same time were written once.");
    add(s.movedOntoSounding, "1 note moved by octaves onto a note already sounding was written once.",
        "%1 notes moved by octaves onto notes already sounding were written once.");
    add(s.noString, "1 note found no free string and was left out.",
        "%1 notes found no free string and were left out.");
    add(s.tooLong, "1 note came after the last bar a track can hold and was left out.",
        "%1 notes came after the last bar a track can hold and were left out.");
    lines << ChangedMeterLines(s.changedMeters);
    return lines.join(u'\n');
}

// Only plain whole, half, quarter, eighth, sixteenth and thirty-second lengths have codes here;
// every other length, including 1, gives 0. writeGroups passes half a triplet slot, so a slot of
// 16 units gives 8 and code 3.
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
// Only a note-on on the channel with index 9 counts; ReadTrackNotes asks this only of note-ons.
bool IsDrumChannel(int status) { return status == 0x99; }

// Events are numbered from 1. program ends as the last program change seen, or -1 when there is
// none. Notes come back in the order of their note-ons, so starts never decrease.
std::vector<MidiNote> ReadTrackNotes(platform::Midifile& mf, int n, int& program, int channel) {
    program = -1;
    std::vector<MidiNote> notes;
    mf.setTrackNumber(n);
    const int32_t count = mf.EventCount();
    // Empty vectors allocate nothing; a key rarely has more than one note open.
    std::vector<std::vector<size_t>> open(16 * 128);
    int64_t tick = 0;
    for (int32_t i = 1; i <= count; ++i) {
        mf.setEventNumber(i);
        // A negative delta is read as 0, so ticks never go back.
        tick += std::max<int32_t>(0, mf.EventDeltaTime());
        const int status = mf.EventStatus();
        // The channel filter applies only to channel messages; system and meta events (0xF0 and
        // up) pass it and are dropped below as neither program change nor note.
        if (status < 0xF0 && channel >= 0 && (status & 0x0F) != channel)
            continue;
        if (IsProgramChange(status)) {
            program = mf.EventData1();
            continue;
        }
        const bool on = IsNoteOn(status);
        if (!on && !(status >= 0x80 && status <= 0x8F))
            continue;
        // The key is masked so the index into open stays below 16 * 128.
        const int key = mf.EventData1() & 0x7F;
        std::vector<size_t>& waiting = open[size_t((status & 0x0F) * 128 + key)];
        const int velocity = mf.EventData2();
        // A note-on with velocity 0 falls through to the else branch and ends a note, as a
        // note-off does.
        if (on && velocity > 0) {
            waiting.push_back(notes.size());
            notes.push_back({tick, -1, key, velocity, IsDrumChannel(status)});
        } else if (!waiting.empty()) {
            notes[waiting.front()].end = tick;
            waiting.erase(waiting.begin());
        }
    }
    // Notes never ended stop at the track's last tick and are flagged open, so groupNotes does not
    // treat them as short.
    for (MidiNote& note : notes)
        if (note.end < 0) {
            note.end = tick;
            note.open = true;
        }
    return notes;
}

namespace {

// The tracks whose meta events govern track n.
std::vector<const platform::MidiTrack*> governingTracks(platform::Midifile& mf, int n) {
    // Each pointer refers into mf.file(), so the result is only good while that file's tracks stay
    // unchanged.
    std::vector<const platform::MidiTrack*> out;
    const platform::SmfFile& f = mf.file();
    // In format 2 each track is its own sequence, so only track n (counted from 1) is read, and an
    // n out of range gives none; otherwise every track's events are read.
    if (f.Format == 2) {
        if (n >= 1 && n <= int(f.Tracks.size()))
            out.push_back(&f.Tracks[size_t(n - 1)]);
    } else {
        for (const platform::MidiTrack& t : f.Tracks)
            out.push_back(&t);
    }
    return out;
}

// 64ths in a bar of beats / unit, as a bar counts them; 0 when no bar can have it.
int64_t barLengthOf(int beats, int unit) {
    // beats / unit of a whole note is the bar in 64ths: 3/8 gives 24 and 7/16 gives 28. 1/128
    // gives 0.5, which is below 1 and returns 0; 3/128 gives 1.5, rounded by vb::CInt.
    if (beats < 1 || unit < 1 || beats > 32767 || unit > 32767)
        return 0;
    const double length = double(beats) / unit * 64.0;
    if (length < 1.0 || length > 32767.0)
        return 0;
    return vb::CInt(length);
}

}  // namespace

// Meta event 88 carries the time signature: byte 0 is the beat count and byte 1 the power of two
// of the unit, capped at 30 so the shift stays inside an int. Only signatures
// document::heldMeterFor returns are kept, each with what the file had and what it became.
std::vector<MeterChange> ReadMeters(platform::Midifile& mf, int n) {
    std::vector<MeterChange> out;
    for (const platform::MidiTrack* t : governingTracks(mf, n)) {
        int64_t tick = 0;
        for (const platform::MidiEvent& e : t->Events) {
            tick += std::max<int32_t>(0, e.Delta);
            if (e.Status != 0xFF || e.Data1 != 88 || e.Bytes.size() < 2)
                continue;
            const int exponent = std::min<int>(uint8_t(e.Bytes[1]), 30);
            const int beats = uint8_t(e.Bytes[0]);
            if (const std::optional<document::Meter> held = document::heldMeterFor(beats, 1 << exponent))
                out.push_back({tick, held->beats, held->unit, beats, 1 << exponent});
        }
    }
    // The stable sort keeps the order in which the tracks were read for changes at the same tick.
    std::stable_sort(out.begin(), out.end(), [](const MeterChange& a, const MeterChange& b) { return a.tick < b.tick; });
    return out;
}

// Meta event 81 carries microseconds per quarter in three big-endian bytes; a tempo of 0 is
// dropped.
std::vector<TempoChange> ReadTempos(platform::Midifile& mf, int n) {
    std::vector<TempoChange> out;
    for (const platform::MidiTrack* t : governingTracks(mf, n)) {
        int64_t tick = 0;
        for (const platform::MidiEvent& e : t->Events) {
            tick += std::max<int32_t>(0, e.Delta);
            if (e.Status != 0xFF || e.Data1 != 81 || e.Bytes.size() < 3)
                continue;
            const int32_t tempo = (uint8_t(e.Bytes[0]) << 16) | (uint8_t(e.Bytes[1]) << 8) | uint8_t(e.Bytes[2]);
            if (tempo > 0)
                out.push_back({tick, tempo});
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
    return out;
}

// A chord: every note whose quantized start is start. end is the latest quantized end of its
// notes, and moved runs parallel to notes.
struct MidiConverter::Group {
    int64_t start = 0;  // units from the start of the track
    int64_t end = 0;
    std::vector<MidiNote> notes;  // pitches already moved into range
    std::vector<bool> moved;
};

// Where the bars fall and where the triplet groups are, in units of a third of a 64th, so every
// 1/16, 1/8 and 1/4 triplet starts on a whole unit.
struct MidiConverter::Timeline {
    // Three units to a 64th, so a quarter is 48 units and a triplet eighth 8.
    static constexpr int64_t kUnit = 3;
    std::vector<int64_t> barStart;  // units
    std::vector<int64_t> barLength;  // units
    std::vector<std::pair<int16_t, int16_t>> signature;  // beats, unit
    // Each window covers three slots, from its start to start + 3 * slot.
    std::map<int64_t, int64_t> windows;  // start -> one slot (a third of the window), units
    std::map<int64_t, int> tempos;  // position -> speed

    // The first position after the last bar, or 0 when there are no bars.
    int64_t end() const { return barStart.empty() ? 0 : barStart.back() + barLength.back(); }
    // The triplet group holding position u, or windows.end().
    std::map<int64_t, int64_t>::const_iterator windowAt(int64_t u) const {
        // The last window starting at or before u holds u only when u falls before its third slot
        // ends.
        auto it = windows.upper_bound(u);
        if (it == windows.begin())
            return windows.end();
        --it;
        return u < it->first + 3 * it->second ? it : windows.end();
    }
    // The nearest 64th, or inside a triplet group the nearest of its slots.
    int64_t quantize(double exact) const {
        // With a window at 0 of slot 16, exact 15 rounds to 15, inside it; floor(15 / 16 + 0.5) is
        // 1, so the result is 16. k can be 3, the window's end.
        const int64_t r = onGrid(exact);
        const auto w = windowAt(r);
        if (w == windows.end())
            return r;
        const int64_t k = std::clamp<int64_t>(int64_t(std::floor((exact - double(w->first)) / double(w->second) + 0.5)), 0, 3);
        return w->first + k * w->second;
    }
};

MidiConverter::MidiConverter(platform::Midifile& mf, ImportOptions options)
    : m_mf(mf), m_options(std::move(options)) {}

// The summary is reset here, so each import counts from zero. MinTime and the meter get defaults
// first and are replaced only by a finite time or by a meter document::meterHeld accepts.
void MidiConverter::readOptions(int n, int targetTrack) {
    m_summary = {};
    MinTime = 0;
    vb::guarded([&] {
        const double t = vb::toDouble(m_options.MinTicks);
        if (std::isfinite(t))
            MinTime = t;
    });
    vb::guarded([&] { MaxNote = vb::roundHalfEven(vb::toDouble(m_options.MaxNote)); });
    vb::guarded([&] { MinNote = vb::roundHalfEven(vb::toDouble(m_options.MinNote)); });
    m_beats = 4;
    m_beatUnit = 4;
    vb::guarded([&] {
        const int16_t beats = vb::CInt(vb::toDouble(m_options.Beats));
        const int16_t unit = vb::CInt(vb::toDouble(m_options.BeatUnit));
        if (document::meterHeld(beats, unit)) {
            m_beats = beats;
            m_beatUnit = unit;
        }
    });
    // The boxes start from the file's first time signature: when they still show what it became,
    // the change is the import's to tell.
    vb::guarded([&] {
        // When the file's first signature was changed and the boxes show what it became, bar 0 is
        // reported as changed.
        const std::vector<MeterChange> meters = ReadMeters(m_mf, n);
        if (!meters.empty() && meters.front().changed() && meters.front().beats == m_beats &&
            meters.front().unit == m_beatUnit)
            m_summary.changedMeters.push_back(
                {0, meters.front().fileBeats, meters.front().fileUnit, m_beats, m_beatUnit});
    });
    // PrepareTargetTrack and both later steps write to TargetTrack, so it is set before them.
    TargetTrack = targetTrack;
    vb::guarded([&] { PrepareTargetTrack(n); });
}

// Writes the MIDI track over currentTrack, keeping the file's timing, bars and tempo changes.
void MidiConverter::ImportTrackOverCurrent(int n, int currentTrack, int channel) {
    m_channel = channel;
    readOptions(n, currentTrack);
    Timeline time;
    vb::guarded([&] { writeGroups(groupNotes(n, true, time), true, time); });
}

// newTab runs before readOptions, so the track 0 that is then emptied and written is the one that
// exists after newTab.
void MidiConverter::ImportChordsToNewDocument(int n, const std::function<void()>& newTab, int channel) {
    m_channel = channel;
    vb::guarded(newTab);
    readOptions(n, 0);
    Timeline time;
    vb::guarded([&] { writeGroups(groupNotes(n, false, time), false, time); });
}

// Empties the track to one bar holding one cleared chord, with the boxes' time signature.
void MidiConverter::PrepareTargetTrack(int n) {
    fm::ResizeBars(TargetTrack, 0);
    fm::ResizeChords(TargetTrack, 0, 0);
    Track& t = fm::trackAt(TargetTrack);
    t.VolumeBoost = 0;
    // Track index 9 and above get one more, so the value 9 is skipped: track 9 gets 10.
    t.MIDIChannel = static_cast<int16_t>(TargetTrack >= 9 ? TargetTrack + 1 : TargetTrack);
    fm::SetTimeSignature(TargetTrack, 0, m_beatUnit, m_beats);
    fm::ClearChord(TargetTrack, 0, 0);
    // Named after the MIDI track being imported.
    fm::trackAt(TargetTrack).Name = ChannelRowName(GetTrackName(m_mf, n), m_channel);
}

namespace {

// Whether the notes starting at these exact times (units) make a triplet group of the window at w
// with slots of slot units: each lies within a third of a 64th of a slot and no farther from it
// than from the straight grid an eighth of the window fine, and one lies nearer a slot after the
// first than that grid.
bool isTripletGroup(const std::vector<double>& onsets, int64_t w, int64_t slot) {
    // The window is 3 * slot units, so step is an eighth of it; with slot 16, step is 6. An onset
    // 16 units in lies on slot 1 exactly and 2 from the straight 18, so it counts as inner; one 17
    // units in is 1 from both and does not.
    const double step = 3.0 * double(slot) / 8.0;
    bool inner = false;
    bool any = false;
    // onsets is sorted, and an onset down to 1.5 units before w still rounds to w.
    auto it = std::lower_bound(onsets.begin(), onsets.end(), double(w) - 1.5);
    for (; it != onsets.end(); ++it) {
        const double p = *it;
        const int64_t r = onGrid(p);
        // Only onsets that round into [w, w + 3 * slot) are judged.
        if (r < w)
            continue;
        if (r >= w + 3 * slot)
            break;
        any = true;
        const double from = p - double(w);
        const double k = std::clamp(std::floor(from / double(slot) + 0.5), 0.0, 3.0);
        const double triplet = std::abs(from - k * double(slot));
        const double straight = std::abs(from - step * std::floor(from / step + 0.5));
        // One onset nearer the straight grid, or more than a third of a 64th from every slot,
        // rules out the whole window.
        if (triplet > straight + 1e-9 || triplet > 1.0 + 1e-9)
            return false;
        if ((k == 1.0 || k == 2.0) && triplet + 1e-9 < straight)
            inner = true;
    }
    // An empty window, or one with onsets only on its first slot or its end, is no triplet group.
    return any && inner;
}

}  // namespace

// Steps in order: read and filter notes, lay out the timeline when timing is kept, then group the
// kept notes by quantized start.
std::vector<MidiConverter::Group> MidiConverter::groupNotes(int n, bool keepTiming, Timeline& time) {
    int program = -1;
    std::vector<MidiNote> notes = ReadTrackNotes(m_mf, n, program, m_channel);
    // The last program change of the track sets the instrument.
    if (program >= 0)
        fm::trackAt(TargetTrack).Instrument = static_cast<int16_t>(program);
    const int division = m_mf.Division();
    // SMPTE timing (negative) and 0 give no note lengths; the wizard refuses such files.
    if (division <= 0)
        throw vb::DivisionByZeroError();

    // The strings' span, narrowed by the boxes, is where non-drum notes may sound.
    const auto [lowest, highest] = PitchSpanOf(StringsOfTrack(TargetTrack));
    // Any number may come from the boxes; only 0..127 can matter.
    const int minNote = int(std::ceil(std::clamp(MinNote, -1.0, 128.0)));
    const int maxNote = int(std::floor(std::clamp(MaxNote, -1.0, 128.0)));
    int low = std::max(lowest, minNote);
    int high = std::min(highest, maxNote);
    // A range of an octave or more that the strings cut short still gets an octave.
    if (maxNote - minNote >= 11 && high - low < 11) {
        high = std::min(highest, low + 11);
        low = std::max(lowest, high - 11);
    }
    // Drum notes keep their pitch and must lie within 35 to 80 as well as the boxes.
    const int drumLow = std::max(35, minNote);
    const int drumHigh = std::min(80, maxNote);
    // A quarter note is 16 64ths of 3 units each.
    const auto units = [division](int64_t ticks) { return double(ticks) * 48.0 / division; };

    struct Kept {
        double start;
        double end;
        MidiNote note;
        bool moved;
    };
    std::vector<Kept> kept;
    kept.reserve(notes.size());
    for (MidiNote& note : notes) {
        ++m_summary.read;
        // A note the file never ends is not known to be short.
        if (!note.open && double(note.end - note.start) * 16.0 / division < MinTime) {
            ++m_summary.tooShort;
            continue;
        }
        const int original = note.pitch;
        if (note.percussion) {
            if (note.pitch < drumLow || note.pitch > drumHigh) {
                ++m_summary.drumsOutOfRange;
                continue;
            }
        } else {
            // Rounds up to whole octaves: pitch 30 under low 40 moves (10 + 11) / 12 = 1 octave to
            // 42.
            if (note.pitch < low)
                note.pitch += 12 * ((low - note.pitch + 11) / 12);
            else if (note.pitch > high)
                note.pitch -= 12 * ((note.pitch - high + 11) / 12);
            // With low 41 and high 45, pitch 40 moves to 52, still outside, and is dropped.
            if (note.pitch < low || note.pitch > high) {
                ++m_summary.outOfRange;
                continue;
            }
        }
        kept.push_back({units(note.start), units(note.end), note, note.pitch != original});
    }
    // The stable sort keeps file order among notes with the same start.
    std::stable_sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) { return a.start < b.start; });

    if (keepTiming) {
        // Bars from the boxes' time signature, then each later one of the file from the bar line
        // at or after it.
        std::vector<MeterChange> meters = ReadMeters(m_mf, n);
        if (!meters.empty())
            meters.erase(meters.begin());
        // Room for the shortest length after the last note, however short it is.
        double last = 0;
        for (const Kept& k : kept)
            last = std::max({last, k.end, k.start + 3.0 * kShortestRest});
        int beats = m_beats;
        int unit = m_beatUnit;
        size_t next = 0;
        int64_t at = 0;
        // Always at least one bar. A signature takes effect at the first bar line no more than
        // half a 64th before it; when several land there, the last applies and only it is
        // reported.
        while (time.barStart.size() < kMaxBars && (time.barStart.empty() || double(at) <= last)) {
            const MeterChange* applied = nullptr;
            for (; next < meters.size() && units(meters[next].tick) <= double(at) + 1.5; ++next) {
                beats = meters[next].beats;
                unit = meters[next].unit;
                applied = &meters[next];
            }
            if (applied && applied->changed())
                m_summary.changedMeters.push_back(
                    {int(time.barStart.size()), applied->fileBeats, applied->fileUnit, beats, unit});
            const int64_t length = Timeline::kUnit * barLengthOf(beats, unit);
            time.barStart.push_back(at);
            time.barLength.push_back(length);
            time.signature.push_back({int16_t(beats), int16_t(unit)});
            at += length;
        }
        // Triplet groups: half notes, quarter notes, then eighths, each from the bar line.
        std::vector<double> onsets;
        onsets.reserve(kept.size());
        for (const Kept& k : kept)
            onsets.push_back(k.start);
        if (!onsets.empty())
            for (size_t b = 0; b < time.barStart.size() && double(time.barStart[b]) <= onsets.back() + 1.5; ++b) {
                const int64_t barEnd = time.barStart[b] + time.barLength[b];
                // Half, quarter and eighth windows are tried in that order, each stepping from the
                // bar line and fitting within the bar.
                for (const int64_t plain : {32, 16, 8}) {
                    const int64_t slot = plain;  // a third of plain 64ths, in units
                    for (int64_t w = time.barStart[b]; w + 3 * slot <= barEnd; w += 3 * slot) {
                        const auto before = time.windowAt(w);
                        const auto after = time.windows.lower_bound(w);
                        // A window is skipped when its start is already inside one or another
                        // starts within its span, so windows never overlap.
                        if (before != time.windows.end() || (after != time.windows.end() && after->first < w + 3 * slot))
                            continue;
                        if (isTripletGroup(onsets, w, slot))
                            time.windows[w] = slot;
                    }
                }
            }
        // Tempo changes after the song speed become tempo markers.
        const std::vector<TempoChange> tempos = ReadTempos(m_mf, n);
        // The first tempo, or 500000 when there is none, is the song speed; later tempos at the
        // same quantized position overwrite earlier ones.
        int speed = SpeedOfTempo(tempos.empty() ? 500000 : tempos.front().microsecondsPerQuarter);
        for (const TempoChange& t : tempos) {
            const int s = SpeedOfTempo(t.microsecondsPerQuarter);
            const int64_t u = time.quantize(units(t.tick));
            time.tempos[u] = s;
        }
        // A marker matching the speed before it is removed: tempos 500000 then 400000 give 32 then
        // 40, so only the 40 stays.
        for (auto it = time.tempos.begin(); it != time.tempos.end();) {
            if (it->second == speed) {
                it = time.tempos.erase(it);
            } else {
                speed = it->second;
                ++it;
            }
        }
    }

    std::vector<Group> groups;
    for (const Kept& k : kept) {
        // Without timing there are no windows, so starts just snap to 64ths.
        const int64_t start = keepTiming ? time.quantize(k.start) : onGrid(k.start);
        const int64_t end = keepTiming ? time.quantize(k.end) : onGrid(k.end);
        // A note joins the last group when its quantized start equals that group's.
        if (groups.empty() || groups.back().start != start)
            groups.push_back({start, end, {}, {}});
        Group& g = groups.back();
        g.end = std::max(g.end, end);
        const auto same = std::find_if(g.notes.begin(), g.notes.end(), [&](const MidiNote& o) {
            return o.pitch == k.note.pitch && o.percussion == k.note.percussion;
        });
        if (same != g.notes.end()) {
            // Two notes of the file are only the same note when neither was moved to get here.
            if (k.moved || g.moved[size_t(same - g.notes.begin())])
                ++m_summary.movedOntoSounding;
            else
                ++m_summary.doubled;
            // The kept note takes the louder velocity of the two.
            same->velocity = std::max(same->velocity, k.note.velocity);
            continue;
        }
        g.notes.push_back(k.note);
        g.moved.push_back(k.moved);
    }
    return groups;
}

// Replaces the track's bars with chords built from the groups; timing kept follows the Timeline,
// otherwise each chord is a 1/16 in bars of the boxes' signature.
void MidiConverter::writeGroups(const std::vector<Group>& groups, bool keepTiming, const Timeline& time) {
    Track& track = fm::trackAt(TargetTrack);
    const TrackStrings strings = StringsOfTrack(TargetTrack);

    // ChooseStrings returns a string number from 1 for each pitched note, or 0 for none. Drums
    // then take the lowest string still empty, written "D" and pitch - 34, so 35 is D1 and 80 is
    // D46.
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
            // The fret is the distance above the chosen string's open pitch.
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
    // A note with a fret that is not a drum.
    const auto pitched = [](const Note& n) { return !n.Fret.isEmpty() && !n.Fret.startsWith(u'D'); };
    const auto isEmpty = [](const Chord& c) {
        return std::all_of(c.Notes.begin(), c.Notes.end(), [](const Note& n) { return n.Fret.isEmpty(); });
    };

    // The first bar keeps everything from the track's bar 0 except its chords.
    std::vector<Bar> bars(1, fm::barAt(TargetTrack, 0));
    bars[0].Chords.clear();

    if (keepTiming) {
        constexpr int64_t U = Timeline::kUnit;
        size_t bar = 0;
        int64_t position = 0;  // units
        // When position has reached the end of the current bar, the next bar starts with its own
        // signature. A tempo marker at exactly this position becomes the chord's text "t=" and the
        // speed.
        const auto place = [&](Chord chord, int64_t length, int16_t code, int16_t mod) {
            if (position >= time.barStart[bar] + time.barLength[bar]) {
                ++bar;
                Bar b;
                b.Beats = time.signature[bar].first;
                b.BeatUnit = time.signature[bar].second;
                bars.push_back(std::move(b));
            }
            const auto marker = time.tempos.find(position);
            if (marker != time.tempos.end()) {
                chord.Text = QStringLiteral("t=") + QString::number(marker->second);
                ++m_summary.tempoMarkers;
            }
            chord.Length = code;
            chord.LengthMod = mod;
            bars.back().Chords.push_back(std::move(chord));
            position += length;
        };
        // From position to `to`: the chord, then tied copies of its pitched notes, or rest. A
        // piece ends at a bar line, at a triplet group and at a tempo change; inside a triplet
        // group every piece is one of its thirds.
        const auto span = [&](int64_t to, const Chord* content) {
            // continued copies the chord with only its pitched notes, so drums sound on the first
            // piece alone.
            const bool sounds = content && std::any_of(content->Notes.begin(), content->Notes.end(), pitched);
            std::optional<Chord> continued;
            bool first = true;
            while (position < to) {
                if (!first && sounds && !continued) {
                    continued = *content;
                    for (Note& n : continued->Notes)
                        if (!pitched(n))
                            n = Note{};
                }
                const Chord* notes = first ? content : (sounds ? &*continued : nullptr);
                // b is the bar holding position, one past bar when position sits on its end; place
                // moves bar on itself.
                size_t b = bar;
                if (position >= time.barStart[b] + time.barLength[b])
                    ++b;
                int64_t limit = std::min(to, time.barStart[b] + time.barLength[b]);
                int64_t length = 0;
                int16_t code = 0;
                int16_t mod = 0;
                const auto w = time.windowAt(position);
                // Inside a window every piece is one slot, with mod 1.
                if (w != time.windows.end()) {
                    length = w->second;
                    code = LengthToCode(int32_t(w->second / 2));
                    mod = 1;
                } else {
                    const auto nextWindow = time.windows.upper_bound(position);
                    if (nextWindow != time.windows.end())
                        limit = std::min(limit, nextWindow->first);
                    const auto nextTempo = time.tempos.upper_bound(position);
                    if (nextTempo != time.tempos.end())
                        limit = std::min(limit, nextTempo->first);
                    // Outside a window the room in 64ths ends at the bar line, the next window and
                    // the next tempo marker.
                    const int64_t room = (limit - position) / U;
                    // Rests are measured from the start of b, in 64ths, so they fall on multiples
                    // of themselves.
                    const Piece& p = notes ? longestPiece(room) : restPiece(room, (position - time.barStart[b]) / U);
                    length = p.length * U;
                    code = p.code;
                    mod = p.mod;
                }
                Chord c = notes ? *notes : Chord{};
                // Every piece of a sounding chord that has another piece after it gets technique
                // "22".
                if (notes && sounds && position + length < to)
                    c.Technique = QStringLiteral("22");
                place(std::move(c), length, code, mod);
                first = false;
            }
        };
        bars[0].Beats = time.signature.at(0).first;
        bars[0].BeatUnit = time.signature.at(0).second;
        const int64_t last = time.end();
        for (size_t i = 0; i < groups.size(); ++i) {
            const Group& g = groups[i];
            // A chord lasts at least one slot inside a window, otherwise one 64th.
            const int64_t shortest = time.windowAt(g.start) != time.windows.end() ? time.windowAt(g.start)->second : U;
            int64_t end = std::max(g.end, g.start + shortest);
            if (i + 1 < groups.size()) {
                const int64_t next = groups[i + 1].start;
                // A gap under 4 64ths goes to the chord: ending at 36 units with the next at 45,
                // the gap of 9 is under 12 and the chord ends at 45.
                if (next - end < kShortestRest * U)
                    end = next;
            }
            // This group and every later one are counted as tooLong, note by note.
            if (end > last) {
                for (size_t j = i; j < groups.size(); ++j)
                    m_summary.tooLong += int(groups[j].notes.size());
                break;
            }
            const Chord c = chordOf(g);
            // When the chord before lasted past this start, nothing is written and this chord
            // begins where that one ended.
            span(g.start, nullptr);  // the rest before it
            span(end, isEmpty(c) ? nullptr : &c);
        }
        // The last bar is completed with rests; a track with no note gets one bar of rest.
        span(time.barStart[bar] + time.barLength[bar], nullptr);
        track.Bars = std::move(bars);
        return;
    }

    // At least 1, so the divisions and comparisons with it stay defined.
    const int64_t barLength = std::max<int64_t>(1, barLengthOf(m_beats, m_beatUnit));
    int64_t offset = 0;  // 64ths into the last bar
    bool barFull = false;
    // A full bar is closed only when the next chord comes, so no empty bar is left at the end.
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
    // Every chord is a 1/16, or what is left of the bar; rests complete the last bar.
    const auto span = [&](int64_t length, const Chord* content) {
        bool first = true;
        while (length > 0) {
            const int64_t at = barFull ? 0 : offset;
            const Chord* notes = first ? content : nullptr;
            const Piece& p = notes ? longestPiece(std::min(length, barLength - at))
                                   : restPiece(std::min(length, barLength - at), at);
            length -= p.length;
            append(notes ? *notes : Chord{}, p);
            first = false;
        }
    };
    int64_t position = 0;
    for (size_t i = 0; i < groups.size(); ++i) {
        // position / barLength is the index of the bar being filled; the groups stop while one
        // more bar still fits under kMaxBars.
        if (size_t(position / barLength) + 2 > kMaxBars) {
            for (size_t j = i; j < groups.size(); ++j)
                m_summary.tooLong += int(groups[j].notes.size());
            break;
        }
        const Chord c = chordOf(groups[i]);
        const int64_t room = barFull ? barLength : barLength - offset;
        // A bar of 24 64ths (3/8) holds 6 such chords; one of 6 holds a 1/16 and then a chord of
        // 2.
        span(std::min<int64_t>(4, room), &c);
        position += std::min<int64_t>(4, room);
    }
    // The last bar is completed with rests unless the last chord filled it.
    if (!barFull)
        span(barLength - offset, nullptr);
    track.Bars = std::move(bars);
}

// StringsCode 1 clears strings 5 to 7, 2 clears 6 and 7, 0 clears 7, and any other code clears
// none.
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

// Rounded half to even and kept within 1 to 999.
int16_t SpeedFromText(const QString& text) {
    const double v = vb::roundHalfEven(vb::toDouble(text));
    return static_cast<int16_t>(std::clamp(v, 1.0, 999.0));
}

// 500000 microseconds per quarter gives 32 and 250000 gives 64; values of 0 or less count as
// 500000, and the slowest tempo still gives 1.
int SpeedOfTempo(int32_t microsecondsPerQuarter) {
    if (microsecondsPerQuarter <= 0)
        microsecondsPerQuarter = 500000;
    const double speed = std::round(16000000.0 / microsecondsPerQuarter);
    return int(std::clamp(speed, 1.0, 999.0));
}

}  // namespace midiimport
