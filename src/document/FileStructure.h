#pragma once
// The song as one tree of value records. Copying a record copies everything below it, except a
// track's bars, which a copy shares until either side writes one (SharedList): a copy of the whole
// song costs a pointer per track.

#include "document/CompactText.h"
#include "document/SharedList.h"
#include "platform/vb/Vb.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

struct Note {
    CompactText Fret;       // "" none, "0".."29" fret, "X" dead note, "D1".."D46" percussion
    int16_t Volume = 0;     // 0 FFF .. 6 PP
    CompactText Technique;  // note technique code, "" none

    bool operator==(const Note&) const = default;
};

// The fields are ordered to pack: a large song holds hundreds of thousands of chords.
struct Chord {
    std::array<Note, 7> Notes{};  // Notes[s - 1] is string s; string 1 is the highest
    CompactText Technique;        // chord technique code, "" none
    CompactText Text;             // free text; also read as a tempo marker
    int32_t Stroke = 0;           // 0 none, 1 upward, 2 downward
    int16_t Length = 0;           // length code 0..6 = 1/64 .. 1/1
    int16_t LengthMod = 0;        // 0 normal, 1 triplet, 2 dotted

    // String 1..7; any other number is the range failure.
    Note& note(int string) {
        if (string < 1 || string > 7)
            throw vb::RangeError();
        return Notes[static_cast<size_t>(string - 1)];
    }
    const Note& note(int string) const {
        if (string < 1 || string > 7)
            throw vb::RangeError();
        return Notes[static_cast<size_t>(string - 1)];
    }
    bool operator==(const Chord&) const = default;
};

struct Bar {
    std::vector<Chord> Chords;
    // Working fields written by drawing, never saved.
    int16_t X = 0;
    int16_t Y = 0;
    int16_t Spare = 0;
    bool LineStart = false;
    int16_t ChordSpacing = 0;

    int16_t Beats = 0;
    int16_t BeatUnit = 0;
    bool OpenRepeat = false;
    int16_t RepeatCount = 0;

    // Equality of what the file keeps; drawing fields are ignored.
    bool sameContent(const Bar& o) const {
        return Chords == o.Chords && Beats == o.Beats && BeatUnit == o.BeatUnit &&
               OpenRepeat == o.OpenRepeat && RepeatCount == o.RepeatCount;
    }
};

struct Track {
    SharedList<Bar> Bars;
    QString Name;
    int16_t VolumeBoost = 0;
    int16_t Instrument = 0;
    std::array<int16_t, 7> Tuning{};  // Tuning[0] is string 7 (lowest), Tuning[6] string 1
    int32_t StringsCode = 0;          // 0 six, 1 four, 2 five, 3 seven strings
    int16_t MIDIChannel = 0;

    bool sameContent(const Track& o) const {
        if (Bars.size() != o.Bars.size())
            return false;
        for (size_t i = 0; i < Bars.size(); ++i)
            if (!Bars[i].sameContent(o.Bars[i]))
                return false;
        return Name == o.Name && VolumeBoost == o.VolumeBoost && Instrument == o.Instrument &&
               Tuning == o.Tuning && StringsCode == o.StringsCode && MIDIChannel == o.MIDIChannel;
    }
};

struct TabFile {
    std::vector<Track> Tracks;
    QString Title;
    QString Author;
    QString Artist;
    QString Album;
    QString Copyright;
    QString Lyrics;
    bool Reverb = false;
    QString ExtraInfo;
    int16_t Speed = 0;
    bool Shuffle = false;

    // Equality of what the file keeps; drawing fields are ignored.
    bool sameContent(const TabFile& o) const {
        if (Tracks.size() != o.Tracks.size())
            return false;
        for (size_t i = 0; i < Tracks.size(); ++i)
            if (!Tracks[i].sameContent(o.Tracks[i]))
                return false;
        return Title == o.Title && Author == o.Author && Artist == o.Artist && Album == o.Album &&
               Copyright == o.Copyright && Lyrics == o.Lyrics && Reverb == o.Reverb &&
               ExtraInfo == o.ExtraInfo && Speed == o.Speed && Shuffle == o.Shuffle;
    }
};

// The one open song.
extern TabFile Document;
