/*
 * Paints each picture into a transparent pixmap with QPainter at fixed coordinates on a 16, 20 or
 * 32 pixel grid. toolbarIcon picks a drawing by index, using the page and note helpers and the
 * shared colours. An index outside 0..15 returns the pixmap blank.
 */
#include "mainwindow/Icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

namespace mainwindow {

namespace {

const QColor kInk(36, 78, 155);     // the toolbar's blue, as the hover frame
const QColor kPaper(250, 250, 250);
const QColor kGreen(40, 150, 60);
const QColor kRed(200, 40, 40);

// Filled with transparent first, since a new QPixmap's contents are undefined; whatever is not
// painted stays see-through.
QPixmap blank(int w, int h) {
    QPixmap p(w, h);
    p.fill(Qt::transparent);
    return p;
}

// The outline cuts the corner from (10,1) to (13,4), and the two lines draw the fold inside that
// corner.
void page(QPainter& p) {
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(kPaper);
    p.drawPolygon(QPolygon({QPoint(3, 1), QPoint(10, 1), QPoint(13, 4), QPoint(13, 14), QPoint(3, 14)}));
    p.drawLine(10, 1, 10, 4);
    p.drawLine(10, 4, 13, 4);
}

// A note head with a stem and `flags` flags; open head for whole and half notes.
void note(QPainter& p, bool open, bool stem, int flags) {
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(open ? QBrush(Qt::white) : QBrush(Qt::black));
    p.drawEllipse(QRect(3, 10, 6, 4));
    if (!stem)
        return;
    p.drawLine(9, 12, 9, 1);
    for (int i = 0; i < flags; ++i)
        p.drawLine(9, 1 + 3 * i, 13, 4 + 3 * i);
}

} // namespace

QPixmap toolbarIcon(int index) {
    QPixmap pm = blank(16, 16);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, false);
    switch (index) {
    case 0:  // New
        page(p);
        break;
    case 1:  // Open
        p.setPen(Qt::black);
        p.setBrush(QColor(240, 200, 80));
        p.drawRect(1, 4, 13, 10);
        p.drawRect(1, 2, 5, 2);
        p.setBrush(QColor(250, 225, 130));
        p.drawPolygon(QPolygon({QPoint(3, 7), QPoint(15, 7), QPoint(13, 14), QPoint(1, 14)}));
        break;
    case 2:  // Save
        p.setPen(Qt::black);
        p.setBrush(kInk);
        p.drawRect(1, 1, 13, 13);
        p.setBrush(Qt::white);
        p.drawRect(4, 1, 7, 5);
        p.setBrush(QColor(200, 200, 200));
        p.drawRect(4, 9, 7, 5);
        break;
    case 3:  // Print
        p.setPen(Qt::black);
        p.setBrush(Qt::white);
        p.drawRect(4, 1, 7, 5);
        p.setBrush(QColor(190, 190, 190));
        p.drawRect(1, 6, 13, 6);
        p.setBrush(Qt::white);
        p.drawRect(4, 10, 7, 5);
        break;
    case 4: {  // Options: a sliders panel
        p.setPen(Qt::black);
        // Three lines at x 3, 8 and 13, each with a knob 4 wide centred on it, each knob 4 pixels
        // lower than the last (tops 3, 7, 11).
        for (int i = 0; i < 3; ++i) {
            const int x = 3 + 5 * i;
            p.drawLine(x, 1, x, 14);
            p.setBrush(kInk);
            p.drawRect(x - 2, 3 + 4 * i, 4, 3);
        }
        break;
    }
    case 5:  // Play
        p.setPen(Qt::black);
        p.setBrush(kGreen);
        p.drawPolygon(QPolygon({QPoint(4, 2), QPoint(13, 8), QPoint(4, 14)}));
        break;
    case 6:  // Play from here
        p.setPen(Qt::black);
        p.setBrush(kInk);
        p.drawRect(1, 2, 2, 12);
        p.setBrush(kGreen);
        p.drawPolygon(QPolygon({QPoint(6, 2), QPoint(14, 8), QPoint(6, 14)}));
        break;
    case 7:  // Stop Sound
        p.setPen(Qt::black);
        p.setBrush(kRed);
        p.drawRect(3, 3, 10, 10);
        break;
    case 8:
        note(p, true, false, 0);
        break;
    case 9:
        note(p, true, true, 0);
        break;
    case 10:
        note(p, false, true, 0);
        break;
    case 11:
    case 12:
    case 13:
    case 14:
        // Index 11 to 14 gives 1 to 4 flags, so index 12 draws two.
        note(p, false, true, index - 10);
        break;
    case 15: {  // Music Formatter: a staff with a pencil
        p.setPen(Qt::black);
        // Five lines at y 3, 5, 7, 9 and 11.
        for (int y = 3; y <= 11; y += 2)
            p.drawLine(1, y, 10, y);
        p.setPen(QPen(QColor(200, 120, 20), 2));
        p.drawLine(7, 14, 14, 5);
        p.setPen(Qt::black);
        p.drawPoint(6, 15);
        break;
    }
    default:
        break;
    }
    return pm;
}

QPixmap linkIcon() {
    QPixmap pm = blank(16, 16);
    QPainter p(&pm);
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    p.drawEllipse(QRect(1, 1, 13, 13));
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygon({QPoint(6, 4), QPoint(10, 7), QPoint(6, 11)}));
    return pm;
}

QPixmap waitPicture() {
    QPixmap pm = blank(32, 32);
    QPainter p(&pm);
    // Unlike toolbarIcon, antialiasing is on, which smooths the slanted sides.
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(245, 245, 230));
    // An hourglass.
    p.drawPolygon(QPolygon({QPoint(7, 3), QPoint(25, 3), QPoint(17, 16), QPoint(25, 29), QPoint(7, 29), QPoint(15, 16)}));
    // The upper triangle points down towards the waist at y 16, and the lower one rises from the
    // base towards it.
    p.setBrush(QColor(220, 180, 60));
    p.drawPolygon(QPolygon({QPoint(11, 8), QPoint(21, 8), QPoint(16, 15)}));
    p.drawPolygon(QPolygon({QPoint(10, 27), QPoint(22, 27), QPoint(16, 21)}));
    return pm;
}

QPixmap goIcon() {
    QPixmap pm = blank(20, 20);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(kGreen);
    // A 16 pixel circle, inset 2 from each edge of the 20 by 20 pixmap, with a white triangle
    // pointing right.
    p.drawEllipse(QRect(2, 2, 16, 16));
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygon({QPoint(8, 5), QPoint(14, 10), QPoint(8, 15)}));
    return pm;
}

} // namespace mainwindow
