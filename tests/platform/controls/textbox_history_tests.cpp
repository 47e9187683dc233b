// The text box's own history: what it costs and that it steps through every edit.

#include "platform/controls/TextBox.h"

#include <QApplication>
#include <QtTest/QTest>

#include <gtest/gtest.h>
#include <malloc.h>

#include <climits>
#include <utility>
#include <vector>

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

// The heap the process holds in use, in bytes.
qint64 heapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return qint64(m.uordblks + m.hblkhd);
}

QString lettered(qsizetype size) {
    QString s;
    s.reserve(size);
    for (qsizetype i = 0; i < size; ++i)
        s += QChar(char16_t(u'a' + i % 26));
    return s;
}

// 1,000 single-key edits at the end of a 60,000-character text: each is one step of the history,
// the process grows by what the edits took out (not by a copy of the text at every step, which
// would be 1,000 x 120,000 bytes), and undo steps back through all of them.
TEST(TextBoxHistory, SingleKeyEditsCostWhatTheyChangedAndAllStepBack) {
    constexpr qsizetype kLength = 60000;
    constexpr int kEdits = 1000;
    constexpr qint64 kMostGrowth = 4 << 20;
    const QString original = lettered(kLength);
    controls::TextBox box;
    box.setText(original);
    ASSERT_FALSE(box.isCut());
    box.show();
    box.setCursorPosition(int(kLength));
    QCoreApplication::processEvents();
    const qint64 before = heapInUse();
    for (int i = 0; i < kEdits; ++i)
        QTest::keyClick(&box, Qt::Key_Backspace);
    const qint64 growth = heapInUse() - before;
    ASSERT_TRUE(box.text() == original.left(kLength - kEdits));
    EXPECT_LT(growth, kMostGrowth) << growth << " bytes";
    RecordProperty("heapGrowthBytes", int(std::min<qint64>(growth, INT_MAX)));
    for (int i = 1; i <= kEdits; ++i) {
        ASSERT_TRUE(box.isUndoAvailable()) << i;
        box.undo();
        ASSERT_EQ(box.text().size(), kLength - kEdits + i);
    }
    EXPECT_FALSE(box.isUndoAvailable());
    EXPECT_TRUE(box.text() == original);
    box.redo();
    EXPECT_TRUE(box.text() == original.left(kLength - 1));
}

// Edits where the same letter repeats, so that the text alone cannot tell where they were: each
// undo gives back the text before the edit with the cursor after what came back, a run of typing
// at one place is one step, and redo goes forth again to the last text.
TEST(TextBoxHistory, EveryEditStepsBackAndForthAtItsPlace) {
    using State = std::pair<QString, int>;  // the text and the cursor
    constexpr auto shift = Qt::ShiftModifier;
    struct Row {
        const char* what;
        State start;
        std::vector<std::pair<int, Qt::KeyboardModifiers>> keys;
        std::vector<State> undone;  // after each undo
    };
    const Row rows[] = {
        {"Backspace inside a run of one letter",
         {"aaaa", 2},
         {{Qt::Key_Backspace, {}}, {Qt::Key_Backspace, {}}},
         {{"aaa", 1}, {"aaaa", 2}}},
        {"Delete inside a run of one letter",
         {"abbbc", 2},
         {{Qt::Key_Delete, {}}, {Qt::Key_Delete, {}}},
         {{"abbc", 3}, {"abbbc", 3}}},
        {"Backspace at the end, Delete at the start",
         {"xyz", 3},
         {{Qt::Key_Backspace, {}}, {Qt::Key_Home, {}}, {Qt::Key_Delete, {}}},
         {{"xy", 1}, {"xyz", 3}}},
        {"a letter typed over a selection of the same letters",
         {"aaaa", 3},
         {{Qt::Key_Left, shift}, {Qt::Key_Left, shift}, {'a', {}}},
         {{"aaaa", 3}}},
        {"a run typed into a run of the same letter",
         {"baab", 2},
         {{'a', {}}, {'a', {}}, {'a', {}}},
         {{"baab", 2}}},
        {"runs typed at two places",
         {"1234", 1},
         {{'a', {}}, {'b', {}}, {Qt::Key_End, {}}, {'c', {}}, {'d', {}}},
         {{"1ab234", 6}, {"1234", 1}}},
        {"all selected and deleted, then typed",
         {"hello", 0},
         {{Qt::Key_A, Qt::ControlModifier}, {Qt::Key_Delete, {}}, {'h', {}}, {'i', {}}},
         {{"", 0}, {"hello", 5}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        controls::TextBox box;
        box.setText(row.start.first);
        box.show();
        box.setCursorPosition(row.start.second);
        for (const auto& [key, mods] : row.keys) {
            if (key < 0x100)
                QTest::keyClick(&box, char(key), mods);
            else
                QTest::keyClick(&box, Qt::Key(key), mods);
        }
        const QString last = box.text();
        std::vector<State> undone;
        while (box.isUndoAvailable()) {
            box.undo();
            undone.push_back({box.text(), box.cursorPosition()});
        }
        EXPECT_EQ(undone, row.undone);
        size_t redone = 0;
        for (; box.isRedoAvailable(); ++redone)
            box.redo();
        EXPECT_EQ(redone, row.undone.size());
        EXPECT_EQ(box.text(), last);
    }
}

}  // namespace
