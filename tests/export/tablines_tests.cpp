#include "export/TabLines.h"

#include "ExportTestSupport.h"

#include <gtest/gtest.h>

using exporter::BuildTabLine;
using exporter::PadWithDashes;
using exporter::TechniqueLetter;

namespace {

// Builds one bar holding one empty chord with the given time signature; the string count is passed
// to BuildTabLine on its own.
Track sixStringTrack(int beats, int unit) {
    Track t;
    t.Bars.resize(1);
    t.Bars[0].Beats = int16_t(beats);
    t.Bars[0].BeatUnit = int16_t(unit);
    t.Bars[0].Chords.resize(1);
    return t;
}

TEST(TabLines, FourFourBarWithFretFiveOnStringThree) {
    Track t = sixStringTrack(4, 4);
    t.Bars[0].Chords[0].note(3).Fret = QStringLiteral("5");
    const char *expected[] = {
        "       ",        // technique line
        "||---|-------|", // 1
        "||---|-------|", // 2
        "||--4|---5---|", // 3: upper number
        "||--4|-------|", // 4: lower number
        "||---|-------|", // 5
        "||---|-------|", // 6
        "",               // 7: the track has six strings
    };
    EXPECT_EQ(BuildTabLine(t, 0, 9, 6), QString::fromLatin1(expected[0]));
    for (int line = 1; line <= 7; ++line)
        EXPECT_EQ(BuildTabLine(t, 0, line, 6), QString::fromLatin1(expected[line])) << "line " << line;
    // 2 for "||", 3 for the signature column, 2 for "|-", 4 for the cell and 3 for "--|" make 14.
    EXPECT_EQ(BuildTabLine(t, 0, 3, 6).size(), 14);
    EXPECT_EQ(BuildTabLine(t, 0, 8, 6), QString());
    EXPECT_EQ(BuildTabLine(t, 0, 10, 6), QString());
    EXPECT_EQ(BuildTabLine(t, 0, 0, 6), QString());
}

TEST(TabLines, TimeSignatureLinesByStringCount) {
    struct Row {
        int strings, beats, unit;
        const char *lines[7];
    } rows[] = {
        {6, 12, 8, {"||---|-", "||---|-", "||-12|-", "||--8|-", "||---|-", "||---|-", ""}},
        {4, 3, 4, {"||--3|-", "||--4|-", "||---|-", "||---|-", "", "", ""}},
        {5, 6, 8, {"||---|-", "||--6|-", "||---|-", "||--8|-", "||---|-", "", ""}},
        {7, 7, 16, {"||---|-", "||---|-", "||--7|-", "||---|-", "||-16|-", "||---|-", "||---|-"}},
        // An unknown strings code counts as no strings: every string line is empty.
        {0, 4, 4, {"", "", "", "", "", "", ""}},
    };
    for (const Row &r : rows) {
        Track t = sixStringTrack(r.beats, r.unit);
        for (int line = 1; line <= 7; ++line) {
            // Heads only in the table: a cleared chord and the closing mark follow each one.
            const QString head = QString::fromLatin1(r.lines[line - 1]);
            EXPECT_EQ(BuildTabLine(t, 0, line, r.strings), head.isEmpty() ? head : head + "------|")
                << r.strings << " strings, line " << line;
        }
    }
}

// The fret is right-aligned in three dashes and the fourth character is the technique letter, or
// "-" if there is none; "22" and "A" give no letter.
TEST(TabLines, CellOfEachFretAndTechnique) {
    struct Row {
        const char *fret;
        const char *technique;
        const char *cell;
    } rows[] = {
        {"", "", "----"},
        {"X", "", "--X-"},
        {"12", "", "-12-"},
        {"D12", "", "D12-"},
        {"5", "8", "--5h"},
        {"7", "c", "--7^"},
        {"3", "f", "--3|"},
        {"0", "l", "--0/"},
        {"2", "22", "--2-"},
        {"9", "A", "--9-"},
        // Longer than a cell: kept whole, the line still ends.
        {"1234", "", "1234-"},
    };
    for (const Row &r : rows) {
        Track t = sixStringTrack(4, 4);
        t.Bars[0].Chords[0].note(1).Fret = QString::fromLatin1(r.fret);
        t.Bars[0].Chords[0].note(1).Technique = QString::fromLatin1(r.technique);
        EXPECT_EQ(BuildTabLine(t, 0, 1, 6), "||---|-" + QString::fromLatin1(r.cell) + "--|")
            << r.fret << r.technique;
    }
}

// The lookup is exact and case-sensitive: several codes share "^" and "|", and unknown, empty,
// "22" and "00" codes give an empty letter.
TEST(TabLines, TechniqueLetters) {
    struct Row {
        const char *code;
        const char *letter;
    } rows[] = {
        {"0", ">"}, {"1", "<"}, {"2", "T"}, {"3", "S"}, {"4", "P"}, {"5", "D"}, {"6", "V"}, {"7", "~"},
        {"8", "h"}, {"9", "^"}, {"a", "^"}, {"e", "^"}, {"f", "|"}, {"k", "|"}, {"l", "/"}, {"m", "."},
        {"n", "A"}, {"o", "N"}, {"22", ""}, {"", ""},   {"p", ""},  {"A", ""},  {"00", ""},
    };
    for (const Row &r : rows)
        EXPECT_EQ(TechniqueLetter(QString::fromLatin1(r.code)), QString::fromLatin1(r.letter)) << r.code;
}

// Seven spaces and then one letter per chord that has one: chords without a letter add nothing, so
// the letters end up side by side instead of under their chords.
TEST(TabLines, TechniqueLineSetsLettersSideBySide) {
    Track t = sixStringTrack(4, 4);
    t.Bars[0].Chords.resize(4);
    t.Bars[0].Chords[0].Technique = QStringLiteral("2");
    t.Bars[0].Chords[2].Technique = QStringLiteral("7");
    t.Bars[0].Chords[3].Technique = QStringLiteral("22"); // a tie has no letter
    EXPECT_EQ(BuildTabLine(t, 0, 9, 6), QStringLiteral("       T~"));
    // Built for a track of unknown string count too.
    EXPECT_EQ(BuildTabLine(t, 0, 9, 0), QStringLiteral("       T~"));
}

// Pads on the left up to the width and never cuts a longer text.
TEST(TabLines, PadWithDashes) {
    EXPECT_EQ(PadWithDashes("4", 2), "-4");
    EXPECT_EQ(PadWithDashes("12", 2), "12");
    EXPECT_EQ(PadWithDashes("123", 2), "123");
    EXPECT_EQ(PadWithDashes("", 3), "---");
}

// The overload that takes a track index reads the global Document, and a missing bar or track
// throws instead of returning an empty line.
TEST(TabLines, DocumentTrackAndMissingBar) {
    exporttest::freshDocument();
    Document.Tracks[0].Bars[0].Chords[0].note(6).Fret = QStringLiteral("3");
    EXPECT_EQ(BuildTabLine(0, 0, 6, 6), QStringLiteral("||---|---3---|"));
    EXPECT_THROW(BuildTabLine(0, 1, 1, 6), vb::RangeError);
    EXPECT_THROW(BuildTabLine(3, 0, 1, 6), vb::RangeError);
}

} // namespace
