#pragma once
// A label of the toolbox: a link or a read-out with a VB-style text colour (&HBBGGRR, or a system
// colour &H800000nn) and click, mouse-down and mouse-move callbacks that never let a failure out.
// Every page's links are these, and every link array lights by the one rule below.

#include "platform/controls/Label.h"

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

class ToolLabel : public controls::Label {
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

    // A link (a label with a click or mouse-down action) is a control of its own for the keyboard:
    // Tab reaches it, it lights while it has the focus as it does under the pointer (an outline
    // where it has no light), and Return, Enter and Space act as a left click. Any other label is a
    // caption and stays out of the Tab chain. setLink overrides the rule for a label whose click
    // only tidies up, or one that has nothing to act on for now.
    bool isLink() const;
    void setLink(bool link);
    // Takes the focus policy of the rule; the label does so itself whenever it is shown.
    void updateLink();

    // Runs the callbacks as the mouse would.
    void click();
    void mouseDown(int button);
    void mouseMove();

protected:
    bool event(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    int m_index;
    uint32_t m_foreColor = kBlack;
    int m_colourChanges = 0;
    bool m_pressed = false;
    int m_link = -1;  // -1: by the actions, else as set
    bool m_litByFocus = false;
};

// Gives Tab the order of controls, each after the one before it; missing ones are skipped. Links
// must have their actions by then.
void tabChain(const std::vector<QWidget*>& controls);

// A list that a link pops up takes the keys while it shows: Escape closes it through close (a plain
// hide when unset), and when it closes with the keyboard in it the keyboard goes back to the link
// that opener names.
void popUpKeys(QWidget* list, std::function<ToolLabel*()> opener, std::function<void()> close = {});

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
