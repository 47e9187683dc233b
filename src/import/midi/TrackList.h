#pragma once
// Names of the open MIDI file's tracks and the read-outs of its first track.

#include "platform/midifile/Midifile.h"

#include <QString>
#include <QStringList>

#include <stdexcept>

namespace midiimport {

// A file the import cannot take; what() is the text shown to the user.
struct ImportError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The three labels beside the wizard's pages, with their design captions.
struct SongReadouts {
    QString TimeSignature = QStringLiteral("Time Signature");
    QString Tempo = QStringLiteral("Tempo");
    QString Ticks = QStringLiteral("Tick");
    int32_t FirstTempo = 0;  // microseconds per quarter note; 0 when track 1 has no tempo
};

// Event counts are walked as 16-bit numbers; ImportError from 32767 events on.
int EventCountOfTrack(platform::Midifile& mf);

// UTF-8 when the bytes are valid UTF-8, else Windows-1252.
QString TextOfBytes(const QByteArray& bytes);
// The text of the track's first track-name event, "Track n (null)" when that text is empty,
// "Track n" when the track has none. Leaves track n selected.
QString GetTrackName(platform::Midifile& mf, int n);
// The first tempo of track 1 as beats per minute, and the division; ImportError for a tempo of 0.
void ReadTempoMap(platform::Midifile& mf, SongReadouts& out);
// The last time signature of track 1.
void ReadTimeSignature(platform::Midifile& mf, SongReadouts& out);
// One name per track, track 1 first, then the read-outs. Failures pass to the caller.
QStringList FillTrackList(platform::Midifile& mf, SongReadouts& out);

}  // namespace midiimport
