#include "RenderFixture.h"
#include "RichSong.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

using namespace render;
using namespace rendertest;

namespace {

// Set PLECTRONA_UPDATE_GOLDENS=1 to write the reference images anew (look at them before committing).
bool updateGoldens() { return qEnvironmentVariableIntValue("PLECTRONA_UPDATE_GOLDENS") == 1; }

void expectMatchesGolden(const QImage& actual, const QString& name) {
    const QString ref = QStringLiteral(TEST_DATA_DIR "/golden_data/") + name + QStringLiteral("-ref.png");
    if (updateGoldens()) {
        QDir().mkpath(QFileInfo(ref).path());
        ASSERT_TRUE(actual.save(ref));
        return;
    }
    QImage expected(ref);
    ASSERT_FALSE(expected.isNull()) << "missing " << ref.toStdString();
    expected = expected.convertToFormat(QImage::Format_RGB32);
    const QImage got = actual.convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(got.size(), expected.size());
    int differing = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x)
            if ((got.pixel(x, y) & 0xFFFFFF) != (expected.pixel(x, y) & 0xFFFFFF) && differing++ == 0)
                firstX = x, firstY = y;
    if (differing) {
        const QString out = QDir::current().filePath(name + QStringLiteral("-actual.png"));
        got.save(out);
        ADD_FAILURE() << differing << " pixels differ, first at (" << firstX << ", " << firstY
                      << "); actual in " << out.toStdString();
    }
}

}  // namespace

TEST(RenderGoldenTest, RichPageMatchesPixelForPixel) {
    buildRichSong(5);
    ImageSurface surface(1600, 1200);
    PageView view;
    view.Today = QDate(2024, 3, 9);
    int first = 0;
    DrawDocumentPage(surface, 0, 20, -30, first, 5, view);
    EXPECT_EQ(first, 5);
    expectMatchesGolden(surface.image(), QStringLiteral("rich-page"));
}

TEST(RenderGoldenTest, ChordZeroFretBoxAndNoteHead) {
    resetSong(1, 2);
    setChord(0, 0, 4, {"5"});  // quarter note, pitch 69
    ImageSurface surface(800, 400);
    int first = 0;
    DrawDocumentPage(surface, 0, 20, -30, first, 1, [] {
        PageView v;
        v.ShowHeaderInfo = false;
        return v;
    }());
    const QImage& img = surface.image();
    // The fret text's white box breaks string 1's line from x 98 to x 108; the line runs on either side.
    EXPECT_EQ(colourAt(img, 97, 170), 0u);
    EXPECT_EQ(pixels(img, 98, 170, 11, 1), std::vector<std::string>{"......X...."});  // the 5's bowl
    EXPECT_EQ(colourAt(img, 109, 170), 0u);
    EXPECT_EQ(colourAt(img, 200, 171), 0xFFFFFFu);
    // Filled head of pitch 69 (offset -8): top-left at (97, 163 - 96 - 8), under a ledger line at 62.
    const std::vector<std::string> head = {"..XXXXX.", ".XXXXXXX", "XXXXXXXX", "XXXXXXXX",
                                           "XXXXXXXX", "XXXXXXX.", ".XXXXX.."};
    auto got = pixels(img, 97, 59, 8, 7);
    got[3] = head[3];               // the ledger line row passes through the head
    EXPECT_EQ(got[0], "..XXXXXX");  // the stem runs up from column x + 7
    got[0] = head[0];
    EXPECT_EQ(got, head);
    EXPECT_EQ(pixels(img, 97, 62, 13, 1), std::vector<std::string>{"XXXXXXXXXXXXX"});
    // Border grey along the top and left edges, prefix and bar lines in black.
    EXPECT_EQ(colourAt(img, 400, 0), 0x7A868Au);
    EXPECT_EQ(colourAt(img, 0, 300), 0x7A868Au);
    EXPECT_EQ(colourAt(img, 30, 120), 0u);
    EXPECT_EQ(colourAt(img, 80, 120), 0u);
    EXPECT_EQ(colourAt(img, 670 + 80, 120), 0u);
}
namespace {

// The rows from y0 to y1 holding a black pixel in columns x0 to x1, skipping the rows in skip.
std::vector<int> inkRows(const QImage& img, int x0, int x1, int y0, int y1, std::vector<int> skip = {}) {
    std::vector<int> rows;
    for (int y = y0; y <= y1; ++y) {
        if (std::find(skip.begin(), skip.end(), y) != skip.end())
            continue;
        for (int x = x0; x <= x1; ++x)
            if (colourAt(img, x, y) == 0) {
                rows.push_back(y);
                break;
            }
    }
    return rows;
}

}  // namespace

// The song's first row as the document view draws it, without the header.
QImage firstRowWithoutHeader() {
    ImageSurface surface(800, 400);
    int first = 0;
    PageView v;
    v.ShowHeaderInfo = false;
    DrawDocumentPage(surface, 0, 20, -30, first, 1, v);
    return surface.image();
}

// Text rows are laid out for the Windows ascent; Qt's own ascent for Tahoma sits a quarter em higher.
TEST(RenderGoldenTest, TextSitsOnTheRowsTheLayoutGivesIt) {
    struct Case {
        int string;
        const char* fret;
    };
    for (const Case& c : {Case{1, "5"}, Case{4, "12"}, Case{6, "0"}}) {
        resetSong(1, 2);
        std::vector<QString> frets(size_t(c.string));
        frets.back() = QString::fromLatin1(c.fret);
        setChord(0, 0, 4, frets);
        const QImage img = firstRowWithoutHeader();
        const int line = 170 + 10 * (c.string - 1);
        ASSERT_EQ(colourAt(img, 97, line), 0u) << c.string;
        const std::vector<int> digit = inkRows(img, 98, 112, line - 8, line + 8, {line});
        ASSERT_FALSE(digit.empty()) << c.fret;
        EXPECT_LT(digit.front(), line) << c.fret << " starts below string " << c.string;
        EXPECT_GT(digit.back(), line) << c.fret << " ends above string " << c.string;
    }

    // A dotted quarter of pitch 69: head in columns 97-104 rows 59-65, its ledger line on row 62.
    resetSong(1, 2);
    setChord(0, 0, 4, {"5"}, 2);
    const QImage img = firstRowWithoutHeader();
    const std::vector<int> head = inkRows(img, 98, 103, 45, 75);
    const std::vector<int> dot = inkRows(img, 105, 115, 45, 75, {62});
    ASSERT_FALSE(head.empty());
    ASSERT_FALSE(dot.empty());
    EXPECT_LE(dot.front(), head.back());
    EXPECT_GE(dot.back(), head.front()) << "the dot ends above the head";
}

// Header text in Trebuchet MS (its stand-in here), bold for the title and plain below it, at 1x
// and 2x: a blank row parts the dot of every i and j from its stem. The dot is what the text
// has more than the same text with that letter dotless (U+0131, U+0237).
TEST(RenderGoldenTest, HeaderTextKeepsABlankRowUnderTheDotsOfIAndJ) {
    const auto draw = [](const QString& text, bool bold, double ratio) {
        ImageSurface surface(420, 40, ratio);
        surface.FontName = QStringLiteral("Trebuchet MS");
        surface.FontSize = 9;
        surface.FontBold = bold;
        surface.CurrentX = 8;
        surface.CurrentY = 4;
        surface.Print(text);
        return surface.image().convertToFormat(QImage::Format_RGB32);
    };
    const auto ink = [](const QImage& img, int x, int y) { return (img.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF; };
    for (const QString text : {QStringLiteral("Minimal Jig (Audit Song Title)"),
                               QStringLiteral("Transcribed by: Jim Tijssen"), QStringLiteral("iijj Jiji")}) {
        for (bool bold : {true, false}) {
            for (double ratio : {1.0, 2.0}) {
                const QImage whole = draw(text, bold, ratio);
                for (qsizetype k = 0; k < text.size(); ++k) {
                    if (text[k] != u'i' && text[k] != u'j')
                        continue;
                    SCOPED_TRACE(testing::Message() << text.toStdString() << " letter " << k << (bold ? " bold" : "")
                                                    << " at " << ratio << "x");
                    QString dotless = text;
                    dotless[k] = text[k] == u'i' ? QChar(0x0131) : QChar(0x0237);
                    const QImage stem = draw(dotless, bold, ratio);
                    int left = whole.width(), right = -1, bottom = -1;
                    for (int y = 0; y < whole.height(); ++y)
                        for (int x = 0; x < whole.width(); ++x)
                            if (ink(whole, x, y) && !ink(stem, x, y)) {
                                left = std::min(left, x);
                                right = std::max(right, x);
                                bottom = std::max(bottom, y);
                            }
                    ASSERT_GE(right, 0) << "no dot";
                    bool blank = true, stemBelow = false;
                    for (int x = left; x <= right; ++x) {
                        blank = blank && !ink(whole, x, bottom + 1);
                        for (int y = bottom + 2; y < whole.height(); ++y)
                            stemBelow = stemBelow || ink(whole, x, y);
                    }
                    EXPECT_TRUE(blank) << "the dot touches its stem on row " << bottom + 1;
                    EXPECT_TRUE(stemBelow) << "no stem under the dot";
                }
            }
        }
    }
}

// "Transcribed by:" keeps a blank column between its T and the r: no pixel of the r (what "Tr"
// has more than "T") touches the T, at 1x and 2x.
TEST(RenderGoldenTest, HeaderTextKeepsTheTClearOfTheR) {
    const auto draw = [](const QString& text, double ratio) {
        ImageSurface surface(200, 40, ratio);
        surface.FontName = QStringLiteral("Trebuchet MS");
        surface.FontSize = 9;
        surface.CurrentX = 8;
        surface.CurrentY = 20;
        surface.Print(text);
        return surface.image().convertToFormat(QImage::Format_RGB32);
    };
    const auto ink = [](const QImage& img, int x, int y) {
        return x >= 0 && y >= 0 && x < img.width() && y < img.height() && (img.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
    };
    for (double ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        const QImage t = draw(QStringLiteral("T"), ratio);
        const QImage tr = draw(QStringLiteral("Tr"), ratio);
        int touching = 0, r = 0;
        for (int y = 0; y < tr.height(); ++y)
            for (int x = 0; x < tr.width(); ++x) {
                if (!ink(tr, x, y) || ink(t, x, y))
                    continue;
                ++r;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        touching += ink(t, x + dx, y + dy);
            }
        EXPECT_GT(r, 0);
        EXPECT_EQ(touching, 0);
    }
}

// The dot of a dotted note keeps to a space: it never touches a staff or ledger line, whether the
// note sits in a space (beside the head) or on a line (in the space above).
TEST(RenderGoldenTest, DottedNoteDotsKeepClearOfTheLines) {
    for (int fret = 0; fret <= 24; ++fret) {
        SCOPED_TRACE(testing::Message() << "low E fret " << fret);
        const auto draw = [fret](int mod) {
            resetSong(1, 2);
            std::vector<QString> frets(6);
            frets[5] = QString::number(fret);
            setChord(0, 0, 4, frets, mod);
            ImageSurface surface(800, 400);
            int first = 0;
            PageView v;
            v.ShowHeaderInfo = false;
            DrawDocumentPage(surface, 0, 20, -30, first, 1, v);
            return surface.image().copy();
        };
        const QImage plain = draw(0);
        const QImage dotted = draw(2);
        int dot = 0;
        for (int y = 1; y + 1 < 160; ++y)
            for (int x = 100; x < 115; ++x) {
                if (colourAt(dotted, x, y) != 0 || colourAt(plain, x, y) == 0)
                    continue;
                ++dot;
                EXPECT_NE(colourAt(plain, x, y - 1), 0u)
                    << "a line touches the dot from above at " << x << "," << y;
                EXPECT_NE(colourAt(plain, x, y + 1), 0u)
                    << "a line touches the dot from below at " << x << "," << y;
            }
        EXPECT_EQ(dot, 9) << "the whole 3 x 3 dot shows";
    }
}
