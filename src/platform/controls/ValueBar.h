#pragma once
// A scroll bar that picks a value, as the forms' bars did: Tab reaches it, Right and Up step to the
// higher value (a scroll bar's own keys run the other way), and a frame shows when it has the
// keyboard. A click leaves the focus where it was.

#include <QPointer>
#include <QScrollBar>

class QFocusFrame;

namespace controls {

class ValueBar : public QScrollBar {
public:
    explicit ValueBar(QWidget* parent = nullptr) : ValueBar(Qt::Horizontal, parent) {}
    ValueBar(Qt::Orientation orientation, QWidget* parent);
    ~ValueBar() override;

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    QPointer<QFocusFrame> m_frame;
};

}  // namespace controls
