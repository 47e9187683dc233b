#pragma once
// A list box whose user choice is one signal: a click, a move with the arrow, page, home/end or
// letter keys, or Enter. Taking the focus by the keyboard makes no row current, so nothing reads
// as picked until the user picks it.

#include <QListWidget>

namespace controls {

class ChoiceList : public QListWidget {
    Q_OBJECT
public:
    explicit ChoiceList(QWidget* parent = nullptr);

signals:
    // The user chose currentRow(); never raised by code that sets the row.
    void chosen();

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
};

}  // namespace controls
