#pragma once
// A picture or a text that acts as a button: click and mouse-over, as the toolbar's image controls
// and the forms' text links. The keyboard reaches it as every link (controls::LinkLabel); the
// focus lights it as the pointer does, by onMouseMove, and outlines it.

#include "platform/controls/LinkLabel.h"

#include <functional>

namespace mainwindow {

class ImageButton : public controls::LinkLabel {
    Q_OBJECT
public:
    explicit ImageButton(QWidget* parent = nullptr) : controls::LinkLabel(parent) {
        setMouseTracking(true);
        setCursor(Qt::PointingHandCursor);
    }
    std::function<void()> onClick;
    std::function<void()> onMouseMove;
    // The keyboard's own light, on as the focus comes and off as it goes, where the pointer's
    // (onMouseMove, which the focus runs otherwise) stays after the pointer has left.
    std::function<void(bool on)> onKeyboardLight;

protected:
    bool hasAction() const override { return bool(onClick); }
    void lightForKeyboard() override;
    void focusOutEvent(QFocusEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void changeEvent(QEvent* e) override;
};

} // namespace mainwindow
