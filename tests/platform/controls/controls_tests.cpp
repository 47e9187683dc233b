#include "platform/controls/ChoiceList.h"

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
