#pragma once
// Whether the keyboard's place can be seen: the program's style installed, the window shown and
// active, as the user reaches a control by Tab.

#include "platform/controls/FocusStyle.h"

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QStyleOption>
#include <QTest>

namespace focuslook {

inline bool showActive(QWidget* window) {
    controls::installFocusStyle();
    window->show();
    QApplication::setActiveWindow(window);
    return QTest::qWaitForWindowActive(window);
}

// The style sees the focus and shows it: what a Tab would have given the control.
inline bool focusShown(const QWidget* w) {
    QStyleOption option;
    option.initFrom(w);
    return w->hasFocus() && (option.state & QStyle::State_HasFocus) &&
           (option.state & QStyle::State_KeyboardFocusChange);
}

// A default button with the keyboard on it looks other than with the keyboard on `other`.
inline bool defaultButtonShowsFocus(QPushButton* button, QWidget* other) {
    QWidget* window = button->window();
    showActive(window);
    // As after a Tab: the window shows where the keyboard is.
    window->setAttribute(Qt::WA_KeyboardFocusChange);
    other->setFocus(Qt::TabFocusReason);
    const QImage away = button->grab().toImage();
    const bool wasDefault = button->isDefault();
    button->setFocus(Qt::TabFocusReason);
    const QImage on = button->grab().toImage();
    return wasDefault && button->isDefault() && focusShown(button) && away != on;
}

}  // namespace focuslook
