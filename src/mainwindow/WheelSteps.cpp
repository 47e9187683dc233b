#include "mainwindow/WheelSteps.h"

#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

namespace mainwindow {

namespace {
constexpr double kNotch = 120.0;
}

int WheelSteps::take(QPoint pixelDelta, QPoint angleDelta, int pixelsPerRow) {
    // The platform's own inversion ("natural scrolling") is kept: content follows the fingers.
    const QPoint d = pixelDelta.isNull() ? angleDelta : pixelDelta;
    if (d.y() == 0 || std::abs(d.x()) > std::abs(d.y()))
        return 0;
    // A positive delta turns the wheel away from the user: towards the first row.
    const double rows = -d.y() / (pixelDelta.isNull() ? kNotch : double(std::max(1, pixelsPerRow)));
    if ((m_pending > 0 && rows < 0) || (m_pending < 0 && rows > 0))
        m_pending = 0;
    m_pending += rows;
    const int whole = int(m_pending);
    m_pending -= whole;
    return whole;
}

int WheelSteps::take(const QWheelEvent& event, int pixelsPerRow) {
    return take(event.pixelDelta(), event.angleDelta(), pixelsPerRow);
}

}  // namespace mainwindow
