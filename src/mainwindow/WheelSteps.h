#pragma once
// Turns mouse-wheel and touchpad movement into whole steps of a view that scrolls in rows.

#include <QPoint>

class QWheelEvent;

namespace mainwindow {

class WheelSteps {
public:
    // Rows to scroll for one wheel event, positive towards the end: a notch (120 eighths of a
    // degree) is one row, and so are pixelsPerRow pixels of a touchpad, which are used where the
    // platform gives them. What falls short of a row is kept for the next event in the same
    // direction. Movement mostly across counts nothing: the view scrolls only up and down.
    int take(QPoint pixelDelta, QPoint angleDelta, int pixelsPerRow);
    int take(const QWheelEvent& event, int pixelsPerRow);
    // Forgets what was kept, when the view can go no further that way.
    void reset() { m_pending = 0; }

private:
    double m_pending = 0;
};

}  // namespace mainwindow
