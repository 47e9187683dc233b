/*
 * Checks the drawing surfaces against pixel images and recorded text. ImageSurface renders into a
 * QImage that the pixels and colourAt helpers read back, while RecordingSurface keeps each drawing
 * call so a test can inspect the text it was given. Each test builds a fresh surface and sets the
 * print state (CurrentX, CurrentY, FontName, FontSize) before calling Print. It reads the surface
 * afterwards, because Print and Cls also move the print position as part of their result.
 */
#include "RenderFixture.h"

using namespace render;
using namespace rendertest;

TEST(RenderSurfaceTest, FilledBoxCoversBothCornersInEitherOrder) {
    struct Case {
        int x1, y1, x2, y2;
    };
    // Three corner orders, one of them with only x swapped, must all give the same box: columns 2
    // to 5 and rows 3 to 5, both inclusive, so both given corners are filled.
    for (const Case& c : {Case{2, 3, 5, 5}, Case{5, 5, 2, 3}, Case{5, 3, 2, 5}}) {
        ImageSurface s(10, 8);
        s.LineBox(c.x1, c.y1, c.x2, c.y2, 0);
        const std::vector<std::string> expected = {
            "..........", "..........", "..........", "..XXXX....",
            "..XXXX....", "..XXXX....", "..........", "..........",
        };
        // The streamed first corner tells which of the three cases failed.
        EXPECT_EQ(pixels(s.image(), 0, 0, 10, 8), expected) << c.x1 << "," << c.y1;
    }
}

TEST(RenderSurfaceTest, ColoursAreBlueGreenRed) {
    ImageSurface s(4, 4);
    // Colours are packed as 0xBBGGRR, so 0x0000FF lands as pure red and 0xFF0000 as pure blue.
    s.PSet(1, 1, 0x0000FF);
    s.PSet(2, 2, 0xFF0000);
    s.PSet(3, 3, 0x7A868A);
    const QImage& img = s.image();
    EXPECT_EQ(img.pixelColor(1, 1), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(2, 2), QColor(0, 0, 255));
    // colourAt packs in the same order PSet takes, so the value set comes back unchanged.
    EXPECT_EQ(colourAt(img, 3, 3), 0x7A868Au);
}

TEST(RenderSurfaceTest, PrintStartsAtTopLeftAndMovesOneLineDown) {
    ImageSurface s(200, 60);
    s.FontName = QStringLiteral("Tahoma");
    s.FontSize = 8;
    s.CurrentX = 20;
    s.CurrentY = 10;
    s.Print(QStringLiteral("Hg 12"));
    // Print ends with a line break: CurrentX returns to 0 and CurrentY grows by one line height,
    // which for 8-point text must be 10 to 16 pixels.
    EXPECT_EQ(s.CurrentX, 0);
    const int line = s.CurrentY - 10;
    EXPECT_GE(line, 10);
    EXPECT_LE(line, 16);
    const QImage& img = s.image();
    int minX = 999, minY = 999, maxY = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const uint32_t c = colourAt(img, x, y);
            // Every pixel must be pure black or white, so text is drawn without smoothing.
            ASSERT_TRUE(c == 0 || c == 0xFFFFFF) << "no smoothed text pixels, found " << std::hex << c;
            if (c == 0) {
                minX = std::min(minX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
        }
    // Ink must start at most two pixels right of CurrentX=20, not above CurrentY=10, and end above
    // the next line, so even the descender of g fits in one line height.
    EXPECT_GE(minX, 20);
    EXPECT_LE(minX, 22);
    EXPECT_GE(minY, 10);
    EXPECT_LT(maxY, 10 + line);
}

TEST(RenderSurfaceTest, NumbersPrintWithBlankForSignAndAfter) {
    struct Case {
        int value;
        const char* text;
    };
    // Each number gets a blank in front where a minus sign would go, and a blank after it; -3
    // keeps its minus in that first place.
    for (const Case& c : {Case{0, " 0 "}, Case{12, " 12 "}, Case{-3, "-3 "}, Case{32767, " 32767 "}})
        EXPECT_EQ(DrawingSurface::numberText(c.value), QString::fromLatin1(c.text));
    // PrintNumber goes through the same text and is recorded as a single text operation.
    RecordingSurface rec;
    rec.PrintNumber(7);
    ASSERT_EQ(rec.texts().size(), 1u);
    EXPECT_EQ(rec.texts()[0].text, QStringLiteral(" 7 "));
}

TEST(RenderSurfaceTest, ClsWhitensAndHomesThePrintPosition) {
    ImageSurface s(6, 6);
    // The whole 6x6 area is blackened first, so Cls must visibly whiten every pixel.
    s.LineBox(0, 0, 5, 5, 0);
    s.CurrentX = 3;
    s.CurrentY = 4;
    s.Cls();
    EXPECT_EQ(s.CurrentX, 0);
    EXPECT_EQ(s.CurrentY, 0);
    EXPECT_EQ(pixels(s.image(), 0, 0, 6, 6), std::vector<std::string>(6, "......"));
}

// On a screen of two device pixels to the pixel the page keeps its layout in pixels: boxes cover
// two device pixels per pixel, and text is drawn at the finer resolution, not enlarged from 1x.
TEST(RenderSurfaceTest, ASurfaceAtTwiceTheResolutionDrawsTextFinerAndBoxesAlike) {
    // Draws the same box and two strings at a given device ratio. Width and Height stay in logical
    // pixels while the image grows by the ratio.
    const auto draw = [](double ratio) {
        ImageSurface s(60, 30, ratio);
        EXPECT_EQ(s.Width(), 60);
        EXPECT_EQ(s.Height(), 30);
        s.LineBox(1, 2, 4, 3, 0);
        s.CurrentX = 10;
        s.CurrentY = 5;
        s.FontSize = 8;
        s.Print(QStringLiteral("8g"));
        s.FontName = QStringLiteral("Times New Roman");
        s.CurrentX = 35;
        s.CurrentY = 5;
        s.Print(QStringLiteral("B"));
        // The copy lets the image outlive the surface s, which ends with the lambda.
        return s.image().copy();
    };
    const QImage one = draw(1.0);
    const QImage two = draw(2.0);
    ASSERT_EQ(two.size(), QSize(120, 60));
    // Doubling every 1x pixel gives what 2x should match wherever drawing only scales, as boxes
    // do.
    const QImage enlarged = one.scaled(120, 60, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // The box spans logical x 1 to 4 and y 2 to 3, so device x 2 to 9 and y 4 to 7, inside the
    // 10x10 area compared.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(two.pixel(x, y), enlarged.pixel(x, y)) << "box pixel " << x << "," << y;
    // The text areas start at twice the logical print positions 10 and 35. Each needs real dark
    // ink and must differ from the doubled 1x image in more than ten pixels.
    for (const QRect text : {QRect(20, 0, 50, 60), QRect(70, 0, 50, 60)}) {
        int ink = 0, differing = 0;
        for (int y = text.top(); y <= text.bottom(); ++y)
            for (int x = text.left(); x <= text.right(); ++x) {
                ink += qGray(two.pixel(x, y)) < 128 ? 1 : 0;
                differing += two.pixel(x, y) != enlarged.pixel(x, y) ? 1 : 0;
            }
        EXPECT_GT(ink, 20);
        EXPECT_GT(differing, 10) << "text at 2x is the 1x text enlarged";
    }
}
