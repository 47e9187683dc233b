#include "RichSong.h"

#include "platform/printer/PrinterSurface.h"
#include "render/Drawing.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace render;
using platform::printer::PrinterSurface;

namespace {

QString run(const QString& program, const QStringList& args) {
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
        int first = 0;
        PrintDocumentPage(printer, 0, 20, -30, first, FileManipulation::LastBarIndex(0) + 1);
        EXPECT_EQ(first, 5);
        EXPECT_EQ(printer.ScaleWidth(), 1200);
        printer.EndDoc();
    }
    for (int b = 0; b < 5; ++b)
        EXPECT_EQ(FileManipulation::barAt(0, b).ChordSpacing, 67);  // 1000 / 15
    ASSERT_TRUE(QFile::exists(pdf));
    const QString info = run(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\b")))) << info.toStdString();
    const QString text =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("t=120"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("x2")));
}

TEST(RenderPrinterTest, EmptyJobStillEndsCleanly) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("empty.pdf"));
    PrinterSurface printer(pdf);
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
    for (int y = 1; y < page.height(); ++y)
        if (qGray(page.pixel(x, y)) < 128 && qGray(page.pixel(x, y - 1)) >= 128)
            tops.push_back(y);
    ASSERT_EQ(tops.size(), 12u);
    int least = 1 << 20, most = 0;
    for (size_t i = 1; i < tops.size(); ++i) {
        least = std::min(least, tops[i] - tops[i - 1]);
        most = std::max(most, tops[i] - tops[i - 1]);
    }
    EXPECT_LE(most - least, 1) << least << " to " << most << " dots apart";
}
