#pragma once
// The program's own small pictures, drawn in code so that they scale and need no files.

#include <QPixmap>

namespace mainwindow {

// Toolbar button pictures 0..15, 16 x 16.
QPixmap toolbarIcon(int index);
// The small arrow in front of a link label, 16 x 16.
QPixmap linkIcon();
// The 32 x 32 picture of the "Please wait..." panel.
QPixmap waitPicture();
// The address box's go button, 20 x 20.
QPixmap goIcon();

} // namespace mainwindow
