/*
 * Exercises the printer path end to end: pages are drawn onto a PrinterSurface that writes a PDF,
 * and the output is checked with the command-line tools pdfinfo, pdftotext and pdftoppm, run
 * through QProcess. Further tests cover the even spacing of staff lines at printer resolution, and
 * the paper chosen from millimetres or from the locale. They also cover the transform that moves
 * or scales a page's ink into the printable area. The locale tests build their own en_US and de_DE
 * locales once per suite and point glibc at them through LOCPATH for the lifetime of an EnvScope.
 */
#include "RichSong.h"

#include "platform/printer/PrinterSurface.h"
#include "render/Drawing.h"

#include <QFile>
#include <QImage>
#include <QPageSize>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

using namespace render;
using platform::printer::PrinterSurface;

namespace {

QString run(const QString& program, const QStringList& args) {
    // Output is read only after the program ends, and the exit code is not looked at. A run that
    // does not finish within 30 seconds, or never starts, gives an empty string, which then fails
    // the caller's text checks.
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

TEST(RenderPrinterTest, PrintedPageGoesToPdfWithFiveRows) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pdf = dir.filePath(QStringLiteral("tab.pdf"));
    rendertest::buildRichSong(12);
    {
        PrinterSurface printer(pdf);
        EXPECT_TRUE(printer.toPdf());
        EXPECT_EQ(printer.pdfFile(), pdf);
        // first is passed by reference and read back as 5, matching the five bars whose spacing is
        // checked below.
        int first = 0;
        PrintDocumentPage(printer, 0, 20, -30, first, FileManipulation::LastBarIndex(0) + 1);
        EXPECT_EQ(first, 5);
        // After the page is drawn, the surface is 1200 layout units wide.
        EXPECT_EQ(printer.ScaleWidth(), 1200);
        printer.EndDoc();
    }
    for (int b = 0; b < 5; ++b)
        EXPECT_EQ(FileManipulation::barAt(0, b).ChordSpacing, 67);  // 1000 / 15
    ASSERT_TRUE(QFile::exists(pdf));
    const QString info = run(QStringLiteral("pdfinfo"), {pdf});
    // The \b keeps a page count such as 10 from matching.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\b")))) << info.toStdString();
    const QString text =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // Both strings are text the rich song puts on the page; -layout keeps pdftotext's output in
    // the page's physical arrangement.
    EXPECT_TRUE(text.contains(QStringLiteral("t=120"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("x2")));
}

TEST(RenderPrinterTest, EmptyJobStillEndsCleanly) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("empty.pdf"));
    PrinterSurface printer(pdf);
    // Nothing is drawn, yet ending the document must still leave a PDF file behind.
    printer.NewPage();
    printer.EndDoc();
    EXPECT_TRUE(QFile::exists(pdf));
}

// Staff lines ten units apart stay evenly spaced on paper: the page is drawn at the printer's
// resolution, not on a screen-resolution grid that rounds them 6 and 7 dots apart in turn.
TEST(RenderPrinterTest, LinesTenUnitsApartStayEvenlySpaced) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("lines.pdf"));
    {
        PrinterSurface printer(pdf);
        printer.SetUserScale(1200, 1200);
        for (int i = 0; i < 12; ++i)
            printer.LineBox(100, 100 + 10 * i, 600, 100 + 10 * i, 0);
        printer.EndDoc();
    }
    const QString png = dir.filePath(QStringLiteral("lines"));
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-gray"),
                                         QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, png});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QImage page(png + QStringLiteral(".png"));
    ASSERT_FALSE(page.isNull());
    // The top row of each line down one column through the middle of the lines.
    const int x = page.width() * 350 / 1200;
    std::vector<int> tops;
    // A line's top is a dark pixel, grey under 128, directly below a light one; twelve are
    // required, one per line.
    for (int y = 1; y < page.height(); ++y)
        if (qGray(page.pixel(x, y)) < 128 && qGray(page.pixel(x, y - 1)) >= 128)
            tops.push_back(y);
    ASSERT_EQ(tops.size(), 12u);
    int least = 1 << 20, most = 0;
    for (size_t i = 1; i < tops.size(); ++i) {
        least = std::min(least, tops[i] - tops[i - 1]);
        most = std::max(most, tops[i] - tops[i - 1]);
    }
    // At 300 dpi, the gaps between neighbouring line tops may differ by at most one dot.
    EXPECT_LE(most - least, 1) << least << " to " << most << " dots apart";
}

namespace {

// Sets environment variables for a scope (a null value unsets one) and puts them back after.
class EnvScope {
public:
    EnvScope(std::initializer_list<std::pair<const char*, const char*>> values) {
        for (const auto& [name, value] : values) {
            // Before each change, the variable's old value and whether it was set at all are kept,
            // so a variable that was unset becomes unset again rather than empty. The name is kept
            // as a pointer, not copied, so it must outlive the scope; the callers here pass
            // literals.
            m_kept.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
            value ? qputenv(name, value) : qunsetenv(name);
        }
    }
    ~EnvScope() {
        // Each variable is put back to its kept value, or unset if it had none.
        for (const Kept& k : m_kept)
            k.wasSet ? qputenv(k.name, k.value) : qunsetenv(k.name);
    }

private:
    struct Kept {
        const char* name;
        QByteArray value;
        bool wasSet;
    };
    std::vector<Kept> m_kept;
};

// en_US.UTF-8 (Letter) and de_DE.UTF-8 (A4) compiled from the system's locale sources into a
// folder of their own, so the tests need no locale installed on the machine.
class LocalePaperTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The folder is made once for the whole suite and deleted in TearDownTestSuite. localedef
        // writes each locale into a folder named like en_US.UTF-8, the same name later given to
        // LC_PAPER.
        s_locales = new QTemporaryDir;
        for (const char* name : {"en_US", "de_DE"}) {
            QProcess p;
            p.start(QStringLiteral("localedef"),
                    {QStringLiteral("-i"), QString::fromLatin1(name), QStringLiteral("-f"),
                     QStringLiteral("UTF-8"), s_locales->filePath(QString::fromLatin1(name) + ".UTF-8")});
            // s_ok ends true only if both runs exit normally with code 0. The loop stops at the
            // first failure, and each run is given two minutes.
            s_ok = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
            if (!s_ok)
                return;
        }
    }
    static void TearDownTestSuite() {
        delete s_locales;
        s_locales = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(s_ok) << "localedef could not build en_US and de_DE (package locales)";
        // Every test fails if the locales could not be built. It is skipped when a default printer
        // exists, because then the paper comes from the printer rather than the locale.
        if (platform::printer::hasDefaultPrinter())
            GTEST_SKIP() << "a printer is installed: the paper is the printer's";
    }
    // The environment as a session with that LC_PAPER (or LC_ALL) has it.
    static EnvScope paperFrom(const char* lcAll, const char* lcPaper, const char* lang = "C.UTF-8") {
        // LOCPATH makes glibc look for locales in the suite's folder. The temporary bytes of the
        // path last until the end of this return statement, and the constructor sets each variable
        // before then. The returned object is built directly in the caller's variable, so the
        // restore runs once, when that variable goes out of scope.
        return EnvScope({{"LOCPATH", s_locales->path().toLocal8Bit().constData()},
                         {"LC_ALL", lcAll},
                         {"LC_PAPER", lcPaper},
                         {"LANG", lang}});
    }
    static QString pdfinfo(const QString& pdf) { return run(QStringLiteral("pdfinfo"), {pdf}); }

    static inline QTemporaryDir* s_locales = nullptr;
    static inline bool s_ok = false;
};

// The ink of a PDF page rendered at 144 dpi, in points from the paper's top-left corner.
QRectF inkOfPage(const QString& pdf, const QString& png, int pageNumber = 1) {
    QProcess p;
    const QString n = QString::number(pageNumber);
    p.start(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QStringLiteral("144"), QStringLiteral("-gray"), QStringLiteral("-png"),
             QStringLiteral("-f"), n, QStringLiteral("-l"), n, QStringLiteral("-singlefile"), pdf, png});
    if (!p.waitForFinished(30000))
        return {};
    const QImage page(png + QStringLiteral(".png"));
    // The extremes start inverted so the first ink pixel sets all four; grey under 192 counts as
    // ink.
    int left = page.width(), top = page.height(), right = -1, bottom = -1;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (qGray(page.pixel(x, y)) < 192) {
                left = std::min(left, x);
                right = std::max(right, x + 1);
                top = std::min(top, y);
                bottom = std::max(bottom, y + 1);
            }
    // A blank page, or a PNG that failed to load, gives an empty rectangle, which the callers
    // assert against.
    if (right < 0)
        return {};
    // At 144 dpi a point is two pixels, so halving turns pixels into points. right and bottom were
    // kept one past the last ink pixel.
    return QRectF(QPointF(left / 2.0, top / 2.0), QPointF(right / 2.0, bottom / 2.0));
}

}  // namespace

TEST(RenderPrinterTest, PaperOfALocalesMillimetres) {
    struct Row {
        int width, height;
        QPageSize::PageSizeId id;
    };
    // 216 by 279 is taken as Letter and 216 by 356 as Legal. A zero or negative size falls back to
    // A4, and an unmatched size becomes a custom one of exactly those millimetres.
    const Row rows[] = {{210, 297, QPageSize::A4},    {216, 279, QPageSize::Letter},
                        {216, 356, QPageSize::Legal}, {297, 420, QPageSize::A3},
                        {0, 0, QPageSize::A4},        {-210, 297, QPageSize::A4},
                        {200, 250, QPageSize::Custom}};
    for (const Row& r : rows) {
        const QPageSize size = platform::printer::paperSizeFromMillimetres(r.width, r.height);
        EXPECT_EQ(size.id(), r.id) << r.width << " x " << r.height;
        if (r.id == QPageSize::Custom)
            EXPECT_EQ(size.size(QPageSize::Millimeter), QSizeF(r.width, r.height));
    }
}

// Without a printer the PDF's paper is the one LC_PAPER names, as glibc resolves it: LC_ALL
// first, then LC_PAPER, then LANG; a locale the machine does not have gives A4.
TEST_F(LocalePaperTest, PdfPaperFollowsTheLocale) {
    struct Row {
        const char *lcAll, *lcPaper, *lang;
        const char* paper;  // as pdfinfo names it
    };
    // The fourth row shows LC_ALL winning over LC_PAPER and LANG. The fifth names a locale that
    // was not built, and the last uses the C locale; both give A4.
    const Row rows[] = {
        {nullptr, "en_US.UTF-8", "C.UTF-8", "612 x 792 pts (letter)"},
        {nullptr, "de_DE.UTF-8", "C.UTF-8", "595 x 842 pts (A4)"},
        {nullptr, nullptr, "en_US.UTF-8", "612 x 792 pts (letter)"},
        {"de_DE.UTF-8", "en_US.UTF-8", "en_US.UTF-8", "595 x 842 pts (A4)"},
        {nullptr, "xx_XX.UTF-8", "C.UTF-8", "595 x 842 pts (A4)"},
        {nullptr, nullptr, "C.UTF-8", "595 x 842 pts (A4)"},
    };
    QTemporaryDir dir;
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "LC_ALL " << (r.lcAll ? r.lcAll : "-") << ", LC_PAPER "
                                        << (r.lcPaper ? r.lcPaper : "-") << ", LANG " << r.lang);
        const QString pdf = dir.filePath(QStringLiteral("paper.pdf"));
        // The file is removed so a failed print cannot leave the previous row's PDF to be read.
        QFile::remove(pdf);
        {
            // Declared before the printer, the environment outlives it, so the printer is built
            // and ended under the row's variables; pdfinfo runs after they are restored.
            const EnvScope env = paperFrom(r.lcAll, r.lcPaper, r.lang);
            PrinterSurface printer(pdf);
            printer.SetUserScale(1200, 1200);
            // Something is drawn so that the page has content.
            printer.LineBox(0, 0, 1199, 1199, 0);
            printer.EndDoc();
        }
        const QString info = pdfinfo(pdf);
        // pdfinfo pads the label with spaces, and the row's paper text must follow it exactly.
        EXPECT_TRUE(info.contains(QStringLiteral("Page size:       ") + QString::fromLatin1(r.paper)))
            << info.toStdString();
    }
}

TEST(RenderPrinterTest, PageMovesInOnlyAsFarAsItsInkNeeds) {
    const QRectF area(0, 0, 1000, 1400);
    struct Row {
        const char* what;
        QRectF ink;
        QRectF placed;
    };
    // Ink that fits only moves. The right edge at 50 + 960 = 1010 shifts left by 10, to 40. The
    // row starting at -5 with its foot at 1410 shifts right by 5 and up by 10. Ink larger than the
    // area is scaled: 1200 wide gives a factor of 1000/1200, and 2800 tall gives 0.5, so its width
    // of 500 becomes 250.
    const Row rows[] = {
        {"inside", {10, 10, 900, 1300}, {10, 10, 900, 1300}},
        {"touching every edge", {0, 0, 1000, 1400}, {0, 0, 1000, 1400}},
        {"past the right edge", {50, 100, 960, 1200}, {40, 100, 960, 1200}},
        {"above the top", {30, -20, 900, 1300}, {30, 0, 900, 1300}},
        {"past the left and the foot", {-5, 300, 900, 1110}, {0, 290, 900, 1110}},
        {"wider than the area", {-100, 0, 1200, 700}, {0, 0, 1000, 700 * 1000.0 / 1200}},
        {"taller than the area", {0, -700, 500, 2800}, {0, 0, 250, 1400}},
    };
    for (const Row& r : rows) {
        // fitInside returns a transform; mapping the ink through it gives where the page's marks
        // land.
        const QRectF placed = platform::printer::fitInside(r.ink, area).mapRect(r.ink);
        EXPECT_NEAR(placed.left(), r.placed.left(), 1e-6) << r.what;
        EXPECT_NEAR(placed.top(), r.placed.top(), 1e-6) << r.what;
        EXPECT_NEAR(placed.width(), r.placed.width(), 1e-6) << r.what;
        EXPECT_NEAR(placed.height(), r.placed.height(), 1e-6) << r.what;
    }
}

// Marks the layout puts near the paper's edge (repeat counts right of the last bar line, beams
// over the top row's high notes) print inside the printable area on either paper; a page that
// fits is printed where the layout puts it.
TEST_F(LocalePaperTest, EveryMarkPrintsInsideThePrintableArea) {
    namespace fm = FileManipulation;
    // Five bars each get a repeat count of 12 and sixteen chords of length 2, with the given fret
    // on string 1. A higher fret lifts the notes and their beams further over the row.
    const auto highNotesAndCounts = [](const QString& fret) {
        rendertest::buildRichSong(5);
        for (int b = 0; b < 5; ++b) {
            fm::barAt(0, b).RepeatCount = 12;
            for (int i = 0; i < 16; ++i) {
                fm::chordAt(0, b, i).Length = 2;
                fm::chordAt(0, b, i).Notes[0].Fret = fret;
            }
        }
    };
    // An empty document with its bars resized, so the page holds rests only and nothing near the
    // edges.
    const auto plain = [] {
        fm::ResetDocument();
        fm::ResizeBars(0, 4);
    };
    struct Row {
        const char* what;
        const char* paper;
        std::function<void()> song;
        bool placedAsLaidOut;
        const char* text;
    };
    // Only the rest-only rows need no moving, so only they are checked against the laid-out
    // positions.
    const Row rows[] = {
        {"counts and beams on A4", "de_DE.UTF-8", [&] { highNotesAndCounts("22"); }, false, "x12"},
        {"counts and beams on Letter", "en_US.UTF-8", [&] { highNotesAndCounts("22"); }, false, "x12"},
        {"notes far over the top row", "en_US.UTF-8", [&] { highNotesAndCounts("50"); }, false, "x12"},
        {"every mark", "de_DE.UTF-8", [] { rendertest::buildRichSong(5); }, false, "t=120"},
        {"rests only", "de_DE.UTF-8", plain, true, "5"},
        {"rests only on Letter", "en_US.UTF-8", plain, true, "5"},
    };
    QTemporaryDir dir;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
        QFile::remove(pdf);
        r.song();
        QRectF printable;
        {
            const EnvScope env = paperFrom(nullptr, r.paper);
            PrinterSurface printer(pdf);
            int first = 0;
            PrintDocumentPage(printer, 0, 20, -30, first, fm::LastBarIndex(0) + 1);
            EXPECT_EQ(first, 5);
            // The printable area is read before the document ends. It is in points from the
            // paper's corner, the same unit inkOfPage returns.
            printable = printer.printableRectPoints();
            printer.EndDoc();
        }
        const QRectF ink = inkOfPage(pdf, dir.filePath(QStringLiteral("page")));
        ASSERT_FALSE(ink.isEmpty());
        const double slack = 0.5;  // a pixel of the rendering
        EXPECT_GE(ink.left(), printable.left() - slack) << "ink from x " << ink.left();
        EXPECT_GE(ink.top(), printable.top() - slack) << "ink from y " << ink.top();
        EXPECT_LE(ink.right(), printable.right() + slack) << "ink to x " << ink.right();
        EXPECT_LE(ink.bottom(), printable.bottom() + slack) << "ink to y " << ink.bottom();
        if (r.placedAsLaidOut) {
            // The prefix's left line at 30 units, the last bar line's right edge at 1181.
            const double unit = printable.width() / 1200;
            EXPECT_NEAR(ink.left(), printable.left() + 30 * unit, 1.0);
            EXPECT_NEAR(ink.right(), printable.left() + 1181 * unit, 1.0);
        }
        const QString text = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        // Each row's text is a mark that must still be on the page after any moving or scaling.
        EXPECT_TRUE(text.contains(QString::fromLatin1(r.text))) << text.toStdString();
    }
}

// A page made smaller to fit leaves the next page of the job as the layout places it.
TEST_F(LocalePaperTest, APageThatShrankLeavesTheNextAsLaidOut) {
    namespace fm = FileManipulation;
    fm::ResetDocument();
    fm::ResizeBars(0, 9);
    // Too wide to move in: a count right of every bar line and the room left of the rows is less.
    for (int b = 0; b < 5; ++b) {
        // 32767 makes a five-digit count beside every bar line.
        fm::barAt(0, b).RepeatCount = 32767;
        fm::barAt(0, b).Chords.assign(8, Chord{});
        for (Chord& c : fm::barAt(0, b).Chords) {
            c.Length = 2;
            c.Notes[0].Fret = QStringLiteral("41");
        }
    }
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("pages.pdf"));
    QRectF printable;
    {
        const EnvScope env = paperFrom(nullptr, "de_DE.UTF-8");
        PrinterSurface printer(pdf);
        int first = 0;
        // The ten bars take two pages, and only the first five carry the wide counts.
        EXPECT_EQ(PrintDocumentPages(printer, 0, 20, -30, first, fm::LastBarIndex(0) + 1), 2);
        printable = printer.printableRectPoints();
        printer.EndDoc();
    }
    const double unit = printable.width() / 1200;
    const QRectF shrunk = inkOfPage(pdf, dir.filePath(QStringLiteral("one")), 1);
    // Page 1 is shrunk to fit, so its ink lies inside the printable area, within half a point.
    EXPECT_TRUE(printable.adjusted(-0.5, -0.5, 0.5, 0.5).contains(shrunk))
        << shrunk.left() << " " << shrunk.top() << " " << shrunk.right() << " " << shrunk.bottom();
    const QRectF laidOut = inkOfPage(pdf, dir.filePath(QStringLiteral("two")), 2);
    // Page 2 must sit where the layout put it, from 30 to 1181 units, so page 1's transform must
    // not carry over to it.
    EXPECT_NEAR(laidOut.left(), printable.left() + 30 * unit, 1.0);
    EXPECT_NEAR(laidOut.right(), printable.left() + 1181 * unit, 1.0);
}
