/*
 * Exercises the scale printout at three levels. printScalePage draws onto a RecordingScaleSurface,
 * and its recorded texts, lines and circles are compared with exact page coordinates.
 * ScalePrintPanel is driven through its buttons, with PanelHooks supplying the scale, each new
 * page and the unload action. PrinterScaleSurface writes a real PDF that pdfText reads back. The
 * panel tests rely on the page hook to count pages and keep what a page recorded, and on
 * RecordingDialogs answers queued before the click that shows a dialog.
 */
#include "PdfText.h"
#include "platform/dialogs/RecordingDialogs.h"
#include "platform/vb/Vb.h"
#include "scaleprint/ScalePrint.h"
#include "scaleprint/ScalePrinter.h"

#include <QDialog>
#include <QFile>
#include <QFrame>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace sp = scaleprint;
using Kind = render::RecordingSurface::Kind;

namespace {

// Basic Pentatonic in A: frets 5 and 8 on the E strings and B, 5 and 7 on A, D and G.
sp::ScaleSource pentatonicA(bool left = false) {
    sp::ScaleSource s;
    s.key = "A";
    s.type = "Basic Pentatonic";
    // Indexed from the low E string (0) to the high E (5). Each string gets fret 5 and then its
    // second fret, and the last three of its five captions stay empty.
    const char* second[6] = {"8", "7", "7", "7", "8", "8"};
    for (int str = 0; str < 6; ++str)
        s.labels[size_t(str)] = {"5", second[str], "", "", ""};
    s.leftHanded = left;
    return s;
}

// A recorded text cut down to what the layout tests compare: its string, top-left point and
// colour. The defaulted == lets a whole expected list be compared in one check.
struct Placed {
    QString text;
    int x, y;
    uint32_t colour;
    bool operator==(const Placed&) const = default;
};
// Keeps the texts in drawing order, which the tests index by position.
std::vector<Placed> textsOf(const sp::RecordingScaleSurface& page) {
    std::vector<Placed> out;
    for (const auto& op : page.surface.texts())
        out.push_back({op.text, op.x1, op.y1, op.colour});
    return out;
}
// Counts across all recorded operations, not only texts.
int countKind(const sp::RecordingScaleSurface& page, Kind k) {
    int n = 0;
    for (const auto& op : page.surface.ops)
        n += op.kind == k ? 1 : 0;
    return n;
}

TEST(ScalePages, FrameTitleCreditAndClosingLinePerPage) {
    struct Row {
        sp::ScalePage page;
        int closingY;
        int lines;
    };
    // closingY is where the closing line lands on each layout. The Both page draws the line counts
    // of the other two added together, 28 + 10 = 38.
    for (const Row& r : {Row{sp::ScalePage::Fretboard, 970, 28}, Row{sp::ScalePage::Tablature, 930, 10},
                         Row{sp::ScalePage::Both, 1600, 38}}) {
        sp::RecordingScaleSurface page;
        sp::ScaleColours colours;
        colours.text = 0x112233;
        sp::printScalePage(page, r.page, pentatonicA(), colours, "1/2/03");
        const auto texts = textsOf(page);
        ASSERT_GE(texts.size(), 3u);
        // The title sits at (240, 240) in the text colour. The credit line comes one 11-point line
        // height lower, matching the size recorded for the first text.
        EXPECT_EQ(texts[0], (Placed{"Scale of A Basic Pentatonic", 240, 240, 0x112233}));
        EXPECT_EQ(texts[1].text, sp::creditLine("1/2/03"));
        EXPECT_EQ(texts[1].x, 240);
        EXPECT_EQ(texts[1].y, 240 + render::RecordingSurface::lineHeight(11));
        EXPECT_EQ(texts.back(), (Placed{"Thanks for using Plectrona!", 240, r.closingY, 0x112233}));
        EXPECT_EQ(page.surface.texts()[0].font, "Tahoma");
        EXPECT_EQ(page.surface.texts()[0].size, 11);
        EXPECT_TRUE(page.pixels);
        EXPECT_EQ(countKind(page, Kind::Line), r.lines);
        // Every layout ends its document as the very last operation.
        EXPECT_EQ(page.surface.ops.back().kind, Kind::EndDoc);
    }
    // creditLine puts the date argument at the end, after a fixed prefix and a closing
    // parenthesis.
    EXPECT_TRUE(sp::creditLine("d").startsWith("Printed with Plectrona version 3.5 ("));
    EXPECT_TRUE(sp::creditLine("d").endsWith(") on d"));
}

TEST(ScalePages, TablatureNumbersRunOnAcrossStrings) {
    sp::RecordingScaleSurface page;
    sp::ScaleColours colours;
    colours.number = 0x0A0B0C;
    sp::printScalePage(page, sp::ScalePage::Tablature, pentatonicA(), colours, "d");
    auto texts = textsOf(page);
    // Drops the title and credit line at the front and the closing line at the end, leaving only
    // the fret numbers.
    texts.erase(texts.begin(), texts.begin() + 2);
    texts.pop_back();
    // Each string's row is 80 higher than the one before it (830 for the low E up to 430 for the
    // high E). Each string's first number is 200 right of the previous string's, and its second
    // number is 130 right of its first.
    const std::vector<Placed> expected = {
        {"5", 260, 830, 0x0A0B0C},  {"8", 390, 830, 0x0A0B0C},  {"5", 460, 750, 0x0A0B0C},
        {"7", 590, 750, 0x0A0B0C},  {"5", 660, 670, 0x0A0B0C},  {"7", 790, 670, 0x0A0B0C},
        {"5", 860, 590, 0x0A0B0C},  {"7", 990, 590, 0x0A0B0C},  {"5", 1060, 510, 0x0A0B0C},
        {"8", 1190, 510, 0x0A0B0C}, {"5", 1260, 430, 0x0A0B0C}, {"8", 1390, 430, 0x0A0B0C}};
    EXPECT_EQ(texts, expected);
    // The tablature page draws no circles at all.
    EXPECT_TRUE(page.circles.empty());

    // A gap on the low E string, an empty string, and all thirty filled.
    sp::ScaleSource gap;
    gap.labels[0] = {"5", "", "7", "", ""};
    sp::RecordingScaleSurface g;
    sp::printScalePage(g, sp::ScalePage::Tablature, gap, {}, "d");
    // texts[3] is the second number after the title and credit. With an empty caption before it,
    // the 7 lands at 470, not the 390 that a directly following caption gets in pentatonicA.
    EXPECT_EQ(textsOf(g)[3].x, 470);
    sp::ScaleSource full;
    for (auto& s : full.labels)
        s = {"1", "2", "3", "4", "5"};
    sp::RecordingScaleSurface f;
    sp::printScalePage(f, sp::ScalePage::Both, full, {}, "d");
    const auto ft = textsOf(f);
    // The closing line is last, so the final number is second to last. On the Both page the high E
    // row is 670 lower than the tablature page's 430, giving y 1100.
    EXPECT_EQ(ft[ft.size() - 2], (Placed{"5", 2530, 1100, sp::ScaleColours{}.number}));
}

TEST(ScalePages, FretboardCirclesAndNumbersFollowTheHand) {
    struct Row {
        bool left;
        std::vector<int> lowEx;  // circle x on the low E row
        std::vector<int> aX;
        QString firstNumber, lastNumber;
    };
    // Left-handed pages mirror x about a fixed centre, since each right/left pair sums to 3000
    // (940/2060, 1360/1640, 1220/1780), and count the fret numbers downward from 18. The rows keep
    // the same y.
    for (const Row& r : {Row{false, {940, 1360}, {940, 1220}, " 0 ", " 17 "},
                         Row{true, {2060, 1640}, {2060, 1780}, " 18 ", " 1 "}}) {
        sp::RecordingScaleSurface page;
        sp::ScaleColours colours;
        colours.circle = 0x00FF00;
        sp::printScalePage(page, sp::ScalePage::Both, pentatonicA(r.left), colours, "d");
        // Two circles per string for six strings, low E first. Each string's row is 80 higher, so
        // the last row is 870 - 5*80 = 470.
        ASSERT_EQ(page.circles.size(), 12u);
        EXPECT_EQ(page.circles[0], (sp::RecordingScaleSurface::CircleOp{r.lowEx[0], 870, 24, 0x00FF00}));
        EXPECT_EQ(page.circles[1].x, r.lowEx[1]);
        EXPECT_EQ(page.circles[2], (sp::RecordingScaleSurface::CircleOp{r.aX[0], 790, 24, 0x00FF00}));
        EXPECT_EQ(page.circles[3].x, r.aX[1]);
        EXPECT_EQ(page.circles[11].y, 470);
        const auto texts = textsOf(page);
        // Eighteen fret numbers, 140 apart from x 210, fill texts[2] to texts[19] right after the
        // title and credit.
        EXPECT_EQ(texts[2], (Placed{r.firstNumber, 210, 885, sp::ScaleColours{}.number}));
        EXPECT_EQ(texts[19], (Placed{r.lastNumber, 210 + 140 * 17, 885, sp::ScaleColours{}.number}));
        // The tablature half is the same for either hand, 670 lower.
        EXPECT_EQ(texts[20], (Placed{"5", 260, 1500, sp::ScaleColours{}.number}));
    }
}

TEST(ScalePages, ANonNumericCaptionStopsBeforeTheStaffAndLeavesThePageOpen) {
    sp::ScaleSource bad = pentatonicA();
    // The A string's first caption cannot be read as a number.
    bad.labels[1][0] = "x";
    sp::RecordingScaleSurface page;
    EXPECT_THROW(sp::printScalePage(page, sp::ScalePage::Both, bad, {}, "d"), vb::TypeMismatchError);
    // The fretboard's 28 lines and the low E circles were already drawn when the A caption failed,
    // but no EndDoc was recorded.
    EXPECT_EQ(page.circles.size(), 2u);  // the low E string's circles only
    EXPECT_EQ(countKind(page, Kind::Line), 28);
    EXPECT_EQ(countKind(page, Kind::EndDoc), 0);
    // The tablature page does not convert captions.
    sp::RecordingScaleSurface tab;
    EXPECT_NO_THROW(sp::printScalePage(tab, sp::ScalePage::Tablature, bad, {}, "d"));
}

// The panel frees its page once printed: what the page recorded is kept in the test's own list.
class KeptPage : public sp::RecordingScaleSurface {
public:
    // Holds a reference to the fixture's printed vector, which lives longer than any page the
    // panel creates.
    explicit KeptPage(std::vector<render::RecordingSurface::Op>& kept) : m_kept(kept) {}
    // Copies the recorded operations out when the panel destroys the page after printing.
    ~KeptPage() override { m_kept = surface.ops; }

private:
    std::vector<render::RecordingSurface::Op>& m_kept;
};

class PrintPanel : public ::testing::Test {
protected:
    void SetUp() override {
        // The window starts at the shorter of the two heights that button(0) switches between.
        window.setFixedSize(4920 / 15 - 6, 1875 / 15 - 24);
        // Four swatch and button pairs with array-style object names. The test later finds
        // cmdScaleColor(0) by that name and clicks it.
        for (int i = 0; i < 4; ++i) {
            auto* swatch = new QFrame(&panel);
            swatch->setObjectName(QString("picScaleColor(%1)").arg(i));
            auto* more = new QPushButton("...", &panel);
            more->setObjectName(QString("cmdScaleColor(%1)").arg(i));
        }
        sp::PanelHooks hooks;
        hooks.source = [] { return pentatonicA(); };
        hooks.unload = [this] { ++unloads; };
        // Each page asked for is counted and records into printed.
        hooks.newPage = [this]() -> std::unique_ptr<sp::ScaleSurface> {
            ++pages;
            return std::make_unique<KeptPage>(printed);
        };
        panelLogic = new sp::ScalePrintPanel(&window, &panel, hooks);
    }
    QDialog window;
    QWidget panel;
    sp::ScalePrintPanel* panelLogic = nullptr;
    platform::RecordingDialogs dialogs;
    int unloads = 0;
    int pages = 0;
    std::vector<render::RecordingSurface::Op> printed;
};

TEST_F(PrintPanel, OptionsTogglesTheHeightAndNeitherCloses) {
    // Starting from the short height, button(0) alternates tall, short, tall.
    const int heights[] = {3540 / 15 - 24, 1875 / 15 - 24, 3540 / 15 - 24};
    for (int h : heights) {
        panelLogic->button(0);
        EXPECT_EQ(window.height(), h);
    }
    // button(4) unloads the panel without asking for a page.
    panelLogic->button(4);
    EXPECT_EQ(unloads, 1);
    EXPECT_EQ(pages, 0);
}

TEST_F(PrintPanel, ColourChoiceSetsOneSwatchAndCancelKeepsIt) {
    // Each colour answer is queued before the click that opens the colour dialog.
    dialogs.answerColor(0x0000FF);
    panelLogic->Command4_Click(1);
    EXPECT_EQ(panelLogic->colours().number, 0x0000FFu);
    dialogs.cancelColor();
    panelLogic->Command4_Click(3);
    // The cancelled choice for index 3 leaves the text colour at its default.
    EXPECT_EQ(panelLogic->colours().text, sp::ScaleColours{}.text);
    dialogs.answerColor(0x00FF00);
    panel.findChild<QPushButton*>("cmdScaleColor(0)")->click();
    EXPECT_EQ(panelLogic->colours().line, 0x00FF00u);
    // button(2) prints: the first text keeps the default text colour, every line takes the chosen
    // colour, and the panel unloads once.
    panelLogic->button(2);
    ASSERT_FALSE(printed.empty());
    EXPECT_EQ(printed.front().colour, sp::ScaleColours{}.text);
    for (const auto& op : printed) {
        if (op.kind == Kind::Line)
            EXPECT_EQ(op.colour, 0x00FF00u);
    }
    EXPECT_EQ(unloads, 1);
}

TEST_F(PrintPanel, AFailedPrintoutShowsTheErrorOnceAndTheNextGoesOnTheSamePage) {
    // The first scale asked for has a D-string caption that cannot be converted; every later one
    // is the plain pentatonicA.
    sp::PanelHooks hooks;
    int n = 0;
    hooks.source = [&n] {
        sp::ScaleSource s = pentatonicA();
        if (n++ == 0)
            s.labels[2][1] = "?";
        return s;
    };
    hooks.unload = [this] { ++unloads; };
    hooks.newPage = [this]() -> std::unique_ptr<sp::ScaleSurface> {
        ++pages;
        return std::make_unique<sp::RecordingScaleSurface>();
    };
    sp::ScalePrintPanel logic(&window, &panel, hooks);
    // Answers the error box that the failed print shows.
    dialogs.answerMsgBox(platform::vbOK);
    logic.Command1_Click();
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].prompt, sp::kPrintErrorText);
    EXPECT_EQ(dialogs.shown()[0].title, "Printing Error");
    EXPECT_EQ(dialogs.shown()[0].icon(), platform::vbCritical);
    EXPECT_EQ(unloads, 0);
    // Across both prints only one page is asked for, and only the successful print unloads the
    // panel.
    logic.Command2_Click();
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(unloads, 1);
}

TEST(ScalePrinter, BothPageGoesToAPdfWithItsTexts) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath("scale.pdf");
    {
        // The block ends the printer's lifetime before the file is checked.
        sp::PrinterScaleSurface printer(pdf);
        sp::printScalePage(printer, sp::ScalePage::Both, pentatonicA(), {}, "d");
    }
    ASSERT_TRUE(QFile::exists(pdf));
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains("Scale of A Basic Pentatonic"));
    EXPECT_TRUE(text.contains("Thanks for using Plectrona!"));
}

// On paper the six rows of 11-point fret numbers stand apart, one to a string, and the staff's
// numbers lie inside the page.
TEST(ScalePrinter, TablatureRowsStandApartOnThePage) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath("tab.pdf");
    sp::ScaleSource source = pentatonicA();
    // Adding a two-digit third caption on every string gives three numbers per row.
    for (auto& string : source.labels)
        string[2] = "12";
    {
        sp::PrinterScaleSurface printer(pdf);
        sp::printScalePage(printer, sp::ScalePage::Tablature, source, {}, "d");
    }
    // The bounding-box output gives each word with its coordinates.
    const QString words = pdfText(pdf, {"-bbox"});
    const double pageWidth = pdfPageWidth(words);
    ASSERT_GT(pageWidth, 0);
    // Keyed by top edge, so rows come out top to bottom; words with the same yMin join one row.
    std::map<double, std::pair<double, int>> rows;  // top -> bottom, numbers in the row
    const QRegularExpression word(
        "<word xMin=\"[0-9.]+\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([0-9]+)<");
    for (auto it = word.globalMatch(words); it.hasNext();) {
        const auto m = it.next();
        // No number may run past the page's right edge.
        EXPECT_LE(m.captured(2).toDouble(), pageWidth);
        auto& row = rows[m.captured(1).toDouble()];
        // The row's bottom is taken from the last word matched in it.
        row.first = m.captured(3).toDouble();
        ++row.second;
    }
    ASSERT_EQ(rows.size(), 6u) << words.toStdString();
    double above = 0;
    for (const auto& [top, row] : rows) {
        EXPECT_EQ(row.second, 3) << top;
        // Each row's top must lie below the previous row's bottom.
        EXPECT_GT(top, above) << "a row of numbers runs into the one above it";
        above = row.first;
    }
}

}  // namespace
