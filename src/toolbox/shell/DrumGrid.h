#pragma once
// The drum machine's pattern. It belongs to the window object, not to its controls: it outlives
// the window's closing, and the closing clears it.

#include <array>

namespace toolbox {

// Element [step][track]: true where the track hits on that step.
using DrumGridCells = std::array<std::array<bool, 16>, 16>;
DrumGridCells& DrumGrid();
void ClearDrumGrid();

}  // namespace toolbox
