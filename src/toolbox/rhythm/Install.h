#pragma once

namespace toolbox::rhythm {

// Registers the Drum Machine and Metronome pages with the toolbox window.
void install();

}  // namespace toolbox::rhythm
