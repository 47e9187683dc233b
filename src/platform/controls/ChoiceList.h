#pragma once
// A list box whose user choice is one signal: a click, a move with the arrow, page, home/end or
// letter keys, or Enter. Taking the focus by the keyboard makes no row current, so nothing reads
// as picked until the user picks it.
//
// A list that confirms by key (every pop-up list, and a list whose choice writes into the tab)
// lets the keys move through it without choosing: Return, Enter and Space choose the row shown,
// and Escape puts back the row that was there before the keys moved. A pop-up list also closes on
// Escape, and when it closes with the keyboard in it the keyboard goes back to where it was
// before the list took it (or to the opener named).

#include <QListWidget>
#include <QPointer>

#include <functional>

namespace controls {

class ChoiceList : public QListWidget {
    Q_OBJECT
public:
    explicit ChoiceList(QWidget* parent = nullptr);

    // A list that pops up for one choice.
    void setPopUp(bool popUp) { m_popUp = popUp; }
    bool isPopUp() const { return m_popUp; }
    // A list in its own place that chooses by key only on Return, Enter or Space.
    void setConfirmByKey(bool confirm) { m_confirm = confirm; }
    bool confirmsByKey() const { return m_popUp || m_confirm; }
    // Where the keyboard goes when the pop-up closes with it, and what Escape does to close it
    // (a plain hide when unset).
    void setOpener(std::function<QWidget*()> opener) { m_opener = std::move(opener); }
    void setClose(std::function<void()> close) { m_close = std::move(close); }

    // Whether the last choice came from a key rather than the pointer.
    bool choseByKey() const { return m_byKey; }
    // How many choices the user has made, counted before each is announced.
    int choiceCount() const { return m_choices; }

signals:
    // The user chose currentRow(); never raised by code that sets the row.
    void chosen();

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void choose(bool byKey);
    void putBack();

    bool m_popUp = false;
    bool m_confirm = false;
    bool m_byKey = false;
    int m_choices = 0;
    // The row shown before the keys began to move, while they move without choosing.
    bool m_moved = false;
    int m_keptRow = -1;
    int m_choicesShown = 0;
    QPointer<QWidget> m_before;
    std::function<QWidget*()> m_opener;
    std::function<void()> m_close;
};

}  // namespace controls
