#pragma once
// The whole song as a Standard MIDI File: every track from its first bar to its last with every
// repeat played out, handed event by event to the MIDI-file control. Qt Core only.

#include "document/FileStructure.h"
#include "platform/midifile/Midifile.h"
#include "playback/walk/SongWalk.h"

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
    void writeEvent(int status, int data1, int data2, int64_t delta);
    // Note number of a string, or empty when the fret text makes no event.
    bool noteNumber(const QString &fret, int openPitch, bool noteOff, int *note, bool *percussion);
    // Sounds the chord that starts at the tick (from 0), all but the strings held through a tie,
    // and gives it its time.
    void writeChord(const songwalk::TrackWalk &walk, const songwalk::ChordStart &start, int track,
                    int64_t tick, int channel);
    // What a chord start ends, a hundredth before the chord: the notes the walk ends, and the drum
    // hits struck so far where a drum track cuts channel 9; then the rest of that chord's time.
    void endSound(const songwalk::ChordStart &start, int channel);
    // Ends what still sounds at the track's end (a reverb track's last notes, drum hits no cut
    // ended) where playback stops: at the stop tick, or at the end when the song stopped before it.
    void ringToStop(const songwalk::TrackWalk &walk, int64_t endTick, int channel);
    // Note-offs for the drum hits still ringing, the first after `delta`.
    void endHits(int64_t delta);
    void noteOn(int channel, const QString &fret, int openPitch, int velocity, int64_t delta);
    void noteOff(int channel, const QString &fret, int openPitch, int velocity, int64_t delta);
    // Runs one step; from the first chord on a failing step is skipped.
    template <typename F> void step(F &&f);
    // Milliseconds from the start to the tick.
    int64_t msAt(int64_t tick) const;

    // The track's drum hits still ringing: key and note-off velocity.
    struct Hit {
        int key = 0;
        int offVelocity = 0;
    };
    std::vector<Hit> m_hits;
    // The tick at which playback stops (songwalk::StopTick), found when first needed.
    static constexpr int64_t kStopUnknown = -2;
    int64_t m_stopTick = kStopUnknown;
    bool m_hasPrevious = false;
    int64_t m_gap = 0;  // the time still owed at the end of the chord before
    // Playback's time line: from each step's tick on, every tick lasts its length.
    struct TempoStep {
        int64_t tick = 0;     // from this tick on
        int32_t tickMs = 0;   // each tick lasts this long
        int64_t startMs = 0;  // the tick's own time
    };
    std::vector<TempoStep> m_tempo;

    platform::Midifile &m_file;
    std::function<void(const QString &)> m_progress;
    bool m_skipFailures = false;
};

} // namespace exporter
