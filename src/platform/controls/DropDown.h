#pragma once
// The program's drop-down box. Closed, an arrow steps its value as on any desktop and Alt+Down or
// F4 opens it; open, the arrows move through the list and Return, Enter or Space choose while
// Escape leaves the value as it was. An arrow, or a notch of the wheel over the closed box, steps
// from the value the box shows, also when that value is only its text (a design value, a typed
// one) and no row is selected.
//
// It is the one home of where the keyboard goes after a choice: a key (an arrow, a choice or
// Escape in the open list) leaves it in the box; a choice made with the pointer, or the open list
// closed by a click, hands it to where the box's owner says (setHandOff). A box that a link shows
// for one choice gives it back to that link when it hides (setPopUp).
//
// In a box that takes typing only the list chooses: text typed into it is never a choice. Leaving
// the box (Tab, a click elsewhere, another window, the box hidden) or Return keeps the typed text
// on show and chooses nothing, not even an item whose text it matches, and adds no item.

#include <QComboBox>

#include <functional>

namespace controls {

class DropDown : public QComboBox {
    Q_OBJECT
public:
    explicit DropDown(QWidget* parent = nullptr);

    // Whether the last choice (activated) came from a key rather than the pointer.
    bool choseByKey() const { return m_byKey; }
    // Whether the user's last act on the box or its open list was a key.
    bool lastActByKey() const { return m_keyLast; }
    // For a filter that takes the box's keys before it does.
    void noteKey() { m_keyLast = true; }

    // Where the keyboard goes when the pointer made the choice or closed the open list; run before
    // the choice's own handlers. Unset, it stays in the box.
    void setHandOff(std::function<void()> handOff) { m_handOff = std::move(handOff); }

    // A box that a link shows for one choice: while it shows, the arrows move without choosing,
    // Return, Enter and Space choose, and Escape puts back the value it opened on and closes it
    // (through close; a plain hide when unset). When it hides with the keyboard, the keyboard goes
    // back to the link opener names.
    void setPopUp(std::function<QWidget*()> opener, std::function<void()> close = {});
    bool isPopUp() const { return m_popUp; }

    // The row a move key (arrows, page keys, Home, End) goes to from the value shown.
    int stepTarget(int key) const;

    void showPopup() override;

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    // Takes from the text part Qt's own handling of Return and of leaving it, which would choose
    // the item the typed text names or add the text as an item. Connections made to the text
    // part's returnPressed or editingFinished with this box as their context go with it.
    void typingChoosesNothing();
    // Where the value shown stands among the rows: a row, or halfway between two when it lies
    // between them.
    double shownPlace() const;
    void handOff();
    void popUpKey(QKeyEvent* e);
    // Chooses the row a move key goes to from the value shown.
    void stepFromShown(int key);

    bool m_keyLast = false;
    bool m_byKey = false;
    // The open list closed by a key: the next character typed replaces the box's text.
    bool m_typeOver = false;
    std::function<void()> m_handOff;

    bool m_popUp = false;
    std::function<QWidget*()> m_opener;
    std::function<void()> m_close;
    // The row the pop-up showed before the user's first key moved it.
    bool m_moved = false;
    int m_openRow = -1;
};

}  // namespace controls
