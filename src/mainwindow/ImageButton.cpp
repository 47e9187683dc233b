/*
 * Turns mouse, focus and enable events into the callbacks. A left release inside an enabled button
 * clicks, and movement calls onMouseMove. Focus lights the button through onKeyboardLight, or
 * through onMouseMove when that is unset.
 */
#include "mainwindow/ImageButton.h"

#include <QMouseEvent>

namespace mainwindow {

void ImageButton::mouseReleaseEvent(QMouseEvent* e) {
    // Testing the release point lets a press dragged off the button end without a click.
    if (e->button() == Qt::LeftButton && isEnabled() && rect().contains(e->position().toPoint()) && onClick)
        onClick();
}

void ImageButton::mouseMoveEvent(QMouseEvent*) {
    if (onMouseMove)
        onMouseMove();
}

void ImageButton::lightForKeyboard() {
    if (onKeyboardLight)
        onKeyboardLight(true);
    else if (onMouseMove)
        onMouseMove();
}

void ImageButton::focusOutEvent(QFocusEvent* e) {
    controls::LinkLabel::focusOutEvent(e);
    if (onKeyboardLight)
        onKeyboardLight(false);
}

void ImageButton::changeEvent(QEvent* e) {
    controls::LinkLabel::changeEvent(e);
    if (e->type() == QEvent::EnabledChange)
        setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

} // namespace mainwindow
