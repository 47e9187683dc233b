#include "platform/controls/LinkLabel.h"

#include "platform/controls/ChoiceList.h"
#include "platform/controls/DropDown.h"
#include "platform/controls/FocusStyle.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace controls {

namespace {

// The links' light (red 235, green 132, blue 5); the outline takes it too.
const QColor kOutline(235, 132, 5);

void quietly(const std::function<void()>& f) {
    try {
        if (f)
            f();
    } catch (...) {
    }
}

}  // namespace

bool isClickKey(const QKeyEvent* e) {
    const int key = e->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
}

bool isRightClickKey(const QKeyEvent* e) {
    const int key = e->key();
    return key == Qt::Key_Menu || key == Qt::Key_Minus ||
           (key == Qt::Key_F10 && (e->modifiers() & Qt::ShiftModifier));
}

bool LinkLabel::isLink() const { return m_link >= 0 ? m_link == 1 : hasAction(); }

void LinkLabel::setLink(bool link) {
    m_link = link ? 1 : 0;
    updateLink();
}

void LinkLabel::updateLink() {
    // Tab reaches a link; a click does not take the keyboard from where the user left it.
    setFocusPolicy(isLink() ? Qt::TabFocus : Qt::NoFocus);
    if (!isLink() && hasFocus())
        focusNextPrevChild(true);
}

bool LinkLabel::event(QEvent* e) {
    if (e->type() == QEvent::Show)
        updateLink();
    return Label::event(e);
}

void LinkLabel::keyPressEvent(QKeyEvent* e) {
    const bool left = isClickKey(e);
    if (isLink() && (left || isRightClickKey(e))) {
        e->accept();
        if (!e->isAutoRepeat())
            clickByKey(left ? Qt::LeftButton : Qt::RightButton);
        return;
    }
    Label::keyPressEvent(e);
}

void LinkLabel::contextMenuEvent(QContextMenuEvent* e) {
    // Where the platform turns the context-menu key into a menu request instead of a key.
    if (isLink() && e->reason() == QContextMenuEvent::Keyboard) {
        e->accept();
        clickByKey(Qt::RightButton);
        return;
    }
    Label::contextMenuEvent(e);
}

void LinkLabel::clickByKey(Qt::MouseButton button) {
    const QPointF at = QRectF(rect()).center();
    const QPointF global = mapToGlobal(at);
    // A handler may close the window that holds the link.
    const QPointer<LinkLabel> self(this);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, button, button, Qt::NoModifier);
    quietly([&] { mousePressEvent(&press); });
    if (!self)
        return;
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, button, Qt::NoButton, Qt::NoModifier);
    quietly([&] { mouseReleaseEvent(&release); });
}

void LinkLabel::focusInEvent(QFocusEvent* e) {
    Label::focusInEvent(e);
    const bool wasLit = isLit();
    quietly([this] { lightForKeyboard(); });
    m_litByFocus = !wasLit && isLit();
    update();
}

void LinkLabel::focusOutEvent(QFocusEvent* e) {
    Label::focusOutEvent(e);
    // What the keyboard lit goes out with it; what the pointer lit keeps the pointer's rule.
    if (m_litByFocus && isLit() && !underMouse())
        quietly([this] { unlight(); });
    m_litByFocus = false;
    update();
}

void LinkLabel::paintEvent(QPaintEvent* e) {
    Label::paintEvent(e);
    // A focused link that shows no light (a picture, a cross, an empty name) has an outline instead.
    const bool lightShows = isLit() && !text().isEmpty();
    if (hasFocus() && !lightShows) {
        QPainter p(this);
        drawFocusOutline(p, rect(), kOutline);
    }
}

void tabChain(const std::vector<QWidget*>& controls) {
    QWidget* before = nullptr;
    for (QWidget* w : controls) {
        if (!w)
            continue;
        // Qt orders only controls that take the focus.
        if (auto* l = qobject_cast<LinkLabel*>(w))
            l->updateLink();
        if (before)
            QWidget::setTabOrder(before, w);
        before = w;
    }
}

void popUpKeys(QWidget* list, std::function<QWidget*()> opener, std::function<void()> close) {
    if (!list)
        return;
    if (auto* choices = qobject_cast<ChoiceList*>(list)) {
        choices->setPopUp(true);
        choices->setOpener(std::move(opener));
        choices->setClose(std::move(close));
        return;
    }
    if (auto* box = qobject_cast<DropDown*>(list))
        box->setPopUp(std::move(opener), std::move(close));
}

}  // namespace controls
