// What is typed into a drop-down that takes typing is never a choice: however the box is left, or
// Return pressed, no choice is made, the selection stays where it was and the typed text stays on
// show. A choice from the list, by a key or the pointer, is made at once.

#include "platform/controls/DropDown.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDialog>
#include <QLineEdit>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Shows the window, makes it the active one and asserts that it became active, since the key
// clicks and focus changes that follow need an active window; a failed assert here returns from
// this helper only, and the caller's later checks then report the failure.
void showActive(QWidget& window) {
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

// Holds a window with an editable DropDown of 11 items and, below it, a line edit to move to, and
// records each index the box reports as activated, in order.
struct Fixture {
    QWidget window;
    controls::DropDown* box = nullptr;
    QLineEdit* next = nullptr;  // the next control in the Tab chain
    // Each index passed by activated, so an empty vector means no choice was made.
    std::vector<int> chosen;

    Fixture() {
        window.resize(200, 100);
        box = new controls::DropDown(&window);
        box->setEditable(true);
        // Items typed into the box are not added by default; the typing test sets a policy per
        // case.
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setCompleter(nullptr);
        box->addItems({"(none)", "(dead)", "0", "1", "2", "3", "4", "5", "6", "7", "MF"});
        box->setGeometry(0, 0, 80, 22);
        next = new QLineEdit(&window);
        next->setGeometry(0, 40, 80, 22);
        // The lambda captures this, so the Fixture must outlive the box's signals; it does, since
        // the window it owns also owns the box.
        QObject::connect(box, &QComboBox::activated, [this](int i) { chosen.push_back(i); });
    }
};

// Every way of leaving is tried with every way of typing, 8 × 7 = 56 cases, each on a fresh
// Fixture.
TEST(DropDownTyping, TypedTextIsNeverAChoice) {
    struct Leave {
        const char* name;
        std::function<void(Fixture&)> act;
    };
    const Leave leaves[] = {
        {"Tab", [](Fixture&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); }},
        {"Shift+Tab", [](Fixture&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab); }},
        {"Return", [](Fixture&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); }},
        {"Enter", [](Fixture&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter); }},
        {"a click elsewhere", [](Fixture& f) { QTest::mouseClick(f.next, Qt::LeftButton); }},
        {"the keyboard given away", [](Fixture& f) { f.next->setFocus(Qt::OtherFocusReason); }},
        {"another window comes to the front",
         [](Fixture& f) {
             // A dialog takes activation from the box's window, is closed, and the box's window is
             // then made active again.
             QDialog other;
             other.resize(100, 50);
             showActive(other);
             other.close();
             showActive(f.window);
         }},
        {"the box hidden", [](Fixture& f) { f.box->hide(); }},
    };
    struct Typing {
        const char* name;
        bool openAndEscapeFirst;
        const char* keys;
        // The insert policy set on the box for this case.
        QComboBox::InsertPolicy policy;
        bool completes = false;  // Qt's completion of an editable box, as it comes
        const char* shown = nullptr;  // when not the keys
    };
    const Typing typings[] = {
        {"an item's text over all", false, "7", QComboBox::NoInsert},
        {"an item's text in other letters", false, "mf", QComboBox::NoInsert},
        {"no item", false, "77", QComboBox::NoInsert},
        {"after Alt+Down and Escape", true, "4", QComboBox::NoInsert},
        {"an item's text where Qt would add texts", false, "7", QComboBox::InsertAtBottom},
        {"a new text where Qt would add it", false, "Bob", QComboBox::InsertAtBottom},
        {"the start of an item that Qt completes", false, "M", QComboBox::NoInsert, true, "MF"},
    };
    for (const Leave& leave : leaves)
        for (const Typing& typing : typings) {
            SCOPED_TRACE(std::string(leave.name) + ", " + typing.name);
            Fixture f;
            f.box->setInsertPolicy(typing.policy);
            if (typing.completes) {
                // What setEditable gives a box: completion inline, letter case ignored.
                auto* completer = new QCompleter(f.box->model(), f.box);
                completer->setCaseSensitivity(Qt::CaseInsensitive);
                completer->setCompletionMode(QCompleter::InlineCompletion);
                f.box->setCompleter(completer);
            }
            // What the box must show after typing: the keys, or the row's own text; for "M" with
            // inline completion that is "MF".
            const QString shown = QString::fromLatin1(typing.shown ? typing.shown : typing.keys);
            f.box->setCurrentIndex(5);  // "3"
            showActive(f.window);
            f.box->setFocus(Qt::TabFocusReason);
            // Alt+Down opens the list and Escape shuts it without a choice, then the typing goes
            // on with "3" still shown.
            if (typing.openAndEscapeFirst) {
                QTest::keyClick(f.box, Qt::Key_Down, Qt::AltModifier);
                ASSERT_TRUE(f.box->view()->isVisible());
                QTest::keyClick(f.box->view(), Qt::Key_Escape);
                ASSERT_FALSE(f.box->view()->isVisible());
            } else {
                // Ctrl+A selects the whole edit text, so the keys typed next replace "3" instead
                // of being added to it.
                QTest::keyClick(f.box, Qt::Key_A, Qt::ControlModifier);
            }
            // The keys go to whatever holds focus, the box's own line edit, not to the box itself.
            QTest::keyClicks(QApplication::focusWidget(), typing.keys);
            // Checks the typing took before leaving, so a later failure points at the leave.
            ASSERT_EQ(f.box->currentText(), shown);
            leave.act(f);
            EXPECT_TRUE(f.chosen.empty());
            EXPECT_EQ(f.box->currentIndex(), 5);
            EXPECT_EQ(f.box->currentText(), shown);
            // Still 11 items, so nothing typed was added, even under InsertAtBottom.
            EXPECT_EQ(f.box->count(), 11);
        }
}

// A choice from the list, by a key or the pointer, still counts at once, typed text or not.
TEST(DropDownTyping, AChoiceFromTheListStillCounts) {
    struct Row {
        const char* name;
        std::function<void(Fixture&)> act;
        // The item text that must be current after act, and whose index must be the one choice.
        const char* after;
    };
    const Row rows[] = {
        {"Down on the closed box", [](Fixture& f) { QTest::keyClick(f.box, Qt::Key_Down); }, "4"},
        {"Down after typing 7",
         [](Fixture& f) {
             QTest::keyClick(f.box, Qt::Key_A, Qt::ControlModifier);
             QTest::keyClicks(f.box, "7");
             // The expected "MF" is the item after "7", so Down steps from the item matching the
             // typed text, not from index 5.
             QTest::keyClick(f.box, Qt::Key_Down);
         },
         "MF"},
        {"Alt+Down, Down, Return",
         [](Fixture& f) {
             QTest::keyClick(f.box, Qt::Key_Down, Qt::AltModifier);
             QTest::keyClick(f.box->view(), Qt::Key_Down);
             QTest::keyClick(f.box->view(), Qt::Key_Return);
         },
         "4"},
        {"a click on a row of the open list",
         [](Fixture& f) {
             f.box->showPopup();
             QAbstractItemView* v = f.box->view();
             // Row 2 of the model is "0", the item a click there must choose.
             const QRect row = v->visualRect(v->model()->index(2, 0));
             QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, row.center());
         },
         "0"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Fixture f;
        f.box->setCurrentIndex(5);
        showActive(f.window);
        f.box->setFocus(Qt::TabFocusReason);
        r.act(f);
        // findText turns the expected text into its index; chosen must hold that index exactly
        // once.
        const int at = f.box->findText(QString::fromLatin1(r.after));
        EXPECT_EQ(f.chosen, std::vector<int>{at});
        EXPECT_EQ(f.box->currentIndex(), at);
        EXPECT_EQ(f.box->currentText(), r.after);
    }
}

}  // namespace
