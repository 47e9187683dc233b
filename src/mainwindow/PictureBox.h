#pragma once
// A picture box that keeps what is drawn on it: the renderer draws into its image surface and
// the widget shows that image until the next drawing.

#include "render/DrawingSurface.h"

#include <QWidget>

#include <functional>
#include <memory>

namespace mainwindow {

class PictureBox : public QWidget {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);

    // The surface, sized to the widget; call update() (or refresh()) after drawing on it.
    render::DrawingSurface& surface();
    // The image as last drawn; null before the first drawing.
    QImage image() const;
    // Back to a new picture box's look and drawing state: nothing drawn. The surface's memory is
    // kept for the next drawing at the same size.
    void clear();
    void setBackColor(uint32_t bgr);
    uint32_t backColor() const { return m_backColor; }

    std::function<void(QKeyEvent*)> onKeyDown;
    std::function<void(QMouseEvent*)> onMouseDown;
    // Unset, the wheel goes on to the parent.
    std::function<void(QWheelEvent*)> onWheel;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    std::unique_ptr<render::ImageSurface> m_surface;
    std::unique_ptr<render::ImageSurface> m_kept;
    uint32_t m_backColor = 0xFFFFFF;
};

} // namespace mainwindow
