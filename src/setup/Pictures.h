#pragma once
// The wizard's pictures, drawn once at start-up so the installer needs no image files.

#include <QIcon>
#include <QPixmap>

namespace setup {

// An acoustic guitar in front of a computer, 32 x 32 and 48 x 48.
QIcon wizardIcon();
// A desktop computer in pale, faded tones, 153 x 145.
QPixmap sidePicture();
// A green triangle pointing right, 16 x 16.
QPixmap pointerPicture();

}  // namespace setup
