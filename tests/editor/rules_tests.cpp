/*
 * Tests the editor's rule functions directly, without a window: the fret text made from an old
 * fret and a typed digit, the cursor width for a fret's text, and the string count for a track's
 * strings code.
 */
#include "editor/EditRules.h"

#include <gtest/gtest.h>

namespace {

TEST(EditRules, FretTextFromOldTextAndDigit) {
    struct Row {
        const char* old;
        const char* digit;
        const char* expected;
    };
    // A digit is appended only to exactly "1" or "2". Any other old text is replaced, including
    // "0", two-character frets, "X", "D12" and a padded " 1" or "1 ".
    const Row rows[] = {{"", "7", "7"},    {"1", "0", "10"}, {"2", "9", "29"}, {"3", "4", "4"},
                        {"0", "5", "5"},   {"12", "3", "3"}, {"29", "1", "1"}, {"X", "1", "1"},
                        {"D12", "2", "2"}, {" 1", "5", "5"}, {"1 ", "5", "5"}};
    for (const Row& r : rows)
        EXPECT_EQ(editor::NewFretText(r.old, r.digit), QString(r.expected)) << r.old << " + " << r.digit;
}

TEST(EditRules, CursorWidthByFretLength) {
    struct Row {
        const char* fret;
        int width;
    };
    // Width grows with text length, 11, 17 and 24 px for one, two and three characters, yet
    // four-character "D100" falls back to 11.
    const Row rows[] = {{"", 11}, {"7", 11}, {"X", 11}, {"12", 17}, {"D5", 17}, {"D35", 24}, {"D100", 11}};
    for (const Row& r : rows)
        EXPECT_EQ(editor::CursorWidthForFret(r.fret), r.width) << r.fret;
}

TEST(EditRules, StringCountsByCode) {
    // Codes outside 0 to 3 give no strings.
    const std::pair<int32_t, int16_t> rows[] = {{0, 6}, {1, 4}, {2, 5}, {3, 7}, {4, 0}, {-1, 0}};
    for (const auto& [code, count] : rows)
        EXPECT_EQ(editor::StringCountOfCode(code), count) << code;
}

}  // namespace
