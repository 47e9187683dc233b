#include "platform/controls/ChoiceList.h"
#include "platform/controls/TextBox.h"

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <functional>

using controls::ChoiceList;

// A list with no row current shows the keyboard's place when Tab brings it, full or empty, and
// still makes no row current.
TEST(ChoiceList, FocusWithNoCurrentRowIsShown) {
    for (int rows : {3, 0}) {
        SCOPED_TRACE(rows);
        QWidget window;
        auto* list = new ChoiceList(&window);
        for (int i = 0; i < rows; ++i)
            list->addItem(QStringLiteral("Tuning %1").arg(i));
        list->resize(120, 120);
        auto* other = new QPushButton("Other", &window);
        other->move(0, 130);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        other->setFocus();
        window.setAttribute(Qt::WA_KeyboardFocusChange);
        const QImage away = list->viewport()->grab().toImage();
        QTest::keyClick(other, Qt::Key_Tab);
        ASSERT_TRUE(list->hasFocus());
        EXPECT_EQ(list->currentRow(), -1);
        EXPECT_NE(list->viewport()->grab().toImage(), away);
    }
}

// Each step as the user or the program does it, and whether it is a choice.
TEST(ChoiceList, OnlyTheUsersClickKeysAndEnterChoose) {
    QWidget window;
    auto* list = new ChoiceList(&window);
    list->addItems({"Apple", "Banana", "Cherry", "Damson"});
    list->resize(120, 120);
    window.show();
    QApplication::setActiveWindow(&window);
    int chosen = 0;
    QObject::connect(list, &ChoiceList::chosen, [&] { ++chosen; });

    auto click = [list](int row) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(row)).center());
    };
    struct Row {
        const char* step;
        std::function<void()> run;
        int row;
        bool choice;
    };
    const Row rows[] = {
        {"keyboard focus", [&] { list->setFocus(Qt::TabFocusReason); }, -1, false},
        {"Enter on nothing", [&] { QTest::keyClick(list, Qt::Key_Return); }, -1, false},
        {"down", [&] { QTest::keyClick(list, Qt::Key_Down); }, 0, true},
        {"end", [&] { QTest::keyClick(list, Qt::Key_End); }, 3, true},
        {"down at the end", [&] { QTest::keyClick(list, Qt::Key_Down); }, 3, false},
        {"letter", [&] { QTest::keyClick(list, Qt::Key_B); }, 1, true},
        {"Enter", [&] { QTest::keyClick(list, Qt::Key_Return); }, 1, true},
        {"code", [&] { list->setCurrentRow(2); }, 2, false},
        {"click", [&] { click(0); }, 0, true},
        {"click again", [&] { click(0); }, 0, true},
    };
    for (const Row& r : rows) {
        chosen = 0;
        r.run();
        EXPECT_EQ(list->currentRow(), r.row) << r.step;
        EXPECT_EQ(chosen, r.choice ? 1 : 0) << r.step;
    }
}

// The typing limit binds the user's edits, never the program's writes: a box over its limit takes
// deleting and refuses whatever would lengthen it; a paste keeps what fits.
TEST(TextBox, TypingLimitBindsOnlyTheUser) {
    const QString pair = QString(QChar(0xD834)) + QChar(0xDD1E);  // one character beyond 16 bits
    struct Row {
        const char* what;
        QString start;
        std::function<void(controls::TextBox&)> edit;
        QString after;
    };
    const Row rows[] = {
        {"typing up to the limit", "abc", [](controls::TextBox& b) { QTest::keyClicks(&b, "defgh"); },
         "abcde"},
        {"typing in a box over its limit", "abcdefgh",
         [](controls::TextBox& b) {
             b.home(false);
             QTest::keyClick(&b, Qt::Key_X);
         },
         "abcdefgh"},
        {"deleting in a box over its limit", "abcdefgh",
         [](controls::TextBox& b) { QTest::keyClick(&b, Qt::Key_Backspace); }, "abcdefg"},
        {"replacing a selection by less", "abcdefgh",
         [](controls::TextBox& b) {
             b.setSelection(0, 3);
             QTest::keyClick(&b, Qt::Key_X);
         },
         "xdefgh"},
        {"a paste keeps what fits", "ab", [](controls::TextBox& b) { b.insert("123456"); }, "ab123"},
        {"a paste in the middle", "ab",
         [](controls::TextBox& b) {
             b.setCursorPosition(1);
             b.insert("123456");
         },
         "a123b"},
        {"never half of a character", "abcd", [&](controls::TextBox& b) { b.insert(pair + pair); }, "abcd"},
        {"select all and type", "abcdefgh",
         [](controls::TextBox& b) {
             b.selectAll();
             QTest::keyClicks(&b, "xyz");
         },
         "xyz"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        controls::TextBox box;
        box.setTypingLimit(5);
        box.setText(row.start);
        EXPECT_EQ(box.text(), row.start);  // the program's write is whole
        box.show();
        row.edit(box);
        EXPECT_EQ(box.text(), row.after);
    }
}

// A text too long to lay out at typing speed is shown by its beginning, read-only, and kept whole;
// selecting it all and deleting or typing replaces the whole of it; a shorter write ends the cut.
TEST(TextBox, AHugeTextIsShownCutAndKeptWhole) {
    const QString huge(controls::TextBox::kEditableChars * 64, u'h');
    struct Row {
        const char* what;
        std::function<void(controls::TextBox&)> edit;
        QString after;  // null: the whole text is kept
    };
    const Row rows[] = {
        {"typing at the end",
         [](controls::TextBox& b) {
             QTest::keyClick(&b, Qt::Key_End);
             QTest::keyClick(&b, Qt::Key_X);
         },
         QString()},
        {"deleting a character",
         [](controls::TextBox& b) {
             QTest::keyClick(&b, Qt::Key_Home);
             QTest::keyClick(&b, Qt::Key_Delete);
         },
         QString()},
        {"select all, Delete",
         [](controls::TextBox& b) {
             QTest::keyClick(&b, Qt::Key_A, Qt::ControlModifier);
             QTest::keyClick(&b, Qt::Key_Delete);
         },
         QStringLiteral("")},
        {"select all, type",
         [](controls::TextBox& b) {
             QTest::keyClick(&b, Qt::Key_A, Qt::ControlModifier);
             QTest::keyClicks(&b, "ab");
         },
         QStringLiteral("ab")},
        {"a shorter write", [](controls::TextBox& b) { b.setText("short"); }, QStringLiteral("short")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        controls::TextBox box;
        QString edited;
        QObject::connect(&box, &QLineEdit::textEdited, [&] { edited = box.text(); });
        box.setText(huge);
        EXPECT_TRUE(box.isCut());
        EXPECT_TRUE(box.isReadOnly());
        EXPECT_EQ(box.text().size(), huge.size());
        EXPECT_LE(static_cast<QLineEdit&>(box).text().size(), controls::TextBox::kShownChars);
        box.show();
        row.edit(box);
        if (row.after.isNull()) {
            EXPECT_EQ(box.text().size(), huge.size());
            EXPECT_TRUE(box.isCut());
        } else {
            EXPECT_EQ(box.text(), row.after);
            EXPECT_FALSE(box.isCut());
            EXPECT_FALSE(box.isReadOnly());
            if (row.what != std::string("a shorter write"))
                EXPECT_EQ(edited, row.after);
        }
    }
}
