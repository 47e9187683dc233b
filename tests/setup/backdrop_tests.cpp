/*
 * Checks frmGradient's backdrop drawing. gradientStrip gives a one-row, 1000-pixel colour ramp.
 * drawBackdrop fills any requested size from dark at the left edge to light at the right, with a
 * title and a white-over-black rule near the top. The static functions are tested on plain images;
 * only the last test builds the widget and compares what it shows with the image it keeps after
 * drawKept.
 */
#include "setup/frmGradient.h"

#include <QColor>

#include <gtest/gtest.h>

using setup::frmGradient;

TEST(Backdrop, StripRunsFromTheDarkToTheLightBlue) {
    const QImage strip = frmGradient::gradientStrip();
    ASSERT_EQ(strip.size(), QSize(1000, 1));
    EXPECT_EQ(strip.depth(), 24);
    EXPECT_EQ(strip.pixelColor(0, 0), QColor(0, 51, 153));
    EXPECT_EQ(strip.pixelColor(999, 0), QColor(0, 153, 204));
    // Red stays 0, while green and blue never decrease from left to right.
    for (int x = 1; x < 1000; ++x) {
        const QColor a = strip.pixelColor(x - 1, 0), b = strip.pixelColor(x, 0);
        ASSERT_EQ(b.red(), 0);
        ASSERT_GE(b.green(), a.green());
        ASSERT_GE(b.blue(), a.blue());
    }
}

TEST(Backdrop, FillsAnyScreenEdgeToEdgeWithTheRuleUnderTheTitle) {
    for (QSize size : {QSize(640, 480), QSize(1600, 1200), QSize(2560, 100)}) {
        const QImage img = frmGradient::drawBackdrop(size);
        SCOPED_TRACE(size.width());
        ASSERT_EQ(img.size(), size);
        const int w = size.width(), h = size.height();
        // The left edge is dark and the right edge light at the bottom, and the right edge is
        // light at the top too.
        EXPECT_EQ(img.pixelColor(0, h - 1), QColor(0, 51, 153));
        EXPECT_EQ(img.pixelColor(w - 1, h - 1), QColor(0, 153, 204));
        EXPECT_EQ(img.pixelColor(w - 1, 0), QColor(0, 153, 204));
        // At every size tested, including one only 100 pixels tall, row 60 is white, row 61 black
        // and row 62 not black across the width.
        for (int x : {0, w / 3, w - 1}) {
            EXPECT_EQ(img.pixelColor(x, 60), QColor(Qt::white)) << x;
            EXPECT_EQ(img.pixelColor(x, 61), QColor(Qt::black)) << x;
            EXPECT_NE(img.pixelColor(x, 62), QColor(Qt::black)) << x;
        }
    }
    // White title letters and their black shadow are both there, left of the middle.
    const QImage img = frmGradient::drawBackdrop(QSize(800, 600));
    int white = 0, black = 0;
    // Counts only the top 60 rows of the left half, above the rule.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 400; ++x) {
            const QColor c = img.pixelColor(x, y);
            white += c == QColor(Qt::white);
            black += c == QColor(Qt::black);
        }
    EXPECT_GT(white, 50);
    EXPECT_GT(black, 20);
}

TEST(Backdrop, RepaintShowsTheKeptImage) {
    frmGradient backdrop;
    backdrop.resize(400, 300);
    backdrop.drawKept();
    // Both images are converted to RGB32, so a difference in pixel format alone cannot fail the
    // comparison.
    const QImage kept = backdrop.kept().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage shown = backdrop.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown, kept);
    EXPECT_EQ(backdrop.windowTitle(), "Form1");
    EXPECT_TRUE(backdrop.windowFlags() & Qt::FramelessWindowHint);
}
