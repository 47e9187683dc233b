#pragma once
// Names of the open MIDI file's tracks and the read-outs of its first track.

#include "import/midi/MidiConversion.h"
#include "import/midi/NotePlacement.h"
#include "platform/midifile/Midifile.h"

#include <QString>
#include <QStringList>

#include <stdexcept>
#include <vector>

namespace midiimport {

// A file the import cannot take; what() is the text shown to the user.
struct ImportError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The three read-outs beside the wizard's boxes: what the file holds, empty where it holds nothing.
struct SongReadouts {
    QString TimeSignature;
    QString Tempo;
    QString Ticks;
    int32_t FirstTempo = 0;  // microseconds per quarter note; 0 when track 1 has no tempo
    // The file's first time signature, where the time-signature boxes start; 0 when it has none.
    int FirstBeats = 0;
    int FirstBeatUnit = 0;
};

// One row of the track list: a track of the file, or one channel of a format 0 file's track.
struct TrackRow {
    int track = 1;     // 1-based
    int channel = -1;  // 0..15, or -1 for every channel
    QString name;
};
// The rows of the track list: one per track; a format 0 file whose notes use several channels
// has one per channel, named after the track and the channel ("Song, channel 10").
std::vector<TrackRow> ListTrackRows(platform::Midifile& mf);
// The name of a row: the track's name, with the channel when the row holds one channel only.
QString ChannelRowName(const QString& trackName, int channel);
// Whether the row holds any note, and its lowest and highest.
struct NoteRange {
    int notes = 0;
    int lowest = 0;
    int highest = 0;
    int drums = 0;  // of the notes, those on the percussion channel
};
NoteRange NoteRangeOfRow(platform::Midifile& mf, const TrackRow& row);
// The boxes as the wizard fills them for the row: the row's own note range, the Minimum Time,
// and the file's first time signature (4/4 without one).
ImportOptions StartingOptions(platform::Midifile& mf, const TrackRow& row);
// The same, with the note range moved by whole octaves onto the strings the import writes to
// when they do not reach all of it, so the defaults keep the track's notes. Drums never move.
ImportOptions StartingOptions(platform::Midifile& mf, const TrackRow& row, const TrackStrings& target);
// The octaves (in semitones) that bring the most of low..high onto the span, the fewest on a tie.
int OctavesOnto(int low, int high, const PitchSpan& span);

int EventCountOfTrack(platform::Midifile& mf);

// UTF-8 when the bytes are valid UTF-8, else Windows-1252.
QString TextOfBytes(const QByteArray& bytes);
// The text of the track's first track-name event, "Track n (null)" when that text is empty,
// "Track n" when the track has none. Leaves track n selected.
QString GetTrackName(platform::Midifile& mf, int n);
// The first tempo of track 1 as beats per minute; ImportError for a tempo of 0.
void ReadTempoMap(platform::Midifile& mf, SongReadouts& out);
// The last time signature of track 1.
void ReadTimeSignature(platform::Midifile& mf, SongReadouts& out);
// One name per row (ListTrackRows), then the read-outs and the division. Failures pass to the caller.
QStringList FillTrackList(platform::Midifile& mf, SongReadouts& out);

}  // namespace midiimport
