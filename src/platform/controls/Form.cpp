#include "platform/controls/Form.h"

namespace controls {

namespace {

class Deaf : public QObject {
protected:
    bool eventFilter(QObject*, QEvent*) override { return true; }
};

// One for the program, never deleted: a control may outlive the window it was silenced for.
QObject& deaf() {
    static Deaf* const filter = new Deaf;
    return *filter;
}

}  // namespace

void silenceControls(QWidget& window) {
    QObject& filter = deaf();
    for (QObject* o : window.findChildren<QObject*>()) {
        if (o->thread() != filter.thread())
            continue;
        o->blockSignals(true);
        o->installEventFilter(&filter);
    }
}

}  // namespace controls
