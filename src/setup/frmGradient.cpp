/*
 * Draws the full-screen backdrop once into a kept pixmap and repaints from it. drawBackdrop
 * stretches a 1000-pixel gradient strip over the window, prints the title twice as shadow and
 * highlight, and recolours rows 60 and 61. Form_Load covers the screen first, then calls drawKept,
 * so the kept image matches the final size. It then runs the wizard modally and returns only once
 * the wizard has ended.
 */
#include "setup/frmGradient.h"

#include "setup/frmMain.h"

#include "platform/fonts/Fonts.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>

namespace setup {

namespace {

constexpr const char* kTitle = "Plectrona 3.5 Setup";

// Positions are in twips, 15 to the pixel, and name the top of the text; the ascent is added
// because drawText places the baseline, so 140 twips puts the top at 9.33 pixels.
void printTitle(QPainter& p, int xTwips, int yTwips, const QColor& colour) {
    p.setPen(colour);
    p.drawText(QPointF(xTwips / 15.0, yTwips / 15.0 + p.fontMetrics().ascent()), QLatin1String(kTitle));
}

}  // namespace

frmGradient::frmGradient() : Form(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::Tool) {
    setObjectName(QStringLiteral("frmGradient"));
    setWindowTitle(QStringLiteral("Form1"));
    // The kept pixmap covers every pixel, so Qt need not clear the background before paintEvent.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QImage frmGradient::gradientStrip() {
    QImage strip(1000, 1, QImage::Format_RGB888);
    for (int x = 0; x < 1000; ++x) {
        // This is rounded integer division: x 0 gives 0, x 500 gives 51499 / 999 = 51 and x 999
        // gives 102; green then runs from 51 to 153 and blue from 153 to 204.
        const int rise = (102 * x + 999 / 2) / 999;  // 0 at the left edge, 102 at the right
        strip.setPixelColor(x, 0, QColor(0, 51 + rise, 153 + rise * 51 / 102));
    }
    return strip;
}

QImage frmGradient::drawBackdrop(const QSize& size) {
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    // One stretched copy of the strip; every row shows the same gradient.
    p.drawImage(QRect(QPoint(0, 0), size), gradientStrip());

    QFont font = platform::mapFont(QStringLiteral("Trebuchet MS"), 22);
    font.setItalic(true);
    font.setBold(false);
    p.setFont(font);
    // The black copy goes down first, 18 twips below and to the right, so the white title drawn on
    // top looks shadowed.
    printTitle(p, 140, 140, Qt::black);
    printTitle(p, 122, 122, Qt::white);

    // Row 61 combined with itself by exclusive or turns black; row 60 becomes white.
    if (size.height() > 61) {
        // The row is copied out first, so the source drawn is a separate image from the one being
        // painted.
        const QImage row = image.copy(0, 61, size.width(), 1);
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.drawImage(0, 61, row);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.fillRect(0, 60, size.width(), 1, Qt::white);
    }
    return image;
}

void frmGradient::drawKept() {
    // The backdrop depends on the window size; calling this before the window has its final
    // geometry would keep an image of the wrong size.
    m_kept = QPixmap::fromImage(drawBackdrop(size()));
    update();
}

void frmGradient::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.drawPixmap(event->rect(), m_kept, event->rect());
}

void frmGradient::Form_Load() {
    show();
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen)
        setGeometry(screen->geometry());
    drawKept();
    // repaint paints at once, so the backdrop is on screen before the modal wizard opens.
    repaint();

    frmMain wizard(this);
    // This blocks until the wizard closes, which EndInstaller brings about.
    wizard.exec();
}

}  // namespace setup
