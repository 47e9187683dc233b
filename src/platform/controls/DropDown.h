#pragma once
// The program's drop-down box. Closed, an arrow steps its value as on any desktop and Alt+Down or
// F4 opens it; open, the arrows move through the list and Return, Enter or Space choose while
// Escape leaves the value as it was. It tells whether the user's last choice came from a key, so a
// step by key can keep the keyboard in the box while a pointer's choice hands it on.

#include <QComboBox>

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

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    bool m_keyLast = false;
    bool m_byKey = false;
};

}  // namespace controls
