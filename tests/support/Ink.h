#pragma once
// Text on a plain ground, measured by its ink: the pixels that stand apart from the ground.

#include <QColor>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <cstdlib>

namespace inktest {

// Pixels differing clearly from the image's commonest colour, which is taken for the ground.
inline long inkPixels(const QImage& source) {
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, long> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y) & 0xFFFFFF];
    QRgb ground = 0;
    long most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            ground = it.key();
        }
    long ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            const int d = std::abs(qRed(p) - qRed(ground)) + std::abs(qGreen(p) - qGreen(ground)) +
                          std::abs(qBlue(p) - qBlue(ground));
            ink += d > 160;
        }
    return ink;
}

// A widget drawn on its own (not its children) at a device pixel ratio.
inline QImage renderAt(QWidget* w, double ratio) {
    QImage image((QSizeF(w->size()) * ratio).toSize(), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(w->palette().color(w->backgroundRole()));
    QPainter p(&image);
    w->render(&p, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    p.end();
    return image;
}

// How much more ink a text has at twice the scale than at 1: about four where its glyphs grow with
// it, near one where glyphs drawn at one size are only spaced further apart.
inline double inkGrowth(QWidget* w) {
    const long one = inkPixels(renderAt(w, 1.0));
    return one > 0 ? double(inkPixels(renderAt(w, 2.0))) / double(one) : 0.0;
}

}  // namespace inktest
