/*
 * Helpers for the sidebar's link labels. A label's text colour is kept twice: as a number in a
 * dynamic property, so the hover test can compare numbers, and in the palette for drawing.
 * HighlightLabel and ClearLabelHighlights keep at most one label per array at kHoverColour. Link
 * turns Qt mouse events into its press, click and move callbacks and drops any exception they
 * throw. linkArrow draws the small round arrow icon.
 */
#include "mainwindow/sidebar/LinkLabels.h"

#include "platform/vb/Vb.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

namespace sidebar {

namespace {
constexpr const char* kForeColor = "ForeColor";
}

// A null label is ignored. The property keeps the exact number, while the palette gets its red,
// green and blue parts.
void setForeColor(QLabel* label, uint32_t bgr) {
    if (!label)
        return;
    label->setProperty(kForeColor, QVariant::fromValue<uint>(bgr));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, QColor(vb::red(bgr), vb::green(bgr), vb::blue(bgr)));
    label->setPalette(pal);
}

// A label never given a colour through setForeColor reads as 0, the same as black.
uint32_t foreColor(const QLabel* label) {
    const QVariant v = label->property(kForeColor);
    return v.isValid() ? v.value<uint>() : 0;
}

void ClearLabelHighlights(const LabelArray& labels) {
    for (QLabel* l : labels)
        setForeColor(l, 0);
}

// An out-of-range index throws RangeError before anything changes. The early return for an already
// lit label avoids clearing and recolouring the whole array on every mouse move over it.
void HighlightLabel(const LabelArray& labels, int index) {
    if (index < 0 || static_cast<size_t>(index) >= labels.size())
        throw vb::RangeError();
    if (foreColor(labels[static_cast<size_t>(index)]) == kHoverColour)
        return;
    ClearLabelHighlights(labels);
    setForeColor(labels[static_cast<size_t>(index)], kHoverColour);
}

Link::Link(const QString& text, QWidget* parent) : controls::LinkLabel(text, parent) {
    // Links show names the user chose (chord types, tunings): never read as markup.
    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
    setMouseTracking(true);
    // Sets the property at once, so foreColor and isLit read 0 from the start.
    setForeColor(this, 0);
}

// Gives VB button numbers; any other Qt button yields 0.
int vbButton(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton:
        return 1;
    case Qt::RightButton:
        return 2;
    case Qt::MiddleButton:
        return 4;
    default:
        return 0;
    }
}

// Handlers catch at their own edge; nothing is let through to the event loop here either.
template <typename F> static void quietly(F&& f) {
    try {
        f();
    } catch (...) {
    }
}

// Events are accepted even when no handler is set, so they are not passed on to the parent panel.
void Link::mousePressEvent(QMouseEvent* e) {
    if (onMouseDown)
        quietly([&] { onMouseDown(vbButton(e->button())); });
    e->accept();
}

void Link::mouseReleaseEvent(QMouseEvent* e) {
    // The click fires only when the release falls inside the label, so pressing and then dragging
    // off a link cancels it.
    if (onClick && rect().contains(e->position().toPoint()))
        quietly([&] { onClick(); });
    e->accept();
}

void Link::mouseMoveEvent(QMouseEvent* e) {
    if (onMouseMove)
        quietly([&] { onMouseMove(); });
    e->accept();
}

// Keyboard focus lights the link through the same onMouseMove handler as the mouse, so the
// one-lit-link-per-array rule holds.
void Link::lightForKeyboard() {
    if (onMouseMove)
        quietly([&] { onMouseMove(); });
}

// Draws a blue filled circle with a white triangle pointing right on a transparent 16 by 16
// pixmap.
QPixmap linkArrow() {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(0x1F, 0x5F, 0xA8));
    p.setBrush(QColor(0x3C, 0x8C, 0xD8));
    p.drawEllipse(1, 1, 13, 13);
    p.setPen(Qt::white);
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygon({QPoint(6, 4), QPoint(10, 8), QPoint(6, 12)}));
    return pm;
}

}  // namespace sidebar
