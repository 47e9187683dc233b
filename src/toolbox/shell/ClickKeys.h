#pragma once
// The keys that stand for a click wherever a toolbox control has the keyboard.

#include "platform/controls/LinkLabel.h"

#include <QPoint>
#include <QSize>

class QKeyEvent;

namespace toolbox {

using controls::isClickKey;

enum class GridKey {
    NotMine,  // for the widget's own handling
    Handled,  // taken: the cursor moved (or stood at an edge), or a held key repeated
    Press,    // click the cell under the cursor
};
// The keys of a grid that is one Tab stop: an arrow moves cursor over a grid of cells, stopping at
// the edges, and a click key presses the cell under it, once however long the key is held. upStep
// is the row Up adds (-1 where rows count down the screen).
GridKey gridCursorKey(QKeyEvent* e, QPoint& cursor, QSize cells, int upStep);

}  // namespace toolbox
