#pragma once
// The installer's full-screen backdrop: a blue gradient with the title, behind the wizard.

#include "platform/controls/Form.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>

namespace setup {

class frmGradient : public controls::Form<QWidget> {
    Q_OBJECT
public:
    frmGradient();

    // Shows the backdrop over the whole screen, draws it once, then shows the wizard modally.
    void Form_Load();

    // The 1000 x 1 strip from RGB 0, 51, 153 to RGB 0, 153, 204.
    static QImage gradientStrip();
    // The backdrop for a window of this size, as it is kept between repaints.
    static QImage drawBackdrop(const QSize& size);
    const QPixmap& kept() const { return m_kept; }
    // Draws the kept image for the window's present size; Form_Load calls it.
    void drawKept();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_kept;
};

}  // namespace setup
