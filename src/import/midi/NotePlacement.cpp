#include "import/midi/NotePlacement.h"

#include "document/FileManipulation.h"
#include "platform/vb/Vb.h"

namespace midiimport {

using FileManipulation::chordAt;
using FileManipulation::trackAt;

int16_t VolumeCodeOfVelocity(int velocity) { return vb::CInt(6.0 - double(velocity) / 20.0); }

void PlaceDrumNote(int note, int velocity, int track, int bar, int chord, int string) {
    if (note <= 34 || note >= 81)
        return;
    Note& n = chordAt(track, bar, chord).note(string);
    n.Fret = QStringLiteral("D") + QString::number(note - 34);
    n.Volume = VolumeCodeOfVelocity(velocity);
}

void PlaceGuitarNote(int note, int velocity, int track, int bar, int chord, int openPitch, int string) {
    const int fret = note - openPitch;
    if (fret <= -1 || fret >= 30)
        return;
    Note& n = chordAt(track, bar, chord).note(string);
    n.Fret = QString::number(fret);
    n.Volume = VolumeCodeOfVelocity(velocity);
}

void PlaceNote(int note, int track, int bar, int chord, int velocity, bool percussion) {
    if (percussion) {
        const Chord& c = chordAt(track, bar, chord);
        for (int k = 1; k <= 7; ++k) {
            if (c.note(k).Fret.isEmpty()) {
                PlaceDrumNote(note, velocity, track, bar, chord, k);
                return;
            }
        }
        return;
    }
    vb::guarded([&] {
        const Chord& c = chordAt(track, bar, chord);
        const Track& t = trackAt(track);
        for (int k = 1; k <= 7; ++k) {
            const int open = t.Tuning[size_t(7 - k)];
            if (c.note(k).Fret.isEmpty() && note >= open) {
                PlaceGuitarNote(note, velocity, track, bar, chord, open, k);
                return;
            }
        }
    });
}

}  // namespace midiimport
