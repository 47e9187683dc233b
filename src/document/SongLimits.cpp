/*
 * Checks a song against what a kz4 file can hold and words each breach for the user. Small
 * predicates such as beatsHeld feed the fault functions, which return an empty text when the value
 * is held. whatFileCannotHold walks the song header, then each track, bar and chord in turn, and
 * stops at the first fault, prefixed by its place. overlongTextFault gives the same wording to a
 * reader that holds only part of a song. barTicksOf and heldMeterFor turn time signatures into
 * 64th-note ticks and into the nearest meter in range.
 */
#include "document/SongLimits.h"

#include "platform/vb/Vb.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace document {

// Inclusive range kMinBeats..kMaxBeats (1..32); 0 and negatives fail.
bool beatsHeld(int beats) { return beats >= kMinBeats && beats <= kMaxBeats; }

// Only the exact values in kBeatUnits pass, so 3 or 64 fail.
bool beatUnitHeld(int unit) {
    return std::find(kBeatUnits.begin(), kBeatUnits.end(), unit) != kBeatUnits.end();
}

bool meterHeld(int beats, int unit) { return beatsHeld(beats) && beatUnitHeld(unit); }

// Zero repeats is held; the upper bound is kMaxRepeatCount, 15.
bool repeatCountHeld(int count) { return count >= 0 && count <= kMaxRepeatCount; }

QString beatsFault(int beats) {
    if (beatsHeld(beats))
        return QString();
    return QStringLiteral("the time signature's upper number %1 is outside %2..%3")
        .arg(beats)
        .arg(kMinBeats)
        .arg(kMaxBeats);
}

QString beatUnitFault(int unit) {
    if (beatUnitHeld(unit))
        return QString();
    return QStringLiteral("the time signature's lower number %1 is not 1, 2, 4, 8, 16 or 32").arg(unit);
}

QString repeatCountFault(int count) {
    if (repeatCountHeld(count))
        return QString();
    return QStringLiteral("the repeat count %1 is outside 0..%2").arg(count).arg(kMaxRepeatCount);
}

// No tracks at all is its own fault, checked ahead of the upper bound kMaxTracks.
QString trackCountFault(std::size_t tracks) {
    if (tracks == 0)
        return QStringLiteral("the song has no track");
    if (tracks > std::size_t(kMaxTracks))
        return QStringLiteral("the song has %1 tracks, more than %2").arg(tracks).arg(kMaxTracks);
    return QString();
}

// A high surrogate followed by a low one counts once, and the index skips the low half. For "a"
// followed by one pair, size 3 minus 1 pair gives 2. A lone surrogate still counts as one unit.
std::size_t textLength(const QString& text) {
    std::size_t pairs = 0;
    for (qsizetype i = 0; i + 1 < text.size(); ++i)
        if (text[i].isHighSurrogate() && text[i + 1].isLowSurrogate()) {
            ++pairs;
            ++i;
        }
    return std::size_t(text.size()) - pairs;
}

// textLength never exceeds size(), so a text whose UTF-16 size is within kMaxTextLength cannot
// fail and skips the scan.
QString textLengthFault(const QString& text, const char* what) {
    // Counted only when it could matter: a large song has many short texts.
    if (std::size_t(text.size()) <= kMaxTextLength || textLength(text) <= kMaxTextLength)
        return QString();
    return QStringLiteral("the %1 text has %2 characters, more than %3")
        .arg(QLatin1String(what))
        .arg(textLength(text))
        .arg(kMaxTextLength);
}

namespace {

// An empty list is refused as well as a long one, with "no" in place of a count, for example "the
// bar has no chord".
QString listFault(std::size_t count, const char* holder, const char* element) {
    if (count == 0)
        return QStringLiteral("the %1 has no %2").arg(QLatin1String(holder), QLatin1String(element));
    if (count > kMaxListLength)
        return QStringLiteral("the %1 has %2 %3s, more than %4")
            .arg(QLatin1String(holder))
            .arg(count)
            .arg(QLatin1String(element))
            .arg(kMaxListLength);
    return QString();
}

// Names a track by its 1-based number and quoted name. A name over 64 UTF-16 units becomes its
// first 60 plus "...", 63 units in all.
QString trackPlace(const TabFile& file, std::size_t t) {
    // A name too long to keep is too long to show whole.
    QString name = file.Tracks[t].Name;
    if (name.size() > 64)
        name = name.left(60) + QStringLiteral("...");
    return QStringLiteral("Track %1 (\"%2\")").arg(t + 1).arg(name);
}

}  // namespace

// Checks in a fixed order and reports only the first fault: track count, the seven song texts,
// then for each track its name and bar count, and for each bar its chord count, beat unit, beats
// and repeat count before that bar's chord texts. So a bar with both a bad meter and an overlong
// chord text reports the meter.
std::optional<QString> whatFileCannotHold(const TabFile& file) {
    if (const QString why = trackCountFault(file.Tracks.size()); !why.isEmpty())
        return QStringLiteral("The song: ") + why + u'.';
    const std::pair<const QString*, const char*> texts[] = {
        {&file.Title, "title"},
        {&file.Author, "author"},
        {&file.Artist, "artist"},
        {&file.Album, "album"},
        {&file.Copyright, "copyright"},
        {&file.Lyrics, "lyrics"},
        {&file.ExtraInfo, "extra information"},
    };
    for (const auto& [text, what] : texts)
        if (const QString why = textLengthFault(*text, what); !why.isEmpty())
            return QStringLiteral("The song: ") + why + u'.';
    for (std::size_t t = 0; t < file.Tracks.size(); ++t) {
        const Track& track = file.Tracks[t];
        if (const QString why = textLengthFault(track.Name, "name"); !why.isEmpty())
            return trackPlace(file, t) + QStringLiteral(": ") + why + u'.';
        if (const QString why = listFault(track.Bars.size(), "track", "bar"); !why.isEmpty())
            return trackPlace(file, t) + QStringLiteral(": ") + why + u'.';
        for (std::size_t b = 0; b < track.Bars.size(); ++b) {
            const Bar& bar = track.Bars[b];
            QString why = listFault(bar.Chords.size(), "bar", "chord");
            if (why.isEmpty())
                why = beatUnitFault(bar.BeatUnit);
            if (why.isEmpty())
                why = beatsFault(bar.Beats);
            if (why.isEmpty())
                why = repeatCountFault(bar.RepeatCount);
            if (!why.isEmpty())
                return trackPlace(file, t) + QStringLiteral(", bar %1: ").arg(b + 1) + why + u'.';
            for (std::size_t c = 0; c < bar.Chords.size(); ++c)
                if (const QString why = textLengthFault(bar.Chords[c].Text, "chord"); !why.isEmpty())
                    return trackPlace(file, t) +
                           QStringLiteral(", bar %1, chord %2: ").arg(b + 1).arg(c + 1) + why + u'.';
        }
    }
    return std::nullopt;
}

// The place comes from what has been read. No track yet means the song header. A last track
// without bars means its name, shown by number only. Otherwise it is the last chord of the last
// bar, numbered by the counts so far: 3 bars read with 2 chords in the last gives "bar 3, chord
// 2".
QString overlongTextFault(const TabFile& readSoFar, const char* what) {
    const QString why = QStringLiteral("the %1 text has more than %2 characters")
                            .arg(QLatin1String(what))
                            .arg(kMaxTextLength);
    if (readSoFar.Tracks.empty())
        return QStringLiteral("The song: ") + why + u'.';
    const std::size_t t = readSoFar.Tracks.size() - 1;
    const Track& track = readSoFar.Tracks[t];
    // The name is read before the track's bars, and is not there to be shown.
    if (track.Bars.empty())
        return QStringLiteral("Track %1: ").arg(t + 1) + why + u'.';
    return trackPlace(readSoFar, t) +
           QStringLiteral(", bar %1, chord %2: ")
               .arg(track.Bars.size())
               .arg(track.Bars.back().Chords.size()) +
           why + u'.';
}

// A zero unit gives 0 rather than dividing by zero. 3/8 gives 3 x 64 / 8 = 24 ticks, and 5/128
// gives 2.5, which rounds half to even to 2.
int64_t barTicksOf(int beats, int unit) {
    if (unit == 0)
        return 0;
    return int64_t(vb::roundHalfEven(double(beats) * 64.0 / double(unit)));
}

// Tries all 32 x 6 held meters and keeps the smallest key. On equal keys the first one met stays,
// so the smaller unit and then the fewer beats win. For 40/4 (640 ticks), 10/1 and 20/2 both match
// the length exactly, and 20/2 wins because its unit is nearer 4 on the log scale.
std::optional<Meter> heldMeterFor(int beats, int unit) {
    if (beats < 1 || unit < 1)
        return std::nullopt;
    // A held meter is returned as given, even when another held meter has the same length.
    if (meterHeld(beats, unit))
        return Meter{beats, unit};
    const double exact = double(beats) * 64.0 / double(unit);
    const double ticks = double(barTicksOf(beats, unit));
    const double unitLog = std::log2(double(unit));
    // Same length first, then the nearest exact length, then the nearest lower number, then the
    // longer bar (a 7/64 becomes 4/32: its 3.5 32nds round up, as every bar length does).
    Meter best;
    // The first element starts at infinity, so the first candidate always replaces the default 4/4
    // in best.
    double bestKey[4] = {std::numeric_limits<double>::infinity(), 0, 0, 0};
    for (const int u : kBeatUnits)
        for (int b = kMinBeats; b <= kMaxBeats; ++b) {
            const double length = double(b) * 64.0 / double(u);
            const double key[4] = {std::abs(length - ticks), std::abs(length - exact),
                                   std::abs(std::log2(double(u)) - unitLog), -length};
            if (std::lexicographical_compare(key, key + 4, bestKey, bestKey + 4)) {
                std::copy(key, key + 4, bestKey);
                best = Meter{b, u};
            }
        }
    return best;
}

}  // namespace document
