/*
 * Checks the song exports built from the global Document: the plain text export, the PDF source
 * and the HTML page, plus the PDF file-name helper. The fixture fills every header field and the
 * first track's first two bars, and each test builds the export of track 0 and compares its CR LF
 * separated lines with an expected table. The PDF test compares the PDF source with the text
 * export, so a change to one format shows up as a failure there. Track indices outside the
 * document must throw a range error.
 */
#include "export/SongText.h"

#include "ExportTestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace exporter;

namespace {

// Every export must end with CR LF, so the split leaves one empty string after the last line,
// which is dropped. Latin-1 decoding maps each byte to one character, so the lines keep the
// exported bytes one for one.
QStringList linesOf(const QByteArray &bytes) {
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    QStringList lines = QString::fromLatin1(bytes).split(QStringLiteral("\r\n"));
    lines.removeLast(); // after the last CR LF
    return lines;
}

// Album and ExtraInfo stay empty, so the header reads "Song by Band()" with empty brackets and has
// no extra-info line.
class SongTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        exporttest::freshDocument(2);
        Document.Title = QStringLiteral("Song");
        Document.Artist = QStringLiteral("Band");
        Document.Album = QString();
        Document.Author = QStringLiteral("Me");
        Document.Copyright = QStringLiteral("2024");
        Document.Speed = 12;
        Document.ExtraInfo = QString();
        Document.Lyrics = QStringLiteral("la la");
        Track &t = Document.Tracks[0];
        // Fret 5 on string 3 of bar 0's first chord shows as "---5---" on the third string line of
        // that bar.
        t.Bars[0].Chords[0].note(3).Fret = QStringLiteral("5");
        // A repeat count of 2 prints "x3" under bar 1, and chord technique "1" puts "<" on that
        // bar's technique line.
        t.Bars[1].RepeatCount = 2;
        t.Bars[1].Chords[0].Technique = QStringLiteral("1");
    }
};

// With default options every section is on, so only the tuning has to be supplied.
TEST_F(SongTextTest, TextExportWithEverything) {
    TextExportOptions o;
    o.tuning = QStringLiteral("(B) E A D G B E");
    const QStringList lines = linesOf(buildTextExport(0, o));
    const QStringList head = {
        QStringLiteral("Created With Plectrona 3.5 @ ") + kMakerHost + "!",
    };
    ASSERT_GE(lines.size(), 30);
    EXPECT_EQ(lines[0], head[0]);
    // The printing line carries the current time, so only its shape is checked.
    EXPECT_TRUE(lines[1].startsWith("Printed: ")) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains(" on "));
    const QStringList rest = lines.mid(2);
    // Each bar is a technique line, six string lines, an empty seventh string line (the track has
    // six strings) and blank separators; a repeated bar adds its "x3" line before the " "
    // separator.
    const QStringList expected = {"Song by Band()", "Transcribed by Me", "Copyright: 2024",
                                  "Speed (64ths/sec): 12", "", "Tuning: (B) E A D G B E", " ", "",
                                  // bar 0
                                  "       ", "||---|-------|", "||---|-------|", "||--4|---5---|",
                                  "||--4|-------|", "||---|-------|", "||---|-------|", "", " ", "",
                                  // bar 1: a repeat count of 2 is played three times
                                  "       <", "||---|-------|", "||---|-------|", "||--4|-------|",
                                  "||--4|-------|", "||---|-------|", "||---|-------|", "", "x3", " ", "",
                                  "Lyrics:", "la la"};
    EXPECT_EQ(rest, expected);
}

TEST_F(SongTextTest, TextExportWithNothingOptional) {
    TextExportOptions o;
    o.details = o.production = o.lyrics = false;
    const QStringList lines = linesOf(buildTextExport(0, o));
    // One heading line, then 10 lines for bar 0 and 11 for bar 1, whose extra line is "x3": 1 + 10
    // + 11 = 22, with no details, production or lyrics lines.
    ASSERT_EQ(lines.size(), 1 + 10 + 11);
    EXPECT_TRUE(lines[0].startsWith("Created With"));
    EXPECT_EQ(lines[1], "       ");
    EXPECT_EQ(lines.last(), "");
}

TEST_F(SongTextTest, PdfSourceHasEveryPart) {
    const QByteArray src = buildPdfSource(0, QStringLiteral("E A D G B E"), QStringLiteral(" \r\n"));
    TextExportOptions all;
    all.tuning = QStringLiteral("E A D G B E");
    all.printedAt = QDateTime::currentDateTime();
    // Same lines as the text export with every box ticked (the printing time aside).
    QStringList a = linesOf(src), b = linesOf(buildTextExport(0, all));
    a.removeAt(1);
    b.removeAt(1);
    EXPECT_EQ(a, b);
}

// Every text line of the page ends in "<br>", the "<" of the technique line is escaped as "&lt;",
// and the tab sits inside a "-2" font line while the lyrics are back in "-1".
TEST_F(SongTextTest, HtmlSkeletonWithDefaults) {
    HtmlExportOptions o;
    o.production = false;
    o.tuning = QStringLiteral("E A D G B E");
    const QStringList lines = linesOf(buildHtmlExport(0, o));
    const QStringList expected = {"<html>",
                                  "<head>",
                                  "<title>Created With Plectrona 3.5 @ " + kMakerHost + "!</title>",
                                  "</head>",
                                  "<body bgcolor=\"#FFFFFF\"text=\"#000000\">",
                                  "<font face= \"Courier New, Courier, mono\"</font>",
                                  "<font size= \"-1\"</font>",
                                  "<a href= \"" + kMakerHomePage + "\">Click Here to get Plectrona!</a>",
                                  "<p>Song by Band()<br>",
                                  "Transcribed by Me<br>",
                                  "Copyright: 2024<br>",
                                  "Speed (64ths/sec): 12<br>",
                                  "<br>",
                                  "Tuning: E A D G B E<br>",
                                  "<br>",
                                  "<font size= \"-2\"</font>",
                                  "       <br>",
                                  "||---|-------|<br>",
                                  "||---|-------|<br>",
                                  "||--4|---5---|<br>",
                                  "||--4|-------|<br>",
                                  "||---|-------|<br>",
                                  "||---|-------|<br>",
                                  "<br>",
                                  "<br>",
                                  "       &lt;<br>",
                                  "||---|-------|<br>",
                                  "||---|-------|<br>",
                                  "||--4|-------|<br>",
                                  "||--4|-------|<br>",
                                  "||---|-------|<br>",
                                  "||---|-------|<br>",
                                  "<br>",
                                  "x3<br>",
                                  "<br>",
                                  "<font size= \"-1\"</font>",
                                  "Lyrics:<br>",
                                  "la la<br>",
                                  "</p>",
                                  "</body>",
                                  "</html>"};
    EXPECT_EQ(lines, expected);
}

// Colours become two uppercase hex digits per channel: back (10, 200, 5) gives "#0AC805" and font
// (0, 0, 255) gives "#0000FF". The size "3" puts "4" on the first font line and "3" on the tab's
// font line; "x" is not a number and throws a type mismatch.
TEST_F(SongTextTest, HtmlOptionsColoursSizeAndEscaping) {
    Document.Lyrics = QStringLiteral("Tom & \"Jerry\" <3>");
    Document.Title = QStringLiteral("<b>");
    HtmlExportOptions o;
    o.details = o.production = false;
    o.fontSize = QStringLiteral("3");
    o.fontRed = 0, o.fontGreen = 0, o.fontBlue = 255;
    o.backRed = 10, o.backGreen = 200, o.backBlue = 5;
    const QStringList lines = linesOf(buildHtmlExport(0, o));
    EXPECT_EQ(lines[4], "<body bgcolor=\"#0AC805\"text=\"#0000FF\">");
    EXPECT_EQ(lines[6], "<font size= \"4\"</font>");
    EXPECT_EQ(lines[8], "<font size= \"3\"</font>");
    EXPECT_TRUE(lines.contains("Tom &amp; &quot;Jerry&quot; &lt;3&gt;<br>"));
    // The title "<b>" must be escaped wherever it appears, so the raw tag never shows in the page.
    EXPECT_FALSE(QString::fromLatin1(buildHtmlExport(0, o)).contains("<b>"));

    o.fontSize = QStringLiteral("x");
    EXPECT_THROW(buildHtmlExport(0, o), vb::TypeMismatchError);
}

TEST_F(SongTextTest, MissingTrackFails) {
    // Index 1 and index -1 both lie outside the document here.
    EXPECT_THROW(buildTextExport(1, {}), vb::RangeError);
    EXPECT_THROW(buildHtmlExport(-1, {}), vb::RangeError);
}

// ".pdf" is added unless the name already ends in it in any case, so "song.PDF" is kept as it is
// while "song.txt" gains a second extension instead of losing ".txt".
TEST(SongTextHelpers, PdfFileName) {
    struct Row {
        const char *chosen;
        const char *pdf;
    } rows[] = {{"song", "song.pdf"},
                {"song.pdf", "song.pdf"},
                {"song.PDF", "song.PDF"},
                {"song.txt", "song.txt.pdf"}};
    for (const Row &r : rows)
        EXPECT_EQ(pdfFileName(QString::fromLatin1(r.chosen)), QString::fromLatin1(r.pdf));
}

} // namespace
