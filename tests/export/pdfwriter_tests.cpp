/*
 * Tests PdfWriter's text-to-PDF conversion by taking apart the bytes it writes. checkStructure
 * checks the header, the cross-reference offsets, /Size and each stream's length object, then
 * gathers the shown rows and the number of rows per stream. The PdfWriterTest fixture writes the
 * input into a temporary directory, fixes the creation time, converts with the given font, size
 * and page size in inches, and returns those facts. Other tests call SetupPdfPage directly for
 * page measures and ReplaceText for escaping. They also run qpdf and pdftotext on a large file
 * when both tools are installed.
 */
#include "export/PdfWriter.h"

#include "ExportTestSupport.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using exporter::PdfWriter;
using exporttest::readAll;
using exporttest::writeAll;

namespace {

struct PdfFacts {
    QByteArray bytes;
    // The trailer's /Size, which must equal the entry count of the xref subsection.
    int size = 0;               // trailer /Size
    QByteArray kids;            // "/Kids [ ... ]"
    QList<QByteArray> rows;     // shown strings, without the CR LF each ends with
    QList<int> rowsPerPageSeen; // rows on each page
};

// Returns the bytes from at up to the next CR, or to the end of the buffer when there is none.
QByteArray lineAt(const QByteArray &b, qsizetype at) {
    const qsizetype end = b.indexOf('\r', at);
    return b.mid(at, end < 0 ? -1 : end - at);
}

// Checks the file's own bookkeeping: offsets, entry widths, stream lengths, startxref.
PdfFacts checkStructure(const QByteArray &b) {
    PdfFacts f;
    f.bytes = b;
    EXPECT_TRUE(b.startsWith("%PDF-1.2\r%\xE2\xE3\xCF\xD3\r"));
    EXPECT_TRUE(b.endsWith("%%EOF\r"));
    // Adding 10 skips "startxref\r" and lands on the offset line.
    const qsizetype sx = b.lastIndexOf("startxref\r");
    const qsizetype xref = lineAt(b, sx + 10).toLongLong();
    EXPECT_EQ(lineAt(b, xref), "xref");
    // Adding 5 skips "xref\r"; the subsection line is "first count", and the count is its second
    // word.
    const QList<QByteArray> sub = lineAt(b, xref + 5).split(' ');
    const int count = sub.value(1).toInt();
    // Entries begin after the subsection line and its CR, and each one is exactly 20 bytes; entry
    // 0 is the free list head.
    qsizetype at = xref + 5 + lineAt(b, xref + 5).size() + 1;
    EXPECT_EQ(b.mid(at, 20), "0000000000 65535 f \r");
    for (int o = 1; o < count; ++o) {
        at += 20;
        const QByteArray entry = b.mid(at, 20);
        EXPECT_TRUE(entry.endsWith(" 00000 n \r")) << entry.constData();
        // The first ten digits must be the offset of the line "o 0 obj" for object o.
        const qsizetype off = entry.left(10).toLongLong();
        EXPECT_EQ(lineAt(b, off), QByteArray::number(o) + " 0 obj") << "object " << o;
    }
    const QRegularExpression size(QStringLiteral("/Size (\\d+)\r"));
    f.size = size.match(QString::fromLatin1(b)).captured(1).toInt();
    EXPECT_EQ(f.size, count);
    const qsizetype kids = b.indexOf("/Kids [ ");
    f.kids = lineAt(b, kids);

    // Streams: the length object holds the bytes from after "stream" CR LF up to "endstream".
    qsizetype s = 0;
    // Stream data begins 9 bytes into the "\rstream\r\n" match. The object that follows endstream
    // holds the length on its second line.
    while ((s = b.indexOf("\rstream\r\n", s)) >= 0) {
        const qsizetype start = s + 9;
        const qsizetype end = b.indexOf("endstream\r", start);
        const QByteArray data = b.mid(start, end - start);
        const qsizetype lenObj = b.indexOf(" 0 obj\r", end);
        const qsizetype lenLine = b.indexOf('\r', lenObj + 1) + 1;
        EXPECT_EQ(lineAt(b, lenLine).toLongLong(), data.size());
        int rows = 0;
        qsizetype r = 0;
        // Each row is shown as "T* (text\r\n) Tj\r"; the CR LF before ")" is dropped from the
        // collected row.
        while ((r = data.indexOf("T* (", r)) >= 0) {
            const qsizetype close = data.indexOf("\r\n) Tj\r", r);
            f.rows << data.mid(r + 4, close - r - 4);
            ++rows;
            r = close;
        }
        // Each stream is counted as one page, so rowsPerPageSeen has one entry per content stream.
        f.rowsPerPageSeen << rows;
        s = end;
    }
    return f;
}

class PdfWriterTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString in() const { return dir.filePath("in.txt"); }
    QString out() const { return dir.filePath("out.pdf"); }

    PdfFacts convert(const QByteArray &text, int fontSize = 7, float w = 9, float h = 9,
                     const QString &font = QStringLiteral("Courier")) {
        EXPECT_TRUE(writeAll(in(), text));
        PdfWriter pdf;
        // A fixed creation time lets the tests look for an exact /CreationDate string.
        pdf.setCreationTime(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
        EXPECT_TRUE(pdf.ConvertToPDF(in(), out(), "Author", "Creator", "Keys", "Subject", "Title", font,
                                     int16_t(fontSize), 0, w, h))
            << pdf.lastError().toStdString();
        return checkStructure(readAll(out()));
    }
};

TEST_F(PdfWriterTest, OneLineGivesOnePageOfNineObjects) {
    const PdfFacts f = convert("Hello tab\r\n");
    // Object 0 plus nine objects; the single page is object 7, and a 9-inch page is 648 points.
    EXPECT_EQ(f.size, 10);
    EXPECT_EQ(f.kids, "/Kids [ 7 0 R ]");
    EXPECT_EQ(f.rows, QList<QByteArray>{"Hello tab"});
    EXPECT_TRUE(f.bytes.contains("/CreationDate (D:20240506070809)\r"));
    EXPECT_TRUE(f.bytes.contains("/Count 1\r/MediaBox [ 0 0 648 648 ]\r"));
    // The leading of 8.4 is 1.2 times the font size of 7; the page number sits at 324, half of
    // 648.
    EXPECT_TRUE(f.bytes.contains("BT\r/F1 7 Tf\r1 0 0 1 50 608 Tm\r8.4 TL\r"));
    EXPECT_TRUE(f.bytes.contains("1 0 0 1 324 25 Tm\r(1) Tj\r/F1 7 Tf\rET\r"));
    EXPECT_TRUE(f.bytes.contains("/BaseFont /Courier\r"));
}

TEST_F(PdfWriterTest, TwoPagesNameSevenAndTen) {
    // 1 inch above the margins: 9 rows of size 7 fit on a page of 2 inches.
    QByteArray text;
    for (int i = 0; i < 12; ++i)
        text += "line " + QByteArray::number(i) + "\r\n";
    const PdfFacts f = convert(text, 7, 9, 2);
    // Each further page adds three objects, so two pages give 10 + 3 = 13 and the second page is
    // object 10.
    EXPECT_EQ(f.size, 13);
    EXPECT_EQ(f.kids, "/Kids [ 7 0 R 10 0 R ]");
    EXPECT_EQ(f.rowsPerPageSeen, (QList<int>{9, 3}));
}

TEST_F(PdfWriterTest, PageMeasures) {
    struct Row {
        const char *font;
        int size;
        float w, h;
        int pageW, pageH, rows, chars;
    } rows[] = {
        {"Courier", 7, 9, 9, 648, 648, 69, 139},
        {"Courier", 10, 8.5f, 11, 612, 792, 60, 92},
        {"Courier", 10, 8.5f, 10.75f, 612, 774, 58, 92}, // 58.5 rounds to even
        {"Courier", 7, 9, 1, 648, 72, 0, 139},
        {"ARIAL", 10, 8.5f, 11, 612, 792, 60, 122},
        {"Times", 10, 8.5f, 11, 612, 792, 60, 135},
        {"Courier", 0, 8.5f, 11, 612, 792, 600, 918}, // a size below 1 counts as 1
        {"Courier", 99, 0.1f, 9, 7, 648, 5, 1},       // rows of at least one character
    };
    for (const Row &r : rows) {
        PdfWriter pdf;
        pdf.SetupPdfPage(r.font, int16_t(r.size), 0, r.w, r.h);
        EXPECT_EQ(pdf.pageWidth(), r.pageW) << r.font << r.size;
        EXPECT_EQ(pdf.pageHeight(), r.pageH) << r.font << r.size;
        EXPECT_EQ(pdf.rowsPerPage(), r.rows) << r.font << r.size;
        EXPECT_EQ(pdf.charactersPerRow(), r.chars) << r.font << r.size;
    }
}

TEST_F(PdfWriterTest, PageNumberPlace) {
    // The page number is centred: 612 / 2 = 306, and 595 / 2 = 297.5.
    EXPECT_TRUE(convert("x\r\n", 10, 8.5f, 11).bytes.contains("1 0 0 1 306 25 Tm\r"));
    EXPECT_TRUE(convert("x\r\n", 10, 595.0f / 72, 11).bytes.contains("1 0 0 1 297.5 25 Tm\r"));
}

TEST_F(PdfWriterTest, Wrapping) {
    // Size 15 on 100 points gives 10 characters a row.
    const float w = 100.0f / 72;
    struct Row {
        QByteArray line;
        QList<QByteArray> rows;
    } rows[] = {
        {"abcdefghij", {"abcdefghij"}},
        {"abcdefghijk", {"abcdefghij", "k"}},
        {"abcd efghijklmn", {"abcd ", "efghijklmn"}},
        {"abc defghijklmn", {"abc defghi", "jklmn"}},
        {"ab,cd.ef!ghijkl", {"ab,cd.ef!", "ghijkl"}},
        {"   padded   ", {"padded"}},
        {"", {""}},
        // Escapes count towards the row and are never cut apart.
        {"(abc)", {"\\(abc\\)"}},
        {"abcdefghi(xyz", {"abcdefghi", "\\(xyz"}},
        {"abcdefghi\\xyz", {"abcdefghi", "\\\\xyz"}},
    };
    for (const Row &r : rows) {
        const PdfFacts f = convert(r.line + "\r\n", 15, w, 9);
        EXPECT_EQ(f.rows, r.rows) << r.line.constData();
    }
}

TEST_F(PdfWriterTest, OneCharacterRowsKeepEscapesWhole) {
    // Size 99 on a tenth of an inch: one character a row.
    const PdfFacts f = convert("a(b\r\n", 99, 0.1f, 99);
    EXPECT_EQ(f.rows, (QList<QByteArray>{"a", "\\(", "b"}));
}

TEST_F(PdfWriterTest, FormFeedsAndFullPages) {
    // First line with a form feed: page 1 holds only its number.
    PdfFacts f = convert("\fone\r\ntwo\r\n");
    EXPECT_EQ(f.rowsPerPageSeen, (QList<int>{0, 2}));
    EXPECT_EQ(f.rows.first(), "\fone");

    // No room for a row: every line stands on a page of its own after an empty first page.
    f = convert("a\r\nb\r\nc\r\n", 7, 9, 1);
    EXPECT_EQ(f.rowsPerPageSeen, (QList<int>{0, 1, 1, 1}));

    // A wrapped line whose form feed lies beyond its first row: each row before it alone.
    f = convert("abcdefghijklmnopqrstu\fvwxyz\r\nend\r\n", 15, 100.0f / 72, 9);
    EXPECT_EQ(f.rows, (QList<QByteArray>{"abcdefghij", "klmnopqrst", "u\fvwxyz", "end"}));
    EXPECT_EQ(f.rowsPerPageSeen, (QList<int>{0, 1, 1, 2}));
}

TEST_F(PdfWriterTest, InformationValuesAreEscaped) {
    ASSERT_TRUE(writeAll(in(), "x\r\n"));
    PdfWriter pdf;
    // Parentheses and backslashes in information values are escaped with a backslash, as the
    // checks below show.
    ASSERT_TRUE(pdf.ConvertToPDF(in(), out(), "A (b", "c)", "k\\", "s", "T(1)", "Courier", 7, 0, 9, 9));
    const QByteArray b = readAll(out());
    EXPECT_TRUE(b.contains("/Author (A \\(b)\r"));
    EXPECT_TRUE(b.contains("/Creator (c\\))\r"));
    EXPECT_TRUE(b.contains("/Keywords (k\\\\)\r"));
    EXPECT_TRUE(b.contains("/Title (T\\(1\\))\r"));
}

TEST_F(PdfWriterTest, FailuresLeaveOldFileAndReportThemselves) {
    ASSERT_TRUE(writeAll(out(), "old"));
    PdfWriter pdf;
    EXPECT_FALSE(
        pdf.ConvertToPDF(dir.filePath("none.txt"), out(), "", "", "", "", "", "Courier", 7, 0, 9, 9));
    EXPECT_EQ(pdf.lastError(), "File '" + dir.filePath("none.txt") + "' does not exist.");
    ASSERT_TRUE(writeAll(in(), ""));
    EXPECT_FALSE(pdf.ConvertToPDF(in(), out(), "", "", "", "", "", "Courier", 7, 0, 9, 9));
    EXPECT_EQ(readAll(out()), "old");

    ASSERT_TRUE(writeAll(in(), "x\r\n"));
    // An output directory that does not exist makes the conversion fail with some error text.
    EXPECT_FALSE(
        pdf.ConvertToPDF(in(), dir.filePath("no/such/out.pdf"), "", "", "", "", "", "Courier", 7, 0, 9, 9));
    EXPECT_FALSE(pdf.lastError().isEmpty());
}

TEST_F(PdfWriterTest, ReplaceTextResumesAfterEachReplacement) {
    struct Row {
        const char *text, *search, *with, *out;
    } rows[] = {{"a(b(c", "(", "\\(", "a\\(b\\(c"},
                {"aaa", "a", "aa", "aaaaaa"},
                {"abab", "ab", "b", "bb"},
                {"", "x", "y", ""}};
    for (const Row &r : rows)
        EXPECT_EQ(PdfWriter::ReplaceText(r.text, r.search, r.with), QByteArray(r.out));
}

TEST_F(PdfWriterTest, ManyPagesPassQpdfAndReadBack) {
    // More pages than a fixed table of 5000 objects would hold.
    QByteArray text;
    for (int i = 0; i < 1700; ++i)
        text += "row " + QByteArray::number(i) + " (x)\r\n";
    // A page of 80.4 points holds one row, so there are 1700 pages and 1 + 6 + 3 × 1700 = 5107
    // objects.
    const PdfFacts f = convert(text, 7, 9, 80.4f / 72);
    EXPECT_EQ(f.rowsPerPageSeen.size(), 1700);
    EXPECT_EQ(f.size, 1 + 6 + 3 * 1700);
    if (!exporttest::haveTool("qpdf") || !exporttest::haveTool("pdftotext"))
        GTEST_SKIP() << "qpdf or pdftotext not installed";
    const auto check = exporttest::runTool("qpdf", {"--check", out()});
    EXPECT_EQ(check.exitCode, 0) << check.out.constData() << check.err.constData();
    // Extracts only page 1700, whose row keeps its parentheses after the escaping is undone.
    const auto text2 = exporttest::runTool("pdftotext", {"-f", "1700", "-l", "1700", out(), "-"});
    EXPECT_TRUE(text2.out.contains("row 1699 (x)")) << text2.out.constData();
}

} // namespace
