#include "platform/controls/DropDown.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>

namespace controls {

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

bool isChooseKey(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space; }

void quietly(const std::function<void()>& f) {
    try {
        if (f)
            f();
    } catch (...) {
    }
}

}  // namespace

DropDown::DropDown(QWidget* parent) : QComboBox(parent) {
    // Connected before any caller's handler, so each of them reads how this choice was made and
    // finds the keyboard where it goes.
    connect(this, &QComboBox::activated, this, [this] {
        m_byKey = m_keyLast;
        if (!m_byKey)
            handOff();
    });
    view()->installEventFilter(this);
    view()->viewport()->installEventFilter(this);
    view()->window()->installEventFilter(this);
}

void DropDown::setPopUp(std::function<QWidget*()> opener, std::function<void()> close) {
    m_popUp = true;
    m_opener = std::move(opener);
    m_close = std::move(close);
}

void DropDown::handOff() { quietly(m_handOff); }

void DropDown::typingChoosesNothing() {
    if (QLineEdit* edit = lineEdit()) {
        disconnect(edit, &QLineEdit::returnPressed, this, nullptr);
        disconnect(edit, &QLineEdit::editingFinished, this, nullptr);
    }
}

double DropDown::shownPlace() const {
    const int current = currentIndex();
    const QString shown = currentText();
    if (current >= 0 && itemText(current) == shown)
        return current;
    const int found = findText(shown, Qt::MatchFixedString);
    if (found >= 0)
        return found;
    // A number between the rows of a rising list of numbers lies between them.
    bool isNumber = false;
    const double value = shown.trimmed().toDouble(&isNumber);
    if (isNumber && count() > 0) {
        double last = -std::numeric_limits<double>::infinity();
        int below = 0;
        for (int i = 0; i < count(); ++i) {
            bool itemIsNumber = false;
            const double v = itemText(i).trimmed().toDouble(&itemIsNumber);
            if (!itemIsNumber || v < last) {
                below = -1;
                break;
            }
            last = v;
            if (v == value)
                return i;
            if (v < value)
                below = i + 1;
        }
        if (below >= 0)
            return below - 0.5;
    }
    return current >= 0 ? current : -0.5;
}

int DropDown::stepTarget(int key) const {
    const int n = count();
    if (n == 0)
        return -1;
    const double at = shownPlace();
    const int page = std::max(1, maxVisibleItems() - 1);
    int to = 0;
    switch (key) {
    case Qt::Key_Up:
        to = int(std::ceil(at)) - 1;
        break;
    case Qt::Key_Down:
        to = int(std::floor(at)) + 1;
        break;
    case Qt::Key_PageUp:
        to = int(std::ceil(at)) - page;
        break;
    case Qt::Key_PageDown:
        to = int(std::floor(at)) + page;
        break;
    case Qt::Key_Home:
        to = 0;
        break;
    case Qt::Key_End:
        to = n - 1;
        break;
    default:
        return -1;
    }
    return std::clamp(to, 0, n - 1);
}

bool DropDown::event(QEvent* e) {
    switch (e->type()) {
    // The text part comes with setEditable or setLineEdit, which cannot be overridden; nobody
    // types into it or leaves it but through the box.
    case QEvent::FocusIn:
        typingChoosesNothing();
        break;
    case QEvent::KeyPress:
        typingChoosesNothing();
        m_keyLast = true;
        break;
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
        m_keyLast = false;
        m_typeOver = false;
        break;
    case QEvent::FocusOut:
        m_typeOver = false;
        break;
    default:
        break;
    }
    return QComboBox::event(e);
}

void DropDown::keyPressEvent(QKeyEvent* e) {
    if (m_popUp && isVisible()) {
        popUpKey(e);
        return;
    }
    const int key = e->key();
    // What is typed first after a choice from the open list replaces the chosen text.
    if (m_typeOver && lineEdit() && !e->text().isEmpty() && e->text().at(0).isPrint())
        lineEdit()->selectAll();
    m_typeOver = false;
    const bool plain = !(e->modifiers() & (Qt::AltModifier | Qt::ControlModifier));
    // Home and End belong to the text of a box that takes typing.
    const bool step = key == Qt::Key_Up || key == Qt::Key_Down || (!isEditable() && isMoveKey(key));
    // Qt steps from the selected row; where the box shows another value, the step starts there.
    if (plain && step && shownPlace() != currentIndex()) {
        e->accept();
        stepFromShown(key);
        return;
    }
    QComboBox::keyPressEvent(e);
}

void DropDown::stepFromShown(int key) {
    const int to = stepTarget(key);
    if (to < 0)
        return;
    setCurrentIndex(to);
    if (isEditable())
        setEditText(itemText(to));
    emit activated(to);
    emit textActivated(itemText(to));
}

void DropDown::wheelEvent(QWheelEvent* e) {
    // A notch over the closed box is an arrow of the pointer's: Qt would step from the selected
    // row, which is not the value shown after typing or a write of the text alone.
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const int turn = e->angleDelta().y();
    if (turn == 0 || view()->isVisible() || shownPlace() == currentIndex() ||
        !style()->styleHint(QStyle::SH_ComboBox_AllowWheelScrolling, &option, this)) {
        QComboBox::wheelEvent(e);
        return;
    }
    e->accept();
    stepFromShown(turn > 0 ? Qt::Key_Up : Qt::Key_Down);
}

// A closed box would choose on every arrow; the pop-up moves, and a choose key chooses.
void DropDown::popUpKey(QKeyEvent* e) {
    const int key = e->key();
    // The row shown before the user's first key is the value to keep.
    if (!m_moved && (isMoveKey(key) || !e->text().isEmpty())) {
        m_moved = true;
        m_openRow = currentIndex();
    }
    if (key == Qt::Key_Escape) {
        e->accept();
        if (m_moved && currentIndex() != m_openRow) {
            const QSignalBlocker quiet(this);
            setCurrentIndex(m_openRow);
        }
        m_moved = false;
        quietly([this] {
            if (m_close)
                m_close();
            else
                hide();
        });
        return;
    }
    if (!(e->modifiers() & (Qt::AltModifier | Qt::ControlModifier))) {
        if (isMoveKey(key) && count() > 0) {
            e->accept();
            setCurrentIndex(stepTarget(key));
            return;
        }
        if (isChooseKey(key)) {
            e->accept();
            if (!e->isAutoRepeat() && currentIndex() >= 0)
                emit activated(currentIndex());
            return;
        }
    }
    QComboBox::keyPressEvent(e);
}

void DropDown::showPopup() {
    QComboBox::showPopup();
    // The open list starts on the value shown, selected or not.
    const double at = shownPlace();
    if (at != currentIndex() && at == std::floor(at) && at >= 0)
        view()->setCurrentIndex(model()->index(int(at), modelColumn(), rootModelIndex()));
}

void DropDown::showEvent(QShowEvent* e) {
    m_moved = false;
    QComboBox::showEvent(e);
}

void DropDown::hideEvent(QHideEvent* e) {
    QComboBox::hideEvent(e);
    m_moved = false;
    if (!m_popUp)
        return;
    // Qt would hand the keyboard to whatever follows the box in the Tab chain.
    QWidget* focus = QApplication::focusWidget();
    if (focus && (focus == this || isAncestorOf(focus))) {
        QWidget* opener = nullptr;
        quietly([&] { opener = m_opener ? m_opener() : nullptr; });
        if (opener && opener->isVisible())
            opener->setFocus(Qt::OtherFocusReason);
    }
}

bool DropDown::eventFilter(QObject* watched, QEvent* e) {
    if (watched == view()->window() && watched != view()) {
        // The open list closed: a key leaves the keyboard in the box, ready to type over its text;
        // a click hands it on.
        if (e->type() == QEvent::MouseButtonPress)
            m_keyLast = false;
        if (e->type() == QEvent::Hide && hasFocus()) {
            if (!m_keyLast)
                handOff();
            else
                m_typeOver = lineEdit() != nullptr;
        }
        return QComboBox::eventFilter(watched, e);
    }
    if (watched != view() && watched != view()->viewport())
        return QComboBox::eventFilter(watched, e);
    switch (e->type()) {
    // The open list takes Return and Escape as they come in, before they are key presses.
    case QEvent::ShortcutOverride:
        m_keyLast = true;
        break;
    case QEvent::KeyPress: {
        m_keyLast = true;
        auto* k = static_cast<QKeyEvent*>(e);
        // Space chooses in the open list as Return does.
        if (watched == view() && k->key() == Qt::Key_Space && k->modifiers() == Qt::NoModifier) {
            if (!k->isAutoRepeat()) {
                QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QCoreApplication::sendEvent(view(), &enter);
            }
            return true;
        }
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        m_keyLast = false;
        break;
    default:
        break;
    }
    return QComboBox::eventFilter(watched, e);
}

}  // namespace controls
