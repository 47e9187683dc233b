#include "platform/fonts/Fonts.h"

#include "Ink.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QStringList>
#include <gtest/gtest.h>

using namespace platform;

namespace {

TEST(FontTable, MapsWindowsFacesToInstalledClones) {
    struct Row {
        const char* windows;
        const char* installed;
    };
    const Row rows[] = {
        {"MS Sans Serif", "MS Sans Serif"},
        {"Tahoma", "Tahoma"},
        {"Times New Roman", "Liberation Serif"},
        {"MS Serif", "Liberation Serif"},
        {"Arial", "Liberation Sans"},
        {"Courier New", "Liberation Mono"},
        {"Trebuchet MS", "DejaVu Sans Condensed"},
        {"  tahoma ", "Tahoma"},
        {"COURIER NEW", "Liberation Mono"},
        {"Some Unknown Face", "MS Sans Serif"},
        {"", "MS Sans Serif"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(mapFontFamily(QString::fromLatin1(r.windows)), QString::fromLatin1(r.installed))
            << r.windows;
}

TEST(FontTable, EveryMappedFamilyIsAvailable) {
    registerWindowsFonts();
    const QStringList families = QFontDatabase::families();
    for (const char* face :
         {"MS Sans Serif", "Tahoma", "Times New Roman", "Arial", "Courier New", "Trebuchet MS"}) {
        const QString family = mapFontFamily(QString::fromLatin1(face));
        EXPECT_TRUE(families.contains(family)) << face << " -> " << qPrintable(family);
        EXPECT_EQ(QFontInfo(mapFont(QString::fromLatin1(face), 8)).family(), family) << face;
    }
}

TEST(FontTable, SizeAndWeightAsAsked) {
    const QFont f = mapFont(QStringLiteral("Arial"), 8.25, true);
    EXPECT_DOUBLE_EQ(f.pointSizeF(), 8.25);
    EXPECT_TRUE(f.bold());
    EXPECT_FALSE(mapFont(QStringLiteral("Arial"), 10).bold());
    EXPECT_EQ(registerWindowsFonts(), registerWindowsFonts());  // registers once
}

// Layouts assume the Windows ascent; Tahoma's typographic ascent, which Qt would take, is a quarter
// em less.
TEST(FontTable, WindowsAscentComesFromTheFaceItself) {
    struct Row {
        const char* face;
        double ascent, descent;  // OS/2 usWinAscent, usWinDescent over unitsPerEm
    };
    const Row rows[] = {
        {"Tahoma", 2049.0 / 2048, 423.0 / 2048},
        {"MS Sans Serif", 1733.0 / 2048, 315.0 / 2048},  // a face with embedded bitmaps
        {"Arial", 1854.0 / 2048, 434.0 / 2048},
    };
    for (const Row& r : rows) {
        const QFont f = mapFont(QString::fromLatin1(r.face), 8.25);
        const WindowsMetrics m = windowsMetrics(f);
        EXPECT_NEAR(m.ascent, r.ascent, 1e-6) << r.face;
        EXPECT_NEAR(m.descent, r.descent, 1e-6) << r.face;
    }
    // Tahoma 8.25 points at 96 dpi is 11 pixels to the em: 11 above the baseline, 13 a line.
    const QFont tahoma = mapFont(QStringLiteral("Tahoma"), 8.25);
    EXPECT_EQ(windowsAscentPixels(tahoma, 11), 11);
    EXPECT_EQ(windowsLineHeightPixels(tahoma, 11), 13);
    EXPECT_EQ(windowsAscentPixels(mapFont(QStringLiteral("Tahoma"), 8.25, true), 11), 11);
}

// Bold text has visibly heavier strokes than plain, at the sizes the forms use and larger.
TEST(FontTable, BoldDrawsHeavierStrokes) {
    const auto ink = [](const QFont& font) {
        QImage img(200, 80, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(4, 60, QStringLiteral("Hello"));
        p.end();
        long sum = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                sum += 255 - qGray(img.pixel(x, y));
        return sum;
    };
    for (const char* face : {"Tahoma", "Arial", "Times New Roman", "Courier New", "Trebuchet MS"})
        for (double points : {8.25, 11.25, 24.0}) {
            const double plain = ink(mapFont(QString::fromLatin1(face), points));
            const double bold = ink(mapFont(QString::fromLatin1(face), points, true));
            EXPECT_GT(bold, 1.25 * plain) << face << " " << points;
        }
}

// A face of bitmaps only is drawn at the sizes its strike stands for and unscaled; elsewhere the
// scalable stand-in has the widths the layout was made with.
TEST(FontTable, BitmapFaceOnlyWhereAStrikeStandsForTheSize) {
    struct Row {
        const char* face;
        double points;
        double scale;
        const char* family;
    };
    const Row rows[] = {
        {"MS Sans Serif", 8.25, 1, "MS Sans Serif"}, {"MS Sans Serif", 9.75, 1, "MS Sans Serif"},
        {"MS Sans Serif", 8.25, 2, "Tahoma"},        {"MS Sans Serif", 9.75, 2, "Tahoma"},
        {"MS Sans Serif", 9.75, 1.25, "Tahoma"},     {"MS Sans Serif", 24, 1, "Tahoma"},
        {"Unknown Face", 8.25, 2, "Tahoma"},         {"Tahoma", 8.25, 2, "Tahoma"},
        {"Arial", 8.25, 2, "Liberation Sans"},
    };
    for (const Row& r : rows) {
        const QFont f = mapFont(QString::fromLatin1(r.face), r.points, true, r.scale);
        EXPECT_EQ(QFontInfo(f).family(), QString::fromLatin1(r.family))
            << r.face << " " << r.points << " x" << r.scale;
        EXPECT_TRUE(f.bold());
    }
    EXPECT_DOUBLE_EQ(mapFont(QStringLiteral("Tahoma"), 8.25, false, 2).pointSizeF(), 8.25);

    const QString caption = QStringLiteral("Ticks Per Quarter Note");
    for (double points : {8.25, 9.75}) {
        const double bitmap = QFontMetricsF(mapFont(QStringLiteral("MS Sans Serif"), points, false, 1))
                                  .horizontalAdvance(caption);
        const double scaled = QFontMetricsF(mapFont(QStringLiteral("MS Sans Serif"), points, false, 2))
                                  .horizontalAdvance(caption);
        EXPECT_NEAR(scaled, bitmap, 0.05 * bitmap) << points;
    }
    // No strike stands for 24 points: the face's widths grown to the size asked for.
    const double strike =
        QFontMetricsF(mapFont(QStringLiteral("MS Sans Serif"), 9.75, false, 1)).horizontalAdvance(caption);
    const double large =
        QFontMetricsF(mapFont(QStringLiteral("MS Sans Serif"), 24, false, 1)).horizontalAdvance(caption);
    EXPECT_NEAR(large, strike * 32 / 13, 0.05 * large);
}

// At twice the scale a caption's glyphs grow with their advances: four times the ink, where the
// bitmap face would only space its one size of glyphs further apart.
TEST(FontTable, CaptionsAtTwiceTheScaleFillTheirAdvances) {
    QLabel label(QStringLiteral("Ticks Per Quarter Note 480"));
    label.resize(220, 24);
    label.setFont(mapFont(QStringLiteral("MS Sans Serif"), 8.25, false, 1));
    EXPECT_LT(inktest::inkGrowth(&label), 2.0) << "the measure sees a bitmap drawn unscaled";
    for (const char* face : {"MS Sans Serif", "Tahoma"})
        for (double points : {8.25, 9.75}) {
            label.setFont(mapFont(QString::fromLatin1(face), points, false, 2));
            EXPECT_GT(inktest::inkGrowth(&label), 2.8) << face << " " << points;
        }
}

}  // namespace
