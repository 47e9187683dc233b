#pragma once
// Names of the General MIDI percussion keys 35 to 80, the sounds of fret codes "D1" to "D46".

namespace document {

extern const char* const kPercussionNames[46];

}  // namespace document
