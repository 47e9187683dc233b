/*
 * Draws the installer's pictures with QPainter instead of loading image files: a window icon
 * showing a computer with a guitar in front, a faded computer for the wizard's side panel, and a
 * small green arrow. Shapes are placed as fractions of the size they are given, so one drawing
 * routine serves every size.
 */
#include "setup/Pictures.h"

#include <QPainter>
#include <QPainterPath>

namespace setup {

namespace {

// Each coordinate is a fraction of r's width or height; the screen, for instance, spans 62% of the
// width inset 19% from the left. The pen is w/60 wide but never under one pixel.
void drawComputer(QPainter& p, const QRectF& r, const QColor& body, const QColor& screen,
                  const QColor& line) {
    const qreal w = r.width(), h = r.height();
    p.setPen(QPen(line, qMax(1.0, w / 60)));
    // Monitor, screen, stand, then the case and keyboard in front.
    p.setBrush(body);
    p.drawRoundedRect(QRectF(r.left() + w * 0.12, r.top() + h * 0.05, w * 0.76, h * 0.55), w * 0.03,
                      w * 0.03);
    p.setBrush(screen);
    p.drawRect(QRectF(r.left() + w * 0.19, r.top() + h * 0.11, w * 0.62, h * 0.42));
    p.setBrush(body);
    p.drawRect(QRectF(r.left() + w * 0.42, r.top() + h * 0.60, w * 0.16, h * 0.08));
    p.drawRect(QRectF(r.left() + w * 0.05, r.top() + h * 0.68, w * 0.90, h * 0.13));
    p.drawRect(QRectF(r.left() + w * 0.15, r.top() + h * 0.84, w * 0.70, h * 0.11));
    p.setPen(QPen(line.lighter(130), 1));
    // Seven lines at k/8 of the keyboard's 70% width split it into eight keys.
    for (int k = 1; k < 8; ++k) {
        const qreal x = r.left() + w * (0.15 + 0.70 * k / 8);
        p.drawLine(QPointF(x, r.top() + h * 0.85), QPointF(x, r.top() + h * 0.94));
    }
}

// Draws inside an s by s square from its top-left corner; for s = 32 the lower circle's radius is
// 6.4 pixels.
void drawGuitar(QPainter& p, qreal s) {
    // Body of two circles, a sound hole, then the neck and head.
    p.setPen(QPen(QColor(90, 45, 10), s / 32));
    p.setBrush(QColor(214, 140, 50));
    p.drawEllipse(QPointF(s * 0.30, s * 0.74), s * 0.20, s * 0.20);
    p.drawEllipse(QPointF(s * 0.42, s * 0.58), s * 0.15, s * 0.15);
    p.setPen(Qt::NoPen);
    // Repaints the lower circle slightly smaller without a pen, covering the part of the upper
    // circle's outline that falls inside it, so the two circles read as one body.
    p.drawEllipse(QPointF(s * 0.30, s * 0.74), s * 0.19, s * 0.19);
    p.setBrush(QColor(50, 25, 5));
    p.drawEllipse(QPointF(s * 0.36, s * 0.66), s * 0.06, s * 0.06);
    p.setPen(QPen(QColor(70, 35, 5), s * 0.07, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(s * 0.40, s * 0.62), QPointF(s * 0.86, s * 0.14));
    p.setPen(QPen(QColor(40, 20, 0), s * 0.11, Qt::SolidLine, Qt::RoundCap));
    // A thicker, darker stroke at the neck's upper end forms the head.
    p.drawLine(QPointF(s * 0.84, s * 0.16), QPointF(s * 0.92, s * 0.08));
}

QPixmap iconPixmap(int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The computer fills the top-right 70% square, leaving the lower left free for the guitar.
    drawComputer(p, QRectF(size * 0.30, 0, size * 0.70, size * 0.70), QColor(225, 225, 215),
                 QColor(40, 90, 170), QColor(60, 60, 60));
    drawGuitar(p, size);
    return pm;
}

}  // namespace

QIcon wizardIcon() {
    QIcon icon;
    // Holds the same picture at 32 and 48 pixels; QIcon picks the nearer size for each use.
    icon.addPixmap(iconPixmap(32));
    icon.addPixmap(iconPixmap(48));
    return icon;
}

QPixmap sidePicture() {
    QPixmap pm(153, 145);
    pm.fill(QColor(252, 252, 249));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Low opacity and pale colours keep the side panel's computer faint.
    p.setOpacity(0.45);
    drawComputer(p, QRectF(14, 12, 125, 120), QColor(236, 236, 228), QColor(206, 220, 236),
                 QColor(190, 190, 182));
    return pm;
}

QPixmap pointerPicture() {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 100, 0), 1));
    p.setBrush(QColor(40, 170, 40));
    QPainterPath tri;
    // A right-pointing triangle with corners (4,2), (13,8) and (4,14) in the 16-pixel square.
    tri.moveTo(4, 2);
    tri.lineTo(13, 8);
    tri.lineTo(4, 14);
    tri.closeSubpath();
    p.drawPath(tri);
    return pm;
}

}  // namespace setup
