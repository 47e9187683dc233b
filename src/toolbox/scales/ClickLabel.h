#pragma once
// A label acting as a link: runs a click handler, reports the pointer moving over it, and keeps
// its text colour as &HBBGGRR for the toolbox's hover highlight. Header only, for every page.

#include "platform/vb/Vb.h"

#include <QLabel>
#include <QMouseEvent>

#include <functional>

namespace toolbox {

class ClickLabel : public QLabel {
public:
    ClickLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
        setMouseTracking(true);
        SetForeColor(0);
    }
    std::function<void()> onClick;
    std::function<void()> onHover;
    uint32_t ForeColor() const { return m_fore; }
    void SetForeColor(uint32_t bgr) {
        m_fore = bgr;
        QPalette pal = palette();
        pal.setColor(QPalette::WindowText, QColor(vb::red(bgr), vb::green(bgr), vb::blue(bgr)));
        setPalette(pal);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            run(onClick);
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        run(onHover);
        QLabel::mouseMoveEvent(e);
    }

private:
    static void run(const std::function<void()>& f) {
        try {
            if (f)
                f();
        } catch (...) {
            // A handler never lets a failure reach the event loop.
        }
    }
    uint32_t m_fore = 0;
};

// Hover feedback of a link array: the label under the pointer orange, the others black.
template <class Labels> void hoverHighlight(const Labels& labels, int index) {
    constexpr uint32_t kOrange = 0x0584EB;
    if (labels[size_t(index)]->ForeColor() == kOrange)
        return;
    for (auto* l : labels)
        l->SetForeColor(0);
    labels[size_t(index)]->SetForeColor(kOrange);
}

}  // namespace toolbox
