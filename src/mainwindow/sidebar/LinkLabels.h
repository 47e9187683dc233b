#pragma once
// Link labels of the sidebar: black at rest, orange under the mouse, one orange link per array.
// A label's text colour is kept as &HBBGGRR so the highlight can compare it as the form does.

#include "platform/controls/LinkLabel.h"

#include <QLabel>
#include <QPixmap>

#include <cstdint>
#include <functional>
#include <vector>

namespace sidebar {

constexpr uint32_t kHoverColour = 0x0584EB;

using LabelArray = std::vector<QLabel*>;

void setForeColor(QLabel* label, uint32_t bgr);
uint32_t foreColor(const QLabel* label);

// Every member black.
void ClearLabelHighlights(const LabelArray& labels);
// Labels(Index) orange and the rest black, unless it is orange already.
void HighlightLabel(const LabelArray& labels, int index);

// A label with the hand pointer that reports press, click and mouse-over. Button: 1 left, 2 right,
// 4 middle. For the keyboard it is a link as every other (controls::LinkLabel): the focus lights
// it by onMouseMove, the rule of its array.
class Link : public controls::LinkLabel {
    Q_OBJECT
public:
    explicit Link(const QString& text, QWidget* parent = nullptr);
    std::function<void(int button)> onMouseDown;
    std::function<void()> onClick;
    std::function<void()> onMouseMove;

protected:
    bool hasAction() const override { return onClick || onMouseDown; }
    bool isLit() const override { return foreColor(this) == kHoverColour; }
    void lightForKeyboard() override;
    void unlight() override { setForeColor(this, 0); }
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
};

// The small arrow drawn in front of a link, 16 x 16.
QPixmap linkArrow();

// VB mouse-button number of a Qt button.
int vbButton(Qt::MouseButton button);

}  // namespace sidebar
