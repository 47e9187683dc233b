/*
 * Holds warning texts, each paired with the title its dialog uses; the bar-removal group adds a
 * follow-up question offering to clear the bar.
 */
#pragma once
// The editor's own message texts and titles.

namespace editor {

// For moving on from a bar whose notes run past its time signature.
inline const char* const kBarExceededText =
    "You cannot progress to the next bar until this bar is completed correctly. This bar has been exceeded. "
    "See 'Time Signatures' in help for more information.";
inline const char* const kBarExceededTitle = "Warning";

// For adding a chord to a bar that is already full.
inline const char* const kChordFullText =
    "No more chords can be added to this bar, as it is full. Change the "
    "time signature or remove some other chords first.";
inline const char* const kChordFullTitle = "Chord Addition Not Possible";

inline const char* const kBarRemovalText =
    "This bar cannot be removed from the file. Every file must have at least one bar per track.";
inline const char* const kClearInsteadText = "Would you like to clear the bar instead?";
inline const char* const kBarRemovalTitle = "Bar Removal Not Possible";

}  // namespace editor
