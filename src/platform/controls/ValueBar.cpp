/*
 * A scroll bar reached by Tab alone that, while focused, shows a focus frame created once on its
 * parent and detached from it when focus leaves.
 */
#include "platform/controls/ValueBar.h"

#include <QFocusFrame>

namespace controls {

ValueBar::ValueBar(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent) {
    setFocusPolicy(Qt::TabFocus);
    setInvertedControls(false);
}

// The QPointer reads null if the frame was already destroyed.
ValueBar::~ValueBar() { delete m_frame.data(); }

void ValueBar::focusInEvent(QFocusEvent* e) {
    QScrollBar::focusInEvent(e);
    // Qt's scroll bars draw no focus of their own.
    if (!m_frame)
        m_frame = new QFocusFrame(parentWidget());
    m_frame->setWidget(this);
    m_frame->show();
}

void ValueBar::focusOutEvent(QFocusEvent* e) {
    QScrollBar::focusOutEvent(e);
    if (m_frame)
        m_frame->setWidget(nullptr);
}

}  // namespace controls
