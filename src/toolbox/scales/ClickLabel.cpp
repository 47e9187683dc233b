#include "toolbox/scales/ClickLabel.h"

#include <QMouseEvent>

namespace toolbox {

namespace {

void run(const std::function<void()>& f) {
    try {
        if (f)
            f();
    } catch (...) {
        // A handler never lets a failure reach the event loop.
    }
}

}  // namespace

ClickLabel::ClickLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    // These show scale type and lesson names as the user typed them, markup and all.
    setTextFormat(Qt::PlainText);
    setMouseTracking(true);
    SetForeColor(0);
}

void ClickLabel::SetForeColor(uint32_t bgr) {
    m_fore = bgr;
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, QColor(vb::red(bgr), vb::green(bgr), vb::blue(bgr)));
    setPalette(pal);
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        run(onClick);
}

void ClickLabel::mouseMoveEvent(QMouseEvent* e) {
    run(onHover);
    QLabel::mouseMoveEvent(e);
}

}  // namespace toolbox
