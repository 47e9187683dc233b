#include "mainwindow/panels/Choice.h"

#include "mainwindow/MainView.h"
#include "mainwindow/panels/Links.h"
#include "mainwindow/sidebar/LinkLabels.h"
#include "platform/controls/ChoiceList.h"
#include "platform/controls/DropDown.h"

#include <QComboBox>

namespace panels {

namespace {

// keepKeyboard says the user chose with the keyboard from where the keyboard is: it stays there
// (a link) or goes back to the link that opened the list, so the next key steps on.
std::function<void()> focusThen(mainwindow::MainView& view, std::function<void()> handler,
                                std::function<bool()> keepKeyboard = {}) {
    return [&view, handler = std::move(handler), keepKeyboard = std::move(keepKeyboard)] {
        // A window that cannot take the focus still gets the choice.
        if (!keepKeyboard || !keepKeyboard())
            atEdge([&view] { view.focusDocument(); });
        atEdge(handler);
    };
}

}  // namespace

void onChoice(controls::ChoiceList* list, mainwindow::MainView& view, std::function<void()> handler) {
    QObject::connect(list, &controls::ChoiceList::chosen, list, focusThen(view, std::move(handler), [list] {
                         return list->confirmsByKey() && list->choseByKey();
                     }));
}

void onChoice(QComboBox* box, mainwindow::MainView& view, std::function<void()> handler) {
    // The drop-down itself hands the keyboard on, before this handler runs.
    if (auto* d = qobject_cast<controls::DropDown*>(box)) {
        d->setHandOff([&view] { atEdge([&view] { view.focusDocument(); }); });
        QObject::connect(box, &QComboBox::activated, box, [handler = std::move(handler)] { atEdge(handler); });
        return;
    }
    QObject::connect(box, &QComboBox::activated, box, focusThen(view, std::move(handler)));
}

void onChoice(sidebar::Link* link, mainwindow::MainView& view, std::function<void()> handler) {
    link->onClick = focusThen(view, std::move(handler), [link] { return link->hasFocus(); });
}

}  // namespace panels
