#pragma once
// A label of the toolbox: a link or a read-out with a VB-style text colour (&HBBGGRR, or a system
// colour &H800000nn) and click, mouse-down and mouse-move callbacks that never let a failure out.
// Every page's links are these, and every link array lights by the one rule below.

#include "platform/controls/LinkLabel.h"

#include <QLabel>

#include <cstdint>
#include <functional>
#include <vector>

namespace toolbox {

// The hover colour of every link label (red 235, green 132, blue 5).
constexpr uint32_t kHoverColour = 0x0584EB;
constexpr uint32_t kBlack = 0;
// System colour of button text: where the tool menu starts.
constexpr uint32_t kButtonTextColour = 0x80000012;

// A colour in the platform's notation as a Qt colour; system colours come from the palette.
QColor qtColour(uint32_t colour);

class ToolLabel : public controls::LinkLabel {
    Q_OBJECT
public:
    ToolLabel(const QString& text, QWidget* parent, int index = -1);

    int index() const { return m_index; }
    uint32_t ForeColor() const { return m_foreColor; }
    // Repaints only when the colour changes.
    void setForeColor(uint32_t colour);
    // How many times the colour actually changed; tests use it to see needless repaints.
    int colourChanges() const { return m_colourChanges; }

    std::function<void()> onClick;                // left button pressed and released over the label
    std::function<void(int button)> onMouseDown;  // 1 left, 2 right, 4 middle
    std::function<void()> onMouseMove;
    // Lights the label for the keyboard as the pointer would; unset, onMouseMove does.
    std::function<void()> onFocusLight;

    // A link (a label with a click or mouse-down action) keeps the keyboard rule of every link
    // (controls::LinkLabel); it lights for the focus by onFocusLight, or else onMouseMove.

    // Runs the callbacks as the mouse would.
    void click();
    void mouseDown(int button);
    void mouseMove();

protected:
    bool hasAction() const override { return onClick || onMouseDown; }
    bool isLit() const override { return m_foreColor == kHoverColour; }
    void lightForKeyboard() override;
    void unlight() override { setForeColor(kBlack); }
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    int m_index;
    uint32_t m_foreColor = kBlack;
    int m_colourChanges = 0;
    bool m_pressed = false;
};

using controls::popUpKeys;
using controls::tabChain;

// Runs a handler at the edge of the event loop: nothing escapes.
void runHandler(const std::function<void()>& f);

// Turns every label of a link array black; missing members are skipped.
template <class Labels> void resetLabelColours(const Labels& labels) {
    for (ToolLabel* l : labels)
        if (l)
            l->setForeColor(kBlack);
}

// The hover rule of a link array: the label at index lit, the others black. A label already lit
// changes nothing, so moving over it repaints nothing.
template <class Labels> void hoverHighlight(const Labels& labels, size_t index) {
    ToolLabel* lit = labels[index];
    if (lit->ForeColor() == kHoverColour)
        return;
    resetLabelColours(labels);
    lit->setForeColor(kHoverColour);
}

}  // namespace toolbox
