#include "platform/controls/ButtonKeys.h"
#include "platform/controls/ChoiceList.h"
#include "platform/controls/DropDown.h"
#include "platform/controls/FocusStyle.h"
#include "platform/controls/Form.h"
#include "platform/controls/LinkLabel.h"
#include "platform/controls/TextBox.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleOptionFocusRect>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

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

namespace {

// A window the keyboard can reach in the offscreen platform.
void showActive(QWidget& window) {
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

// A link that writes down what the mouse did to it, as a link whose action is on the press.
class RecordingLink : public controls::LinkLabel {
public:
    explicit RecordingLink(QWidget* parent) : controls::LinkLabel(QStringLiteral("6"), parent) {}
    QStringList seen;

protected:
    bool hasAction() const override { return true; }
    void mousePressEvent(QMouseEvent* e) override {
        seen << QStringLiteral("press %1 inside %2")
                    .arg(int(e->button()))
                    .arg(rect().contains(e->position().toPoint()));
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        seen << QStringLiteral("release %1 inside %2")
                    .arg(int(e->button()))
                    .arg(rect().contains(e->position().toPoint()));
    }
};

}  // namespace

// Return presses the button with the keyboard, Space too; the default button answers Return only
// from a control that is no button. Held keys press once.
TEST(ButtonKeys, ReturnPressesTheFocusedButtonInEveryWindow) {
    controls::installButtonKeys();
    for (bool dialog : {true, false}) {
        SCOPED_TRACE(dialog ? "dialog" : "plain window");
        std::unique_ptr<QWidget> window(dialog ? new QDialog : new QWidget);
        auto* box = new QLineEdit(window.get());
        auto* cancel = new QPushButton("Cancel", window.get());
        auto* ok = new QPushButton("OK", window.get());
        cancel->setAutoDefault(false);
        ok->setDefault(true);
        cancel->move(0, 30);
        ok->move(80, 30);
        int cancels = 0, oks = 0;
        QObject::connect(cancel, &QPushButton::clicked, [&] { ++cancels; });
        QObject::connect(ok, &QPushButton::clicked, [&] { ++oks; });
        showActive(*window);
        struct Row {
            QWidget* focus;
            Qt::Key key;
            int cancels, oks;
        };
        const Row rows[] = {
            {cancel, Qt::Key_Return, 1, 0}, {cancel, Qt::Key_Enter, 1, 0},
            {cancel, Qt::Key_Space, 1, 0},  {ok, Qt::Key_Return, 0, 1},
            {ok, Qt::Key_Space, 0, 1},      {box, Qt::Key_Return, 0, dialog ? 1 : 0},
        };
        for (const Row& r : rows) {
            cancels = oks = 0;
            window->show();
            r.focus->setFocus(Qt::TabFocusReason);
            QTest::keyClick(r.focus, r.key);
            EXPECT_EQ(cancels, r.cancels) << r.focus->metaObject()->className() << " " << r.key;
            EXPECT_EQ(oks, r.oks) << r.focus->metaObject()->className() << " " << r.key;
        }
        cancels = 0;
        cancel->setFocus();
        QTest::keyPress(cancel, Qt::Key_Return);
        QKeyEvent held(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(cancel, &held);
        EXPECT_EQ(cancels, 1);
    }
}

// The button a dialog, page or panel names confirms it: Return in a text box, a check box or a
// drop-down inside presses it, whatever Qt made the default (the first button after the box); a
// part that names none presses nothing. The keys of a button and of a multi-line box stay theirs.
TEST(ButtonKeys, ReturnInAPartPressesTheButtonItNames) {
    QDialog window;
    std::vector<QWidget*> panels;
    std::map<QString, int> pressed;
    struct Panel {
        QWidget* panel;
        QLineEdit* box;
        QPushButton *cancel, *ok;
    };
    std::vector<Panel> parts;
    for (int i = 0; i < 2; ++i) {
        auto* panel = new QWidget(&window);
        panel->setGeometry(0, 60 * i, 300, 60);
        auto* box = new QLineEdit(panel);
        // Made first, as the prompts make it: Qt's own choice of default.
        auto* cancel = new QPushButton("Cancel", panel);
        auto* ok = new QPushButton("OK", panel);
        cancel->move(0, 30);
        ok->move(80, 30);
        for (QPushButton* b : {cancel, ok}) {
            const QString id = QString::number(i) + b->text();
            QObject::connect(b, &QPushButton::clicked, [&pressed, id] { ++pressed[id]; });
        }
        parts.push_back({panel, box, cancel, ok});
    }
    auto* check = new QCheckBox("Check", parts[0].panel);
    check->move(150, 0);
    auto* notes = new QPlainTextEdit(parts[0].panel);
    notes->setGeometry(150, 30, 100, 25);
    controls::confirmWith(parts[0].panel, parts[0].ok);
    controls::confirmWith(parts[1].panel, nullptr);
    showActive(window);
    EXPECT_TRUE(parts[0].ok->isDefault());
    EXPECT_FALSE(parts[1].cancel->isDefault() || parts[1].cancel->autoDefault());
    struct Row {
        QWidget* focus;
        Qt::Key key;
        std::map<QString, int> pressed;
    };
    const Row rows[] = {
        {parts[0].box, Qt::Key_Return, {{"0OK", 1}}},    {parts[0].box, Qt::Key_Enter, {{"0OK", 1}}},
        {check, Qt::Key_Return, {{"0OK", 1}}},           {parts[0].cancel, Qt::Key_Return, {{"0Cancel", 1}}},
        {notes, Qt::Key_Return, {}},                     {parts[1].box, Qt::Key_Return, {}},
        {parts[1].cancel, Qt::Key_Return, {{"1Cancel", 1}}},
    };
    for (const Row& r : rows) {
        pressed.clear();
        r.focus->setFocus(Qt::TabFocusReason);
        QTest::keyClick(r.focus, r.key);
        EXPECT_EQ(pressed, r.pressed) << r.focus->metaObject()->className() << " " << r.key;
    }
    bool named = false;
    EXPECT_EQ(controls::confirmButtonFor(parts[0].box, &named), parts[0].ok);
    EXPECT_TRUE(named);
    EXPECT_EQ(controls::confirmButtonFor(parts[1].box, &named), nullptr);
    EXPECT_TRUE(named);
    QLineEdit outside(&window);
    EXPECT_EQ(controls::confirmButtonFor(&outside, &named), nullptr);
    EXPECT_FALSE(named);
}

// Every key that stands for a click does to a link what the mouse does: the press and the
// release of the same button, inside it.
TEST(LinkLabel, KeysClickAsTheMouseDoes) {
    QWidget window;
    auto* link = new RecordingLink(&window);
    link->resize(20, 14);
    showActive(window);
    link->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(link->hasFocus());
    QStringList left, right;
    QTest::mouseClick(link, Qt::LeftButton);
    left = link->seen;
    link->seen.clear();
    QTest::mouseClick(link, Qt::RightButton);
    right = link->seen;
    ASSERT_EQ(left.size(), 2);
    struct Row {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        const QStringList& as;
    };
    const Row rows[] = {
        {Qt::Key_Return, {}, left}, {Qt::Key_Enter, Qt::KeypadModifier, left}, {Qt::Key_Space, {}, left},
        {Qt::Key_Menu, {}, right},  {Qt::Key_F10, Qt::ShiftModifier, right},   {Qt::Key_Minus, {}, right},
    };
    for (const Row& r : rows) {
        link->seen.clear();
        QTest::keyClick(link, r.key, r.mods);
        EXPECT_EQ(link->seen, r.as) << r.key;
    }
    link->seen.clear();
    QTest::keyClick(link, Qt::Key_F10);
    QTest::keyClick(link, Qt::Key_A);
    EXPECT_TRUE(link->seen.isEmpty());
}

// A list that confirms by key: the keys move, Return, Enter or Space choose, Escape puts back the
// row there was; a pop-up list also closes and hands the keyboard back to where it was.
TEST(ChoiceList, ConfirmingListsMoveAndChooseOnlyOnEnter) {
    // "d4" is one search however slowly a loaded machine delivers its keys.
    const int interval = QApplication::keyboardInputInterval();
    QApplication::setKeyboardInputInterval(24 * 3600 * 1000);
    for (bool popUp : {false, true}) {
        SCOPED_TRACE(popUp ? "pop-up" : "in place");
        QWidget window;
        auto* opener = new RecordingLink(&window);
        auto* list = new ChoiceList(&window);
        list->move(0, 20);
        list->addItems({"D1. Acoustic Bass Drum", "D2. Bass Drum 1", "D3. Side Stick", "D4. Acoustic Snare"});
        if (popUp) {
            list->setPopUp(true);
            list->hide();
        } else {
            list->setConfirmByKey(true);
        }
        int chosen = 0;
        QObject::connect(list, &ChoiceList::chosen, [&] { ++chosen; });
        showActive(window);
        auto open = [&] {
            opener->setFocus(Qt::TabFocusReason);
            list->show();
            if (!popUp)
                list->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(list->hasFocus());
        };
        struct Row {
            const char* keys;
            std::vector<Qt::Key> press;
            int row, chosen;
        };
        const Row rows[] = {
            {"Down Down Escape", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Escape}, 1, 0},
            {"Down Return", {Qt::Key_Down, Qt::Key_Return}, 2, 1},
            {"Up Space", {Qt::Key_Up, Qt::Key_Space}, 0, 1},
            {"d4 Enter", {Qt::Key_D, Qt::Key_4, Qt::Key_Enter}, 3, 1},
        };
        for (const Row& r : rows) {
            list->setCurrentRow(1);
            open();
            chosen = 0;
            for (Qt::Key k : r.press)
                QTest::keyClick(QApplication::focusWidget(), k);
            EXPECT_EQ(list->currentRow(), r.row) << r.keys;
            EXPECT_EQ(chosen, r.chosen) << r.keys;
            if (popUp && r.chosen == 0) {
                EXPECT_TRUE(list->isHidden()) << r.keys;
                EXPECT_TRUE(opener->hasFocus()) << r.keys;
            }
            if (!popUp)
                EXPECT_TRUE(list->hasFocus()) << r.keys;
            if (popUp)
                list->hide();
        }
    }
    QApplication::setKeyboardInputInterval(interval);
}

// A closed drop-down steps on each arrow and keeps the keyboard; its open list moves on the
// arrows and chooses on Return or Space. Each choice says whether a key made it.
TEST(DropDown, ArrowsStepTheClosedBoxAndTheKeyboardStays) {
    QWidget window;
    auto* box = new controls::DropDown(&window);
    box->addItems({"(none)", "(dead)", "0", "1"});
    std::vector<int> chosen;
    QObject::connect(box, &QComboBox::activated, [&](int i) { chosen.push_back(i); });
    showActive(window);
    box->setFocus(Qt::TabFocusReason);
    QTest::keyClick(box, Qt::Key_Down);
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(box->currentIndex(), 2);
    EXPECT_EQ(chosen, (std::vector<int>{1, 2}));
    EXPECT_TRUE(box->choseByKey());
    EXPECT_TRUE(box->hasFocus());

    chosen.clear();
    QTest::keyClick(box, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(box->view()->isVisible());
    QTest::keyClick(box->view(), Qt::Key_Up);
    QTest::keyClick(box->view(), Qt::Key_Space);
    EXPECT_FALSE(box->view()->isVisible());
    EXPECT_EQ(box->currentIndex(), 1);
    EXPECT_EQ(chosen, (std::vector<int>{1}));
    EXPECT_TRUE(box->choseByKey());
}

// An arrow, or a notch of the wheel over the closed box, steps from the value the box shows,
// selected or not: a design text, a typed item in any letter case, a number between two rows of a
// rising list.
TEST(DropDown, ArrowsAndTheWheelStepFromTheValueShown) {
    QWidget window;
    auto* volume = new controls::DropDown(&window);
    volume->setEditable(true);
    volume->addItems({"FFF", "FF", "F", "MF"});
    auto* unit = new controls::DropDown(&window);
    unit->setEditable(true);
    unit->addItems({"1", "2", "4", "8", "16"});
    showActive(window);
    struct Row {
        controls::DropDown* box;
        int selected;
        const char* shown;
        Qt::Key key;
        const char* after;
    };
    const Row rows[] = {
        {volume, -1, "FFF", Qt::Key_Down, "FF"}, {volume, -1, "FFF", Qt::Key_Up, "FFF"},
        {volume, 0, "mf", Qt::Key_Up, "F"},      {volume, 3, "FF", Qt::Key_Down, "F"},
        {unit, -1, "4", Qt::Key_Down, "8"},      {unit, 0, "3", Qt::Key_Down, "4"},
        {unit, 4, "3", Qt::Key_Up, "2"},         {unit, -1, "99", Qt::Key_Down, "16"},
        {volume, 1, "FF", Qt::Key_Down, "F"},
    };
    for (bool wheel : {false, true})
        for (const Row& r : rows) {
            SCOPED_TRACE(testing::Message() << r.shown << " " << r.key << (wheel ? " by the wheel" : ""));
            r.box->setCurrentIndex(r.selected);
            r.box->setEditText(QString::fromLatin1(r.shown));
            r.box->setFocus(Qt::TabFocusReason);
            std::vector<int> chosen;
            auto c = QObject::connect(r.box, &QComboBox::activated, [&](int i) { chosen.push_back(i); });
            if (wheel) {
                const QPointF middle = QRectF(r.box->rect()).center();
                QWheelEvent notch(middle, r.box->mapToGlobal(middle), {},
                                  QPoint(0, r.key == Qt::Key_Up ? 120 : -120), Qt::NoButton, Qt::NoModifier,
                                  Qt::NoScrollPhase, false);
                QApplication::sendEvent(r.box, &notch);
            } else {
                QTest::keyClick(r.box, r.key);
            }
            QObject::disconnect(c);
            EXPECT_EQ(r.box->currentText(), r.after);
            EXPECT_EQ(r.box->currentIndex(), r.box->findText(r.after));
            EXPECT_EQ(chosen, std::vector<int>{r.box->currentIndex()});
        }
}

// After a key in the open list (a choice or Escape) the keyboard stays in the box, as after an
// arrow; a choice or a close by the pointer hands it to where the owner says.
TEST(DropDown, KeysLeaveTheKeyboardInTheBoxThePointerHandsItOn) {
    QWidget window;
    auto* box = new controls::DropDown(&window);
    box->addItems({"A", "B", "C"});
    auto* elsewhere = new QLineEdit(&window);
    elsewhere->move(0, 40);
    int handedOff = 0;
    box->setHandOff([&] {
        ++handedOff;
        elsewhere->setFocus();
    });
    showActive(window);
    for (Qt::Key close : {Qt::Key_Return, Qt::Key_Escape, Qt::Key_F4}) {
        SCOPED_TRACE(close);
        handedOff = 0;
        box->setFocus(Qt::TabFocusReason);
        QTest::keyClick(box, Qt::Key_Down, Qt::AltModifier);
        ASSERT_TRUE(box->view()->isVisible());
        QTest::keyClick(box->view(), Qt::Key_Down);
        QTest::keyClick(box->view(), close);
        EXPECT_FALSE(box->view()->isVisible());
        EXPECT_TRUE(box->hasFocus());
        EXPECT_EQ(handedOff, 0);
    }
    // The pointer's choice: the wheel over the closed box.
    box->setFocus(Qt::TabFocusReason);
    box->setCurrentIndex(0);
    const QPointF middle = QRectF(box->rect()).center();
    QWheelEvent wheel(middle, box->mapToGlobal(middle), {}, QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(box, &wheel);
    EXPECT_EQ(box->currentIndex(), 1);
    EXPECT_EQ(handedOff, 1);
    EXPECT_TRUE(elsewhere->hasFocus());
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

namespace textbox {

// The user's keys: Ctrl+ a letter, or a key alone.
void keys(controls::TextBox& b, std::initializer_list<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys) {
    for (const auto& [key, mods] : keys)
        QTest::keyClick(&b, key, mods);
}
constexpr Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers none = Qt::NoModifier;

QString lettered(qsizetype length) {
    QString text;
    text.reserve(length);
    for (qsizetype i = 0; i < length; ++i)
        text += QChar(char16_t(u'a' + i % 26));
    return text;
}

}  // namespace textbox

// Clipboard and undo act on the whole text, whatever its length and the box's limit: a cut and a
// paste of it, deleting it and undoing, a paste cut at the limit and undoing, and a copy of it
// leave the box with the text it held, the clipboard with the whole text, and every change
// announced as the user's with the whole text.
TEST(TextBox, ClipboardAndUndoActOnTheWholeText) {
    using namespace textbox;
    const QString texts[] = {QStringLiteral("Rhythm"), lettered(60),
                             lettered(controls::TextBox::kEditableChars + 34464)};
    struct Sequence {
        const char* what;
        std::function<void(controls::TextBox&)> keys;
    };
    const Sequence sequences[] = {
        {"Ctrl+A Ctrl+X Ctrl+V",
         [](controls::TextBox& b) {
             keys(b, {{Qt::Key_A, ctrl}, {Qt::Key_X, ctrl}, {Qt::Key_V, ctrl}});
         }},
        {"Ctrl+A Delete Ctrl+Z",
         [](controls::TextBox& b) {
             keys(b, {{Qt::Key_A, ctrl}, {Qt::Key_Delete, none}, {Qt::Key_Z, ctrl}});
         }},
        {"a paste over the limit, Ctrl+Z",
         [](controls::TextBox& b) {
             const QString held = b.text();
             QGuiApplication::clipboard()->setText(QString(std::max<qsizetype>(50, held.size()) + 10, u'p'));
             keys(b, {{Qt::Key_A, ctrl}, {Qt::Key_V, ctrl}});
             EXPECT_NE(b.text(), held);
             if (b.typingLimit() > 0)
                 EXPECT_EQ(b.text().size(), std::max<qsizetype>(50, held.size()));
             keys(b, {{Qt::Key_Z, ctrl}});
             QGuiApplication::clipboard()->setText(held);  // for the check below
         }},
        {"Ctrl+A Ctrl+C",
         [](controls::TextBox& b) {
             keys(b, {{Qt::Key_A, ctrl}, {Qt::Key_C, ctrl}});
         }},
    };
    for (const int limit : {0, 50}) {
        for (const QString& text : texts) {
            for (const Sequence& seq : sequences) {
                SCOPED_TRACE(testing::Message()
                             << seq.what << ", limit " << limit << ", " << text.size() << " characters");
                controls::TextBox box;
                box.setTypingLimit(limit);
                box.setText(text);
                QString announced = text;
                int edits = 0;
                QObject::connect(&box, &QLineEdit::textEdited, [&] { ++edits; });
                QObject::connect(&box, &QLineEdit::textChanged, [&] { announced = box.text(); });
                QGuiApplication::clipboard()->setText("elsewhere");
                box.show();
                seq.keys(box);
                EXPECT_EQ(box.text(), text);
                EXPECT_EQ(announced, text);
                EXPECT_EQ(box.isCut(), text.size() > controls::TextBox::kEditableChars);
                const bool copies = seq.what != std::string("Ctrl+A Delete Ctrl+Z");
                EXPECT_EQ(QGuiApplication::clipboard()->text(), copies ? text : QStringLiteral("elsewhere"));
                EXPECT_EQ(edits, seq.what == std::string("Ctrl+A Ctrl+C") ? 0 : 2);
            }
        }
    }
}

// Undo and redo walk the box's history both ways, a run of typing as one step, and the program's
// write of another text starts a new history while a write of the same text keeps it.
TEST(TextBox, HistoryStepsBothWays) {
    using namespace textbox;
    const QString huge(controls::TextBox::kEditableChars + 1, u'z');
    controls::TextBox box;
    box.setTypingLimit(5);
    box.setText("ab");
    box.show();
    QTest::keyClick(&box, Qt::Key_End);
    QTest::keyClicks(&box, "cd");
    box.insert("efgh");  // as a paste: what fits
    EXPECT_EQ(box.text(), "abcde");
    QGuiApplication::clipboard()->setText(huge);
    box.selectAll();
    box.paste();  // past the limit: nothing over five characters
    EXPECT_EQ(box.text(), "zzzzz");
    const std::vector<QString> back = {"abcde", "abcd", "ab"};
    for (const QString& text : back) {
        keys(box, {{Qt::Key_Z, ctrl}});
        EXPECT_EQ(box.text(), text);
    }
    EXPECT_FALSE(box.isUndoAvailable());
    keys(box, {{Qt::Key_Z, ctrl}});
    EXPECT_EQ(box.text(), "ab");
    for (const QString& text : {QStringLiteral("abcd"), QStringLiteral("abcde"), QStringLiteral("zzzzz")}) {
        box.redo();
        EXPECT_EQ(box.text(), text);
    }
    EXPECT_FALSE(box.isRedoAvailable());
    // With no limit a paste of a huge text is kept whole, cut, and undone whole.
    box.setTypingLimit(0);
    box.setText(huge);
    box.setText("other");
    EXPECT_FALSE(box.isUndoAvailable());
    box.selectAll();
    box.paste();
    EXPECT_TRUE(box.isCut());
    EXPECT_EQ(box.text(), huge);
    box.undo();
    EXPECT_EQ(box.text(), "other");
    EXPECT_FALSE(box.isCut());
    // A write of the text shown starts a new history too: it may be another record's.
    box.setText("other");
    EXPECT_FALSE(box.isRedoAvailable());
}

// A window's shortcuts on the edit keys (the main window's copy and paste of bars) never take them
// from a box, even one that shows a cut text read-only.
TEST(TextBox, TheEditKeysStayInTheBox) {
    using namespace textbox;
    QWidget window;
    int fired = 0;
    for (const char* key : {"Ctrl+X", "Ctrl+C", "Ctrl+V", "Ctrl+Z", "Delete"}) {
        auto* action = new QAction(&window);
        action->setShortcut(QKeySequence(key));
        QObject::connect(action, &QAction::triggered, [&] { ++fired; });
        window.addAction(action);
    }
    auto* box = new controls::TextBox(&window);
    const QString huge = lettered(controls::TextBox::kEditableChars + 1);
    box->setText(huge);
    window.show();
    QApplication::setActiveWindow(&window);
    box->setFocus();
    keys(*box,
         {{Qt::Key_A, ctrl}, {Qt::Key_C, ctrl}, {Qt::Key_X, ctrl}, {Qt::Key_V, ctrl}, {Qt::Key_Z, ctrl}});
    EXPECT_EQ(box->text(), "");
    keys(*box, {{Qt::Key_Z, ctrl}});
    EXPECT_EQ(box->text(), huge);
    keys(*box, {{Qt::Key_A, ctrl}, {Qt::Key_Delete, none}});
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(box->text(), "");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), huge);
}

// The keyboard's frame on a drop-down, a text box and a focus rectangle is solid and two pixels
// wide in the highlight colour, as the links' is in theirs: plain at 1x, not a tint of the border.
// The keyboard's frame on a drop-down, a text box, a push button and a focus rectangle is solid
// and two pixels wide in the highlight colour, as the links' is in theirs: plain at 1x, not a
// tint of the border nor a dotted line.
TEST(FocusStyle, TheKeyboardsFrameIsTwoSolidPixels) {
    controls::installFocusStyle();
    QWidget window;
    auto* box = new QComboBox(&window);
    box->addItems({"(none)", "(dead)"});
    box->setGeometry(10, 10, 100, 22);
    auto* text = new QLineEdit(&window);
    text->setGeometry(10, 40, 100, 22);
    auto* button = new QPushButton("OK", &window);
    button->setGeometry(10, 70, 100, 24);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.setAttribute(Qt::WA_KeyboardFocusChange);
    for (QWidget* w : std::initializer_list<QWidget*>{box, text, button}) {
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

// The default button looks it only while no other button has the keyboard: beside the button that
// Return presses it is drawn as any button, so the keyboard's frame is the one mark in the window.
TEST(FocusStyle, TheDefaultButtonIsPlainBesideTheKeyboardsButton) {
    controls::installFocusStyle();
    QDialog dialog;
    auto* text = new QLineEdit(&dialog);
    text->setGeometry(10, 10, 100, 22);
    auto* ok = new QPushButton("OK", &dialog);
    ok->setGeometry(10, 40, 80, 24);
    auto* cancel = new QPushButton("Cancel", &dialog);
    cancel->setGeometry(100, 40, 80, 24);
    cancel->setAutoDefault(false);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialog.setAttribute(Qt::WA_KeyboardFocusChange);

    text->setFocus(Qt::TabFocusReason);
    ok->setDefault(false);
    const QImage plain = ok->grab().toImage();
    ok->setDefault(true);
    EXPECT_NE(ok->grab().toImage(), plain) << "the default look, while the keyboard is in the text box";
    cancel->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(ok->isDefault());
    EXPECT_EQ(ok->grab().toImage(), plain);
    const QImage framed = cancel->grab().toImage();
    EXPECT_EQ(framed.pixelColor(framed.width() / 2, 0), cancel->palette().color(QPalette::Highlight));
}

namespace {

// A text box that tells its owner when the keyboard leaves it, as the forms' own controls do.
class HookedBox : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    std::function<void()> onLeave;

protected:
    void focusOutEvent(QFocusEvent* e) override {
        QLineEdit::focusOutEvent(e);
        if (onLeave)
            onLeave();
    }
};

// A form whose handlers count calls that come after its own destructor.
class CountingForm : public controls::Form<QDialog> {
public:
    explicit CountingForm(int& late) : m_late(late) {
        auto* first = new HookedBox(this);
        first->onLeave = [this] { handler(); };
        connect(first, &QLineEdit::editingFinished, this, [this] { handler(); });
        new QLineEdit(this);
        box = first;
    }
    ~CountingForm() override { m_ended = true; }
    QLineEdit* box = nullptr;

private:
    void handler() {
        if (m_ended)
            ++m_late;
    }
    int& m_late;
    bool m_ended = false;
};

}  // namespace

// A form going away with the keyboard in one of its boxes: the toolkit hides the window and
// deletes the controls after the form's own end, and neither the box's hook nor its signal
// reaches the form then.
TEST(Form, NoControlReachesAFormThatHasEnded) {
    int late = 0;
    {
        auto form = std::make_unique<CountingForm>(late);
        form->show();
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        form->box->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(form->box->hasFocus());
    }
    EXPECT_EQ(late, 0);
}
