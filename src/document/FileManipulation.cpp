#include "document/FileManipulation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

TabFile Document;

namespace FileManipulation {

namespace {

// A list holds at most 32768 records: its last index is a 16-bit number.
constexpr int kMaxLastIndex = 32767;

template <typename List> auto& element(List& list, int index) {
    if (index < 0 || static_cast<size_t>(index) >= list.size())
        throw vb::RangeError();
    return list[static_cast<size_t>(index)];
}

// An empty list stands for a list that was never created.
template <typename List> int32_t upperBound(const List& list) {
    if (list.empty())
        throw vb::RangeError();
    return static_cast<int32_t>(list.size()) - 1;
}

template <typename List> void resizeList(List& list, int n) {
    vb::checked16(n);
    if (n < 0)
        throw vb::RangeError();
    list.resize(static_cast<size_t>(n) + 1);
}

template <typename List, typename T> void insertAt(List& list, int position, T record) {
    if (list.size() > static_cast<size_t>(kMaxLastIndex))
        throw vb::OverflowError();
    if (position < 0 || static_cast<size_t>(position) > list.size())
        throw vb::RangeError();
    list.insert(list.begin() + position, std::move(record));
}

// Removing the only record fails at the final shrink, leaving the list as it was.
template <typename List> void removeAt(List& list, int index) {
    element(std::as_const(list), index);
    if (list.size() == 1)
        throw vb::RangeError();
    list.erase(list.begin() + index);
}

void clearNote(Note& n) {
    n.Fret.clear();
    n.Technique.clear();
    n.Volume = 0;
}

void clearChord(Chord& c) {
    for (Note& n : c.Notes)
        clearNote(n);
    c.Length = 0;
    c.Stroke = 0;
    c.Technique.clear();
    c.Text.clear();
}

}  // namespace

Track& trackAt(int track) { return element(Document.Tracks, track); }
Bar& barAt(int track, int bar) { return element(trackAt(track).Bars, bar); }
Chord& chordAt(int track, int bar, int chord) { return element(barAt(track, bar).Chords, chord); }
const Track& readTrack(int track) { return element(std::as_const(Document).Tracks, track); }
const Bar& readBar(int track, int bar) { return element(readTrack(track).Bars, bar); }
const Chord& readChord(int track, int bar, int chord) { return element(readBar(track, bar).Chords, chord); }

void ResetDocument() {
    Document.Tracks.assign(1, Track{});
    Track& t = Document.Tracks[0];
    t.Bars.assign(1, Bar{});
    Bar& b = t.Bars[0];
    b.Chords.assign(1, Chord{});

    Document.Artist.clear();
    Document.Author.clear();
    Document.ExtraInfo.clear();
    Document.Album.clear();
    Document.Copyright.clear();
    Document.Lyrics.clear();
    Document.Shuffle = false;
    Document.Reverb = false;
    Document.Speed = 10;
    Document.Title = QStringLiteral("Untitled");

    t.MIDIChannel = 0;
    t.Instrument = 24;
    t.Name = QStringLiteral("Track 0");
    t.StringsCode = 0;
    SetTrackTuning(0, 35, 40, 45, 50, 55, 59, 64);
    t.VolumeBoost = 0;
    SetTimeSignature(0, 0, 4, 4);
    ClearChord(0, 0, 0);
    b.OpenRepeat = false;
    b.RepeatCount = 0;
}

int32_t LastTrackIndex() { return upperBound(Document.Tracks); }

int32_t LastBarIndex(int track) { return upperBound(trackAt(track).Bars); }

std::optional<int32_t> LastChordIndex(int track, int bar) {
    if (track < 0 || static_cast<size_t>(track) >= Document.Tracks.size())
        return std::nullopt;
    const auto& bars = Document.Tracks[static_cast<size_t>(track)].Bars;
    if (bar < 0 || static_cast<size_t>(bar) >= bars.size())
        return std::nullopt;
    const auto& chords = bars[static_cast<size_t>(bar)].Chords;
    if (chords.empty())
        return std::nullopt;
    return static_cast<int32_t>(chords.size()) - 1;
}

std::optional<int16_t> StringCountOfTrack(int track) { return StringCountOfCode(trackAt(track).StringsCode); }

std::optional<int16_t> StringCountOfCode(int32_t code) {
    std::optional<int16_t> count;
    if (code == 0)
        count = 6;
    if (code == 3)
        count = 7;
    if (code == 1)
        count = 4;
    if (code == 2)
        count = 5;
    return count;
}

int16_t LengthCodeToTicks(int lengthCode) {
    if (lengthCode < 0 || lengthCode > 6)
        return 0;
    return static_cast<int16_t>(1 << lengthCode);
}

int16_t StrumTicks(int lengthCode, int lengthMod) {
    int16_t n = LengthCodeToTicks(lengthCode);
    if (lengthMod == 1)
        n = vb::CInt(2.0 / 3.0 * n);
    if (lengthMod == 2)
        n = vb::CInt(3.0 / 2.0 * n);
    return n;
}

namespace {

// A chord's exact length in sixths of a tick: 6 plain, 4 triplet, 9 dotted per tick of its code.
int64_t sixthsOf(const Chord& c) {
    const int64_t t = LengthCodeToTicks(c.Length);
    if (c.LengthMod == 1)
        return 4 * t;
    if (c.LengthMod == 2)
        return 9 * t;
    return 6 * t;
}

// Sixths of a tick to whole ticks, halves to even.
int64_t roundSixths(int64_t sixths) {
    const int64_t whole = sixths / 6;
    const int64_t rest = sixths % 6;
    if (rest > 3 || (rest == 3 && whole % 2 != 0))
        return whole + 1;
    return whole;
}

// The time signature's length in ticks; empty for a beat unit of 0 or a length past 16 bits,
// which no bar's chords fill.
std::optional<int32_t> barLengthTicks(const Bar& b) {
    if (b.BeatUnit == 0)
        return std::nullopt;
    const double length = static_cast<double>(b.Beats) / b.BeatUnit * 64.0;
    if (!(std::abs(length) < 32767.0))
        return std::nullopt;
    return vb::CInt(length);
}

}  // namespace

std::vector<int32_t> ChordStartTicks(const Bar& b) {
    std::vector<int32_t> starts;
    starts.reserve(b.Chords.size() + 1);
    ChordStartTicks(b, starts);
    return starts;
}

void ChordStartTicks(const Bar& b, std::vector<int32_t>& starts) {
    starts.clear();
    starts.push_back(0);
    // A chord never plays in less than a tick: one that rounds to none takes one from the chords
    // after it, which keep to the exact grid again where they can. So the last start is where the
    // chords end as they play.
    const auto add = [&starts](int64_t at) {
        starts.push_back(static_cast<int32_t>(std::max<int64_t>(at, int64_t(starts.back()) + 1)));
    };
    // The exact grid and the chords' played ticks in one go: the played ticks win only where they
    // fill the bar and the grid does not, which is rare enough to go over the chords again.
    int64_t perChord = 0;
    int64_t sixths = 0;
    for (const Chord& c : b.Chords) {
        perChord += StrumTicks(c.Length, c.LengthMod);
        sixths += sixthsOf(c);
        add(roundSixths(sixths));
    }
    const std::optional<int32_t> length = barLengthTicks(b);
    if (length && perChord == *length && roundSixths(sixths) != *length) {
        starts.resize(1);
        for (const Chord& c : b.Chords)
            add(int64_t(starts.back()) + StrumTicks(c.Length, c.LengthMod));
    }
}

int32_t ChordTicksAt(const std::vector<int32_t>& starts, int chord) {
    if (chord < 0 || static_cast<size_t>(chord) + 1 >= starts.size())
        return 0;
    const int32_t ticks = starts[static_cast<size_t>(chord) + 1] - starts[static_cast<size_t>(chord)];
    return ticks < 1 ? 1 : ticks;
}

int32_t TickMilliseconds(double tempo) {
    if (!(tempo > 0))
        throw vb::DivisionByZeroError();
    return std::max<int32_t>(1, vb::CLng(1000.0 / tempo));
}

int16_t TempoOfChordText(const QString& chordText) {
    QString text = chordText;
    if (text.contains(QLatin1String("t="))) {
        text = vb::Replace(text, QString(), QStringLiteral("t"));
        text = vb::Replace(text, QString(), QStringLiteral("="));
        text = vb::Replace(text, QString(), QStringLiteral(" "));
    }
    if (vb::IsNumericAndAbove(text, 0))
        return vb::CInt(text);
    return 0;
}

bool NoteContinuesTie(const Chord& before, const Chord& chord, int string) {
    if (string < 1 || string > 7 || before.Technique != QLatin1String(kTieTechnique))
        return false;
    const QString& fret = chord.note(string).Fret;
    return vb::IsNumeric(fret) && before.note(string).Fret == fret;
}

int16_t BarFillState(int track, int bar) {
    const Bar& b = readBar(track, bar);
    readChord(track, bar, 0);  // a bar without chords has no fill, as the chord loop always found
    if (b.BeatUnit == 0)
        throw vb::DivisionByZeroError();
    const int16_t length = vb::CInt(static_cast<double>(b.Beats) / b.BeatUnit * 64.0);
    // Where the bar's chords end as they are played: one rule for the editor and the players.
    const int32_t end = ChordStartTicks(b).back();
    if (end > std::numeric_limits<int16_t>::max())
        throw vb::OverflowError();
    if (end == length)
        return 1;
    return end > length ? 2 : 0;
}

bool IsRestChord(int track, int bar, int chord) {
    const Chord& c = readChord(track, bar, chord);
    for (const Note& n : c.Notes)
        if (vb::IsNumeric(n.Fret))
            return false;
    return true;
}

QString NotePitchText(int track, int bar, int chord, int string) {
    if (string < 1 || string > 7)
        return QString();
    const Chord& c = readChord(track, bar, chord);
    const double fret = vb::toDouble(c.note(string).Fret);
    const double pitch = fret + trackAt(track).Tuning[static_cast<size_t>(7 - string)];
    if (pitch == std::trunc(pitch) && std::fabs(pitch) < 1e15)
        return QString::number(static_cast<qint64>(pitch));
    return QString::number(pitch, 'g', 15);
}

void ResizeTracks(int n) { resizeList(Document.Tracks, n); }

void ResizeBars(int track, int n) { resizeList(trackAt(track).Bars, n); }

void ResizeChords(int track, int bar, int n) { resizeList(barAt(track, bar).Chords, n); }

void InsertBar(int track, int& position, bool after) {
    if (after)
        position = vb::add16(position, 1);
    const int at = position;
    auto& bars = trackAt(track).Bars;
    if (bars.size() > static_cast<size_t>(kMaxLastIndex))
        throw vb::OverflowError();
    if (at < 0 || static_cast<size_t>(at) > bars.size())
        throw vb::RangeError();
    // Inside the list the new bar starts as a copy of the bar it displaces, so it keeps that bar's
    // time signature and its first chord's LengthMod; appended, it is an empty bar.
    Bar fresh = static_cast<size_t>(at) < bars.size() ? std::as_const(bars)[static_cast<size_t>(at)] : Bar{};
    bars.insert(bars.begin() + at, std::move(fresh));
    ResizeChords(track, at, 0);
    ClearBar(track, at);
}

void InsertBar(int track, int16_t& position, bool after) {
    int p = position;
    try {
        InsertBar(track, p, after);
    } catch (...) {
        position = static_cast<int16_t>(p);
        throw;
    }
    position = static_cast<int16_t>(p);
}

void RemoveBar(int track, int bar) { removeAt(trackAt(track).Bars, bar); }

void InsertChord(int track, int bar, int position) {
    auto& chords = barAt(track, bar).Chords;
    Chord fresh;
    // The new chord keeps the LengthMod of the chord that stood at its place.
    if (position >= 0 && static_cast<size_t>(position) < chords.size())
        fresh.LengthMod = chords[static_cast<size_t>(position)].LengthMod;
    insertAt(chords, position, std::move(fresh));
}

void RemoveChord(int track, int bar, int chord) { removeAt(barAt(track, bar).Chords, chord); }

void ClearBar(int track, int bar) {
    Bar& b = barAt(track, bar);
    const int32_t last = LastChordIndex(track, bar).value_or(0);
    for (int32_t i = 0; i <= last; ++i)
        ClearChord(track, bar, i);
    b.RepeatCount = 0;
    b.OpenRepeat = false;
}

void ClearChord(int track, int bar, int chord) { clearChord(chordAt(track, bar, chord)); }

void ClearNote(int track, int bar, int chord, int string) {
    if (string < 1 || string > 7)
        return;
    clearNote(chordAt(track, bar, chord).note(string));
}

void ClearStringInTrack(int track, int string) {
    for (int32_t b = 0; b <= LastBarIndex(track); ++b)
        for (int32_t c = 0; c <= LastChordIndex(track, b).value_or(0); ++c)
            ClearNote(track, b, c, string);
}

bool TrackHasString(int track, int string) {
    const int count = StringCountOfTrack(track).value_or(0);
    switch (string) {
    case 7:
        return count == 7;
    case 6:
        return count != 4 && count != 5;
    case 5:
        return count != 4;
    case 1:
    case 2:
    case 3:
    case 4:
        return true;
    default:
        return false;
    }
}

void SetNoteFret(int track, int bar, int chord, int string, const QString& fret) {
    if (TrackHasString(track, string))
        chordAt(track, bar, chord).note(string).Fret = fret;
}

void SetNoteTechnique(int track, int bar, int chord, int string, const QString& technique) {
    if (string < 1 || string > 7)
        return;
    chordAt(track, bar, chord).note(string).Technique = technique;
}

void SetChordLength(int track, int bar, int chord, int lengthCode) {
    const int16_t code = vb::checked16(lengthCode);
    chordAt(track, bar, chord).Length = code;
}

void SetTimeSignature(int track, int bar, int beatUnit, int beats) {
    const int16_t unit = vb::checked16(beatUnit);
    const int16_t upper = vb::checked16(beats);
    Bar& b = barAt(track, bar);
    b.BeatUnit = unit;
    b.Beats = upper;
}

void SetTrackTuning(int track, int string7, int string6, int string5, int string4, int string3, int string2,
                    int string1) {
    const std::array<int16_t, 7> tuning{
        vb::checked16(string7), vb::checked16(string6), vb::checked16(string5), vb::checked16(string4),
        vb::checked16(string3), vb::checked16(string2), vb::checked16(string1)};
    trackAt(track).Tuning = tuning;
}

void RemoveEmptyChords() {
    int32_t lastTrack = 0;
    if (!vb::guarded([&] { lastTrack = LastTrackIndex(); }))
        return;
    for (int32_t t = 0; t <= lastTrack; ++t) {
        int32_t lastBar = -1;
        if (!vb::guarded([&] { lastBar = LastBarIndex(t); }))
            continue;
        for (int32_t b = 0; b <= lastBar; ++b) {
            int32_t c = 0;
            while (c <= LastChordIndex(t, b).value_or(0)) {
                bool removed = false;
                vb::guarded([&] {
                    if (IsRestChord(t, b, c)) {
                        RemoveChord(t, b, c);
                        removed = true;  // the chord that moved into c is tested next
                    }
                });
                if (!removed)
                    ++c;
            }
        }
    }
}

}  // namespace FileManipulation
