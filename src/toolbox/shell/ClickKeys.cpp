/*
 * Turns one key event into a grid-cursor action. Click keys press the cell, arrows move the cursor
 * and clamp it to the grid, and any other key is left unaccepted for the widget.
 */
#include "toolbox/shell/ClickKeys.h"

#include <QKeyEvent>

#include <algorithm>

namespace toolbox {

GridKey gridCursorKey(QKeyEvent* e, QPoint& cursor, QSize cells, int upStep) {
    if (isClickKey(e)) {
        e->accept();
        // Repeats of a held click key are taken but do not press again, so the cell is pressed
        // once per hold.
        return e->isAutoRepeat() ? GridKey::Handled : GridKey::Press;
    }
    QPoint to = cursor;
    switch (e->key()) {
    case Qt::Key_Left:
        to.rx() -= 1;
        break;
    case Qt::Key_Right:
        to.rx() += 1;
        break;
    case Qt::Key_Up:
        to.ry() += upStep;
        break;
    case Qt::Key_Down:
        to.ry() -= upStep;
        break;
    default:
        return GridKey::NotMine;
    }
    e->accept();
    cursor = QPoint(std::clamp(to.x(), 0, cells.width() - 1), std::clamp(to.y(), 0, cells.height() - 1));
    return GridKey::Handled;
}

}  // namespace toolbox
