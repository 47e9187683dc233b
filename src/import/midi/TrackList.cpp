/*
 * Reads what the wizard shows before converting. Track names are read from track-name events,
 * decoded as UTF-8 or Windows-1252. The first tempo and last time signature of track 1 become the
 * read-outs. Each track, or each channel of a format 0 track, becomes a row of the track list.
 * Each row's note range seeds the note boxes, moved by whole octaves onto the target strings when
 * those are known. The Midifile's selected track and event are shared state: each reader selects
 * its own before scanning.
 */
#include "import/midi/TrackList.h"

#include "import/midi/MidiConversion.h"
#include "platform/vb/Vb.h"

#include <algorithm>
#include <array>

#include <QStringDecoder>

namespace midiimport {

int EventCountOfTrack(platform::Midifile& mf) { return mf.EventCount(); }

QString TextOfBytes(const QByteArray& bytes) {
    // Stateless: a trailing lead byte ("Caf\xE9") is an error, not held back for more input.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return vb::fromCp1252(std::string_view(bytes.constData(), size_t(bytes.size())));
}

QString GetTrackName(platform::Midifile& mf, int n) {
    mf.setTrackNumber(n);
    const int count = EventCountOfTrack(mf);
    // Events are numbered from 1. Only the first track-name event counts.
    for (int i = 1; i <= count; ++i) {
        mf.setEventNumber(i);
        if (mf.EventStatus() == 255 && mf.EventData1() == 3) {
            const QString text = TextOfBytes(mf.EventBytes());
            if (!text.isEmpty())
                return text;
            return QStringLiteral("Track %1 (null)").arg(n);
        }
    }
    return QStringLiteral("Track %1").arg(n);
}

void ReadTempoMap(platform::Midifile& mf, SongReadouts& out) {
    mf.setTrackNumber(1);
    const int count = EventCountOfTrack(mf);
    bool first = true;
    for (int i = 1; i <= count; ++i) {
        mf.setEventNumber(i);
        // The first flag makes only the first tempo of track 1 count; later tempos are passed
        // over. Only a zero first tempo stops the read.
        if (mf.EventStatus() == 255 && mf.EventData1() == 81 && first) {
            const int32_t tempo = mf.EventTempo();
            if (tempo == 0)
                throw ImportError("The first tempo of this MIDI file is 0.");
            first = false;
            out.FirstTempo = tempo;
            // Integer division: 500000 microseconds per quarter gives "120", and 400000 gives
            // "150".
            out.Tempo = QString::number(60000000 / tempo);
        }
    }
}

void ReadTimeSignature(platform::Midifile& mf, SongReadouts& out) {
    mf.setTrackNumber(1);
    const int count = EventCountOfTrack(mf);
    for (int i = 1; i <= count; ++i) {
        mf.setEventNumber(i);
        // Each time signature overwrites the one before, so the last one in track 1 is shown.
        if (mf.EventStatus() == 255 && mf.EventData1() == 88) {
            const int exponent = mf.TimeSigExponent();
            // Exponents past 30 cannot be shown as a 32-bit number; no real file has them.
            const qint64 unit = exponent <= 30 ? (qint64(1) << exponent) : 0;
            // The unit is 2 to the exponent, so numerator 3 with exponent 2 gives "3/4". An
            // exponent over 30 shows as "/0".
            out.TimeSignature = QString::number(mf.TimeSigNumerator()) + "/" + QString::number(unit);
        }
    }
}

QString ChannelRowName(const QString& trackName, int channel) {
    return channel < 0 ? trackName : QStringLiteral("%1, channel %2").arg(trackName).arg(channel + 1);
}

std::vector<TrackRow> ListTrackRows(platform::Midifile& mf) {
    std::vector<TrackRow> rows;
    const int count = mf.TrackCount();
    for (int n = 1; n <= count; ++n) {
        const QString name = GetTrackName(mf, n);
        std::array<bool, 16> used{};
        int channels = 0;
        // Channels are split only in format 0. Only note-ons with velocity above 0 count, since
        // velocity 0 ends a note.
        if (mf.file().Format == 0) {
            for (const platform::MidiEvent& e : mf.file().Tracks[size_t(n - 1)].Events)
                if ((e.Status & 0xF0) == 0x90 && e.Data2 > 0 && !used[e.Status & 0x0F]) {
                    used[e.Status & 0x0F] = true;
                    ++channels;
                }
        }
        // Rows follow channel number, not the order of first use.
        if (channels < 2) {
            rows.push_back({n, -1, name});
            continue;
        }
        for (int c = 0; c < 16; ++c)
            if (used[size_t(c)])
                rows.push_back({n, c, ChannelRowName(name, c)});
    }
    return rows;
}

NoteRange NoteRangeOfRow(platform::Midifile& mf, const TrackRow& row) {
    // The fields are notes, lowest and highest, so lowest starts at 127 and highest at 0, ready
    // for min and max. A missing track or a row with no notes returns all zeros.
    NoteRange r{0, 127, 0};
    if (row.track < 1 || row.track > mf.TrackCount())
        return {};
    for (const platform::MidiEvent& e : mf.file().Tracks[size_t(row.track - 1)].Events) {
        if ((e.Status & 0xF0) != 0x90 || e.Data2 == 0 || (row.channel >= 0 && (e.Status & 0x0F) != row.channel))
            continue;
        ++r.notes;
        r.drums += IsDrumChannel(e.Status);
        r.lowest = std::min<int>(r.lowest, e.Data1);
        r.highest = std::max<int>(r.highest, e.Data1);
    }
    return r.notes ? r : NoteRange{};
}

ImportOptions StartingOptions(platform::Midifile& mf, const TrackRow& row) {
    ImportOptions o;
    const NoteRange range = NoteRangeOfRow(mf, row);
    if (range.notes > 0) {
        // Raised to at least 1, the smallest value the Minimum Note box accepts.
        o.MinNote = QString::number(std::max(1, range.lowest));
        o.MaxNote = QString::number(range.highest);
    }
    const std::vector<MeterChange> meters = ReadMeters(mf, row.track);
    if (!meters.empty()) {
        o.Beats = QString::number(meters.front().beats);
        o.BeatUnit = QString::number(meters.front().unit);
    }
    return o;
}

int OctavesOnto(int low, int high, const PitchSpan& span) {
    int best = 0;
    int bestOverlap = -1;
    // Moves are tried smallest first, and up before down at each size. Only a strictly larger
    // overlap replaces the best, so ties keep the smaller move. Example: notes 28..50 on span
    // 40..93 give overlap 11 at 0 and 23 at +12; +24 and +36 also give 23, so the result is 12.
    for (int k : {0, 12, -12, 24, -24, 36, -36, 48, -48, 60, -60, 72, -72, 84, -84, 96, -96, 108, -108}) {
        if (low + k < 0 || high + k > 127)
            continue;
        const int overlap = std::max(0, std::min(high + k, span.highest) - std::max(low + k, span.lowest) + 1);
        if (overlap > bestOverlap) {
            best = k;
            bestOverlap = overlap;
        }
    }
    return best;
}

ImportOptions StartingOptions(platform::Midifile& mf, const TrackRow& row, const TrackStrings& target) {
    ImportOptions o = StartingOptions(mf, row);
    const NoteRange range = NoteRangeOfRow(mf, row);
    // Any drum in the row leaves the range as it is.
    if (range.notes == 0 || range.drums > 0)
        return o;
    const int k = OctavesOnto(range.lowest, range.highest, PitchSpanOf(target));
    o.MinNote = QString::number(std::max(1, range.lowest + k));
    o.MaxNote = QString::number(range.highest + k);
    return o;
}

QStringList FillTrackList(platform::Midifile& mf, SongReadouts& out) {
    QStringList names;
    for (const TrackRow& row : ListTrackRows(mf))
        names << row.name;
    // The read-outs come from track 1 only, whichever row is chosen later. Failures inside, such
    // as a zero first tempo, pass to the caller.
    out.Ticks = QString::number(mf.Division());
    if (mf.TrackCount() >= 1) {
        ReadTempoMap(mf, out);
        ReadTimeSignature(mf, out);
        const std::vector<MeterChange> meters = ReadMeters(mf, 1);
        if (!meters.empty()) {
            out.FirstBeats = meters.front().beats;
            out.FirstBeatUnit = meters.front().unit;
        }
    }
    return names;
}

}  // namespace midiimport
