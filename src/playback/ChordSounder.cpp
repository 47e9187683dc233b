#include "playback/ChordSounder.h"

#include "document/FileManipulation.h"
#include "platform/vb/Vb.h"
#include "playback/MIDI_CMD.h"
#include "playback/MIDI_OUT.h"
#include "playback/PlayCommands.h"
#include "playback/walk/SongWalk.h"

#include <array>
#include <optional>
#include <vector>

namespace {

// What the sounder reads of the track, copied: a modal box on the send path may run other events.
struct TrackSound {
    int16_t channel;
    int16_t instrument;
    int16_t boost;
    std::array<int16_t, 7> tuning;

    // The walk's velocity, which the MIDI export writes too; 0 for a note not struck.
    int16_t velocityOf(const Note& note) const { return songwalk::NoteVelocity(note.Volume, boost); }
    // Tuning lists the lowest string first: string 1 is element 6, string 7 element 0.
    int16_t openPitch(int string) const { return tuning.at(static_cast<size_t>(7 - string)); }
};

// vb::guarded's rule without its std::function, which would allocate for these captures on the
// tick: a step that fails sends nothing, and the next goes on.
template <class F> void guarded(F&& step) {
    try {
        step();
    } catch (const std::exception&) {
    }
}

template <class List> const auto& element(const List& list, int index) {
    if (index < 0 || static_cast<size_t>(index) >= list.size())
        throw vb::RangeError();
    return list[static_cast<size_t>(index)];
}

}  // namespace

void UseSongPrograms(const TabFile& song) {
    std::vector<MIDIProgram> programs;
    for (const Track& t : song.Tracks)
        programs.push_back({t.MIDIChannel, BankSelectValue, t.Instrument});
    UseMIDIPrograms("song", programs);
}

void PlayDeadNote(int16_t channel, int16_t pitch, int16_t velocity) {
    NoteOn(channel, pitch, velocity);
    NoteOff(channel, pitch);
}

void PlayPercussionNote(const QString& fret, int16_t velocity) {
    // The walk decides what a percussion code is, so the export writes the same hits.
    if (const int16_t key = songwalk::PercussionKey(fret); key >= 0)
        NoteOn(songwalk::kDrumChannel, key, velocity);
}

void PlayStrum(int16_t track, int16_t bar, int16_t chord, int16_t stopFirst, int16_t upward) {
    // A preview: it ends the preview before it, and only that while a song plays.
    const PreviewScope preview;
    if (stopFirst != 0)
        playback::EndPreview();
    PlayStrum(Document, BankSelectValue, track, bar, chord, 0, upward);
}

void PlayStrum(const TabFile& song, int16_t bank, int16_t track, int16_t bar, int16_t chord,
               int16_t stopFirst, int16_t upward, uint8_t held) {
    if (stopFirst != 0)
        SilenceAllChannels();
    const Track& tr = element(song.Tracks, track);
    const TrackSound t{tr.MIDIChannel, tr.Instrument, tr.VolumeBoost, tr.Tuning};
    ProgramChange(t.channel, bank, t.instrument);

    // The export strikes in the same order: of two strings on one key the last one's velocity holds.
    const std::array<int, 7> order = songwalk::StrikeOrder(upward != 0);

    // Each string of each pass is a step of its own: a step that fails sends nothing. A chord
    // that is not there (the tick that runs past the song's end asks for one) fails every step:
    // told at once, as a thrown error allocates.
    if (bar < 0 || size_t(bar) >= tr.Bars.size() || chord < 0 || size_t(chord) >= tr.Bars[size_t(bar)].Chords.size())
        return;
    const auto noteOf = [&](int string) -> const Note& {
        return element(element(tr.Bars, bar).Chords, chord).note(string);
    };
    for (int s : order) {
        if (held & (1u << (s - 1)))
            continue;
        guarded([&] {
            const Note& n = noteOf(s);
            // A string without a fretted note sends nothing: asked first, as a failed reading
            // would throw (and allocate) on the tick.
            const int16_t velocity = t.velocityOf(n);
            if (velocity == 0 || !vb::IsNumeric(n.Fret))
                return;
            const int16_t pitch = vb::CInt(vb::toDouble(n.Fret) + t.openPitch(s));
            NoteOn(t.channel, pitch, velocity);
        });
    }
    for (int s : order) {
        guarded([&] {
            const Note& n = noteOf(s);
            // The walk decides, so the export writes the same dead notes.
            if (const int16_t pitch = songwalk::DeadNotePitch(t.openPitch(s), t.boost, n); pitch >= 0)
                PlayDeadNote(t.channel, pitch, t.velocityOf(n));
        });
    }
    for (int s : order) {
        guarded([&] {
            const Note& n = noteOf(s);
            if (t.velocityOf(n) > 0)
                PlayPercussionNote(n.Fret, t.velocityOf(n));
        });
    }
}
