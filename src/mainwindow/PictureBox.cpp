#include "mainwindow/PictureBox.h"

#include "platform/vb/Vb.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace mainwindow {

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

render::DrawingSurface& PictureBox::surface() {
    const int w = std::max(1, width());
    const int h = std::max(1, height());
    if (!m_surface || m_surface->Width() != w || m_surface->Height() != h)
        m_surface = std::make_unique<render::ImageSurface>(w, h);
    return *m_surface;
}

QImage PictureBox::image() const { return m_surface ? m_surface->image() : QImage(); }

void PictureBox::setBackColor(uint32_t bgr) {
    m_backColor = bgr;
    update();
}

void PictureBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(vb::red(m_backColor), vb::green(m_backColor), vb::blue(m_backColor)));
    if (m_surface) {
        const QImage& img = m_surface->image();
        if (m_backColor == 0xFFFFFF) {
            p.drawImage(0, 0, img);
        } else {
            // The drawing is on white; show the chosen background through it.
            p.setCompositionMode(QPainter::CompositionMode_Multiply);
            p.drawImage(0, 0, img);
        }
    }
}

void PictureBox::keyPressEvent(QKeyEvent* event) {
    if (onKeyDown)
        onKeyDown(event);
    else
        QWidget::keyPressEvent(event);
}

void PictureBox::mousePressEvent(QMouseEvent* event) {
    if (onMouseDown)
        onMouseDown(event);
    else
        QWidget::mousePressEvent(event);
}

// Arrow and Tab keys belong to the editor, not to focus changes.
bool PictureBox::focusNextPrevChild(bool) { return false; }

} // namespace mainwindow
