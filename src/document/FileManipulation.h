#pragma once
// Queries and structural edits of the one global Document, addressed by indices.
//
// Failures: an index outside its list throws vb::RangeError, a value or result outside 16 bits
// vb::OverflowError; nothing already changed is undone. Callers that skip failing steps wrap each
// call (vb::guarded). Integer arguments are 16-bit values in the program's own terms; wider ints
// are accepted and checked.

#include "document/FileStructure.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace FileManipulation {

using ::Document;

// Puts Document into the new-document state: one six-string track "Track 0" holding one 4/4 bar
// with one cleared chord; title "Untitled", speed 10.
void ResetDocument();

// ---- Queries -------------------------------------------------------------------------------

// Upper bound of Document.Tracks; RangeError when there is no track list yet.
int32_t LastTrackIndex();
// Upper bound of the track's bars; RangeError for a missing track or a track without bars.
int32_t LastBarIndex(int track);
// Upper bound of the bar's chords; empty (counts as 0) when the track, bar or chord list is missing.
std::optional<int32_t> LastChordIndex(int track, int bar);
// 6, 7, 4 or 5 for strings code 0, 3, 1, 2; empty for any other code. RangeError for a missing track.
std::optional<int16_t> StringCountOfTrack(int track);
// The same rule for a strings code on its own.
std::optional<int16_t> StringCountOfCode(int32_t code);
// 1, 2, 4 .. 64 ticks (64th notes) for codes 0..6; 0 for any other code.
int16_t LengthCodeToTicks(int lengthCode);
// LengthCodeToTicks with the modifier: 1 triplet (x 2/3), 2 dotted (x 3/2), rounded half to even.
int16_t StrumTicks(int lengthCode, int lengthMod);
// Where each chord of the bar starts, in ticks from the bar's start, and last where the bar ends
// (one value more than the bar has chords). Each is the exact position rounded once, half to even:
// a triplet counts 2/3 of its length and a dotted note 3/2, so three equal triplets last exactly
// their plain length (1/8 triplets: 5, 6, 5 ticks) and nothing drifts from bar to bar. A bar whose
// chords' StrumTicks add up to exactly its time signature's length keeps those lengths: bars
// filled out with a 1/64 rest beside triplets play as they always did. A chord takes at least one
// tick (a 1/64 triplet rounds to none): the starts are where the chords start as they play.
std::vector<int32_t> ChordStartTicks(const Bar& bar);
// The same into starts, which keeps its room: the playback tick reads each bar's starts so.
void ChordStartTicks(const Bar& bar, std::vector<int32_t>& starts);
// Ticks of chord c from those starts (at least 1, so no chord holds its track); 0 outside.
int32_t ChordTicksAt(const std::vector<int32_t>& starts, int chord);
// 0 short, 1 full, 2 over-full: the ticks the bar's chords play (where ChordStartTicks ends them)
// against its time signature's length, so a full bar is one that plays in exactly its length.
// DivisionByZeroError for BeatUnit 0, OverflowError past 16 bits.
int16_t BarFillState(int track, int bar);
// Milliseconds of one tick at a tempo in 64th notes per second, as playback times it: 1000 / tempo
// rounded half to even, never below 1. DivisionByZeroError for a tempo not above 0.
int32_t TickMilliseconds(double tempo);
// The tempo a chord's text asks for ("t=120", or a bare number), in 64th notes per second; 0 for
// none. OverflowError for a tempo beyond 16 bits.
int16_t TempoOfChordText(const QString& text);
// The chord technique of a tie.
inline constexpr const char* kTieTechnique = "22";
// True when the note on string (1..7) of chord continues a tie from before: before is tied and
// holds the same fret number on that string. Such a note is held, not struck again.
bool NoteContinuesTie(const Chord& before, const Chord& chord, int string);
// True when none of the chord's seven fret texts is numeric.
bool IsRestChord(int track, int bar, int chord);
// The sounding pitch of the note as decimal text; "" for a string outside 1..7;
// TypeMismatchError when the fret text is not numeric.
QString NotePitchText(int track, int bar, int chord, int string);

// Checked element access: RangeError for an index outside its list. These are for writing: a bar
// reached through them becomes Document's own, copied if a song copy (the player's) still shares
// it. Reading goes through the read forms, which never copy.
Track& trackAt(int track);
Bar& barAt(int track, int bar);
Chord& chordAt(int track, int bar, int chord);
const Track& readTrack(int track);
const Bar& readBar(int track, int bar);
const Chord& readChord(int track, int bar, int chord);

// ---- Structural edits ----------------------------------------------------------------------

// Resizes take the new last index n (not a count): survivors stay untouched, added records are
// empty (no bars / no chords / zeros). n < 0 is RangeError; n > 32767 OverflowError.
void ResizeTracks(int n);
void ResizeBars(int track, int n);
void ResizeChords(int track, int bar, int n);

// New bar at position (position + 1 when after is true; the caller's variable keeps the advanced
// value), cut to one cleared chord with its repeat fields reset.
void InsertBar(int track, int& position, bool after);
void InsertBar(int track, int16_t& position, bool after);
// Removes the bar; RangeError (nothing changed) on a track's only bar.
void RemoveBar(int track, int bar);
// New cleared chord at position; later chords move up.
void InsertChord(int track, int bar, int position);
// Removes the chord; RangeError (nothing changed) on a bar's only chord.
void RemoveChord(int track, int bar, int chord);
// Clears every chord of the bar and resets RepeatCount and OpenRepeat; the chord count stays.
void ClearBar(int track, int bar);
// Empties notes, Length, Stroke, Technique and Text; LengthMod stays.
void ClearChord(int track, int bar, int chord);
// Empties one note; a string outside 1..7 changes nothing.
void ClearNote(int track, int bar, int chord, int string);
// ClearNote of that string in every chord of the track.
void ClearStringInTrack(int track, int string);
// Stores the fret text only when the track has that string; otherwise silently nothing.
void SetNoteFret(int track, int bar, int chord, int string, const QString& fret);
// False for a string number the track's string count leaves out, or one outside 1..7.
bool TrackHasString(int track, int string);
// Stores the note technique for strings 1..7; otherwise nothing.
void SetNoteTechnique(int track, int bar, int chord, int string, const QString& technique);
void SetChordLength(int track, int bar, int chord, int lengthCode);
// The beat unit (lower number) comes first.
void SetTimeSignature(int track, int bar, int beatUnit, int beats);
// Open pitches from the lowest string (7) to the highest (1): Tuning[0] .. Tuning[6].
void SetTrackTuning(int track, int string7, int string6, int string5, int string4, int string3, int string2,
                    int string1);
// Removes every rest chord of the document; a bar keeps its last remaining chord.
// Failing steps are skipped.
void RemoveEmptyChords();

}  // namespace FileManipulation

// The same operations under the module names the renderer's callers know them by.
namespace Drawing {
using FileManipulation::LengthCodeToTicks;
using FileManipulation::RemoveEmptyChords;
using FileManipulation::StrumTicks;
}  // namespace Drawing
namespace Drawing2 {
using FileManipulation::StringCountOfTrack;
}  // namespace Drawing2
