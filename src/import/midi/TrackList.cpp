#include "import/midi/TrackList.h"

#include "platform/vb/Vb.h"

#include <QStringDecoder>

namespace midiimport {

int EventCountOfTrack(platform::Midifile& mf) {
    const int32_t count = mf.EventCount();
    if (count >= 32767)
        throw ImportError("A track of this MIDI file holds 32767 events or more, which is more than "
                          "the importer can read.");
    return count;
}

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
        if (mf.EventStatus() == 255 && mf.EventData1() == 81 && first) {
            const int32_t tempo = mf.EventTempo();
            if (tempo == 0)
                throw ImportError("The first tempo of this MIDI file is 0.");
            first = false;
            out.FirstTempo = tempo;
            out.Tempo = QString::number(60000000 / tempo);
            out.Ticks = QString::number(mf.Division());
        }
    }
}

void ReadTimeSignature(platform::Midifile& mf, SongReadouts& out) {
    mf.setTrackNumber(1);
    const int count = EventCountOfTrack(mf);
    for (int i = 1; i <= count; ++i) {
        mf.setEventNumber(i);
        if (mf.EventStatus() == 255 && mf.EventData1() == 88) {
            const int exponent = mf.TimeSigExponent();
            // Exponents past 30 cannot be shown as a 32-bit number; no real file has them.
            const qint64 unit = exponent <= 30 ? (qint64(1) << exponent) : 0;
            out.TimeSignature = QString::number(mf.TimeSigNumerator()) + "/" + QString::number(unit);
        }
    }
}

QStringList FillTrackList(platform::Midifile& mf, SongReadouts& out) {
    QStringList names;
    const int count = mf.TrackCount();
    for (int n = 1; n <= count; ++n)
        names << GetTrackName(mf, n);
    if (count >= 1) {
        ReadTempoMap(mf, out);
        ReadTimeSignature(mf, out);
    }
    return names;
}

}  // namespace midiimport
