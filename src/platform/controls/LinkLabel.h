#pragma once
// What makes a label a link for the keyboard, kept once for every link of the program (the
// sidebar's, the toolbox's, the toolbar's pictures and the forms' text links): Tab reaches it, the
// focus lights it as the pointer would (a dotted outline where no light shows), Return, Enter and
// Space act as one left click and the context-menu key, Shift+F10 and "-" as one right click,
// however long the key is held. A key click is the mouse's press and release, so a link whose
// action lives on the button's press steps by key as by the mouse. A label with nothing to act on
// is a caption and stays out of the Tab chain.

#include "platform/controls/Label.h"

#include <functional>
#include <vector>

class QKeyEvent;

namespace controls {

// Return, Enter and Space: the keys that stand for a click wherever a control has the keyboard.
bool isClickKey(const QKeyEvent* e);
// The context-menu key, Shift+F10 and "-": the keys that stand for a right click on a link.
bool isRightClickKey(const QKeyEvent* e);

class LinkLabel : public Label {
    Q_OBJECT
public:
    explicit LinkLabel(QWidget* parent = nullptr) : Label(parent) {}
    explicit LinkLabel(const QString& text, QWidget* parent = nullptr) : Label(text, parent) {}

    bool isLink() const;
    // Overrides the rule for a label whose click only tidies up, or one with nothing to act on now.
    void setLink(bool link);
    // Takes the focus policy of the rule; the label does so itself whenever it is shown, as actions
    // are set after it is made.
    void updateLink();

protected:
    // Whether a click would do anything.
    virtual bool hasAction() const = 0;
    // The pointer's light, for the keyboard; isLit says whether it is on.
    virtual bool isLit() const { return false; }
    virtual void lightForKeyboard() {}
    virtual void unlight() {}

    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    // One click of button, pressed and released in the middle of the link.
    void clickByKey(Qt::MouseButton button);

    int m_link = -1;  // -1: by the actions, else as set
    bool m_litByFocus = false;
};

// Gives Tab the order of controls, each after the one before it; missing ones are skipped. Links
// must have their actions by then.
void tabChain(const std::vector<QWidget*>& controls);

// A list that a link pops up takes the keys while it shows: the arrows move through it without
// choosing, Return, Enter and Space choose, Escape closes it unchanged (through close; a plain hide
// when unset), and when it closes with the keyboard in it the keyboard goes back to the link that
// opener names. A ChoiceList or a DropDown; each does all of it itself once it is a pop-up, this
// only names its opener and close.
void popUpKeys(QWidget* list, std::function<QWidget*()> opener, std::function<void()> close = {});

}  // namespace controls
