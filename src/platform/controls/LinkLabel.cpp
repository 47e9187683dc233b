#include "platform/controls/LinkLabel.h"

#include "platform/controls/ChoiceList.h"
#include "platform/controls/FocusStyle.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QSignalBlocker>

#include <algorithm>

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

namespace {

bool isMoveKey(int key) {
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        return false;
    }
}

class PopUpKeys : public QObject {
public:
    PopUpKeys(QComboBox* box, std::function<QWidget*()> opener, std::function<void()> close)
        : QObject(box), m_box(box), m_opener(std::move(opener)), m_close(std::move(close)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched != m_box)
            return false;
        if (e->type() == QEvent::KeyPress && m_box->isVisible()) {
            auto* k = static_cast<QKeyEvent*>(e);
            // The row the list showed before the user's first key is the value to keep.
            if (!m_moved && (isMoveKey(k->key()) || !k->text().isEmpty())) {
                m_moved = true;
                m_openRow = m_box->currentIndex();
            }
            if (k->key() == Qt::Key_Escape) {
                restore();
                quietly([this] {
                    if (m_close)
                        m_close();
                    else
                        m_box->hide();
                });
                return true;
            }
            return comboKey(m_box, k);
        }
        if (e->type() == QEvent::Show)
            m_moved = false;
        if (e->type() == QEvent::Hide) {
            m_moved = false;
            // Qt would hand the keyboard to whatever follows the list in the Tab chain.
            QWidget* focus = QApplication::focusWidget();
            if (focus && (focus == m_box || m_box->isAncestorOf(focus))) {
                QWidget* opener = nullptr;
                quietly([&] { opener = m_opener ? m_opener() : nullptr; });
                if (opener && opener->isVisible())
                    opener->setFocus(Qt::OtherFocusReason);
            }
        }
        return false;
    }

private:
    void restore() {
        if (m_moved && m_box->currentIndex() != m_openRow) {
            const QSignalBlocker quiet(m_box);
            m_box->setCurrentIndex(m_openRow);
        }
        m_moved = false;
    }

    // A closed combo box would choose on every arrow; it moves, and a click key chooses.
    static bool comboKey(QComboBox* box, QKeyEvent* k) {
        if (k->modifiers() & (Qt::AltModifier | Qt::ControlModifier))
            return false;
        const int n = box->count();
        if (isMoveKey(k->key()) && n > 0) {
            int i = box->currentIndex();
            switch (k->key()) {
            case Qt::Key_Up:
                i = std::max(0, i - 1);
                break;
            case Qt::Key_Down:
                i = std::min(n - 1, i + 1);
                break;
            case Qt::Key_PageUp:
                i = std::max(0, i - std::max(1, box->maxVisibleItems() - 1));
                break;
            case Qt::Key_PageDown:
                i = std::min(n - 1, i + std::max(1, box->maxVisibleItems() - 1));
                break;
            case Qt::Key_Home:
                i = 0;
                break;
            default:
                i = n - 1;
                break;
            }
            box->setCurrentIndex(i);
            return true;
        }
        if (isClickKey(k)) {
            if (!k->isAutoRepeat() && box->currentIndex() >= 0)
                emit box->activated(box->currentIndex());
            return true;
        }
        return false;
    }

    QComboBox* m_box;
    std::function<QWidget*()> m_opener;
    std::function<void()> m_close;
    bool m_moved = false;
    int m_openRow = -1;
};

}  // namespace

void popUpKeys(QWidget* list, std::function<QWidget*()> opener, std::function<void()> close) {
    if (!list)
        return;
    if (auto* choices = qobject_cast<ChoiceList*>(list)) {
        choices->setPopUp(true);
        choices->setOpener(std::move(opener));
        choices->setClose(std::move(close));
        return;
    }
    if (auto* box = qobject_cast<QComboBox*>(list))
        box->installEventFilter(new PopUpKeys(box, std::move(opener), std::move(close)));
}

}  // namespace controls
