#pragma once
// Turns one track of the open MIDI file into tablature: the full import over an existing track,
// keeping the timing, or the chord import into track 0 of a new document, one 1/16 chord per
// group of note starts.

#include "platform/midifile/Midifile.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace midiimport {

// The wizard's boxes as the user left them.
struct ImportOptions {
    QString MinNote = QStringLiteral("35");   // Text1
    QString MaxNote = QStringLiteral("80");   // Text2
    QString MinTicks = QStringLiteral("5");   // Text3
    QString Beats = QStringLiteral("4");      // lstBarTime1
    QString BeatUnit = QStringLiteral("4");   // lstBarTime2
};

// 64 -> 6, 32 -> 5, ... 2 -> 1, anything else 0.
int16_t LengthToCode(int32_t length64ths);
bool IsProgramChange(int status);
bool IsNoteOn(int status);
bool IsDrumChannel(int status);

class MidiConverter {
public:
    MidiConverter(platform::Midifile& mf, ImportOptions options);

    // Fills Document's track currentTrack from MIDI track n (1-based).
    void ImportTrackOverCurrent(int n, int currentTrack);
    // Calls newTab (which resets Document to a new one) and fills its track 0 from MIDI track n.
    void ImportChordsToNewDocument(int n, const std::function<void()>& newTab);

private:
    void readOptions(int n, int targetTrack);
    void PrepareTargetTrack(int n);
    void walkEvents(int n, void (MidiConverter::*handle)());
    void HandleEventOverTrack();
    void HandleEventChords();
    bool acceptedNoteStart(int status);
    void FillGapWithRests();
    void AddChordSlot(int lengthCode);
    void NextChordSlot();
    void setBarTimeSignature(int bar);
    void SetTrackInstrument(int program, int track);

    platform::Midifile& m_mf;
    ImportOptions m_options;

    int64_t GapTicks = 0;
    int32_t CurrentEvent = 0;
    int TargetChord = 0;
    int TargetBar = 0;
    int TargetTrack = 0;
    double MaxNote = 127;
    double MinNote = 0;
    int16_t MinTicks = 0;
};

// Empties the strings the track does not have (strings code 1: 5-7, 2: 6-7, 0: 7).
void ClearMissingStrings(int track);
// The song speed typed into the wizard, rounded half to even and held in 1..999.
int16_t SpeedFromText(const QString& text);

}  // namespace midiimport
