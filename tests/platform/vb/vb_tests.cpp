/*
 * Checks the VB-style helpers that the rest of the program leans on: round-half-to-even and the
 * CInt/CLng narrowings built on it, checked 16- and 32-bit arithmetic, which texts count as
 * numbers, case-blind Replace, optional values read as zero or blank, BGR colours and twips, the
 * Windows-1252 code page, CR/LF line reading and writing, and guarded steps. Most tests drive one
 * helper through a table of rows, so a failing row is named in the message. The tests share no
 * state and may run in any order.
 */
#include "platform/vb/Vb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace vb;

namespace {

// Each row checks three functions against one expected value, so roundHalfEven, CInt and CLng must
// agree on ties: 2.5 gives 2 and 3.5 gives 4, while non-ties such as -7.6 go to the nearest whole
// number, -8.
TEST(VbRounding, HalvesGoToEven) {
    struct Row {
        double in;
        double out;
    };
    const Row rows[] = {{0.5, 0},   {1.5, 2},    {2.5, 2},    {3.5, 4}, {-0.5, 0},  {-1.5, -2},
                        {-2.5, -2}, {2.4999, 2}, {2.5001, 3}, {7.0, 7}, {-7.6, -8}, {0.0, 0}};
    for (const Row &r : rows) {
        EXPECT_EQ(roundHalfEven(r.in), r.out) << r.in;
        EXPECT_EQ(CInt(r.in), int16_t(r.out)) << r.in;
        EXPECT_EQ(CLng(r.in), int32_t(r.out)) << r.in;
    }
}

// The range is checked after rounding: 32767.4 rounds to 32767 and fits, but 32767.5 rounds to the
// even 32768 and overflows. NaN counts as an overflow, not a type mismatch.
TEST(VbRounding, ConversionsOverflowOutsideTheirRange) {
    EXPECT_EQ(CInt(32767.0), 32767);
    EXPECT_EQ(CInt(32767.4), 32767);
    EXPECT_EQ(CInt(-32768.5), -32768);          // the half goes to the even -32768
    EXPECT_THROW(CInt(32767.5), OverflowError); // rounds to 32768
    EXPECT_THROW(CInt(-32769.0), OverflowError);
    EXPECT_THROW(CInt(NAN), OverflowError);
    EXPECT_EQ(CLng(2147483647.0), 2147483647);
    EXPECT_THROW(CLng(2147483647.5), OverflowError);
    EXPECT_THROW(CLng(-2147483649.0), OverflowError);
}

// Text is trimmed, read as a number, then rounded: " 2.5 " becomes 2.5 and then 2. Text that reads
// but does not fit ("40000") overflows. Text that is not a number, empty text included, throws
// TypeMismatchError instead of giving 0.
TEST(VbRounding, TextsConvertOrMismatch) {
    EXPECT_EQ(CInt(QStringLiteral(" 2.5 ")), 2);
    EXPECT_EQ(CLng(QStringLiteral("1e5")), 100000);
    EXPECT_THROW(CInt(QStringLiteral("40000")), OverflowError);
    EXPECT_THROW(CInt(QStringLiteral("X")), TypeMismatchError);
    EXPECT_THROW(CInt(QString()), TypeMismatchError);
}

TEST(VbChecked, SixteenBitArithmeticOverflows) {
    EXPECT_EQ(add16(32766, 1), 32767);
    EXPECT_THROW(add16(32767, 1), OverflowError);
    EXPECT_THROW(sub16(-32768, 1), OverflowError);
    EXPECT_EQ(sub16(-32767, 1), -32768);
    // 256 * 128 = 32768 is one past the top, while -256 * 128 = -32768 fits exactly, so the range
    // is asymmetric.
    EXPECT_THROW(mul16(256, 128), OverflowError);
    EXPECT_EQ(mul16(-256, 128), -32768);
    EXPECT_THROW(checked16(-32769), OverflowError);
    EXPECT_EQ(add32(2147483646, 1), 2147483647);
    EXPECT_THROW(add32(2147483647, 1), OverflowError);
    EXPECT_THROW(checked32(int64_t(-2147483648LL) - 1), OverflowError);
}

// A sign may be followed by spaces ("- 5" is -5). D works as an exponent letter like E ("1D3" is
// 1000) but cannot start a number. Hex, thousands commas, a doubled sign and values past the
// double range ("1e400") are all refused.
TEST(VbNumeric, WhichTextsAreNumbers) {
    struct Row {
        const char *text;
        bool numeric;
        double value;
    };
    const Row rows[] = {
        {" 12 ", true, 12},   {"12", true, 12},    {"-1", true, -1},    {"+3", true, 3},
        {"2.5", true, 2.5},   {".5", true, 0.5},   {"5.", true, 5},     {"1e3", true, 1000},
        {"1E-2", true, 0.01}, {"1D3", true, 1000}, {"- 5", true, -5},   {"\t7\t", true, 7},
        {"12a", false, 0},    {"", false, 0},      {"   ", false, 0},   {"X", false, 0},
        {"D5", false, 0},     {"D1", false, 0},    {"1e", false, 0},    {"e3", false, 0},
        {".", false, 0},      {"+", false, 0},     {"1 2", false, 0},   {"1..2", false, 0},
        {"1e400", false, 0},  {"0x1F", false, 0},  {"1,000", false, 0}, {"--1", false, 0},
    };
    for (const Row &r : rows) {
        const QString t = QString::fromLatin1(r.text);
        EXPECT_EQ(IsNumeric(t), r.numeric) << '"' << r.text << '"';
        if (r.numeric)
            EXPECT_DOUBLE_EQ(toDouble(t), r.value) << r.text;
        else
            EXPECT_THROW(toDouble(t), TypeMismatchError) << r.text;
    }
    // Digits of other scripts are not read as numbers.
    EXPECT_FALSE(IsNumeric(QString::fromUtf8("\u0663")));
    // Whole numbers of any length: what fits a double is one, whatever its zeros in front.
    for (int digits : {308, 309, 310, 4 << 20}) {
        const QString sevens(digits, u'7');
        // 308 sevens is about 7.8e307, under the double maximum of about 1.8e308; 309 sevens is
        // about 7.8e308 and too large.
        EXPECT_EQ(IsNumeric(sevens), digits <= 308) << digits;
        EXPECT_EQ(IsNumeric(sevens + "x"), false) << digits;
        // Leading zeros do not add size: four million zeros followed by 7 is still 7.
        EXPECT_EQ(IsNumeric(QString(digits, u'0') + "7"), true) << digits;
        // This text is a 1 followed by digits-1 zeros, which is 10^(digits-1): for 309 digits that
        // is 1e308, which fits, and for 310 digits it is 1e309, which does not.
        EXPECT_EQ(IsNumeric("-1" + QString(digits - 1, u'0')), digits <= 309) << digits;
    }
    // Numbers longer than the stack's buffer, on either side of its edge.
    for (int zeros : {61, 62, 63, 64, 200}) {
        const QString one = "1." + QString(zeros, u'0');
        EXPECT_DOUBLE_EQ(toDouble(one), 1.0) << zeros;
        // Leading zeros, the sign and the exponent must all survive a long text: -0007e-1 is -0.7.
        EXPECT_DOUBLE_EQ(toDouble("-" + QString(zeros, u'0') + "7e-1"), -0.7) << zeros;
        EXPECT_FALSE(IsNumeric(one + "x")) << zeros;
        EXPECT_FALSE(IsNumeric(one + "e")) << zeros;
    }
}

// The comparison is strict: "29" against 29 and "10" against 10 are false. A non-number gives
// false rather than throwing. "100000" > 32767 is true, so the value is not narrowed to 16 bits.
TEST(VbNumeric, IsNumericAndAbove) {
    struct Row {
        const char *text;
        int minimum;
        bool result;
    };
    const Row rows[] = {
        {"30", 29, true},        {"29", 29, false},    {"29.5", 29, true}, {"", 29, false},
        {"abc", 10, false},      {"12abc", 10, false}, {" 45 ", 29, true}, {"1e3", 10, true},
        {"-5", -6, true},        {"9", 10, false},     {"10", 10, false},  {"0", 0, false},
        {"0.001", 0, true},      {"t=12", 0, false},   {"D5", 0, false},   {"-0", -1, true},
        {"100000", 32767, true},
    };
    for (const Row &r : rows)
        EXPECT_EQ(IsNumericAndAbove(QString::fromLatin1(r.text), r.minimum), r.result)
            << '"' << r.text << "\" > " << r.minimum;
}

// The arguments are in the order text, replacement, sought. Scanning resumes after each match, so
// "aaa" with "aa" leaves the third a. The inserted "A" is not matched again even though matching
// ignores case.
TEST(VbText, ReplaceIgnoresCaseAndNeverRescans) {
    struct Row {
        const char *oldString;
        const char *newLetter;
        const char *oldLetter;
        const char *result;
    };
    const Row rows[] = {
        {"t=120", "", "t", "=120"},
        {"T=120 t", "", "t", "=120 "},
        {"D35", "", "D", "35"},
        {"d35", "", "D", "35"},
        {"aaa", "b", "aa", "ba"},     // two equal letters in a run of three: only the first pair
        {"abc", "xAx", "a", "xAxbc"}, // the replacement is not searched again
        {"Hello World", "_", "O", "Hell_ W_rld"},
        {"", "x", "a", ""},
        {"nothing", "x", "z", "nothing"},
        {"keep", "x", "", "keep"}, // empty oldLetter ends at once
        {"MiXeD", "-", "x", "Mi-eD"},
    };
    for (const Row &r : rows)
        EXPECT_EQ(Replace(QString::fromLatin1(r.oldString), QString::fromLatin1(r.newLetter),
                          QString::fromLatin1(r.oldLetter)),
                  QString::fromLatin1(r.result))
            << r.oldString;
}

// An empty optional counts as 0 in arithmetic and prints as an empty string.
TEST(VbEmpty, CountsAsZeroAndPrintsAsNothing) {
    const std::optional<int32_t> none;
    const std::optional<int32_t> some = 3;
    EXPECT_EQ(emptyAsZero(none), 0);
    EXPECT_EQ(emptyAsZero(some) + 1, 4);
    EXPECT_EQ(emptyAsText(none), QString());
    EXPECT_EQ(emptyAsText(std::optional<int16_t>(-2)), QStringLiteral("-2"));
}

TEST(VbColours, StoredAsBgr) {
    // Red sits in the low byte: rgb(0xEB, 0x84, 0x05) packs to 0x000584EB. Twips are 15 per pixel:
    // 3450 / 15 = 230 and 17 * 15 = 255.
    EXPECT_EQ(rgb(0xEB, 0x84, 0x05), 0x000584EBu);
    EXPECT_EQ(red(0x009B4E24), 0x24);
    EXPECT_EQ(green(0x009B4E24), 0x4E);
    EXPECT_EQ(blue(0x009B4E24), 0x9B);
    EXPECT_EQ(twipsToPixels(3450), 230);
    EXPECT_EQ(pixelsToTwips(17), 255);
}

// Decoding gives exactly one character per byte, and encoding gives back the same bytes, so no
// byte is lost or merged.
TEST(VbCp1252, EveryByteRoundTrips) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += char(b);
    const QString text = fromCp1252(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(toCp1252(text), QByteArray(all.data(), qsizetype(all.size())));
}

TEST(VbCp1252, HighControlRangeMapsToWindowsCharacters) {
    struct Row {
        unsigned char byte;
        char16_t ch;
    };
    // Bytes 0x80–0x9F mostly map to Windows punctuation and letters. 0x81 and 0x9D pass through as
    // the same code points. From 0xA0 on, the mapping matches Latin-1.
    const Row rows[] = {{0x80, 0x20AC}, {0x85, 0x2026}, {0x8A, 0x0160}, {0x92, 0x2019},
                        {0x96, 0x2013}, {0x9F, 0x0178}, {0x81, 0x0081}, {0x9D, 0x009D},
                        {0xA0, 0x00A0}, {0xE9, 0x00E9}, {0xFF, 0x00FF}};
    for (const Row &r : rows) {
        const char b = char(r.byte);
        EXPECT_EQ(fromCp1252(std::string_view(&b, 1)), QString(QChar(r.ch))) << int(r.byte);
        EXPECT_EQ(toCp1252(QString(QChar(r.ch))), QByteArray(1, b)) << int(r.byte);
    }
    // Characters outside the code page become one '?' each, even beyond 16 bits.
    EXPECT_EQ(toCp1252(QString::fromUtf8("a\u4e2d\U0001F3B8b")), QByteArray("a??b"));
}

// Each character the code page cannot hold is named once, in order of first appearance. € and ’
// are in the code page, so they are not named. A character beyond 16 bits is one entry, not two
// surrogates.
TEST(Cp1252, CharactersOutsideAreNamedOnceEach) {
    const struct {
        const char* text;
        QStringList lost;
    } rows[] = {
        {"Caf\u00e9 \u20ac \u2019 ?", {}},
        {"Caf\u00e9 \u0142 \u65e5\u672c \u0142", {"\u0142", "\u65e5", "\u672c"}},
        {"\U0001F3B8x\U0001F3B8", {"\U0001F3B8"}},
    };
    for (const auto& r : rows)
        EXPECT_EQ(charactersOutsideCp1252(QString::fromUtf8(r.text)), r.lost) << r.text;
}

// Drains a LineReader, checking after each line that lineNumber counts from 1 and equals the lines
// read so far, and that atEnd holds once next fails.
std::vector<std::string> readAll(std::string_view data) {
    LineReader r(data);
    std::vector<std::string> lines;
    std::string_view line;
    while (r.next(line)) {
        lines.emplace_back(line);
        EXPECT_EQ(r.lineNumber(), int(lines.size()));
    }
    EXPECT_TRUE(r.atEnd());
    return lines;
}

TEST(VbLines, CrLfAndLoneCrEndALineButLoneLfDoesNot) {
    using V = std::vector<std::string>;
    struct Row {
        std::string data;
        V lines;
    };
    const Row rows[] = {
        {"a\r\nb\r\n", V{"a", "b"}},
        {"a\rb\r", V{"a", "b"}},
        {"a\nb\r\n", V{"a\nb"}},
        {"a\r\nb", V{"a", "b"}}, // a last line without an ending still counts
        {"\r\n\r\n", V{"", ""}},
        {"a\r\r\nb", V{"a", "", "b"}},
        {"a\n\r\n", V{"a\n"}},
        {"", V{}},
        {"\n", V{"\n"}},
    };
    for (const Row &r : rows)
        EXPECT_EQ(readAll(r.data), r.lines) << testing::PrintToString(r.data);
}

// Text is encoded in Windows-1252 (é becomes E9, € becomes 80), and every line, an empty one too,
// ends in CRLF. Reading the taken bytes back gives the same three lines.
TEST(VbLines, WriterEndsLinesWithCrLfIn1252) {
    LineWriter w;
    w.line(QString::fromUtf8("Caf\u00e9 \u20ac"));
    w.line(std::string_view("10"));
    w.line(QString());
    EXPECT_EQ(w.bytes(), QByteArray("Caf\xE9 \x80\r\n10\r\n\r\n"));
    const QByteArray bytes = w.take();
    EXPECT_EQ(readAll(std::string_view(bytes.constData(), size_t(bytes.size()))),
              (std::vector<std::string>{"Caf\xE9 \x80", "10", ""}));
}

// A throw ends only its own step: 99 is never pushed, and step 3 pushes before CInt(1e9)
// overflows, yet step 4 still runs. guarded reports whether its body finished without throwing.
TEST(VbGuarded, AFailingStepIsSkippedAndTheNextRuns) {
    std::vector<int> ran;
    guardedSteps({[&] { ran.push_back(1); },
                  [&] {
                      throw OverflowError();
                      ran.push_back(99);
                  },
                  [&] {
                      ran.push_back(3);
                      CInt(1e9);
                  },
                  [&] { ran.push_back(4); }});
    EXPECT_EQ(ran, (std::vector<int>{1, 3, 4}));
    EXPECT_FALSE(guarded([] { throw RangeError(); }));
    EXPECT_TRUE(guarded([] {}));
}

} // namespace
