#include "platform/controls/ChoiceList.h"
#include "platform/controls/FocusStyle.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOptionFocusRect>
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

// The keyboard's frame on a drop-down, a text box and a focus rectangle is solid and two pixels
// wide in the highlight colour, as the links' is in theirs: plain at 1x, not a tint of the border.
TEST(FocusStyle, TheKeyboardsFrameIsTwoSolidPixels) {
    controls::installFocusStyle();
    QWidget window;
    auto* box = new QComboBox(&window);
    box->addItems({"(none)", "(dead)"});
    box->setGeometry(10, 10, 100, 22);
    auto* text = new QLineEdit(&window);
    text->setGeometry(10, 40, 100, 22);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.setAttribute(Qt::WA_KeyboardFocusChange);
    for (QWidget* w : std::initializer_list<QWidget*>{box, text}) {
        SCOPED_TRACE(w->metaObject()->className());
        w->setFocus(Qt::TabFocusReason);
        const QImage on = w->grab().toImage();
        const QColor frame = w->palette().color(QPalette::Highlight);
        for (int inset : {0, 1})
            for (QPoint p : {QPoint(w->width() / 2, inset), QPoint(inset, w->height() / 2),
                             QPoint(w->width() - 1 - inset, w->height() / 2),
                             QPoint(w->width() / 2, w->height() - 1 - inset)})
                EXPECT_EQ(on.pixelColor(p * on.devicePixelRatio()), frame) << p.x() << "," << p.y();
    }

    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionFocusRect focus;
    focus.initFrom(text);
    focus.rect = image.rect();
    QApplication::style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, text);
    painter.end();
    for (QPoint p : {QPoint(20, 0), QPoint(20, 1), QPoint(0, 10), QPoint(1, 10), QPoint(39, 10), QPoint(20, 18)})
        EXPECT_EQ(image.pixelColor(p), text->palette().color(QPalette::Highlight)) << p.x() << "," << p.y();
}
