/*
 * Fills the whole widget with the fill colour, then draws the border on a rectangle one pixel
 * smaller, so the one-pixel outline stays inside the widget's right and bottom edges.
 */
#include "setup/ShapeBox.h"

#include <QPainter>

namespace setup {

ShapeBox::ShapeBox(const QColor& fill, const QColor& border, QWidget* parent)
    : QWidget(parent), m_fill(fill), m_border(border) {}

void ShapeBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), m_fill);
    p.setPen(m_border);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace setup
