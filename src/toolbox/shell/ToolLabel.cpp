/*
 * Implements the toolbox label. It turns colour numbers into Qt colours, runs callbacks with every
 * exception swallowed, and maps Qt mouse events onto the click, mouse-down and mouse-move
 * callbacks. The foreground colour is kept in m_foreColor, which drives both the palette and
 * isLit, so the hover helpers compare that number rather than the palette. A click needs a left
 * press followed by a left release inside the label.
 */
#include "toolbox/shell/ToolLabel.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPalette>

namespace toolbox {

QColor qtColour(uint32_t colour) {
    // The top bit marks a system colour whose low byte picks a palette role; for example
    // kButtonTextColour 0x80000012 gives ButtonText, and any index not listed falls back to
    // WindowText.
    if (colour & 0x80000000u) {
        const QPalette pal = QApplication::palette();
        switch (colour & 0xFF) {
        case 0x02:
            return pal.color(QPalette::Active, QPalette::Highlight);  // active title bar
        case 0x03:
            return pal.color(QPalette::Inactive, QPalette::Mid);  // inactive title bar
        case 0x09:
            return pal.color(QPalette::Active, QPalette::HighlightedText);
        case 0x0F:
            return pal.color(QPalette::Button);
        case 0x10:
            return pal.color(QPalette::Dark);
        case 0x12:
            return pal.color(QPalette::ButtonText);
        default:
            return pal.color(QPalette::WindowText);
        }
    }
    // Otherwise the value is &HBBGGRR: kHoverColour 0x0584EB gives red 0xEB (235), green 0x84
    // (132), blue 0x05 (5).
    return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

void runHandler(const std::function<void()>& f) {
    try {
        if (f)
            f();
    } catch (...) {
    }
}

ToolLabel::ToolLabel(const QString& text, QWidget* parent, int index)
    : controls::LinkLabel(text, parent), m_index(index) {
    // Page labels show names the user chose: never read as markup.
    setTextFormat(Qt::PlainText);
    setMouseTracking(true);
    setAttribute(Qt::WA_TranslucentBackground);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, qtColour(m_foreColor));
    setPalette(pal);
}

void ToolLabel::setForeColor(uint32_t colour) {
    // An unchanged colour returns here, so neither the counter nor the palette is touched.
    if (colour == m_foreColor)
        return;
    m_foreColor = colour;
    ++m_colourChanges;
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, qtColour(colour));
    setPalette(pal);
}

void ToolLabel::click() { runHandler(onClick); }

void ToolLabel::mouseDown(int button) {
    if (onMouseDown)
        runHandler([&] { onMouseDown(button); });
}

void ToolLabel::mouseMove() { runHandler(onMouseMove); }

void ToolLabel::mousePressEvent(QMouseEvent* e) {
    // Any button other than left or right is reported as 4.
    const int button = e->button() == Qt::LeftButton ? 1 : e->button() == Qt::RightButton ? 2 : 4;
    // Only a left press arms the release check, so a right press followed by a left release never
    // clicks.
    m_pressed = e->button() == Qt::LeftButton;
    mouseDown(button);
}

void ToolLabel::mouseReleaseEvent(QMouseEvent* e) {
    const bool wasPressed = m_pressed;
    m_pressed = false;
    if (wasPressed && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        click();
}

void ToolLabel::mouseMoveEvent(QMouseEvent*) { mouseMove(); }

void ToolLabel::lightForKeyboard() { runHandler(onFocusLight ? onFocusLight : onMouseMove); }

}  // namespace toolbox
