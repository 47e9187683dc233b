#include "platform/controls/DropDown.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QKeyEvent>

namespace controls {

DropDown::DropDown(QWidget* parent) : QComboBox(parent) {
    // Connected before any caller's handler, so each of them reads how this choice was made.
    connect(this, &QComboBox::activated, this, [this] { m_byKey = m_keyLast; });
    view()->installEventFilter(this);
    view()->viewport()->installEventFilter(this);
}

bool DropDown::event(QEvent* e) {
    switch (e->type()) {
    case QEvent::KeyPress:
        m_keyLast = true;
        break;
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
        m_keyLast = false;
        break;
    default:
        break;
    }
    return QComboBox::event(e);
}

bool DropDown::eventFilter(QObject* watched, QEvent* e) {
    if (watched != view() && watched != view()->viewport())
        return QComboBox::eventFilter(watched, e);
    switch (e->type()) {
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
