/*
 * Two event filters make Return and Enter press push buttons. ButtonKeys sits on the application
 * and clicks any visible, enabled push button without a menu that gets an unmodified Return or
 * Enter. Confirm sits on one scope widget, makes its named button the default when the scope
 * shows, and clicks it on Return or Enter that reaches the scope. confirmWith keeps one Confirm
 * per scope, and confirmButtonFor searches the scopes up to the window.
 */
#include "platform/controls/ButtonKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>

namespace controls {

namespace {

class ButtonKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::KeyPress)
            return false;
        auto* button = qobject_cast<QPushButton*>(watched);
        if (!button || !button->isVisible() || !button->isEnabled() || button->menu())
            return false;
        const auto* k = static_cast<QKeyEvent*>(e);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        // Any of these modifiers leaves the key to other handlers; keypad Enter still counts here
        // because KeypadModifier is not in the mask.
        if (!enter ||
            (k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
            return false;
        // A key held down presses once, as a held click would.
        if (!k->isAutoRepeat())
            button->click();
        // An auto-repeat is swallowed too, so a held key never falls through to the dialog's
        // default button.
        return true;
    }
};

bool isEnter(const QKeyEvent* k) {
    // Keypad Enter carries KeypadModifier; masking it lets that key count while any other modifier
    // rejects the event.
    const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
    return (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && mods == Qt::NoModifier;
}

// Sits on its scope: a key reaches the scope only when the control that had it left it.
class Confirm : public QObject {
public:
    Confirm(QWidget* scope, QPushButton* button) : QObject(scope), m_scope(scope), m_button(button) {
        setObjectName(QStringLiteral("controls::Confirm"));
        scope->installEventFilter(this);
    }

    QPushButton* button() const { return m_button; }

    void makeDefault() {
        if (m_button) {
            m_button->setDefault(true);
            return;
        }
        // Nothing stands in for the button not named.
        for (QPushButton* b : m_scope->findChildren<QPushButton*>()) {
            b->setDefault(false);
            b->setAutoDefault(false);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched != m_scope)
            return false;
        // ShowToParent: a page shown inside a window not yet shown.
        if (e->type() == QEvent::Show || e->type() == QEvent::ShowToParent) {
            makeDefault();
            return false;
        }
        if (e->type() != QEvent::KeyPress || !m_scope->isVisible())
            return false;
        auto* k = static_cast<QKeyEvent*>(e);
        if (!isEnter(k))
            return false;
        // The key is consumed even when the button is null, hidden or disabled, so Return there
        // does nothing rather than reaching Qt's default.
        k->accept();
        if (!k->isAutoRepeat() && m_button && m_button->isVisible() && m_button->isEnabled())
            m_button->click();
        return true;
    }

private:
    QWidget* m_scope;
    // Becomes null if the button is deleted, so the click and makeDefault treat it as no button
    // named.
    QPointer<QPushButton> m_button;
};

Confirm* confirmOf(const QWidget* scope) {
    for (QObject* child : scope->children())
        if (auto* confirm = dynamic_cast<Confirm*>(child))
            return confirm;
    return nullptr;
}

}  // namespace

void confirmWith(QWidget* scope, QPushButton* button) {
    if (!scope)
        return;
    Confirm* confirm = confirmOf(scope);
    // Deleting the old Confirm also removes its filter from scope before the new one is installed.
    if (confirm)
        delete confirm;
    confirm = new Confirm(scope, button);
    // A hidden page gets its default later, from the Show or ShowToParent event.
    if (scope->isWindow() || !scope->isHidden())
        confirm->makeDefault();
}

QPushButton* confirmButtonFor(const QWidget* w, bool* named) {
    // The walk stops at the window, so a scope in an enclosing window never answers.
    for (; w; w = w->isWindow() ? nullptr : w->parentWidget())
        if (Confirm* confirm = confirmOf(w)) {
            if (named)
                *named = true;
            return confirm->button();
        }
    if (named)
        *named = false;
    return nullptr;
}

void installButtonKeys() {
    static const QString kName = QStringLiteral("controls::ButtonKeys");
    auto* app = qApp;
    // The named child marks an earlier install, which makes repeated calls do nothing.
    if (!app || app->findChild<QObject*>(kName, Qt::FindDirectChildrenOnly))
        return;
    auto* keys = new ButtonKeys(app);
    keys->setObjectName(kName);
    app->installEventFilter(keys);
}

}  // namespace controls
