#pragma once
// A list box whose user choice is one signal: a click, a move with the arrow, page, home/end or
// letter keys, or Enter (in a pop-up list only Return, Enter and Space choose). Taking the focus by the keyboard makes no row current, so nothing reads
// as picked until the user picks it.

#include <QListWidget>

namespace controls {

class ChoiceList : public QListWidget {
    Q_OBJECT
public:
    explicit ChoiceList(QWidget* parent = nullptr);

    // A list that pops up for one choice: the keys move through it without choosing, and Return,
    // Enter and Space choose the row shown.
    void setPopUp(bool popUp) { m_popUp = popUp; }
    bool isPopUp() const { return m_popUp; }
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

private:
    void choose(bool byKey);

    bool m_popUp = false;
    bool m_byKey = false;
    int m_choices = 0;
};

}  // namespace controls
