/*
 * Tests of page layout and drawing, mostly run against a recording surface that logs each
 * operation (clear, new page, scale, box, text) with its coordinates, colour and font, so
 * positions can be checked exactly. Each test resets the shared song through the fixture helpers
 * (resetSong, setChord, buildRichSong). It then draws through DrawDocumentPage,
 * PrintDocumentPage(s), DrawBarScreen, DrawBarTabOnly or a smaller routine. Last, it reads back
 * both the recorded ops and the bar fields (X, Y, LineStart, ChordSpacing) that drawing writes
 * into the song. The song is state shared by every test, so each case resets it before setting its
 * own values. A few tests draw to an ImageSurface instead, to check pixels or the length of the
 * text actually laid out.
 */
#include "RenderFixture.h"
#include "RichSong.h"

#include <functional>

using namespace render;
using namespace rendertest;
using Rec = RecordingSurface;

namespace {

// The page view most tests use: the title, transcriber and date lines are turned off, so the first
// bar row starts at y 70 with nothing printed above it.
PageView noHeader() {
    PageView v;
    v.ShowHeaderInfo = false;
    return v;
}

// Returns the first recorded text whose string equals text exactly, or nullptr; callers
// ASSERT_TRUE before dereferencing, and the pointer is into rec.ops, so it is only good while rec
// is unchanged.
const Rec::Op* findText(const Rec& rec, const QString& text) {
    for (const auto& op : rec.ops)
        if (op.kind == Rec::Kind::Text && op.text == text)
            return &op;
    return nullptr;
}

// Matches all four coordinates and the colour exactly; colour defaults to black, so grey or white
// boxes must pass theirs. Straight lines are recorded as boxes with equal x or equal y, which is
// how the tests below look for staff, string and bar lines.
bool hasBox(const Rec& rec, int x1, int y1, int x2, int y2, uint32_t colour = 0) {
    for (const auto& op : rec.ops)
        if (op.kind == Rec::Kind::Box && op.x1 == x1 && op.y1 == y1 && op.x2 == x2 && op.y2 == y2 &&
            op.colour == colour)
            return true;
    return false;
}

}  // namespace

// Three bars with four chords each, except bar 1 with one, all on their own rows 230 apart from y
// 70. Spacing follows the chord count: 600 for the single chord, 600 / 3 = 200 for four.
TEST(RenderLayoutTest, ScreenRowsStandWhereTheEditorLooksForThem) {
    resetSong(3, 4);
    fm::barAt(0, 1).Chords.resize(1);
    Rec rec(800, 600);
    int first = 0;
    DrawDocumentPage(rec, 0, 20, -30, first, 3, noHeader());
    EXPECT_EQ(first, 3);
    const int spacings[] = {200, 600, 200};
    for (int b = 0; b < 3; ++b) {
        const Bar& bar = fm::barAt(0, b);
        EXPECT_EQ(bar.X, 30);
        EXPECT_EQ(bar.Y, 70 + 230 * b);
        EXPECT_TRUE(bar.LineStart);
        EXPECT_EQ(bar.ChordSpacing, spacings[b]);
        const int y = 70 + 230 * b;
        for (int k = 0; k < 5; ++k)
            EXPECT_TRUE(hasBox(rec, 80, y + 8 * k, 750, y + 8 * k)) << b << " notation line " << k;
        for (int k = 0; k < 6; ++k)
            EXPECT_TRUE(hasBox(rec, 80, y + 100 + 10 * k, 750, y + 100 + 10 * k)) << b << " string " << k;
        EXPECT_TRUE(hasBox(rec, 80, y, 80, y + 100));
        EXPECT_TRUE(hasBox(rec, 750, y, 750, y + 100));
        EXPECT_TRUE(hasBox(rec, 30, y, 30, y + 100));  // prefix uprights
        EXPECT_TRUE(hasBox(rec, 80, y, 80, y + 100));
        EXPECT_TRUE(hasBox(rec, 30, y, 80, y));
    }
    // The drawing begins with a clear, and the grey border runs along the top and left edges of
    // the whole surface.
    ASSERT_GE(rec.ops.size(), 3u);
    EXPECT_EQ(rec.ops[0].kind, Rec::Kind::Cls);
    EXPECT_TRUE(hasBox(rec, 0, 0, 800, 0, 0x7A868A));
    EXPECT_TRUE(hasBox(rec, 0, 0, 0, 600, 0x7A868A));
}

// last is exclusive and first comes back as the bar drawing stopped at. Bars 4 to 6 give three
// rows and end at 7; a range of 2 to 2 draws no rows but still the border; 1 to 50 on a four-bar
// track stops at 4 after three rows.
TEST(RenderLayoutTest, PageRangeIsExclusiveAndStopsAtTheTracksEnd) {
    struct Case {
        int first, last, bars;
        int endFirst;
        int rows;
    };
    for (const Case& c : {Case{4, 7, 10, 7, 3}, Case{2, 2, 10, 2, 0}, Case{1, 50, 4, 4, 3}}) {
        resetSong(c.bars, 1);
        Rec rec(800, 2000);
        int first = c.first;
        DrawDocumentPage(rec, 0, 20, -30, first, c.last, noHeader());
        EXPECT_EQ(first, c.endFirst);
        int rows = 0;
        // One bar per row here, so counting LineStart flags counts the rows drawn.
        for (int b = 0; b < c.bars; ++b)
            rows += fm::barAt(0, b).LineStart ? 1 : 0;
        EXPECT_EQ(rows, c.rows);
        if (c.rows) {
            // Whatever its index, the first bar drawn takes the top row at y 70.
            EXPECT_EQ(fm::barAt(0, c.first).Y, 70);
        }
        EXPECT_TRUE(hasBox(rec, 0, 0, 800, 0, 0x7A868A));
    }
}

// Order matters: DrawBarScreen sets X on its own, but after DrawLinePrefix the bar keeps the
// prefix's x 30 and the Y it had, while DrawBarTabOnly overwrites both X and Y on every call.
TEST(RenderLayoutTest, BarFieldsBeforeAndAfterThePrefix) {
    resetSong(1, 1);
    Rec rec(800, 600);
    DrawBarScreen(rec, 0, 0, 80, 70, 600);
    EXPECT_EQ(fm::barAt(0, 0).X, 80);
    DrawLinePrefix(rec, 0, 0, 30, 70);
    EXPECT_EQ(fm::barAt(0, 0).X, 30);
    DrawBarScreen(rec, 0, 0, 80, 300, 600);
    EXPECT_EQ(fm::barAt(0, 0).X, 30);
    EXPECT_EQ(fm::barAt(0, 0).Y, 70);
    DrawBarTabOnly(rec, 0, 0, 30, 70, 400);
    EXPECT_EQ(fm::barAt(0, 0).X, 30);
    DrawBarTabOnly(rec, 0, 0, 44, 77, 400);
    EXPECT_EQ(fm::barAt(0, 0).X, 44);
    EXPECT_EQ(fm::barAt(0, 0).Y, 77);
}

// The cases fit (w - 200) divided by the last chord index, or by 1 when it is 0, rounded half to
// even. 577 gives 377 / 2 = 188.5, which becomes 188; 1200 over 16 gives 62.5, which becomes 62.
TEST(RenderLayoutTest, ChordSpacingRoundsHalfToEven) {
    struct Case {
        int lastIndex, w, spacing;
    };
    for (const Case& c : {Case{0, 1200, 1000}, Case{16, 1200, 62}, Case{80, 1200, 12}, Case{3, 1200, 333},
                          Case{0, 800, 600}, Case{2, 577, 188}}) {
        resetSong(1, c.lastIndex + 1);
        EXPECT_EQ(PageChordSpacing(0, 0, c.w), c.spacing) << c.lastIndex << " " << c.w;
    }
}

TEST(RenderLayoutTest, HeaderTexts) {
    resetSong();
    // An empty artist still prints its parentheses, and an empty author still prints the
    // "Transcribed by: " label.
    Document.Title = QStringLiteral("Song");
    Document.Artist = QString();
    Document.Author = QString();
    PageView v;
    v.Today = QDate(2024, 3, 9);
    Rec rec(800, 600);
    int first = 0;
    DrawDocumentPage(rec, 0, 20, -30, first, 1, v);
    const auto texts = rec.texts();
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[0].text, QStringLiteral("Song ()"));
    EXPECT_EQ(texts[0].x1, 8);
    EXPECT_EQ(texts[0].y1, 4);
    EXPECT_TRUE(texts[0].bold);
    EXPECT_EQ(texts[0].font, QStringLiteral("Trebuchet MS"));
    EXPECT_EQ(texts[1].text, QStringLiteral("Transcribed by: "));
    EXPECT_EQ(texts[1].y1, 20);
    EXPECT_FALSE(texts[1].bold);
    // The date stands against the right edge: x is the width less 8 per character.
    EXPECT_EQ(texts[2].x1, 800 - 8 * int(texts[2].text.size()));
    EXPECT_EQ(texts[2].y1, 4);
    // Rows print in Tahoma 8 after the header.
    EXPECT_EQ(texts[3].font, QStringLiteral("Tahoma"));
    EXPECT_EQ(texts[3].text, QStringLiteral(" 1 "));
}

// An image surface that keeps the longest text it was asked to lay out.
class MeasuringImage : public ImageSurface {
public:
    using ImageSurface::ImageSurface;
    // Largest length, in UTF-16 units, of any text that reached paintText; it is the laid-out
    // length, after any cut.
    qsizetype longest = 0;

protected:
    // Records the length, then draws as usual so the image is still produced.
    void paintText(int x, int baseline, const QString& text) override {
        longest = std::max(longest, text.size());
        ImageSurface::paintText(x, baseline, text);
    }
};

// Every text of the song, however long, is cut to what can show before it is laid out, on every
// surface and by every drawing: what is drawn is bounded by the surface, never by the text.
TEST(RenderLayoutTest, TextsOfAnyLengthDrawOnlyWhatCanShow) {
    // 4 << 20 is 4,194,304 characters, far more than any surface can show.
    const QString huge(4 << 20, u'W');
    const QString hugeNumber(4 << 20, u'1');
    struct Text {
        const char* what;
        std::function<void()> set;
        QString start;  // the drawn text's beginning
        bool header;    // drawn only in the page's header
    };
    // Each entry fills one text of the song with the huge string and gives the start the cut text
    // must keep. The artist shows after "Song (" because the title is set to "Song" before each
    // entry.
    const Text texts[] = {
        {"fret text", [&] { fm::chordAt(0, 0, 0).Notes[0].Fret = huge; }, "WWW", false},
        {"numeric fret text", [&] { fm::chordAt(0, 0, 0).Notes[1].Fret = hugeNumber; }, "111", false},
        {"chord text", [&] { fm::chordAt(0, 0, 0).Text = huge; }, "WWW", false},
        {"title", [&] { Document.Title = huge; }, "WWW", true},
        {"artist", [&] { Document.Artist = huge; }, "Song (WWW", true},
        {"transcriber", [&] { Document.Author = huge; }, "Transcribed by: WWW", true},
    };
    struct Drawing {
        const char* what;
        std::function<void(DrawingSurface&)> draw;
        bool header;
    };
    // Only the document view, drawn with a default view, shows the header, so header texts are
    // tried only there.
    const Drawing drawings[] = {
        {"document view",
         [](DrawingSurface& s) {
             int first = 0;
             DrawDocumentPage(s, 0, 20, -30, first, 1, PageView{});
         },
         true},
        {"printed page",
         [](DrawingSurface& s) {
             int first = 0;
             PrintDocumentPage(s, 0, 20, 40, first, 1, PageView{});
         },
         false},
        {"playback panel", [](DrawingSurface& s) { DrawBarTabOnly(s, 0, 0, 20, 60, 20); }, false},
    };
    for (const Text& text : texts) {
        for (const Drawing& drawing : drawings) {
            if (text.header && !drawing.header)
                continue;
            SCOPED_TRACE(std::string(text.what) + " in the " + drawing.what);
            resetSong();
            setChord(0, 0, 3, {"3", "5"});
            Document.Title = QStringLiteral("Song");
            text.set();
            Rec rec(800, 600);
            drawing.draw(rec);
            bool drawn = false;
            for (const auto& op : rec.texts()) {
                // The recorded text, from its x onward, must not be longer than the wider of the
                // surface's width and scale width.
                EXPECT_LE(op.x1 + op.text.size(), std::max(rec.Width(), rec.ScaleWidth()));
                drawn = drawn || op.text.startsWith(text.start);
            }
            EXPECT_TRUE(drawn);
            for (const auto& op : rec.ops)  // the white box behind a fret stops near the edge too
                if (op.kind == Rec::Kind::Box)
                    EXPECT_LE(std::max(op.x1, op.x2), 8 * (std::max(rec.Width(), rec.ScaleWidth()) + 1));
            MeasuringImage image(800, 600);
            drawing.draw(image);
            EXPECT_GT(image.longest, 0);
            // The image surface is 800 pixels wide, so no laid-out text may exceed 800 units.
            EXPECT_LE(image.longest, 800);
        }
    }
}

// A panel printing a text of its own gets the same cut.
TEST(RenderLayoutTest, PrintCutsAnyTextToTheSurface) {
    const QString pair = QString(QChar(0xD834)) + QChar(0xDD1E);  // one character beyond 16 bits
    struct Row {
        int x;
        QString text;
        QString drawn;
    };
    // On a 100-wide surface the cut keeps 100 - x units: x 90 keeps 10, x -20 keeps 120, and x 120
    // records an empty text. At x 97 the three units of room would split the pair, so only "ab" is
    // kept.
    const Row rows[] = {
        {0, QString(1 << 22, u'a'), QString(100, u'a')},
        {90, QString(50, u'b'), QString(10, u'b')},
        {120, QStringLiteral("c"), QString()},
        {-20, QString(200, u'd'), QString(120, u'd')},
        {97, QStringLiteral("ab") + pair, QStringLiteral("ab")},  // never half of a character
        {0, QStringLiteral("short"), QStringLiteral("short")},
    };
    for (const Row& row : rows) {
        Rec rec(100, 50);
        rec.CurrentX = row.x;
        rec.Print(row.text);
        ASSERT_EQ(rec.texts().size(), 1u);
        EXPECT_EQ(rec.texts()[0].text, row.drawn) << row.x;
        // Even after a cut, or when nothing shows, Print moves the cursor back to x 0 and down one
        // line of the current font.
        EXPECT_EQ(rec.CurrentX, 0);
        EXPECT_EQ(rec.CurrentY, Rec::lineHeight(rec.FontSize));
    }
}

// Bar 2 with a repeat count and an open repeat. Its number " 2 " sits at x - 5, y - 15 in blue
// size 6, and "x1" sits 4 past the bar's right line (80 + 670) at y - 3.
TEST(RenderLayoutTest, BarNumberRepeatCountAndSigns) {
    resetSong(2, 1);
    fm::barAt(0, 1).RepeatCount = 1;
    fm::barAt(0, 1).OpenRepeat = true;
    Rec rec(800, 600);
    DrawBarScreen(rec, 0, 1, 80, 70, 600);
    const Rec::Op* number = findText(rec, QStringLiteral(" 2 "));
    ASSERT_TRUE(number);
    EXPECT_EQ(number->x1, 75);
    EXPECT_EQ(number->y1, 55);
    EXPECT_EQ(number->colour, 0x0000FFu);
    EXPECT_EQ(number->size, 6);
    const Rec::Op* count = findText(rec, QStringLiteral("x1"));
    ASSERT_TRUE(count);
    EXPECT_EQ(count->x1, 80 + 670 + 4);
    EXPECT_EQ(count->y1, 67);
    EXPECT_EQ(count->colour, 0x0000FFu);
    // Start signs at x + 2, end signs at x + w - 3, on both staves.
    for (int y : {70, 170}) {
        // The notation staff spans 4 gaps of 8 and the six-string tab staff 5 gaps of 10, giving
        // sign heights of 32 and 50.
        const int h = y == 70 ? 32 : 50;
        EXPECT_TRUE(hasBox(rec, 82, y, 82, y + h));
        EXPECT_TRUE(hasBox(rec, 747, y, 747, y + h));
    }
    // Drawing leaves the surface's colour black and its font size 8.
    EXPECT_EQ(rec.ForeColor, 0u);
    EXPECT_EQ(rec.FontSize, 8);
}

// StringsCode picks the string count (0: 6, 1: 4, 2: 5, 3: 7), and with it the size of the T, A, B
// letters and the offset d of the first letter below the bar's top.
TEST(RenderLayoutTest, PrefixLettersAndTimeSignature) {
    struct Case {
        int32_t code;
        int lines, d;
        double size;
    };
    for (const Case& c : {Case{0, 6, 98, 11}, Case{1, 4, 97, 7}, Case{2, 5, 98, 9}, Case{3, 7, 101, 13}}) {
        resetSong();
        fm::trackAt(0).StringsCode = c.code;
        fm::barAt(0, 0).Beats = 12;
        fm::barAt(0, 0).BeatUnit = 16;
        Rec rec(800, 600);
        rec.FontName = QStringLiteral("Tahoma");
        DrawLinePrefix(rec, 0, 0, 30, 70);
        const auto texts = rec.texts();
        ASSERT_EQ(texts.size(), 5u);
        // The time signature 12/16 prints padded with blanks in MS Serif 14, the numerator at y 69
        // and the denominator 16 lower.
        EXPECT_EQ(texts[0].text, QStringLiteral(" 12 "));
        EXPECT_EQ(texts[0].x1, 53);
        EXPECT_EQ(texts[0].y1, 69);
        EXPECT_EQ(texts[0].font, QStringLiteral("MS Serif"));
        EXPECT_EQ(texts[0].size, 14);
        EXPECT_EQ(texts[1].text, QStringLiteral(" 16 "));
        EXPECT_EQ(texts[1].y1, 85);
        const char* letters[] = {"T", "A", "B"};
        const int line = Rec::lineHeight(c.size);
        for (int i = 0; i < 3; ++i) {
            const auto& t = texts[size_t(2 + i)];
            EXPECT_EQ(t.text, QString::fromLatin1(letters[i]));
            EXPECT_EQ(t.x1, 40);
            EXPECT_EQ(t.y1, 70 + c.d + i * line);
            EXPECT_EQ(t.font, QStringLiteral("Times New Roman"));
            EXPECT_EQ(t.size, c.size);
            EXPECT_TRUE(t.bold);
        }
        // The prefix's last string line is at 170 + 10 × (lines - 1), and there is none below it.
        EXPECT_TRUE(hasBox(rec, 30, 170 + 10 * (c.lines - 1), 80, 170 + 10 * (c.lines - 1)));
        EXPECT_FALSE(hasBox(rec, 30, 170 + 10 * c.lines, 80, 170 + 10 * c.lines));
        // The font name set before the call is left in place; size and bold return to 8 and plain.
        EXPECT_EQ(rec.FontName, QStringLiteral("Tahoma"));
        EXPECT_EQ(rec.FontSize, 8);
        EXPECT_FALSE(rec.FontBold);
    }
}

// Strings 1 to 6 get volumes 1 to 6, and string 7 gets 9. Each volume maps to one grey of the
// table, from dark to light.
TEST(RenderLayoutTest, FretTextsShadedByVolumeOverWhiteBoxes) {
    resetSong();
    for (int s = 0; s < 7; ++s) {
        chord(0, 0).Notes[size_t(s)].Fret = s == 1 ? QStringLiteral("12") : QStringLiteral("3");
        chord(0, 0).Notes[size_t(s)].Volume = int16_t(s == 6 ? 9 : s + 1);
    }
    const uint32_t grey[] = {0x414141, 0x585858, 0x727272, 0x919191, 0xA0A0A0, 0xC0C0C0};
    Rec rec;
    DrawFretNumbers(rec, 0, 0, 0, 100, 200);
    const auto texts = rec.texts();
    ASSERT_EQ(texts.size(), 6u);  // string 7 is not on a six-string track
    for (size_t k = 0; k < 6; ++k) {
        EXPECT_EQ(texts[k].colour, grey[k]);
        EXPECT_EQ(texts[k].y1, 200 + 10 * int(k));
    }
    // White boxes sit behind the digits, 2 left of x and as wide as the text: 18 for "12" on
    // string 2, 10 for "3" on string 1.
    EXPECT_TRUE(hasBox(rec, 98, 217, 116, 221, 0xFFFFFF));
    EXPECT_TRUE(hasBox(rec, 98, 207, 108, 211, 0xFFFFFF));
    EXPECT_EQ(rec.ForeColor, 0u);
    // Volume 0 and negative volumes give black; 7 gives the lightest grey checked.
    EXPECT_EQ(VolumeToGray(0), 0u);
    EXPECT_EQ(VolumeToGray(7), 0xDBDBDBu);
    EXPECT_EQ(VolumeToGray(-1), 0u);

    // Code 1 is a four-string track, so only four fret texts are drawn.
    fm::trackAt(0).StringsCode = 1;
    Rec four;
    DrawFretNumbers(four, 0, 0, 0, 100, 200);
    EXPECT_EQ(four.texts().size(), 4u);
}

TEST(RenderLayoutTest, RestMarksAndChordTexts) {
    struct Case {
        int mod;
        QString fret;
        const char* mark;
        int x, y;
        uint32_t colour;
        double size;
    };
    // Mod 1 over fret "X" draws a red "3" mark; mod 2 over an empty fret draws a large black ".";
    // mod 0, and mod 1 over a real fret, draw no mark.
    for (const Case& c : {Case{1, "X", "3", 100, 146, 0xFF0000, 7}, Case{2, "", ".", 97, 140, 0, 21},
                          Case{0, "", nullptr, 0, 0, 0, 0}, Case{1, "5", nullptr, 0, 0, 0, 0}}) {
        resetSong();
        setChord(0, 0, 3, {c.fret}, c.mod);
        chord(0, 0).Text = QStringLiteral("t=120");
        Rec rec;
        rec.FontSize = 8;
        fm::barAt(0, 0).ChordSpacing = 600;
        DrawChordFull(rec, 0, 0, 0, 100, 200, 600);
        const Rec::Op* text = findText(rec, QStringLiteral("t=120"));
        ASSERT_TRUE(text);
        // In the full view the green chord text sits 3 left of the chord and 15 above it; the
        // tab-only view puts it at the chord's x.
        EXPECT_EQ(text->x1, 97);
        EXPECT_EQ(text->y1, 185);
        EXPECT_EQ(text->colour, 0x008000u);
        const Rec::Op* mark = c.mark ? findText(rec, QString::fromLatin1(c.mark)) : nullptr;
        if (c.mark) {
            ASSERT_TRUE(mark);
            EXPECT_EQ(mark->x1, c.x);
            EXPECT_EQ(mark->y1, c.y);
            EXPECT_EQ(mark->colour, c.colour);
            EXPECT_EQ(mark->size, c.size);
        } else if (c.fret.isEmpty()) {
            EXPECT_FALSE(findText(rec, QStringLiteral("3")));
        }
        EXPECT_EQ(rec.ForeColor, 0u);
        EXPECT_EQ(rec.FontSize, 8);

        Rec tab;
        DrawChordTabOnly(tab, 0, 0, 0, 100, 200, 600);
        ASSERT_TRUE(findText(tab, QStringLiteral("t=120")));
        EXPECT_EQ(findText(tab, QStringLiteral("t=120"))->x1, 100);
    }
}

// A four-string track in the tab-only view: three string gaps give the 30-high end sign. The fret
// text sits 7 above the first string at y 70, and no op reaches up into where a notation staff
// would be.
TEST(RenderLayoutTest, TabOnlyBarDrawsTablatureAlone) {
    resetSong(1, 2);
    fm::trackAt(0).StringsCode = 1;
    fm::barAt(0, 0).RepeatCount = 15;
    setChord(0, 0, 3, {"5"});
    Rec rec(577, 305);
    DrawBarTabOnly(rec, 0, 0, 30, 70, 200);
    EXPECT_TRUE(hasBox(rec, 30, 100, 477, 100));  // fourth string
    EXPECT_FALSE(hasBox(rec, 30, 110, 477, 110));
    EXPECT_TRUE(hasBox(rec, 474, 70, 474, 100));  // end sign, 30 high
    ASSERT_TRUE(findText(rec, QStringLiteral("x15")));
    ASSERT_TRUE(findText(rec, QStringLiteral("5")));
    EXPECT_EQ(findText(rec, QStringLiteral("5"))->y1, 63);
    for (const auto& op : rec.ops)
        EXPECT_GT(op.y2, 40) << "nothing on a notation staff";
}

// Printing starts a page, then scales it to 1200 wide. Seventeen chords (last index 16) on w 1200
// give 62, as in the rounding cases.
TEST(RenderLayoutTest, PrintedPageKeepsToThePaper) {
    resetSong(300, 17);
    Rec rec(5000, 7000);
    int first = 0;
    PrintDocumentPage(rec, 0, 20, -30, first, 301, noHeader());
    ASSERT_GE(rec.ops.size(), 2u);
    EXPECT_EQ(rec.ops[0].kind, Rec::Kind::NewPage);
    EXPECT_EQ(rec.ops[1].kind, Rec::Kind::Scale);
    EXPECT_EQ(rec.ScaleWidth(), 1200);
    EXPECT_EQ(first, 5);  // rows at 70, 300, 530, 760 and 990; the sixth would start below the page
    for (int b = 0; b < 5; ++b) {
        EXPECT_EQ(fm::barAt(0, b).ChordSpacing, 62);
        EXPECT_EQ(fm::barAt(0, b).Y, 70 + 230 * b);
    }
    EXPECT_FALSE(fm::barAt(0, 5).LineStart);
    for (const auto& op : rec.ops)
        if (op.kind != Rec::Kind::Scale) {
            EXPECT_LT(op.y2, 1200);
        }
    // The bar runs from the prefix's edge at 80 to 1180, leaving w = 1100 for the bar.
    EXPECT_TRUE(hasBox(rec, 80, 70, 1180, 70));  // w = 1100
}

// Out-of-range lengths, frets, techniques, strokes, beats and string codes must neither throw nor
// stop the page short: first still reaches 4 on both surfaces.
TEST(RenderLayoutTest, DamagedValuesStillDrawTheWholePage) {
    resetSong(4, 3);
    setChord(0, 1, 9, {"99999", "5"});  // length code 9, pitch past 16 bits
    chord(0, 0).Notes[2].Technique = QStringLiteral("m");
    setChord(0, 2, 3, {"5", "-7", "1e9"});
    chord(0, 2).Stroke = 2;
    fm::barAt(0, 1).Chords.clear();  // no chords at all
    fm::barAt(0, 2).Beats = -3;
    for (int32_t code : {5, -1, 0}) {
        fm::trackAt(0).StringsCode = code;
        Rec rec(800, 2000);
        int first = 0;
        EXPECT_NO_THROW(DrawDocumentPage(rec, 0, 20, -30, first, 4));
        EXPECT_EQ(first, 4);
        ImageSurface img(800, 1000);
        first = 0;
        EXPECT_NO_THROW(DrawDocumentPage(img, 0, 20, -30, first, 4));
    }
}

// Every bar from the first printed to the track's last is on paper: page after page of the one
// layout, each page's rows inside it.
TEST(RenderLayoutTest, PrintedPagesTakeEveryBarToTheTracksEnd) {
    // perPage is how many rows fit one page at that spacing, so pages is rows / perPage rounded
    // up. For example, 38 bars from 7 give 31 rows, or 7 pages of at most 5.
    struct Case {
        int bars, first, strings, ySpace, perPage;
    };
    const Case cases[] = {
        {1, 0, 0, 230, 5},  {5, 0, 0, 230, 5},  {6, 0, 0, 230, 5},  {12, 0, 0, 230, 5}, {38, 0, 0, 230, 5},
        {5, 2, 0, 230, 5},  {6, 1, 0, 230, 5},  {12, 2, 0, 230, 5}, {38, 7, 0, 230, 5}, {38, 37, 0, 230, 5},
        {38, 3, 3, 230, 5},  // seven strings still fit five rows
        {12, 0, 0, 280, 4},  // the fifth row would begin on the paper but run past its foot
        {3, 0, 0, 1500, 1},  // a page always takes its first row
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bars << " bars from " << c.first << ", code " << c.strings
                                        << ", rows " << c.ySpace << " apart");
        buildRichSong(c.bars);
        fm::trackAt(0).StringsCode = c.strings;
        for (int b = 0; b < c.bars; b += 3)
            fm::chordAt(0, b, 0).Notes[6].Fret = QStringLiteral("7");
        PageView view = noHeader();
        view.YSpace = c.ySpace;
        Rec rec(5000, 7000);
        int first = c.first;
        // PrintDocumentPages prints pages until first reaches the last bar given, here the track's
        // end.
        const int pages = PrintDocumentPages(rec, 0, 20, -30, first, c.bars, view);
        const int rows = c.bars - c.first;
        EXPECT_EQ(pages, (rows + c.perPage - 1) / c.perPage);
        EXPECT_EQ(first, c.bars);
        // Split the drawing into pages and read the bar numbers on each.
        std::vector<std::vector<int>> numbers;
        int page = -1;
        for (const auto& op : rec.ops) {
            if (op.kind == Rec::Kind::NewPage) {
                numbers.emplace_back();
                ++page;
                continue;
            }
            ASSERT_GE(page, 0) << "drawn before the first page";
            if (op.kind == Rec::Kind::Scale)
                continue;
            // A text's bottom is its y plus one line of its size; other ops reach to their larger
            // y.
            const int bottom = op.kind == Rec::Kind::Text ? op.y1 + Rec::lineHeight(op.size) : std::max(op.y1, op.y2);
            EXPECT_LE(bottom, 1200) << "page " << page + 1 << ": " << op.text.toStdString();
            EXPECT_GE(std::min(op.y1, op.y2), 0) << "page " << page + 1;
            // Bar numbers are told apart from other texts by their blue colour and size 6.
            if (op.kind == Rec::Kind::Text && op.colour == 0x0000FF && op.size == 6)
                numbers.back().push_back(op.text.trimmed().toInt());
        }
        ASSERT_EQ(int(numbers.size()), pages);
        int next = c.first + 1;
        for (size_t p = 0; p < numbers.size(); ++p) {
            // Every page holds perPage bar numbers except the last, which holds what remains.
            EXPECT_EQ(int(numbers[p].size()), std::min(c.perPage, c.bars - next + 1)) << "page " << p + 1;
            for (int n : numbers[p])
                EXPECT_EQ(n, next++) << "page " << p + 1;
        }
        EXPECT_EQ(next, c.bars + 1);
        // Every page's rows stand where the first page's do.
        for (int b = c.first; b < c.bars; ++b)
            EXPECT_EQ(fm::barAt(0, b).Y, 70 + c.ySpace * ((b - c.first) % c.perPage)) << "bar " << b + 1;
    }
}

// A bar's chord and fret texts stop at its right bar line on every surface, with the white box
// behind a fret; the repeat count beyond the line and the texts drawn after the bar are not cut.
TEST(RenderLayoutTest, ChordAndFretTextsStopAtTheBarsRightLine) {
    // Longer than any bar is wide, so every surface must cut it.
    const QString longText = QStringLiteral("Am7 let ring to the end of the song and beyond it");
    struct Drawing {
        const char* what;
        int width;
        std::function<void(DrawingSurface&)> draw;
        int left, right;  // the bar's lines
    };
    const Drawing drawings[] = {
        {"document view", 800,
         [](DrawingSurface& s) {
             int first = 0;
             DrawDocumentPage(s, 0, 20, -30, first, 1, noHeader());
         },
         80, 750},
        {"printed page", 5000,
         [](DrawingSurface& s) {
             int first = 0;
             PrintDocumentPage(s, 0, 20, -30, first, 1, noHeader());
         },
         80, 1180},
        {"playback panel", 800, [](DrawingSurface& s) { DrawBarTabOnly(s, 0, 0, 20, 60, 150); }, 20, 690},
    };
    for (const Drawing& d : drawings) {
        SCOPED_TRACE(d.what);
        resetSong(1, 5);
        fm::barAt(0, 0).RepeatCount = 2;
        // The fifth chord carries a long fret, a short "12" and a 30-digit numeric fret, with the
        // long text also as chord text.
        setChord(0, 4, 3, {longText, QStringLiteral("12"), QStringLiteral("123456789012345678901234567890")});
        chord(0, 4).Text = longText;
        Rec rec(d.width, 600);
        d.draw(rec);
        // The right edge used for cutting is cleared once the drawing ends, so later texts are not
        // cut.
        EXPECT_FALSE(rec.TextRight.has_value()) << "the edge is left set";
        int cut = 0;
        for (const auto& op : rec.texts()) {
            if (op.text == QStringLiteral("x2")) {
                EXPECT_GT(op.x1, d.right);
                continue;
            }
            if (op.x1 < d.left || op.x1 > d.right)
                continue;
            EXPECT_LE(op.x1 + int(op.text.size()) * Rec::charWidth(op.size), d.right) << op.text.toStdString();
            // Only the three long texts count: each is drawn as a cut start longer than 4
            // characters. The short "12" and the bar number fall outside.
            if (!op.text.isEmpty() && (longText.startsWith(op.text) || op.text.startsWith(QStringLiteral("1234"))) &&
                op.text.size() > 4)
                ++cut;
        }
        EXPECT_EQ(cut, 3) << "the chord text and both long frets show up to the line";
        for (const auto& op : rec.ops)
            if (op.kind == Rec::Kind::Box && op.colour == 0xFFFFFF)
                EXPECT_LT(std::max(op.x1, op.x2), d.right);
    }
}

// On the screen the long texts leave every pixel right of the bar's line white.
TEST(RenderLayoutTest, LongTextsLeaveTheViewRightOfTheBarWhite) {
    // The fourth chord sits near the bar's right line at 750, so its 60-character texts would run
    // past it if not cut.
    resetSong(1, 4);
    const QString longText(60, u'W');
    setChord(0, 3, 3, {longText, QString(60, u'8'), longText, longText, longText, longText});
    chord(0, 3).Text = longText;
    ImageSurface image(800, 400);
    int first = 0;
    DrawDocumentPage(image, 0, 20, -30, first, 1, noHeader());
    const QImage& shown = image.image();
    int dark = 0;
    // From y 40 down, every pixel right of the line, up to the view's edge, must be pure white.
    for (int y = 40; y < 400; ++y)
        for (int x = 751; x < 800; ++x)
            dark += (shown.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
    EXPECT_EQ(dark, 0);
    int green = 0;  // the chord text itself still shows
    for (int y = 40; y < 400; ++y)
        for (int x = 600; x < 751; ++x)
            green += colourAt(shown, x, y) == 0x008000;
    EXPECT_GT(green, 0);
}

// The title shares its line with the date: one too long for the room ends in an ellipsis a blank
// left of the date, whatever part of it is long.
TEST(RenderLayoutTest, HeaderTitleStopsShortOfTheDate) {
    // The title line holds "title (artist)" and must end at least 8 left of the date. When cut, it
    // ends in an ellipsis, or is empty when less than two characters of room remain.
    struct Case {
        const char* what;
        QString title, artist;
        int width;
        QString shown;  // empty: cut with an ellipsis
    };
    const Case cases[] = {
        {"short", QStringLiteral("Song"), QStringLiteral("Band"), 800, QStringLiteral("Song (Band)")},
        {"long title", QString(300, u'T'), QStringLiteral("Band"), 800, {}},
        {"long artist", QStringLiteral("Song"), QString(300, u'A'), 800, {}},
        {"huge title", QString(1 << 20, u'T'), QString(), 800, {}},
        {"narrow view", QStringLiteral("Song"), QStringLiteral("Band"), 100, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetSong();
        Document.Title = c.title;
        Document.Artist = c.artist;
        PageView v;
        v.Today = QDate(2024, 3, 9);
        Rec rec(c.width, 600);
        int first = 0;
        DrawDocumentPage(rec, 0, 20, -30, first, 1, v);
        const auto texts = rec.texts();
        ASSERT_GE(texts.size(), 3u);
        const auto& title = texts[0];
        const auto& date = texts[2];
        EXPECT_EQ(date.y1, title.y1);
        EXPECT_EQ(date.x1, c.width - 8 * int(date.text.size()));
        EXPECT_LE(title.x1 + int(title.text.size()) * Rec::charWidth(title.size), date.x1 - 8);
        if (!c.shown.isEmpty()) {
            EXPECT_EQ(title.text, c.shown);
        } else if (date.x1 - 8 - title.x1 >= 2 * Rec::charWidth(title.size)) {
            EXPECT_TRUE(title.text.endsWith(QChar(0x2026))) << title.text.toStdString();
            EXPECT_TRUE(title.text.startsWith(c.title.left(1)));
            EXPECT_GT(title.text.size(), 1);
        } else {
            EXPECT_TRUE(title.text.isEmpty());
        }
    }
}
