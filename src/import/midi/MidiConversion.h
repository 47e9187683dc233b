#pragma once
// Turns one track of the open MIDI file into tablature: the full import over an existing track,
// keeping the timing, or the chord import into track 0 of a new document, one 1/16 chord per
// group of notes that start together.

#include "platform/midifile/Midifile.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace midiimport {

// The wizard's boxes as the user left them. The time signature holds until the file's second
// time signature; later ones start a bar of their own.
struct ImportOptions {
    QString MinNote = QStringLiteral("35");  // Text1
    QString MaxNote = QStringLiteral("80");  // Text2
    QString MinTicks = QStringLiteral("0.5");  // Text3, in 64th notes whatever the file's division
    QString Beats = QStringLiteral("4");     // lstBarTime1
    QString BeatUnit = QStringLiteral("4");  // lstBarTime2
};

// What became of the track's notes; every note read is counted once, in exactly one of the
// written or left-out fields.
struct ImportSummary {
    int read = 0;             // note starts of the MIDI track
    int written = 0;          // notes now in the tablature
    int movedByOctaves = 0;   // of the written ones, moved into the track's range
    int tooShort = 0;         // shorter than the Minimum Time
    int outOfRange = 0;       // no octave of the note fits the track and the chosen range
    int drumsOutOfRange = 0;  // drums, which never move, outside the chosen range or 35..80
    int doubled = 0;          // the same note again at the same time, written once
    int movedOntoSounding = 0;  // moved by octaves onto a note sounding at the same time, written once
    int noString = 0;         // more notes at one time than the track has strings
    int tooLong = 0;          // past the last bar a track can hold
    int tempoMarkers = 0;     // tempo changes written as "t=" chord texts
    // Time signatures of the file that a Plectrona file cannot hold, and what their bars became.
    struct ChangedMeter {
        int bar = 0;  // 0-based, the first bar it governs
        int fileBeats = 0;
        int fileUnit = 0;
        int beats = 0;
        int unit = 0;
    };
    std::vector<ChangedMeter> changedMeters;
};
// The text of the wizard's last page.
QString SummaryText(const ImportSummary& s);

// 64 -> 6, 32 -> 5, ... 2 -> 1, anything else 0.
int16_t LengthToCode(int32_t length64ths);
bool IsProgramChange(int status);
bool IsNoteOn(int status);
bool IsDrumChannel(int status);

// One note of the track as the file has it, times in ticks from the track's start.
struct MidiNote {
    int64_t start = 0;
    int64_t end = 0;
    int pitch = 0;
    int velocity = 0;
    bool percussion = false;
    bool open = false;  // no end in the file: it lasts to the end of the track
};

// The notes of the selected track, in the order they start in the file. A note-on of velocity 0
// ends a note; each end closes the earliest open note of its key and channel; notes left open end
// with the track and are marked open. The last program change is given in program (-1 when there is none).
// A channel of 0..15 reads that channel only; -1 reads them all.
std::vector<MidiNote> ReadTrackNotes(platform::Midifile& mf, int n, int& program, int channel = -1);

// A time signature or tempo of the file, at its tick from the start. beats / unit is one a
// Plectrona file can hold: the file's own, or what it became (document::heldMeterFor).
struct MeterChange {
    int64_t tick = 0;
    int beats = 4;
    int unit = 4;
    int fileBeats = 4;
    int fileUnit = 4;
    bool changed() const { return beats != fileBeats || unit != fileUnit; }
};
struct TempoChange {
    int64_t tick = 0;
    int32_t microsecondsPerQuarter = 500000;
};
// The time signatures and tempos that govern track n, in time order: of every track in formats 0
// and 1, of track n alone in format 2. A time signature a Plectrona file cannot hold becomes one it
// can; one with a numerator of 0 is left out.
std::vector<MeterChange> ReadMeters(platform::Midifile& mf, int n);
std::vector<TempoChange> ReadTempos(platform::Midifile& mf, int n);

class MidiConverter {
public:
    MidiConverter(platform::Midifile& mf, ImportOptions options);

    // Fills Document's track currentTrack from MIDI track n (1-based), of one channel (0..15) or all (-1).
    void ImportTrackOverCurrent(int n, int currentTrack, int channel = -1);
    // Calls newTab (which resets Document to a new one) and fills its track 0 from MIDI track n.
    void ImportChordsToNewDocument(int n, const std::function<void()>& newTab, int channel = -1);

    const ImportSummary& summary() const { return m_summary; }

private:
    struct Group;
    struct Timeline;
    void readOptions(int n, int targetTrack);
    void PrepareTargetTrack(int n);
    std::vector<Group> groupNotes(int n, bool keepTiming, Timeline& time);
    void writeGroups(const std::vector<Group>& groups, bool keepTiming, const Timeline& time);

    platform::Midifile& m_mf;
    ImportOptions m_options;
    ImportSummary m_summary;

    int TargetTrack = 0;
    double MaxNote = 127;
    double MinNote = 0;
    double MinTime = 0;  // 64ths
    int m_channel = -1;
    int16_t m_beats = 4;
    int16_t m_beatUnit = 4;
};

// Empties the strings the track does not have (strings code 1: 5-7, 2: 6-7, 0: 7).
void ClearMissingStrings(int track);
// The song speed typed into the wizard, rounded half to even and held in 1..999.
int16_t SpeedFromText(const QString& text);
// 64ths a second for a tempo in microseconds per quarter note (beats per minute x 16 / 60), 1..999.
int SpeedOfTempo(int32_t microsecondsPerQuarter);

}  // namespace midiimport
