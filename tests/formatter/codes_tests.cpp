/*
 * Checks the tables behind the formatter's drop-downs: each list's item texts and the mapping, in
 * both directions, between an item index and the code stored in the document. An index or code
 * that has no entry gives an empty code or no value instead of a neighbouring item.
 */
#include "formatter/Codes.h"

#include <gtest/gtest.h>

using namespace formatter;

// Item 0 is no technique with an empty code, and items 1 to 17 use the single-character codes "8",
// "9" and "a" to "o". An index out of range gives an empty code here, while the chord list gives
// no value.
TEST(FormatterCodes, NoteTechniqueItemsAndCodesBothWays) {
    const QStringList items = noteTechniqueItems();
    ASSERT_EQ(items.size(), 18);
    const char* const codes[18] = {"",  "8", "9", "a", "b", "c", "d", "e", "f",
                                   "g", "h", "i", "j", "k", "l", "m", "n", "o"};
    for (int i = 0; i < 18; ++i) {
        EXPECT_EQ(noteTechniqueCode(i), QString(codes[i])) << i;
        EXPECT_EQ(noteTechniqueItem(codes[i]), i) << codes[i];
    }
    EXPECT_EQ(items[14], "Slide");
    EXPECT_EQ(items[1], "H / P");
    EXPECT_EQ(noteTechniqueCode(-1), "");
    EXPECT_EQ(noteTechniqueCode(18), "");
    // Exact and case-sensitive: chord codes and capitals show no note technique.
    for (const char* other : {"L", "p", "0", "22", " l"})
        EXPECT_FALSE(noteTechniqueItem(other).has_value()) << other;
}

// Items 0 to 9 store "", "0" to "7" and "22", where item 9 is the tie.
TEST(FormatterCodes, ChordTechniqueItemsAndCodesBothWays) {
    const QStringList items = chordTechniqueItems();
    ASSERT_EQ(items.size(), 10);
    EXPECT_EQ(items.last(), "Tie");
    struct Row {
        int item;
        const char* code;
    };
    for (Row r : {Row{0, ""}, Row{1, "0"}, Row{2, "1"}, Row{5, "4"}, Row{8, "7"}, Row{9, "22"}}) {
        EXPECT_EQ(chordTechniqueCode(r.item), QString(r.code)) << r.item;
        EXPECT_EQ(chordTechniqueItem(r.code), r.item) << r.code;
    }
    EXPECT_FALSE(chordTechniqueCode(-1).has_value());
    EXPECT_FALSE(chordTechniqueCode(10).has_value());
    // Read as numbers, rounded half to even; what no item shows has no item.
    EXPECT_EQ(chordTechniqueItem("2.5"), 4);
    EXPECT_EQ(chordTechniqueItem("3.5"), 4);
    EXPECT_EQ(chordTechniqueItem("22.0"), 9);
    EXPECT_EQ(chordTechniqueItem("8"), 9);
    for (const char* bad : {"x", "9", "-2", "1e3"})
        EXPECT_FALSE(chordTechniqueItem(bad).has_value()) << bad;
}

// The 32 value items are: item 0 for no fret, item 1 for dead "X", and items 2 to 31 for frets 0
// to 29. The displayed text keeps any digits, even "31", but shows a lowercase "x" or a drum code
// as "(none)".
TEST(FormatterCodes, NoteValueItemsAndWhatTheBoxShows) {
    const QStringList items = noteValueItems();
    ASSERT_EQ(items.size(), 32);
    EXPECT_EQ(fretOfNoteValueItem(0), QString());
    EXPECT_EQ(fretOfNoteValueItem(1), QString("X"));
    EXPECT_EQ(fretOfNoteValueItem(2), QString("0"));
    EXPECT_EQ(fretOfNoteValueItem(31), QString("29"));
    EXPECT_FALSE(fretOfNoteValueItem(-1).has_value());
    EXPECT_FALSE(fretOfNoteValueItem(32).has_value());

    struct Row {
        const char* fret;
        const char* shown;
    };
    for (Row r : {Row{"", "(none)"}, Row{"X", "(dead)"}, Row{"x", "(none)"}, Row{"12", "12"}, Row{"0", "0"},
                  Row{"31", "31"}, Row{"D12", "(none)"}, Row{"D4", "(none)"}, Row{"abc", "(none)"}})
        EXPECT_EQ(noteValueText(r.fret), QString(r.shown)) << r.fret;
}

// Each entry is "D" plus its one-based number, a dot and the name, and its code is that "D"
// number, so index 45 gives "D46".
TEST(FormatterCodes, PercussionEntriesAndCodes) {
    const QStringList e = percussionEntries();
    ASSERT_EQ(e.size(), 46);
    EXPECT_EQ(e[0], "D1. Acoustic Bass Drum");
    EXPECT_EQ(e[3], "D4. Acoustic Snare");
    EXPECT_EQ(e[7], "D8. Closed High-Hat");
    EXPECT_EQ(e[14], "D15. Crash Cymbal 2");
    EXPECT_EQ(e[33], "D34. Cabasa");
    EXPECT_EQ(e[45], "D46. Open Triangle");
    EXPECT_EQ(percussionCode(0), "D1");
    EXPECT_EQ(percussionCode(45), "D46");
}
