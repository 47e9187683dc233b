#include "RichSong.h"

#include "platform/printer/PrinterSurface.h"
#include "render/Drawing.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
