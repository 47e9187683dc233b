#pragma once
// A label acting as a link: runs a click handler, reports the pointer moving over it, and keeps
// its text colour as &HBBGGRR for the toolbox's hover highlight. Shared by every page.

#include "platform/vb/Vb.h"

#include <QLabel>

#include <functional>

namespace toolbox {

class ClickLabel : public QLabel {
    Q_OBJECT
public:
    ClickLabel(const QString& text, QWidget* parent);
    std::function<void()> onClick;
    std::function<void()> onHover;
    uint32_t ForeColor() const { return m_fore; }
    void SetForeColor(uint32_t bgr);

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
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
