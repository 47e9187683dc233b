#include "mainwindow/PictureBox.h"

#include "platform/vb/Vb.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

namespace mainwindow {

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

render::DrawingSurface& PictureBox::surface() {
    const int w = std::max(1, width());
    const int h = std::max(1, height());
    // Drawn at the screen's own resolution, so text stays sharp where the desktop is scaled.
    const double ratio = devicePixelRatioF();
    if (!m_surface && m_kept && m_kept->Width() == w && m_kept->Height() == h && m_kept->pixelRatio() == ratio) {
        // A fresh surface's first fill faults its pages in; the kept one is wiped instead.
        m_surface = std::move(m_kept);
        m_surface->Cls();
        m_surface->ForeColor = 0;
        m_surface->FontSize = 8.25;
        m_surface->FontBold = false;
        m_surface->FontUnderline = false;
        m_surface->FontName = QStringLiteral("Tahoma");
    }
    m_kept.reset();
    if (!m_surface || m_surface->Width() != w || m_surface->Height() != h || m_surface->pixelRatio() != ratio)
        m_surface = std::make_unique<render::ImageSurface>(w, h, ratio);
    return *m_surface;
}

void PictureBox::clear() {
    if (m_surface)
        m_kept = std::move(m_surface);
    update();
}

QImage PictureBox::image() const { return m_surface ? m_surface->image() : QImage(); }

void PictureBox::setBackColor(uint32_t bgr) {
    m_backColor = bgr;
    update();
}

void PictureBox::paintEvent(QPaintEvent* event) {
    // Only the exposed part is painted, and the back colour only where the image does not reach:
    // a full fill and draw of a large view on every key was most of the cost of a keystroke.
    QPainter p(this);
    const QColor back(vb::red(m_backColor), vb::green(m_backColor), vb::blue(m_backColor));
    const QRegion exposed = event->region() & rect();
    const QRect covered = m_surface ? QRect(0, 0, m_surface->Width(), m_surface->Height()) & rect() : QRect();
    const QRegion onImage = exposed & covered;
    const bool white = m_backColor == 0xFFFFFF;
    for (const QRect& r : white ? exposed - covered : exposed)
        p.fillRect(r, back);
    if (onImage.isEmpty())
        return;
    const QImage& img = m_surface->image();
    // The drawing is on white; any other back colour shows through it.
    if (!white)
        p.setCompositionMode(QPainter::CompositionMode_Multiply);
    const double ratio = m_surface->pixelRatio();
    for (const QRect& r : onImage)
        p.drawImage(QRectF(r), img,
                    QRectF(r.x() * ratio, r.y() * ratio, r.width() * ratio, r.height() * ratio));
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

void PictureBox::wheelEvent(QWheelEvent* event) {
    if (onWheel)
        onWheel(event);
    else
        QWidget::wheelEvent(event);
}

// Arrow and Tab keys belong to the editor, not to focus changes.
bool PictureBox::focusNextPrevChild(bool) { return false; }

} // namespace mainwindow
