#pragma once
// A picture or a text that acts as a button: click and mouse-over, as the toolbar's image controls
// and the forms' text links.

#include <QLabel>

#include <functional>

namespace mainwindow {

class ImageButton : public QLabel {
    Q_OBJECT
public:
    explicit ImageButton(QWidget* parent = nullptr) : QLabel(parent) {
        setMouseTracking(true);
        setCursor(Qt::PointingHandCursor);
    }
    std::function<void()> onClick;
    std::function<void()> onMouseMove;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void changeEvent(QEvent* e) override;
};

} // namespace mainwindow
