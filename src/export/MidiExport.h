#pragma once
// The whole song as a Standard MIDI File: every track from its first bar to its last with every
// repeat played out, handed event by event to the MIDI-file control. Qt Core only.

#include "document/FileStructure.h"
#include "platform/midifile/Midifile.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace exporter {

class MidiExporter {
public:
    explicit MidiExporter(platform::Midifile &file) : m_file(file) {}

    // Shown after each bar is begun: "Exporting bar <j> from track <i>...".
    void setProgress(std::function<void(const QString &)> progress) { m_progress = std::move(progress); }

    // Names the target and starts an empty file in the control. An earlier file of that name
    // stays until FinishMidiFile has the new one complete.
    void PrepareMidiFile(const QString &fileName);
    // Writes every track of the global Document. Failures before the first chord throw; from
    // the first chord on a failing step is skipped.
    void ExportMidiTracks();
    // Writes the file and closes the control; throws when the file cannot be written.
    void FinishMidiFile();

    void WriteNoteOn(const QString &status, const QString &fret, int openPitch, const QString &velocity,
                     double deltaTime);
    void WriteNoteOff(const QString &status, const QString &fret, int openPitch, const QString &velocity,
                      double deltaTime);
    void WriteTimeFiller(double deltaTime, const QString &channel);

    // 16-bit value of a hexadecimal text ("C9" is 201); vb::TypeMismatchError for other text.
    static int16_t HexToInt(const QString &text);

private:
    struct TrackRepeat {
        int32_t start = 0; // bar to go back to
        int16_t toDo = 0;  // repeats still to do
        bool inRepeat = false;
    };

    void writeEvent(int status, int data1, int data2, int64_t delta);
    // Note number of a string, or empty when the fret text makes no event.
    bool noteNumber(const QString &fret, int openPitch, bool noteOff, int *note, bool *percussion);
    void writeChord(int track, int bar, int chord, int channel);
    // Ends the chord written before: the note-offs of every sounding note when cut, then the
    // rest of its time.
    void endSound(bool cut, int channel);
    void noteOn(int channel, const QString &fret, int openPitch, int velocity, int64_t delta);
    void noteOff(int channel, const QString &fret, int openPitch, int velocity, int64_t delta);
    // Runs one step; from the first chord on a failing step is skipped.
    template <typename F> void step(F &&f);
    int closeBar(int track, int bar);
    // Playback's time line: every track walked as it is written, the tempo markers ("t=") of the
    // chords it starts noted at their tick; in one tick the last track's marker holds, as in
    // playback, and it sets the length of that tick and the ones after it.
    void buildTempoMap();
    // Milliseconds from the start to the tick.
    int64_t msAt(int64_t tick) const;

    // The pitched notes of the track sounding now, in the order struck, with their note-off
    // velocity: a cut ends them all, as playback's cut of the channel does.
    struct SoundingNote {
        int note = 0;
        int offVelocity = 0;
    };
    std::vector<SoundingNote> m_sounding;
    // The chord written before on this track, in playing order (after a repeat jump, the closing
    // bar's last), and the time still owed at its end.
    Chord m_previous;
    bool m_hasPrevious = false;
    int64_t m_gap = 0;
    struct TempoStep {
        int64_t tick = 0;     // from this tick on
        int32_t tickMs = 0;   // each tick lasts this long
        int64_t startMs = 0;  // the tick's own time
    };
    std::vector<TempoStep> m_tempo;
    int64_t m_trackTick = 0;  // where the next chord of the track starts
    // Chord starts of the bar being written.
    std::vector<int32_t> m_starts;
    int m_startsTrack = -1;
    int m_startsBar = -1;

    platform::Midifile &m_file;
    std::function<void(const QString &)> m_progress;
    std::vector<TrackRepeat> m_repeats;
    bool m_skipFailures = false;
};

} // namespace exporter
