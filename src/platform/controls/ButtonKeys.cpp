#include "platform/controls/ButtonKeys.h"

#include <QApplication>
#include <QKeyEvent>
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
        if (!enter ||
            (k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
            return false;
        // A key held down presses once, as a held click would.
        if (!k->isAutoRepeat())
            button->click();
        return true;
    }
};

}  // namespace

void installButtonKeys() {
    static const QString kName = QStringLiteral("controls::ButtonKeys");
    auto* app = qApp;
    if (!app || app->findChild<QObject*>(kName, Qt::FindDirectChildrenOnly))
        return;
    auto* keys = new ButtonKeys(app);
    keys->setObjectName(kName);
    app->installEventFilter(keys);
}

}  // namespace controls
